// The filter's list and Find as the user meets them: the whole program on the
// in-memory screen and the in-memory kernel.
#include <gtest/gtest.h>
#include <string>

#include "platform/boxkit/keys.h"
#include "tests/support/fake_kernel.h"
#include "tests/support/memory_screen.h"
#include "tests/support/program_screen.h"

namespace {

namespace term = memory_screen;
using enum boxkit::function_key;

constexpr const char *mib = R"(
net | node | RD
net.ipv4 | node | RD
net.ipv4.conf | node | RD
net.ipv4.conf.all | node | RD
net.ipv4.conf.all.arp_filter | int | RD+WR | I | 0
net.ipv4.conf.all.rp_filter | int | RD+WR | I | 2
net.ipv4.conf.eth0 | node | RD
net.ipv4.conf.eth0.arp_filter | int | RD+WR | I | 0
net.ipv4.conf.eth0.rp_filter | int | RD+WR | I | 1
vm | node | RD
vm.dirty_background_ratio | int | RD+WR | I | 10
vm.dirty_bytes | long | RD+WR | L | 0
vm.dirty_ratio | int | RD+WR | I | 20
vm.swappiness | int | RD+WR | I | 60 | How aggressively the kernel will swap memory pages.
)";

class FilterList : public ::testing::Test {
  protected:
    void SetUp() override { program_screen::prepare(mib); }
    void TearDown() override {
        EXPECT_EQ(term::unread(), 0u);
        EXPECT_EQ(term::stray_writes(), 0);
    }
    static bool shows(const std::string &part) { return term::find(part) != term::nowhere; }
    static std::string bottom_line() { return term::row(term::lines() - 1); }
};

// The rows of the list, as the screen shows them between its borders.
const char *const dirty_rows[] = {"vm.dirty_background_ratio  10", "vm.dirty_bytes             0",
                                  "vm.dirty_ratio             20"};

TEST_F(FilterList, ListsEveryMatchWithItsValueAndGoesToTheChosenOneInTheTree) {
    int reads = 0;
    term::type("\\dirty\r");
    term::then([&] {
        EXPECT_TRUE(shows("3 parameters by name: dirty"));
        int y = -1;
        for (const char *row : dirty_rows) {
            const int at = term::find(row).y;
            EXPECT_GT(at, y) << row << "\n" << term::text(); // in tree order
            y = at;
        }
        EXPECT_FALSE(shows("swappiness"));
        EXPECT_EQ(bottom_line(), " vm.dirty_background_ratio");
        reads = fake_kernel::calls(fake_kernel::op::read);
    });
    // Moving, the help and its closing read nothing: values are read as the list opens.
    term::press(down, 2);
    term::press(up);
    term::press(f1);
    term::then([] { EXPECT_TRUE(shows("Go To")) << term::text(); });
    term::type("\r");
    term::then([&] {
        EXPECT_EQ(bottom_line(), " vm.dirty_bytes");
        EXPECT_EQ(fake_kernel::calls(fake_kernel::op::read), reads);
    });
    term::type("\r"); // Go To
    term::then([] {
        EXPECT_TRUE(shows("- vm"));
        EXPECT_TRUE(shows(".dirty_background_ratio"));
        EXPECT_TRUE(shows("+ net"));
        EXPECT_EQ(bottom_line(), " vm.dirty_bytes");
    });
    term::type("\x1b");
    EXPECT_EQ(program_screen::run({}), 0);
}

TEST_F(FilterList, AGlobIsTheWholeNameAndEscLeavesTheTreeAsItWas) {
    std::vector<term::cell> tree;
    term::then([&] { tree = term::cells(); });
    term::press(f4);
    term::type("net.ipv4.conf.*.rp_filter\r");
    term::then([] {
        EXPECT_TRUE(shows("net.ipv4.conf.all.rp_filter   2"));
        EXPECT_TRUE(shows("net.ipv4.conf.eth0.rp_filter  1"));
        EXPECT_FALSE(shows("arp_filter")) << term::text();
    });
    term::type("\x1b");
    term::then([&] { EXPECT_TRUE(term::cells() == tree) << term::text(); });
    // The form opens with the last text; Back leaves the list as ESC does.
    term::type("\\");
    term::then([] { EXPECT_TRUE(shows("net.ipv4.conf.*.rp_filter")); });
    term::type("\rB");
    term::then([&] { EXPECT_TRUE(term::cells() == tree) << term::text(); });
    term::type("\x1b");
    EXPECT_EQ(program_screen::run({}), 0);
}

