// Set Value of the program in a real terminal: on this machine's /proc/sys as
// root, and an editing session under valgrind. On the in-memory kernel and on
// a fixture /proc/sys tree the properties box and Set Value run in one process
// (tests/app_screen).
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

using e2e::box_with;
using e2e::checked;
using e2e::ending;
using e2e::read_file;
using e2e::terminal;
using e2e::wait_bottom;
using e2e::wait_gone;
using test_support::temp_file;
using tmux_test::tmux_session;
using text_rows = std::vector<std::string>;

std::string joined(const text_rows &rows) {
    std::string r;
    for (const std::string &row : rows)
        r += "[" + row + "]\n";
    return r;
}

// Waits until the box holding `anchor` shows `title` and `text`, and reports
// what it showed when it does not.
::testing::AssertionResult shows_box(tmux_session &s, const std::string &anchor,
                                     const std::string &title, const text_rows &text) {
    e2e::box_view seen;
    if (s.wait_until([&](const std::string &screen) {
            seen = box_with(screen, anchor);
            return seen.title == title && seen.text == text;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "title [" << seen.title << "], text:\n"
                                         << joined(seen.text) << "screen:\n"
                                         << s.screen();
}

// The set-value form's text rows and its field.
text_rows form_text(const std::string &name, const std::string &type, const std::string &format,
                    const std::string &current) {
    return {
        name + ",", "Type: " + type + ", Format: " + format + ", Current value: " + current + ".",
        "",         "Write the new value in form. TAB to switch to buttons.",
        "",         current};
}

// Whether the form whose text starts with `anchor` shows `text` in its field
// (the box's last row).
bool field_shows(const std::string &screen, const std::string &anchor, const std::string &text) {
    const text_rows rows = box_with(screen, anchor).text;
    return !rows.empty() && rows.back() == text;
}

// Clears the form's field and types `text` into it.
void retype(tmux_session &s, const std::string &text) {
    s.send_keys(std::vector<std::string>(60, "BSpace"));
    if (!text.empty())
        s.type(text);
}

// Waits until the main menu is back with the focus on `row` and `gone` no
// longer on the screen.
::testing::AssertionResult back_on_row(tmux_session &s, const std::string &gone,
                                       const std::string &row) {
    if (!wait_gone(s, gone))
        return ::testing::AssertionFailure() << "still shown: " << gone << "\n" << s.screen();
    if (!s.wait_for_text("<Navigate>") || !wait_bottom(s, row))
        return ::testing::AssertionFailure() << "not back on " << row << "\n" << s.screen();
    return ::testing::AssertionSuccess();
}

class PropertiesSetValueE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_test::tmux_available())
            GTEST_SKIP() << "tmux is not available";
    }
};

// The shell line, run in a UTS namespace of its own, that runs "$@" and then
// prints domainname=<value> as Linux's own sysctl shows it there (the file's
// content where the tool is missing).
const char *const report_domainname =
    "\"$@\"; rc=$?; "
    "v=$( (/usr/sbin/sysctl -n kernel.domainname || /sbin/sysctl -n kernel.domainname || "
    "cat /proc/sys/kernel/domainname) 2>/dev/null); "
    "echo \"domainname=$v\"; exit $rc";

// A write on the real /proc/sys: kernel.domainname, which a UTS namespace
// holds privately. Everything that writes runs in a namespace of its own, so
// the host's domain name is never changed.
TEST_F(PropertiesSetValueE2E, RealProcSysSetValueOnDomainnameInAUtsNamespace) {
    const char *const path = "/proc/sys/kernel/domainname";
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to write " << path;
    // A throwaway namespace tells whether this machine gives one and whether
    // its /proc/sys takes writes at all (a container may mount it read-only).
    if (std::system("unshare --uts /bin/sh -c 'echo mibscope-probe > "
                    "/proc/sys/kernel/domainname' 2>/dev/null") != 0)
        GTEST_SKIP() << "no UTS namespace of its own, or " << path << " cannot be written here";
    std::string old = read_file(path);
    if (!old.empty() && old.back() == '\n')
        old.pop_back();
    ASSERT_FALSE(old.empty());
    const std::string fresh =
        old == "mibscope-e2e.test" ? "mibscope-e2e.other" : "mibscope-e2e.test";

    // The namespace starts with a copy of the host's domain name.
    tmux_session s(
        checked({"unshare", "--uts", "/bin/sh", "-c", report_domainname, "sh", E2E_REAL_PROGRAM}),
        terminal(120, 40));
    ASSERT_TRUE(s.wait_for_text("+ kernel", std::chrono::seconds(10)));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel", 60)) << s.screen();
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("- kernel"));
    ASSERT_TRUE(e2e::move_down_to(s, "kernel.domainname", 400)) << s.screen();
    s.send_keys({"s"});
    EXPECT_TRUE(
        shows_box(s, "kernel.domainname,", "", form_text("kernel.domainname", "string", "A", old)));
    retype(s, fresh);
    ASSERT_TRUE(s.wait_until([&](const std::string &screen) {
        return field_shows(screen, "kernel.domainname,", fresh);
    })) << s.screen();
    s.send_keys({"Enter"});
    const std::string result = old + " -> " + fresh;
    EXPECT_TRUE(shows_box(s, result, "", {result}));
    s.send_keys({"Enter"});
    EXPECT_TRUE(back_on_row(s, result, "kernel.domainname"));
    s.send_keys({"q"});
    // The namespace took the new name; the host kept its own.
    EXPECT_EQ(ending(s), "domainname=" + fresh + "\ntty=restored\nrc=0\n");
    std::string host = read_file(path);
    if (!host.empty() && host.back() == '\n')
        host.pop_back();
    EXPECT_EQ(host, old);
}

