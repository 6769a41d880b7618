// The Configured list, the story box and the copies, on the in-memory screen
// with the in-memory kernel, the boot configuration read from fixture files
// at the places this test executable is built with (BOOT_CONFIG_FIXTURE).
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/boot_config_rows.h"
#include "app/config_story.h"
#include "app/configured_list.h"
#include "app/copy_setting.h"
#include "app/main_window.h"
#include "app/options.h"
#include "app/rows.h"
#include "platform/boxkit.h"
#include "tests/support/fake_kernel.h"
#include "tests/support/memory_screen.h"
#include "tests/support/temp_files.h"

namespace {

namespace term = memory_screen;
using enum boxkit::function_key;
namespace fs = std::filesystem;

const char *const mib = R"(
kernel | node | RD
kernel.domainname | string | RD+WR | A | (none)
kernel.hostname | string | RD+WR | A | box
kernel.secret | string | WR | A | s
net | node | RD
net.ipv4 | node | RD
net.ipv4.tcp_rmem | string | RD | A | 4096\t131072\t6291456
vm | node | RD
vm.swappiness | int | RD+WR | I | 60
)";

void write(const std::string &relative, const std::string &content) {
    test_support::write_file(std::string(BOOT_CONFIG_FIXTURE) + "/" + relative, content);
}

class ConfiguredList : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        fs::remove_all(BOOT_CONFIG_FIXTURE);
        write("proc/cmdline", "quiet sysctl.vm.swappiness=5\n");
        write("usr/lib/sysctl.d/10-site.conf", "kernel.domainname = example.org\n"
                                               "kernel.hostname = box\n"
                                               "net.ipv4.tcp_rmem = 4096 131072   6291456\n"
                                               "vm.swappiness = 10\n"
                                               "vm.swapiness = 10\n"
                                               "kernel.secret = x\n"
                                               "this is junk\n");
        fake_kernel::load(mib);
        mibscope::set_options(mibscope::default_options());
        term::reset(40, 200); // wide enough for the fixture's paths on the bottom line
        ASSERT_EQ(boxkit_init(), BOXKIT_OK);
        mibscope::open_rows(w, oidtree_mib());
    }
    void TearDown() override {
        boxkit_end();
        if (w.tree != nullptr)
            mibscope::close_rows(w);
        EXPECT_EQ(term::stray_writes(), 0);
        EXPECT_EQ(term::unread(), 0u);
        fs::remove_all(BOOT_CONFIG_FIXTURE);
    }

    static bool shows(const std::string &part) { return term::find(part) != term::nowhere; }
    static std::string bottom() {
        std::string last = term::row(term::lines() - 1);
        return last.substr(
            last.find_first_not_of(' ') == std::string::npos ? 0 : last.find_first_not_of(' '));
    }
    // The list's rows as shown, from the row holding `first` down: the text
    // inside the list's frame, each run of blanks made one.
    static std::vector<std::string> rows_from(const std::string &first, int count) {
        std::vector<std::string> out;
        const int y = term::find(first).y;
        const std::string bar = "│";
        for (int i = 0; y >= 0 && i < count; ++i) {
            std::string r = term::row(y + i);
            const size_t start = r.find(bar, r.find(bar) + 1) + bar.size();
            r = r.substr(start, r.find(bar, start) - start);
            out.push_back(mibscope::collapse_blanks(r));
        }
        return out;
    }

    mibscope::main_window w{};
};

