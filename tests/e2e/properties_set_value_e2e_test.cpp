// The properties box and Set Value of the program in a real terminal: on a
// fixture /proc/sys tree, on this machine's /proc/sys as root, and a session
// under valgrind. On the in-memory kernel they run in one process
// (tests/app_screen/properties_set_value_test.cpp).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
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

// Moves the focus to the row shown as `name`, from the first row (`first`) down.
bool focus_row(tmux_session &s, const std::string &first, const std::string &name) {
    s.send_keys({"Home"});
    return wait_bottom(s, first) && e2e::move_down_to(s, name);
}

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

// The properties box's text rows for a node.
text_rows properties_text(const std::string &oid, const std::string &name,
                          const text_rows &description, const std::string &flags,
                          const std::string &type, const std::string &format,
                          const std::string &handler, const text_rows &value) {
    text_rows r = {"OID: " + oid, "", "Name: " + name, ""};
    for (size_t i = 0; i < description.size(); ++i)
        r.push_back(i == 0 ? "Description: " + description[i] : description[i]);
    if (description.empty())
        r.push_back("Description:");
    for (const std::string &row :
         {std::string(""), "Flags:" + flags, std::string(""), "Type: " + type, std::string(""),
          format.empty() ? "Format:" : "Format: " + format, std::string(""), "Handler: " + handler,
          std::string(""), std::string("Value:")})
        r.push_back(row);
    r.insert(r.end(), value.begin(), value.end());
    return r;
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

TEST_F(PropertiesSetValueE2E, FixtureProcSysPropertiesAndWrites) {
    const fs::path root = e2e::fresh_fixture_sys(
        {{"kernel/hostname", "alpha\n"}, {"kernel/ostype", "Linux\n", 0444}});
    const fs::path hostname = root / "kernel" / "hostname";

    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal(100, 40));
    ASSERT_TRUE(s.started());
    ASSERT_TRUE(s.wait_for_text("+ kernel"));
    s.send_keys({"p"});
    EXPECT_TRUE(shows_box(s, "OID:", "kernel",
                          properties_text("1", "kernel", {}, "RD", "node", "N", "Undefined",
                                          {"No value, parameter is a NODE"})));
    s.send_keys({"Enter"});
    ASSERT_TRUE(back_on_row(s, "OID:", "kernel"));
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text(".ostype"));

    // A file the owner may not write is refused.
    ASSERT_TRUE(focus_row(s, "kernel", "kernel.ostype"));
    s.send_keys({"s"});
    EXPECT_TRUE(shows_box(s, "This parametes", "", {"This parametes has not WR flag"}));
    s.send_keys({"Enter"});
    ASSERT_TRUE(back_on_row(s, "This parametes", "kernel.ostype"));

    // Cancel and ESC leave the file as it was.
    ASSERT_TRUE(focus_row(s, "kernel", "kernel.hostname"));
    for (const std::vector<std::string> &close :
         {std::vector<std::string>{"Tab", "Tab", "Enter"}, std::vector<std::string>{"Escape"}}) {
        s.send_keys({"s"});
        EXPECT_TRUE(shows_box(s, "kernel.hostname,", "",
                              form_text("kernel.hostname", "string", "A", "alpha")));
        retype(s, "gamma");
        ASSERT_TRUE(s.wait_for_text("gamma"));
        s.send_keys(close);
        EXPECT_TRUE(back_on_row(s, "Write the new value", "kernel.hostname"));
        EXPECT_EQ(read_file(hostname), "alpha\n");
    }

    // A confirmed text replaces the file's content; the box shows it read anew.
    s.send_keys({"s"});
    ASSERT_TRUE(s.wait_for_text("Current value: alpha."));
    retype(s, "beta");
    ASSERT_TRUE(s.wait_until(
        [](const std::string &screen) { return field_shows(screen, "kernel.hostname,", "beta"); }));
    s.send_keys({"Enter"});
    EXPECT_TRUE(shows_box(s, "alpha -> beta", "", {"alpha -> beta"}));
    EXPECT_EQ(read_file(hostname), "beta\n"); // the text and a newline, as echo writes it
    s.send_keys({"Enter"});
    ASSERT_TRUE(back_on_row(s, "alpha -> beta", "kernel.hostname"));
    s.send_keys({"p"});
    EXPECT_TRUE(shows_box(s, "OID:", ".hostname",
                          properties_text("1 .1", "kernel.hostname", {}, "RD, WR", "string", "A",
                                          "Defined", {"beta"})));
    s.send_keys({"Escape"});
    ASSERT_TRUE(back_on_row(s, "OID:", "kernel.hostname"));

    s.send_keys({"q"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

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