TEST_F(PropertiesSetValueE2E, EditingSessionLeaksNothingUnderValgrind) {
    if (const std::string why = e2e::valgrind_unavailable(); !why.empty())
        GTEST_SKIP() << why;
    temp_file valgrind_log;
    temp_file write_log;
    const std::vector<std::string> argv =
        e2e::under_valgrind(valgrind_log.path(), {E2E_FAKE_PROGRAM, "--mib", E2E_FIXTURE_MIB,
                                                  "--write-log", write_log.path(), "--", "-V"});
    tmux_session s(checked(argv), terminal(100, 40));
    const auto slow = std::chrono::seconds(30);
    auto gone = [&](const std::string &text) {
        return s.wait_until(
            [&](const std::string &screen) { return screen.find(text) == std::string::npos; },
            slow);
    };
    auto bottom = [&](const std::string &name) {
        return s.wait_until(
            [&](const std::string &screen) { return e2e::bottom_of(screen) == name; }, slow);
    };
    ASSERT_TRUE(s.wait_for_text("+ hw", slow));
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("FakeBSD", slow));

    // Properties of a string, closed with ESC.
    s.send_keys({"Down"});
    ASSERT_TRUE(bottom("kern.ostype"));
    s.send_keys({"p"});
    ASSERT_TRUE(s.wait_for_text("Value:", slow));
    s.send_keys({"Escape"});
    ASSERT_TRUE(gone("Value:"));

    // A written number, a refused text and a cancelled form.
    s.send_keys({"Down"});
    ASSERT_TRUE(bottom("kern.maxfiles"));
    struct edit {
        std::string typed;
        std::vector<std::string> close;
        std::string shown; // the result box, or "" for a cancelled form
    };
    for (const edit &e : {edit{"321", {"Enter"}, "12000 -> 321"},
                          edit{"12abc", {"Enter"}, "Cannot set value: setting array value"},
                          edit{"5", {"Tab", "Tab", "Enter"}, ""}}) {
        s.send_keys({"s"});
        ASSERT_TRUE(s.wait_for_text("Write the new value", slow));
        retype(s, e.typed);
        ASSERT_TRUE(s.wait_until(
            [&](const std::string &screen) {
                return field_shows(screen, "kern.maxfiles,", e.typed);
            },
            slow));
        s.send_keys(e.close);
        // The result box stands over the form until the menu comes back.
        if (!e.shown.empty()) {
            ASSERT_TRUE(s.wait_for_text(e.shown, slow));
            s.send_keys({"Enter"});
            ASSERT_TRUE(gone(e.shown));
        }
        ASSERT_TRUE(gone("Write the new value")) << s.screen();
        ASSERT_TRUE(s.wait_for_text("<Navigate>", slow));
    }

    // A string written, then a refusal box.
    s.send_keys({"Down"});
    ASSERT_TRUE(bottom("kern.hostname"));
    s.send_keys({"s"});
    ASSERT_TRUE(s.wait_for_text("Write the new value", slow));
    retype(s, "beta");
    ASSERT_TRUE(s.wait_until(
        [](const std::string &screen) { return field_shows(screen, "kern.hostname,", "beta"); },
        slow));
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("alpha.example -> beta", slow));
    s.send_keys({"Enter"});
    ASSERT_TRUE(gone("alpha.example -> beta"));
    s.send_keys({"End", "Enter"});
    ASSERT_TRUE(s.wait_for_text(".ncpu", slow));
    s.send_keys({"Down"});
    ASSERT_TRUE(bottom("hw.ncpu"));
    s.send_keys({"s"});
    ASSERT_TRUE(s.wait_for_text("This parametes has not WR flag", slow));
    s.send_keys({"Escape"});
    ASSERT_TRUE(gone("This parametes has not WR flag"));

    // Collapse both subtrees (their previews are released) and quit.
    s.send_keys({"Up", "Enter"});
    ASSERT_TRUE(s.wait_for_text("+ hw", slow));
    s.send_keys({"Home", "Enter"});
    ASSERT_TRUE(s.wait_for_text("+ kern", slow));
    s.send_keys({"q"});
    ASSERT_TRUE(s.wait_for_exit(slow));
    const std::string report = read_file(valgrind_log.path());
    EXPECT_EQ(s.output(), "tty=restored\nrc=0\n") << report;
    EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    EXPECT_EQ(read_file(write_log.path()), "1.2 41010000\n1.3 6265746100\n");
}

} // namespace
