// The properties box and Set Value on the in-memory kernel, in one process:
// numbers, strings, a list, refused nodes and refused texts, writes the kernel
// takes only in part, and a value that grows between its probe and its read.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/app_screen/fixture_program.h"
#include "tests/app_screen/screen_flow.h"
#include "tests/support/fake_kernel.h"

namespace {

using namespace app_screen;
using enum boxkit::function_key;

class PropertiesSetValue : public flow_test {
  protected:
    void SetUp() override { prepare_fixture(100, 40); }
};

// Opens kern and hw, the two subtrees that hold the test nodes.
void expand_kern_and_hw() {
    term::then([] { EXPECT_TRUE(shows("+ hw")); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows(".ostype")); });
    term::press(end);
    term::then([] { EXPECT_EQ(bottom(), "hw"); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows(".ncpu")); });
}

TEST_F(PropertiesSetValue, PropertiesBoxShowsTheNodeAndClosesOnTheSameRow) {
    struct properties_case {
        std::string row;
        std::string close_key;
        std::string title; // the row's shown name, not the full one
        text_rows text;
    };
    const std::vector<properties_case> cases = {
        {"kern", "\r", "kern",
         properties_text("1", "kern", {"High kernel, proc, limits &c"}, "RD", "node", "N",
                         "Undefined", {"No value, parameter is a NODE"})},
        {"kern.maxfiles", "\x1b", ".maxfiles",
         properties_text("1 .2", "kern.maxfiles", {"Maximum number of files"}, "RD, WR, TUN",
                         "integer", "I", "Defined", {"12000"})},
        {"kern.motd", "\r", ".motd",
         properties_text("1 .5", "kern.motd", {"Message of the day", "spanning two lines"}, "RD",
                         "string", "A", "Defined", {"line one", "line two"})},
        {"hw.secret", "\x1b", ".secret",
         properties_text("3 .2", "hw.secret", {"Readable by nobody"}, "WR", "integer", "I",
                         "Defined", {"No RD flag"})},
        {"hw.ports", "\r", ".ports",
         properties_text("3 .1234", "hw.ports", {"Three ports"}, "RD, WR", "integer", "I",
                         "Defined", {"10,20,30"})},
        // A bit without a name is not shown; no handler; no format.
        {"hw.flagged", "\x1b", ".flagged",
         properties_text("3 .4", "hw.flagged", {"Flags of note"}, "RD, WR, MPSAFE, NOFETCH",
                         "uint16_t", "", "Undefined", {"7"})},
    };
    expand_kern_and_hw();
    for (const properties_case &c : cases) {
        focus_row(c.row);
        term::type("p");
        term::then([c] {
            SCOPED_TRACE(c.row);
            EXPECT_TRUE(shows_box("OID:", c.title, c.text));
            EXPECT_TRUE(shows("<Close>"));
        });
        term::type(c.close_key);
        term::then([c] { EXPECT_TRUE(back_on_row("OID:", c.row)); });
    }
    quit();
}

TEST_F(PropertiesSetValue, SetValueWritesWhatIsConfirmedAndNothingElse) {
    struct set_case {
        std::string row;
        std::string type;
        std::string format;
        std::string current; // the form's current value and initial field
        std::string typed;   // the field's new text
        std::string confirm; // Enter in the field, or TAB to the Set Value button and Enter
        std::string result;  // the result box
        std::string written; // the write log's new line; "" for none
    };
    const std::string enter = "\r";
    const std::string button = "\t\r";
    const std::vector<set_case> cases = {
        {"kern.maxfiles", "integer", "I", "12000", "12345", enter, "12000 -> 12345",
         "1.2 39300000"},
        // A string is written whole, commas and its NUL included.
        {"kern.hostname", "string", "A", "alpha.example", "beta,gamma", button,
         "alpha.example -> beta,gamma", "1.3 626574612c67616d6d6100"},
        // A list in base 0, a blank before a number allowed.
        {"hw.ports", "integer", "I", "10,20,30", "0x28,050, 60", enter, "10,20,30 -> 0x28,050, 60",
         "3.1234 28000000280000003c000000"},
        // The value is read anew; the kernel refuses a list of another length
        // (the log records the refused write too).
        {"hw.ports", "integer", "I", "40,40,60", "1,2", button,
         "Cannot set value: error sysctl() Invalid argument", "3.1234 0100000002000000"},
        // Texts refused before anything is written.
        {"hw.flagged", "uint16_t", "", "7", "12abc", enter,
         "Cannot set value: setting array value Invalid argument", ""},
        {"hw.flagged", "uint16_t", "", "7", "70000", enter,
         "Cannot set value: setting array value Numerical result out of range", ""},
        {"hw.flagged", "uint16_t", "", "7", "1,,2", enter,
         "Cannot set value: setting array value Invalid argument", ""},
        {"hw.flagged", "uint16_t", "", "7", "0x10", enter, "7 -> 0x10", "3.4 1000"},
    };
    expand_kern_and_hw();
    std::string written;
    for (const set_case &c : cases) {
        if (!c.written.empty())
            written += c.written + "\n";
        focus_row(c.row);
        term::type("s");
        term::then([c] {
            SCOPED_TRACE(c.row + " <- " + c.typed);
            EXPECT_TRUE(shows_box(c.row + ",", "", form_text(c.row, c.type, c.format, c.current)));
            EXPECT_TRUE(shows("<Set Value>"));
        });
        retype(c.typed);
        term::then([c] {
            EXPECT_TRUE(field_shows(c.row + ",", c.typed)) << c.typed << "\n" << screen();
        });
        term::type(c.confirm);
        term::then([c, written] {
            SCOPED_TRACE(c.row + " <- " + c.typed);
            EXPECT_TRUE(shows_box(c.result, "", {c.result}));
            EXPECT_EQ(write_log(), written);
        });
        term::type("\r");
        term::then([c] { EXPECT_TRUE(back_on_row(c.result, c.row)) << c.typed; });
    }
    // Cancel and ESC close the form with nothing written and no result box.
    for (const std::string close : {"\t\t\r", "\x1b"}) {
        focus_row("kern.maxfiles");
        term::type("s");
        term::then([] { EXPECT_TRUE(shows("Current value: 12345.")); });
        retype("999");
        term::then([] { EXPECT_TRUE(shows("999")); });
        term::type(close);
        term::then([written, close] {
            SCOPED_TRACE(close.size());
            EXPECT_TRUE(back_on_row("Write the new value", "kern.maxfiles"));
            EXPECT_FALSE(shows("->")) << screen();
            EXPECT_EQ(write_log(), written);
        });
    }
    quit();
    EXPECT_EQ(write_log(), written);
}