TEST_F(ConfiguredList, RowsShowMarkNameAndConfiguredBesideRunning) {
    const std::string site = std::string(BOOT_CONFIG_FIXTURE) + "/usr/lib/sysctl.d/10-site.conf";
    term::then([&] {
        EXPECT_EQ(rows_from("kernel.domainname", 6),
                  (std::vector<std::string>{
                      "differs kernel.domainname example.org → (none)",
                      "same kernel.hostname box → box",
                      "unreadable kernel.secret x → (No RD flag)",
                      "same net.ipv4.tcp_rmem 4096 131072 6291456 → 4096 131072 6291456",
                      "differs vm.swappiness 10 → 60",
                      "no such vm.swapiness 10 → (no such parameter)",
                  }))
            << term::text();
        // A long path is cut in the name column; the bottom line has it whole.
        const std::string bad = rows_from("kernel.domainname", 7).back();
        EXPECT_TRUE(bad.starts_with("bad line " + site.substr(0, 20))) << bad;
        EXPECT_TRUE(bad.ends_with(" this is junk")) << bad;
        EXPECT_EQ(bottom(), site + ":1");
        EXPECT_TRUE(shows("6 parameters named at boot, 2 running otherwise."));
    });
    // The command line's value is overridden by the file: the file's line wins.
    term::press(down, 4);
    term::then([&] { EXPECT_EQ(bottom(), site + ":4"); });
    term::press(end);
    term::then([&] { EXPECT_EQ(bottom(), site + ":7: not an assignment (no '=')"); });
    // The story of a bad line: where it is, why, and the line as written.
    term::type("o");
    term::then([] {
        EXPECT_TRUE(shows("not an assignment (no '=')"));
        EXPECT_TRUE(shows("  this is junk"));
    });
    term::type("\r");
    // Differing rows first, the focus staying on its row.
    term::type("d");
    term::then([&] {
        EXPECT_EQ(rows_from("kernel.domainname", 3),
                  (std::vector<std::string>{"differs kernel.domainname example.org → (none)",
                                            "differs vm.swappiness 10 → 60",
                                            "same kernel.hostname box → box"}));
        EXPECT_EQ(bottom(), site + ":7: not an assignment (no '=')");
        EXPECT_TRUE(shows("differing first (on)"));
    });
    term::type("\x1b");
    mibscope::show_configured(w);
}

// The story of one parameter from the list: every line in the order applied,
// which wins, and the running value.
TEST_F(ConfiguredList, StoryBoxTellsEveryLineInOrder) {
    const std::string site = std::string(BOOT_CONFIG_FIXTURE) + "/usr/lib/sysctl.d/10-site.conf";
    term::press(down, 4); // vm.swappiness
    term::type("o");
    term::then([&] {
        EXPECT_TRUE(shows("Boot configuration"));
        EXPECT_TRUE(shows("Running now: 60"));
        EXPECT_TRUE(shows("Boot sets: 10 (")) << term::text();
        EXPECT_TRUE(shows("10-site.conf:4)"));
        // The fixture's path may wrap in the box: only its start is on the line.
        EXPECT_TRUE(shows("kernel command line: overridden by " + site.substr(0, 10)));
        EXPECT_TRUE(shows("  sysctl.vm.swappiness=5"));
        EXPECT_TRUE(shows("10-site.conf:4: wins"));
        EXPECT_TRUE(shows("  vm.swappiness = 10"));
        EXPECT_LT(term::find("kernel command line: overridden").y,
                  term::find("10-site.conf:4: wins").y);
    });
    term::type("\r");
    term::then([] { EXPECT_FALSE(shows("Running now:")); });
    term::type("\x1b");
    mibscope::show_configured(w);
}

// y copies the focused parameter's running value as a sysctl.d line, Y every
// differing one as a fragment: base64 in one OSC 52 sequence each, and a box
// saying what was copied.
TEST_F(ConfiguredList, CopiesTheRunningValuesAsSysctlDLines) {
    term::press(down, 4); // vm.swappiness
    term::type("y");
    term::then([] {
        EXPECT_TRUE(shows("Copied to the terminal's clipboard:"));
        EXPECT_TRUE(shows("vm.swappiness = 60"));
    });
    term::type("\r");
    term::type("Y");
    term::then([] {
        EXPECT_TRUE(shows("Copied 2 lines to the terminal's clipboard:"));
        EXPECT_TRUE(shows("kernel.domainname = (none)"));
    });
    term::type("\r\x1b");
    mibscope::show_configured(w);
    EXPECT_EQ(term::controls_sent(),
              (std::vector<std::string>{
                  "\x1b]52;c;dm0uc3dhcHBpbmVzcyA9IDYwCg==\a",
                  "\x1b]52;c;a2VybmVsLmRvbWFpbm5hbWUgPSAobm9uZSkKdm0uc3dhcHBpbmVzcyA9IDYwCg==\a"}));
}

