// The program on the in-memory kernel, in one process, at the edges of its
// layout: resizes and extreme terminal sizes, indents at the top of their
// range, and labels that are long or empty.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/app_screen/fixture_program.h"

namespace {

using namespace app_screen;
using enum boxkit::function_key;

class ScreenSizes : public flow_test {
  protected:
    void SetUp() override { prepare_fixture(); }
};

// At 20 columns the buttons are cut before "<Quit>", so its absence tells the
// narrow layout from the wide one.
TEST_F(ScreenSizes, ResizesRedrawTheMenuTheMessageBoxAndTheForm) {
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows(".ostype")); });
    // The menu: many resizes in a row, then each extreme on its own.
    for (int i = 0; i < 6; ++i) {
        term::resize(6 + 12 * i, 20 + 40 * i);
        term::resize(90 - 12 * i, 300 - 40 * i);
    }
    term::resize(6, 20);
    term::then([] {
        EXPECT_TRUE(shows("- kern")) << screen();
        EXPECT_FALSE(shows("<Quit>")) << screen();
        EXPECT_EQ(bottom(), "kern");
    });
    term::resize(3, 10); // too low for the buttons: nothing is drawn above the box
    term::then([] {
        EXPECT_TRUE(shows("MibScop")) << screen();
        EXPECT_FALSE(shows("<Nav")) << screen();
        EXPECT_EQ(term::row(0), "") << screen();
    });
    term::resize(90, 300);
    term::then([] {
        EXPECT_TRUE(shows("<Quit>")) << screen();
        EXPECT_NE(line_with(".hostname").find("alpha.example"), std::string::npos);
    });

    // The properties box.
    term::press(down);
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("<Close>")); });
    term::resize(6, 20);
    term::then([] {
        EXPECT_TRUE(shows(".ostype")) << screen();
        EXPECT_TRUE(shows("<Close>")) << screen();
        EXPECT_FALSE(shows("FakeBSD")) << screen();
    });
    term::resize(90, 300);
    term::then([] { EXPECT_TRUE(shows("FakeBSD")) << screen(); });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("<Close>")); });

    // The form keeps what was typed across resizes.
    term::press(down, 2);
    term::type("s");
    term::then([] { EXPECT_TRUE(shows("Current value: alpha.example.")); });
    term::type("X");
    term::resize(6, 20);
    term::then([] {
        EXPECT_FALSE(shows("Current value")) << screen();
        EXPECT_TRUE(shows("<Set Value>")) << screen();
    });
    term::resize(30, 100);
    term::then([] {
        EXPECT_TRUE(shows("Current value: alpha.example.")) << screen();
        EXPECT_TRUE(shows("alpha.exampleX")) << screen();
    });
    term::type("\x1b");
    term::then([] {
        EXPECT_FALSE(shows("Current value"));
        EXPECT_TRUE(shows("<Quit>"));
    });
    quit({"-V"});
}

TEST_F(ScreenSizes, TinyAndHugeTerminalsFromTheStart) {
    struct size_case {
        int width, height;
        const char *menu_text; // shown once the menu is up at this size
    };
    for (const size_case &c : {size_case{20, 6, "+ kern"}, size_case{300, 90, "<Quit>"}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        prepare_fixture(c.width, c.height);
        const std::string menu_text = c.menu_text;
        term::then([menu_text] { EXPECT_TRUE(shows(menu_text)) << screen(); });
        term::type("\r");
        term::then([] { EXPECT_TRUE(shows("- kern")) << screen(); });
        term::press(down);
        term::type("p");
        term::then([] {
            EXPECT_TRUE(shows("<Close>")) << screen();
            EXPECT_TRUE(shows(".ostype")) << screen();
        });
        term::type("\x1b");
        term::then([] {
            EXPECT_FALSE(shows("<Close>"));
            EXPECT_EQ(bottom(), "kern.ostype");
        });
        quit({});
    }
}

// Expands kern and kern.ipc and moves to kern.ipc.somaxconn; `*seen` gets the
// screen there.
void expand_to_somaxconn(std::string *seen) {
    term::then([] {
        EXPECT_TRUE(shows("MibScope 0.0.3"));
        EXPECT_EQ(bottom(), "kern");
    });
    term::type("\r");
    term::press(down, 4);
    term::then([] { EXPECT_EQ(bottom(), "kern.ipc"); });
    term::type("\r");
    term::press(down, 2);
    term::then([seen] {
        EXPECT_EQ(bottom(), "kern.ipc.somaxconn");
        *seen = screen();
    });
}

TEST_F(ScreenSizes, IndentsAtTheTopOfTheRangeShowTheSameRows) {
    std::vector<std::string> screens;
    for (const char *indent : {"-1", "4294967295"}) {
        SCOPED_TRACE(indent);
        prepare_fixture();
        std::string seen;
        expand_to_somaxconn(&seen);
        // Rows indented far beyond the list still show their values.
        term::then([&seen] {
            EXPECT_NE(screen_text::line_with(seen, "2097152"), "") << seen;
            EXPECT_NE(screen_text::line_with(seen, "- kern"), "") << seen;
        });
        term::type("p");
        term::then([] {
            EXPECT_TRUE(shows("<Close>"));
            EXPECT_EQ(box_with("OID").title, ".somaxconn") << screen();
        });
        term::type("\r");
        term::then([] { EXPECT_FALSE(shows("<Close>")); });
        term::press(home);
        term::type("\r");
        term::then([] { EXPECT_TRUE(shows("+ kern")); });
        quit({"-V", "-i", indent});
        screens.push_back(seen);
    }
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_EQ(screens[0], screens[1]);
}

TEST_F(ScreenSizes, LongAndEmptyLabels) {
    // Labels of 200 characters: wider than the list, yet the values keep a
    // column of their own with a blank before it.
    {
        const std::string e(200, 'E'), s_label(200, 'S'), l(200, 'L');
        std::string seen;
        expand_to_somaxconn(&seen);
        term::then([&seen] {
            for (const char *value : {"FakeBSD", "12000", "2097152"}) {
                const std::string line = screen_text::line_with(seen, value);
                const size_t at = line.find(value);
                ASSERT_NE(at, std::string::npos) << value << "\n" << seen;
                EXPECT_EQ(line[at - 1], ' ') << line;
                const size_t after = at + std::string(value).size();
                EXPECT_EQ(line.find_first_not_of(' ', after), line.find("│", after)) << line;
            }
        });
        quit({"-V", "-e", e, "-s", s_label, "-l", l});
    }
    // Empty labels for expandable and for expanded nodes: the state still
    // comes from the prefix, so expanding and collapsing work as usual.
    struct empty_case {
        std::vector<std::string> options;
        std::string collapsed, expanded, leaf_row;
    };
    const std::vector<empty_case> cases = {
        {{"-e", "", "-l", "."}, "│kern", "│- kern", ". .ostype"},
        {{"-s", "", "-l", "."}, "│+ kern", "│  kern", ". .ostype"},
    };
    for (const empty_case &c : cases) {
        SCOPED_TRACE(c.expanded);
        prepare_fixture();
        term::then([c] { EXPECT_TRUE(shows(c.collapsed)) << screen(); });
        term::type("\r");
        term::then([c] {
            EXPECT_TRUE(shows(c.leaf_row)) << screen();
            EXPECT_TRUE(shows(c.expanded)) << screen();
        });
        term::type("\r");
        term::then([c] {
            EXPECT_FALSE(shows(c.leaf_row)) << screen();
            EXPECT_TRUE(shows(c.collapsed)) << screen();
        });
        quit(c.options);
    }
}

} // namespace
