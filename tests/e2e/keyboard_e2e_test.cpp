// What reaches the program from the keyboard, on the /proc/sys layer rooted at
// a fixture directory: a paste is text and never keys, and escape sequences
// the program does not know are dropped whole, in the main menu and in the
// Set Value form. The parameter's file must come out byte for byte as it was.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e_session.h"
#include "tests/support/tmux_session.h"

namespace {

namespace fs = std::filesystem;
using e2e::checked;
using e2e::ending;
using e2e::read_file;
using e2e::terminal;
using e2e::wait_bottom;
using tmux_test::tmux_session;

const std::string core_pattern = "core\n";
const std::string hostile_line = "sysctl -w kernel.core_pattern=|/tmp/x\n";

class KeyboardE2E : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!tmux_test::tmux_available())
            GTEST_SKIP() << "tmux is not available";
        root = e2e::fresh_fixture_sys({
            {"kernel/core_pattern", core_pattern},
            {"kernel/hostname", "alpha\n"},
        });
    }

    // The program with kernel.core_pattern focused in the main menu.
    void focus_core_pattern(tmux_session &s) {
        ASSERT_TRUE(s.wait_for_text("+ kernel"));
        s.send_keys({"Enter"});
        ASSERT_TRUE(s.wait_for_text(".core_pattern"));
        s.send_keys({"Down"});
        ASSERT_TRUE(wait_bottom(s, "kernel.core_pattern"));
    }

    // The program with the Set Value form of kernel.core_pattern open.
    void open_form(tmux_session &s) {
        focus_core_pattern(s);
        s.send_keys({"s"});
        ASSERT_TRUE(s.wait_for_text("Current value"));
    }

    // Ends the program with ESC from the main menu: status 0, the terminal
    // as it was, the parameter untouched.
    void quit(tmux_session &s) {
        s.send_keys({"Escape"});
        EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
        EXPECT_EQ(read_file(root / "kernel/core_pattern"), core_pattern);
    }

    fs::path root;
};

TEST_F(KeyboardE2E, APasteIntoTheMainMenuPressesNothing) {
    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal());
    focus_core_pattern(s);
    s.paste(hostile_line);
    // Down after the paste still moves the focus: the menu is open and
    // nothing in the paste moved it or opened a form.
    s.send_keys({"Down"});
    ASSERT_TRUE(wait_bottom(s, "kernel.hostname")) << s.screen();
    EXPECT_EQ(s.screen().find("Current value"), std::string::npos) << s.screen();
    quit(s);
}

TEST_F(KeyboardE2E, APasteIntoTheFormIsTextAndNeverAcceptsIt) {
    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal(110, 30));
    open_form(s);
    s.paste(hostile_line);
    // The newline is dropped, the rest joins the field; the form stays open.
    ASSERT_TRUE(s.wait_for_text("pattern=|/tmp/x")) << s.screen();
    s.send_keys({"Home"});
    ASSERT_TRUE(s.wait_for_text("coresysctl -w kernel")) << s.screen();
    EXPECT_NE(s.screen().find("Current value"), std::string::npos);
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("<Navigate>"));
    EXPECT_EQ(read_file(root / "kernel/core_pattern"), core_pattern);
    quit(s);
}

// Sequences as a terminal sends them that the program does not use (Alt+x,
// Alt+Enter, an unknown function key, an SGR mouse report while the X10
// protocol is in use, a paste end marker outside a paste, Alt+Up as rxvt,
// PuTTY and xterm send it): each is consumed whole and does nothing, where
// each used to read as ESC and quit or cancel.
const std::vector<std::string> unknown_sequences = {
    "\x1bx",      "\x1b\r",     "\x1b[99~",  "\x1b[<0;3;3M\x1b[<0;3;3m", "\x1b[201~", "\x1b[1;5P",
    "\x1b\x1b[A", "\x1b\x1bOA", "\x1b[1;3A",
};

TEST_F(KeyboardE2E, UnknownSequencesAreIgnoredAndHomeActsInTheMenu) {
    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal());
    focus_core_pattern(s);
    s.send_keys({"Down"});
    ASSERT_TRUE(wait_bottom(s, "kernel.hostname"));
    for (const std::string &sequence : unknown_sequences)
        s.type(sequence);
    // vt220's Home, as tmux sends it with TERM=xterm-256color.
    s.type("\x1b[1~");
    ASSERT_TRUE(wait_bottom(s, "kernel")) << s.screen();
    quit(s);
}

TEST_F(KeyboardE2E, UnknownSequencesKeepTheFormAndItsText) {
    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal(110, 30));
    open_form(s);
    s.type("X");
    for (const std::string &sequence : unknown_sequences)
        s.type(sequence);
    s.type("\x1b[1~"); // Home: the cursor goes to the field's start
    s.type("Y");
    ASSERT_TRUE(s.wait_for_text("YcoreX")) << s.screen();
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("<Navigate>"));
    quit(s);
}

// A paste that stalls (a slow ssh link) stays a paste: the form says it waits
// for the end marker, its line break after the stall is a blank, not Enter,
// and nothing is written. The stall lasts until the note shows, a second
// (paste_wait_ms), ten times the longest wait for the rest of a sequence.
TEST_F(KeyboardE2E, APasteThatStallsStaysAPaste) {
    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal(110, 30));
    open_form(s);
    s.type("\x1b[200~XYZ");
    // The silence is shown; the text waits for the end marker.
    ASSERT_TRUE(s.wait_for_text("Waiting for the end of a paste")) << s.screen();
    EXPECT_EQ(s.screen().find("XYZ"), std::string::npos);
    s.type("\r rm\x1b[201~");
    ASSERT_TRUE(s.wait_for_text("coreXYZ  rm")) << s.screen();
    EXPECT_NE(s.screen().find("Current value"), std::string::npos);
    EXPECT_EQ(s.screen().find("Waiting for the end"), std::string::npos);
    EXPECT_EQ(read_file(root / "kernel/core_pattern"), core_pattern);
    s.send_keys({"Escape"});
    ASSERT_TRUE(s.wait_for_text("<Navigate>"));
    quit(s);
}

// Readline's Ctrl-U empties the field; a text of 53 characters (that used to
// be cut to 50, and the cut text written) is written whole.
TEST_F(KeyboardE2E, ALongTypedTextIsWrittenWhole) {
    const std::string ports = "10001,10002,10003,10004,10005,10006,10007,10008,10009";
    tmux_session s(checked({E2E_FIXTURE_PROGRAM}), terminal(110, 30));
    open_form(s);
    s.send_keys({"C-u"});
    s.type(ports);
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("core -> " + ports)) << s.screen();
    EXPECT_EQ(read_file(root / "kernel/core_pattern"), ports + "\n");
    s.send_keys({"Enter"});
    ASSERT_TRUE(s.wait_for_text("<Navigate>"));
    s.send_keys({"Escape"});
    EXPECT_EQ(ending(s), "tty=restored\nrc=0\n");
}

} // namespace