// Set Value on a row writes the kernel and the row shows the value read
// after the write.
TEST_F(ConfiguredList, SetValueOnARowRereadsItsRunningValue) {
    term::press(down, 4); // vm.swappiness: 10 → 60
    term::type("s");
    term::then([] { EXPECT_TRUE(shows("60")); });
    term::press(backspace, 2);
    term::type("10\r");
    term::type("\r"); // the result box
    term::then([] { EXPECT_TRUE(shows("same       vm.swappiness")) << term::text(); });
    term::type("\x1b");
    mibscope::show_configured(w);
}

// From the main window: c opens the list, read anew each time; o shows the
// focused parameter's story, or that no line names it; y copies it.
TEST_F(ConfiguredList, MainWindowKeys) {
    term::type("c");
    term::then([] { EXPECT_TRUE(shows("example.org → (none)")); });
    term::type("\x1b");
    term::then([] { write("usr/lib/sysctl.d/10-site.conf", "kernel.domainname = example.net\n"); });
    term::type("c");
    term::then([] {
        EXPECT_TRUE(shows("example.net → (none)"));
        // And the kernel command line's vm.swappiness=5, now the only setting.
        EXPECT_TRUE(shows("2 parameters named at boot, 2 running otherwise."));
        EXPECT_TRUE(shows("5 → 60"));
    });
    term::type("\x1b");
    term::type("\r"); // Navigate: expand kernel
    term::press(down);
    term::type("o");
    term::then([] { EXPECT_TRUE(shows(":1: wins")); });
    term::type("\r");
    term::press(down); // kernel.hostname: no line names it now
    term::type("o");
    term::then([] {
        EXPECT_TRUE(shows("No line of the boot configuration names kernel.hostname."));
        EXPECT_TRUE(shows("Running now: box"));
    });
    term::type("\r");
    term::type("y");
    term::then([] { EXPECT_TRUE(shows("kernel.hostname = box")); });
    term::type("\r\x1b");
    EXPECT_EQ(mibscope::run_main_window(w), 0);
    EXPECT_EQ(term::controls_sent(),
              (std::vector<std::string>{"\x1b]52;c;a2VybmVsLmhvc3RuYW1lID0gYm94Cg==\a"}));
}

// Go To (Enter) on a row leaves the list and focuses its parameter in the
// tree, its ancestors expanded; on a row that names no parameter it does
// nothing.
TEST_F(ConfiguredList, GoToFocusesTheParameterInTheTree) {
    term::type("c");
    term::press(down, 5); // vm.swapiness: no such parameter
    term::type("\r");
    term::then([] { EXPECT_TRUE(shows("Configured")); });
    term::press(up); // vm.swappiness
    term::type("\r");
    term::then([] {
        EXPECT_FALSE(shows("Configured"));
        EXPECT_EQ(bottom(), "vm.swappiness");
    });
    term::type("\x1b");
    EXPECT_EQ(mibscope::run_main_window(w), 0);
}

// An exclusion takes a full key: "-vm.*" excludes nothing, so it makes no
// parameter an "excluded" row; the line is listed as one the boot cannot
// use, with the reason on the bottom line.
TEST_F(ConfiguredList, AGlobExclusionIsAProblemLineNotExcludedRows) {
    const std::string site = std::string(BOOT_CONFIG_FIXTURE) + "/usr/lib/sysctl.d/10-site.conf";
    write("proc/cmdline", "quiet\n");
    write("usr/lib/sysctl.d/10-site.conf", "-vm.*\n-kernel.*name\nkernel.hostname = box\n");
    term::then([&] {
        EXPECT_FALSE(shows("vm.swappiness")) << term::text();
        EXPECT_FALSE(shows("kernel.domainname")) << term::text();
        EXPECT_TRUE(shows("1 parameter named at boot, 0 running otherwise."));
        const std::vector<std::string> rows = rows_from("kernel.hostname", 3);
        EXPECT_EQ(rows[0], "same kernel.hostname box → box");
        EXPECT_TRUE(rows[1].starts_with("bad line ")) << rows[1];
        EXPECT_TRUE(rows[1].ends_with(" -vm.*")) << rows[1];
        EXPECT_TRUE(rows[2].ends_with(" -kernel.*name")) << rows[2];
    });
    term::press(down);
    term::then([&] {
        EXPECT_EQ(bottom(), site + ":1: an exclusion takes a full key: a glob excludes nothing");
    });
    term::type("\x1b");
    mibscope::show_configured(w);

    // The story of a parameter it matches says that it does nothing.
    bootconf *config = mibscope::read_boot_config(w.tree);
    std::string story;
    for (std::size_t i = 0; i < config->param_count; ++i)
        if (std::string(config->params[i].name) == "vm.swappiness")
            story = mibscope::story_text(*config, config->params[i], "60");
    bootconf_free(config);
    EXPECT_NE(story.find("10-site.conf:1: does nothing (glob)"), std::string::npos) << story;
    EXPECT_EQ(story.find("excludes it"), std::string::npos) << story;
}