TEST_F(FilterList, NoMatchIsToldInABoxAndDescriptionsAreSearchedOnTheirButton) {
    term::type("\\aggressive\r");
    term::then([] { EXPECT_TRUE(shows("No parameter name matches \"aggressive\"")); });
    term::type("\r\\\t\t\r"); // TAB to [Names], TAB to [Descriptions]
    term::then([] {
        EXPECT_TRUE(shows("1 parameter by name or description: aggressive")) << term::text();
        EXPECT_TRUE(shows("vm.swappiness  60"));
    });
    term::type("\x1b\\zzz\t\t\r"); // the last text is selected: typing replaces it
    term::then([] { EXPECT_TRUE(shows("No parameter name or description matches \"zzz\"")); });
    term::type("\r\x1b");
    EXPECT_EQ(program_screen::run({}), 0);
}

TEST_F(FilterList, PropertiesAndSetValueWorkOnTheRowsAndTheListStaysOpen) {
    term::type("/*.all.rp_filter\r"); // the row is shown, with its value, before the list opens
    term::then([] { EXPECT_TRUE(shows(".rp_filter   2")) << term::text(); });
    term::type("\\rp_filter\r");
    term::press(down);
    term::type("P");
    term::then([] { EXPECT_TRUE(shows("net.ipv4.conf.all.rp_filter")) << term::text(); });
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("<Go To>")); });
    term::type("S");
    term::press(backspace);
    term::type("0\r");
    term::then([] { EXPECT_TRUE(shows("2 -> 0")) << term::text(); });
    term::type("\r");
    term::then([] {
        // The row shows the value now in the kernel, and keeps the focus.
        EXPECT_TRUE(shows("net.ipv4.conf.all.rp_filter    0")) << term::text();
        EXPECT_EQ(bottom_line(), " net.ipv4.conf.all.rp_filter");
    });
    // Back in the tree, a row shown before the list shows the new value too.
    term::type("\x1b");
    term::then([] { EXPECT_TRUE(shows(".rp_filter   0")) << term::text(); });
    term::type("\x1b");
    EXPECT_EQ(program_screen::run({"-V"}), 0);
    ASSERT_EQ(fake_kernel::writes().size(), 1u);
    EXPECT_TRUE(fake_kernel::writes()[0].accepted);
}

TEST_F(FilterList, FindTakesTheSamePatternsAndQuestionMarkShowsTheHelp) {
    term::press(f3);
    term::type("rp_filter\r"); // a part: arp_filter comes first
    term::then([] { EXPECT_EQ(bottom_line(), " net.ipv4.conf.all.arp_filter"); });
    term::type("/");
    term::then([] { EXPECT_TRUE(shows("rp_filter")); });
    term::type("*.rp_filter\r"); // replaces the last text, selected; a glob: the whole name
    term::then([] { EXPECT_EQ(bottom_line(), " net.ipv4.conf.all.rp_filter"); });
    term::type("?");
    term::then([] {
        EXPECT_TRUE(shows("More keys:")) << term::text();
        EXPECT_TRUE(shows("Filter: list every parameter"));
    });
    term::type("\r\x1b");
    EXPECT_EQ(program_screen::run({}), 0);
}

// The program ends through die() as on a terminal that went away while the
// list was open.
TEST_F(FilterList, ATerminalLostInTheListEndsTheProgram) {
    term::type("\\dirty\r");
    EXPECT_EXIT(program_screen::run_to_exit({}), ::testing::ExitedWithCode(1), "Error: libboxkit");
    term::reset(); // the child read the script; this process still holds it
}

} // namespace