TEST_F(PropertiesSetValue, SetValueRefusesWhatCannotBeWritten) {
    struct refusal_case {
        std::string row;
        std::string close_key;
        std::string text;
    };
    const std::vector<refusal_case> cases = {
        {"hw.ncpu", "\r", "This parametes has not WR flag"},
        {"hw.tunable", "\x1b", "This parameter has the TUN flag, set in /boot/loader.conf"},
        {"hw.blob", "\r", "Cannot set an OPAQUE parameter"},
        {"hw.bus", "\x1b", "This is a NODE, not writable"},
        {"kern", "\r", "This parametes has not WR flag"},
    };
    expand_kern_and_hw();
    for (const refusal_case &c : cases) {
        focus_row(c.row);
        term::type("s");
        term::then([c] {
            SCOPED_TRACE(c.row);
            EXPECT_TRUE(shows_box(c.text, "", {c.text}));
            EXPECT_TRUE(shows("<Close>"));
        });
        term::type(c.close_key);
        term::then([c] { EXPECT_TRUE(back_on_row(c.text, c.row)); });
    }
    quit();
    EXPECT_EQ(write_log(), "");
}

TEST_F(PropertiesSetValue, PartialAndEmptyWritesOnTheInMemoryKernel) {
    prepare_fixture(100, 30);
    fake_kernel::take_part("kern.hostname", 3);
    term::then([] { EXPECT_TRUE(shows("+ kern")); });
    term::type("\r");
    move_down_to("kern.hostname");
    set_text("beta.example", "Value set only in part");
    term::then([] {
        EXPECT_EQ(box_with("Value set only in part").text,
                  (text_rows{"Value set only in part: the kernel took only part of the text.", "",
                             "Before: alpha.example", "Typed: beta.example", "Now: bet"}))
            << screen();
    });
    close_box("Value set only in part");
    set_text("", "bet -> ");
    close_box("bet ->");
    quit();
    // The whole text was sent each time: the kernel chose what to keep.
    EXPECT_EQ(write_log(), "1.3 626574612e6578616d706c6500\n1.3 00\n");
}

TEST_F(PropertiesSetValue, AValueThatGrowsAndAWriteTheKernelRefuses) {
    prepare_fixture(100, 30);
    grow_after_probe("kern.hostname");
    term::then([] { EXPECT_TRUE(shows("+ hw")); });
    term::type("\r");
    term::press(down, 3);
    term::then([] { EXPECT_EQ(bottom(), "kern.hostname"); });
    // Past twice the probed size between the probe and the read: the read
    // fails; the next press reads the grown value whole.
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("Cannot get value: Cannot allocate memory")) << screen(); });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("Cannot get value")); });
    term::type("p");
    term::then([] { EXPECT_TRUE(shows("alpha.examplealpha.examplealpha.example")) << screen(); });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("<Close>")); });

    // Two elements for a one-element integer: the kernel says no, the value stays.
    term::press(up);
    term::then([] { EXPECT_EQ(bottom(), "kern.maxfiles"); });
    term::type("s");
    term::then([] { EXPECT_TRUE(shows("Current value: 12000.")); });
    term::type(",2\r");
    term::then([] {
        EXPECT_TRUE(shows("Cannot set value: error sysctl() Invalid argument")) << screen();
    });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("Cannot set value")); });
    term::type("p");
    term::then([] {
        ASSERT_TRUE(shows("<Close>"));
        const text_rows box = box_with("Value:").text;
        ASSERT_FALSE(box.empty()) << screen();
        EXPECT_NE(box.back().find("12000"), std::string::npos) << screen();
    });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("<Close>")); });
    quit();
    EXPECT_EQ(write_log(), "1.2 e02e000002000000\n");
}

} // namespace