// A parameter that only an exclusion names is not set at boot, whether it
// can be read or not, and whether it exists or not.
TEST_F(ConfiguredList, ExcludedOnlyRowsSayNotSet) {
    write("proc/cmdline", "quiet\n");
    write("usr/lib/sysctl.d/10-site.conf", "-kernel.secret\n-kernel.nosuch\n-vm.swappiness\n");
    term::then([&] {
        EXPECT_EQ(
            rows_from("kernel.secret", 3),
            (std::vector<std::string>{"unreadable kernel.secret (not set) → (No RD flag)",
                                      "excluded vm.swappiness (not set) → 60",
                                      "no such kernel.nosuch (not set) → (no such parameter)"}))
            << term::text();
    });
    term::type("\x1b");
    mibscope::show_configured(w);
}

// Nothing configured: a box says so instead of an empty list. A command line
// that cannot be read is a row of its own.
TEST_F(ConfiguredList, NothingConfiguredSaysSo) {
    fs::remove_all(BOOT_CONFIG_FIXTURE);
    write("proc/cmdline", "quiet\n");
    term::then([] { EXPECT_TRUE(shows("The boot configuration names no parameter")); });
    term::type("\r");
    mibscope::show_configured(w);
    fs::remove(std::string(BOOT_CONFIG_FIXTURE) + "/proc/cmdline");
    term::then([] {
        EXPECT_TRUE(shows("bad file kernel command line")) << term::text();
        EXPECT_TRUE(bottom().ends_with("proc/cmdline: No such file or directory"));
    });
    term::type("\x1b");
    mibscope::show_configured(w);
}

TEST(ConfiguredValues, BlanksAndTabsCompareAsOneBlank) {
    EXPECT_TRUE(mibscope::same_value("4096 131072   6291456", "4096\t131072\t6291456"));
    EXPECT_TRUE(mibscope::same_value(" 1  ", "1"));
    EXPECT_TRUE(mibscope::same_value("", " \t"));
    EXPECT_FALSE(mibscope::same_value("1 2", "12"));
    EXPECT_FALSE(mibscope::same_value("a\nb", "a b"));
}

TEST(ConfiguredValues, SysctlDLinesReadBackAsTheSameParameter) {
    struct line_case {
        const char *name;
        const char *value;
        const char *line; // null: cannot be one line
    };
    const line_case cases[] = {
        {"vm.swappiness", "60", "vm.swappiness = 60\n"},
        {"net.ipv4.tcp_rmem", "4096\t131072\t6291456",
         "net.ipv4.tcp_rmem = 4096\t131072\t6291456\n"},
        {"net.ipv4.conf.enp3s0/200.forwarding", "1", "net.ipv4.conf.enp3s0/200.forwarding = 1\n"},
        // A dot in the first component: the path, which a leading '/' keeps.
        {"a/b.c/d.e", "1", "/a.b/c.d/e = 1\n"},
        {"kernel.domainname", "", "kernel.domainname = \n"},
        {"kernel.x", "two\nlines", nullptr},
        {"kernel.x", " padded", nullptr},
        // Interface names may hold what sysctl.d reads as a glob or as the
        // end of the key: such a line would set other parameters, or none.
        {"net.ipv4.conf.a*b?c.rp_filter", "0", nullptr},
        {"net.ipv4.conf.x[1].rp_filter", "0", nullptr},
        {"net.ipv4.conf.a=b.rp_filter", "0", nullptr},
    };
    for (const line_case &c : cases) {
        std::string line = "untouched";
        EXPECT_EQ(mibscope::sysctl_d_line(c.name, c.value, line), c.line != nullptr) << c.name;
        EXPECT_EQ(line, c.line ? c.line : "untouched") << c.name;
    }
}

} // namespace
