// The program on the in-memory kernel, in one process: the first screen,
// expanding and collapsing, the option-dependent columns, help, the endings, a
// write, and the start-up boxes.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/app_screen/fixture_program.h"
#include "tests/support/fake_kernel.h"

namespace {

using namespace app_screen;
using enum boxkit::function_key;

class Browse : public flow_test {
  protected:
    void SetUp() override { prepare_fixture(); }
};

TEST_F(Browse, ExpandCollapseHelpAndQuit) {
    term::then([] {
        for (const char *text : {"MibScope 0.0.3", "+ hw", "F1 for help. ESC or Q for quit.",
                                 "+ kern", "+ vm", "Navigate", "Properties", "Set Value", "Quit"})
            EXPECT_TRUE(shows(text)) << text << "\n" << screen();
        EXPECT_EQ(bottom(), "kern");
    });
    // Expand kern: its children appear under it, one column further in.
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows(".ostype"));
        EXPECT_TRUE(shows("- kern")) << screen();
        EXPECT_TRUE(shows("+ .ipc")) << screen();
        EXPECT_EQ(column_of(".ostype"), column_of("kern") + 1) << screen();
    });
    // Expand and collapse kern.ipc, then collapse kern.
    term::press(down, 4);
    term::then([] { EXPECT_EQ(bottom(), "kern.ipc"); });
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows(".somaxconn"));
        EXPECT_TRUE(shows("- .ipc"));
    });
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows("+ .ipc"));
        EXPECT_FALSE(shows(".somaxconn"));
        EXPECT_EQ(bottom(), "kern.ipc"); // the focus stays on the row
    });
    term::press(home);
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows("+ kern"));
        EXPECT_FALSE(shows(".ostype"));
    });
    // F1 shows the help text; closing it returns to the same menu.
    term::press(f1);
    term::then([] {
        EXPECT_TRUE(shows("MibScope presents a snapshot"));
        EXPECT_TRUE(shows("mibscope.org/docs"));
    });
    term::type("\x1b");
    term::then([] {
        EXPECT_FALSE(shows("MibScope presents a snapshot"));
        EXPECT_TRUE(shows("+ kern"));
        EXPECT_EQ(bottom(), "kern");
    });
    // Q presses Quit: status 0, nothing written.
    quit();
    EXPECT_EQ(write_log(), "");
}

TEST_F(Browse, ValuePreviewsAndEscape) {
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows("FakeBSD"));
        EXPECT_NE(line_with(".maxfiles").find("12000"), std::string::npos) << screen();
        EXPECT_NE(line_with(".hostname").find("alpha.example"), std::string::npos);
        // A value over two lines previews as a pointer to the properties box.
        EXPECT_NE(line_with(".motd").find("Open [Properties]"), std::string::npos);
    });
    // The last node: numeric previews, and none for a node without read access.
    term::press(end);
    term::then([] { EXPECT_EQ(bottom(), "hw"); });
    term::type("\r");
    term::then([] {
        EXPECT_NE(line_with(".ncpu").find("8"), std::string::npos) << screen();
        EXPECT_NE(line_with(".secret"), "");
        EXPECT_EQ(line_with(".secret").find("42"), std::string::npos);
    });
    term::type("\x1b");
    run_to_end({"-V"}, 0);
}

TEST_F(Browse, DescriptionsFullNamesIndentAndLabels) {
    prepare_fixture(120, 30);
    term::then([] {
        EXPECT_TRUE(shows("[+] hw"));
        EXPECT_NE(line_with("[+] kern").find("High kernel, proc, limits &c"), std::string::npos)
            << screen();
        EXPECT_EQ(bottom(), ""); // full names: no bottom text
    });
    term::type("\r");
    term::then([] {
        EXPECT_TRUE(shows("[-] kern")) << screen();
        EXPECT_TRUE(shows("[.] kern.ostype")) << screen();
        EXPECT_TRUE(shows("[+] kern.ipc")) << screen();
        EXPECT_NE(line_with("kern.ostype").find("Operating system type"), std::string::npos);
        // A description over two lines is not shown in the column.
        EXPECT_NE(line_with("kern.motd").find("Open [Properties]"), std::string::npos);
        EXPECT_EQ(column_of("[.] kern.ostype"), column_of("[-] kern") + 4) << screen();
    });
    quit({"-d", "-f", "-i", "4", "-e", "[+]", "-s", "[-]", "-l", "[.]"});
}

TEST_F(Browse, SetValueWritesThroughTheKernel) {
    term::type("\r");
    term::press(down, 2);
    term::then([] { EXPECT_EQ(bottom(), "kern.maxfiles"); });
    term::type("s");
    term::then([] {
        EXPECT_TRUE(shows("12000"));
        EXPECT_TRUE(shows("Set Value"));
    });
    term::press(end);
    term::press(backspace, 5);
    term::type("12345\r");
    term::then([] { EXPECT_TRUE(shows("12000 -> 12345")) << screen(); });
    term::type("\r");
    // The written row shows the value now, and so does the subtree built again.
    term::then([] {
        EXPECT_FALSE(shows("12000 -> 12345"));
        EXPECT_TRUE(shows("<Navigate>"));
        EXPECT_NE(line_with(".maxfiles").find("12345"), std::string::npos) << screen();
    });
    term::press(home);
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("+ kern")); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("12345")); });
    quit({"-V"});
    // kern.maxfiles, 12345 as a 32-bit integer
    EXPECT_EQ(write_log(), "1.2 39300000\n");
}

TEST_F(Browse, StartupBoxesEndWithStatusOne) {
    fake_kernel::set_module_loaded(false);
    term::then([] {
        for (const char *text :
             {" Error ", "Make sure that you have loaded the", "kldload oidprobe",
              "oidprobe_load=\"YES\"", "to your /boot/loader.conf", "Quit"})
            EXPECT_TRUE(shows(text)) << text << "\n" << screen();
        EXPECT_FALSE(shows("MibScope"));
    });
    term::type("\x1b");
    run_to_end({}, 1);

    prepare_fixture();
    fake_kernel::set_mib_fails(true);
    term::then([] {
        EXPECT_TRUE(shows("Cannot build mib"));
        EXPECT_TRUE(shows("Quit"));
    });
    term::type("\r");
    run_to_end({}, 1);
}

TEST(BrowseDeathTest, CommandLineEndingsWriteTheirLines) {
    struct line_case {
        std::vector<std::string> options;
        const char *output; // a pattern
        int status;
    };
    const line_case cases[] = {
        {{"-v"}, "^mibscope 0\\.0\\.3\n$", 0},
        {{"-e", "x", "-l", "x"}, "^-e <x> equals to -l <x>\n$", 1},
    };
    for (const line_case &c : cases) {
        prepare_fixture();
        EXPECT_EXIT(program_screen::run_to_exit(c.options), ::testing::ExitedWithCode(c.status),
                    c.output);
    }
}

} // namespace
