// The input decoder on its own, bytes in and events out; and the dialogs on
// the in-memory screen fed the same bytes a terminal sends: pastes, unknown
// sequences, mouse reports.
#include <string>
#include <vector>

#include "platform/boxkit/field_editor.h"
#include "platform/boxkit/input_decoder.h"
#include "tests/boxkit/memory_dialog.h"

namespace {

using boxkit::decoder_setup;
using boxkit::function_key;
using boxkit::input_decoder;
using boxkit::key_event;
using boxkit::mouse_event;
using boxkit::mouse_protocol;

std::string name_of(function_key key) {
    switch (key) {
    case function_key::up:
        return "Up";
    case function_key::down:
        return "Down";
    case function_key::left:
        return "Left";
    case function_key::right:
        return "Right";
    case function_key::home:
        return "Home";
    case function_key::end:
        return "End";
    case function_key::page_up:
        return "PgUp";
    case function_key::page_down:
        return "PgDn";
    case function_key::delete_char:
        return "Del";
    case function_key::enter:
        return "Enter";
    case function_key::back_tab:
        return "BTab";
    case function_key::f1:
        return "F1";
    case function_key::f3:
        return "F3";
    case function_key::f4:
        return "F4";
    case function_key::f10:
        return "F10";
    default:
        return "other";
    }
}

// The events as one line: keys by name, characters as themselves (control
// characters as ^X), a paste's text in {} (followed by "cut" when its end was
// dropped), a paste reported waiting for its end as ..., mouse events as
// click/up/down@y,x.
std::string render(input_decoder &d) {
    std::string out;
    key_event e;
    while (d.next(e)) {
        if (!out.empty())
            out += ' ';
        if (e.kind == key_event::function) {
            out += name_of(e.key);
        } else if (e.kind == key_event::mouse) {
            const char *what[] = {"none", "click", "up", "down"};
            out += std::string(what[e.pointer.action]) + "@" + std::to_string(e.pointer.y) + "," +
                   std::to_string(e.pointer.x);
        } else if (e.kind == key_event::paste_waiting) {
            out += "...";
        } else if (e.kind == key_event::paste) {
            out += '{';
            for (char32_t cp : e.text)
                out += boxkit::encode_utf8(cp);
            out += e.cut ? "}cut" : "}";
        } else {
            out += e.ch < 0x20 ? std::string("^") + static_cast<char>(e.ch + 0x40)
                               : boxkit::encode_utf8(e.ch);
        }
    }
    return out;
}

// Feeds `bytes` in one burst and then lets the wait for more run out.
std::string decode(const std::string &bytes, decoder_setup setup = {}) {
    input_decoder d(setup);
    d.feed(bytes);
    d.time_out();
    return render(d);
}

TEST(InputDecoder, KnownSequencesActAndUnknownOnesAreDroppedWhole) {
    const struct {
        const char *bytes;
        const char *events;
    } cases[] = {
        // Each key in its xterm, vt220, rxvt and console forms.
        {"\x1b[A\x1bOB\x1b[C\x1bOD", "Up Down Right Left"},
        {"\x1b[H\x1bOH\x1b[1~\x1b[7~", "Home Home Home Home"},
        {"\x1b[F\x1bOF\x1b[4~\x1b[8~", "End End End End"},
        {"\x1b[5~\x1b[6~\x1b[3~\x1b[Z", "PgUp PgDn Del BTab"},
        {"\x1bOP\x1b[11~\x1b[[A\x1bOM", "F1 F1 F1 Enter"},
        {"\x1bOR\x1b[13~\x1b[[C\x1bOS\x1b[14~\x1b[[D\x1b[21~", "F3 F3 F3 F4 F4 F4 F10"},
        // Alt+x, Alt+Enter, Alt+ü, an unknown key, modified keys, a paste
        // end marker outside a paste, a sequence longer than any key.
        {"a\x1bxb", "a b"},
        {"a\x1b\rb", "a b"},
        {"a\x1b\xc3\xbc"
         "b",
         "a b"},
        {"a\x1b[99~b\x1b[1;5Ac\x1bO5Pd", "a b c d"},
        {"a\x1b[201~b", "a b"},
        {"a\x1b[111111111111111111111111111111111111111111111111111~b", "a b"},
        // A lone ESC is ESC. A key with Alt is nothing in each form terminals
        // send it: ESC before a sequence (rxvt, PuTTY), a modifier
        // parameter (xterm), and ESC ESC (Alt+ESC); a third ESC is lone.
        {"\x1b", "^["},
        {"a\x1b\x1b[Ab\x1b\x1bOAc\x1b[1;3Ad\x1b\x1b[1;3Ae", "a b c d e"},
        {"\x1b\x1b", ""},
        {"\x1b\x1bx", "x"},
        {"\x1b\x1b\x1b", "^["},
        // Readline's editing keys arrive as the control characters they are.
        {"\x01\x05\x15\x0b\x17", "^A ^E ^U ^K ^W"},
        // A sequence cut by a control character is dropped; the character counts.
        {"\x1b[1\r", "^M"},
        // UTF-8; bytes that start no character are dropped.
        {"\xc3\xa9\xe6\x97\xa5\xff\x80z", "é 日 z"},
        // A cut sequence at the end of the input is dropped.
        {"q\x1b[", "q"},
        {"q\x1bO", "q"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.bytes), c.events) << c.bytes;
}

TEST(InputDecoder, APasteIsOneTextNeverKeys) {
    const struct {
        const char *bytes;
        const char *events;
    } cases[] = {
        // Keys, ESC and an end marker's start inside a paste are text; the
        // end marker may arrive cut into pieces (below).
        {"\x1b[200~s\r\x1b[A\x1b\x1b[201~x", "{s [A} x"},
        // A TAB and a line break (CR, LF, CR LF) are one blank each; line
        // breaks at the end are dropped; other control characters too.
        {"\x1b[200~4096\t87380\t6291456\x1b[201~", "{4096 87380 6291456}"},
        {"\x1b[200~a\r\nb\n\nc\x01\x7f\xc2\x85\r\n\x1b[201~", "{a b  c}"},
        // A paste start after an extra ESC is still a paste.
        {"\x1b\x1b[200~q\r\x1b[201~", "{q}"},
        // An empty paste is nothing.
        {"\x1b[200~\r\n\x1b[201~z", "z"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decode(c.bytes), c.events) << c.bytes;

    input_decoder d;
    for (const char *piece : {"\x1b[20", "0~a\x1b", "[20", "1~b"})
        d.feed(piece);
    EXPECT_EQ(render(d), "{a} b");
}

TEST(InputDecoder, APasteLastsUntilItsEndMarkerHoweverLongItPauses) {
    // A stall on a slow link: the newline after it is a blank, not Enter.
    // Each silence inside the paste is reported once, after paste_wait_ms.
    input_decoder d;
    d.feed("\x1b[200~XYZ");
    EXPECT_EQ(render(d), "");
    EXPECT_EQ(d.wait_ms(), boxkit::paste_wait_ms);
    d.time_out();
    EXPECT_EQ(d.wait_ms(), -1);
    d.time_out();
    EXPECT_EQ(render(d), "...");
    d.feed("\r rm\x1b");
    EXPECT_EQ(d.wait_ms(), boxkit::paste_wait_ms);
    d.time_out(); // even inside the end marker
    d.feed("[201~\r");
    EXPECT_EQ(render(d), "... {XYZ  rm} ^M");
    EXPECT_EQ(d.wait_ms(), -1);
    // Without an end marker, the paste ends as text when the input ends.
    d.feed("\x1b[200~c\rd\r");
    d.time_out();
    EXPECT_EQ(render(d), "...");
    d.end_input();
    EXPECT_EQ(render(d), "{c d}");
    EXPECT_EQ(d.wait_ms(), -1);
    // A paste reported waiting ends with a paste event even when it holds
    // nothing, so that the report is always followed by its end.
    d.feed("\x1b[200~\r");
    d.time_out();
    d.feed("\x1b[201~");
    EXPECT_EQ(render(d), "... {}");
}

TEST(InputDecoder, APasteKeepsItsFirstBytesAndSaysItWasCut) {
    input_decoder d;
    d.feed("\x1b[200~");
    const std::string chunk(4096, 'x');
    for (size_t fed = 0; fed < 1024 * 1024; fed += chunk.size())
        d.feed(chunk);
    d.feed("\x1b[201~");
    key_event e;
    ASSERT_TRUE(d.next(e));
    EXPECT_EQ(e.kind, key_event::paste);
    EXPECT_EQ(e.text, std::u32string(boxkit::paste_max_bytes, U'x'));
    EXPECT_TRUE(e.cut);
    EXPECT_FALSE(d.next(e));
    EXPECT_EQ(decode("\x1b[200~" + std::string(boxkit::paste_max_bytes, 'y') + "\x1b[201~").back(),
              '}'); // exactly the bound: whole
}

TEST(InputDecoder, WaitsForTheRestOfASequenceOnlyWhileOneIsOpen) {
    input_decoder d;
    d.feed("x");
    EXPECT_EQ(d.wait_ms(), -1);
    d.feed("\x1b");
    EXPECT_EQ(d.wait_ms(), boxkit::sequence_wait_ms);
    EXPECT_EQ(render(d), "x"); // ESC waits
    d.feed("[");
    d.feed("B");
    EXPECT_EQ(render(d), "Down");
    d.feed("\xe6\x97");
    EXPECT_EQ(d.wait_ms(), boxkit::sequence_wait_ms);
    d.feed("\xa5");
    EXPECT_EQ(render(d), "日");
}

TEST(InputDecoder, MouseReportsOnlyInTheProtocolInUse) {
    const std::string x10_click = "\x1b[M !#";       // button 0 at column 0, row 2 (each + 33)
    const std::string x10_wheel = "\x1b[Ma\x22\x22"; // button 65: the wheel down, at 1,1
    const std::string sgr_click = "\x1b[<0;5;3M\x1b[<0;5;3m";
    const std::string sgr_wheel = "\x1b[<64;1;1M";
    const decoder_setup x10{true, mouse_protocol::x10, {}};
    const decoder_setup sgr{true, mouse_protocol::sgr, {}};
    EXPECT_EQ(decode(x10_click + x10_wheel + sgr_click + "k", x10), "click@2,0 down@1,1 k");
    EXPECT_EQ(decode(x10_click + sgr_click + sgr_wheel + "k", sgr), "click@2,4 up@0,0 k");
    EXPECT_EQ(decode(x10_click + sgr_click + "k"), "k"); // no mouse at all
}

TEST(InputDecoder, TheTerminalDescriptionsKeysComeFirst) {
    const decoder_setup setup{true, mouse_protocol::none, {{"\x1b[1~", function_key::end}}};
    EXPECT_EQ(decode("\x1b[1~\x1b[H", setup), "End Home");
}

TEST(InputDecoder, WithoutUtf8EachByteIsACharacter) {
    EXPECT_EQ(decode("\xe9x", {false, mouse_protocol::none, {}}), "\xc3\xa9 x");
}

// The dialogs fed a terminal's bytes.
class TerminalBytes : public MemoryDialog {
  protected:
    static constexpr const char *waiting_note = "Waiting for the end of a paste";
};

TEST_F(TerminalBytes, APasteInTheMenuPressesNoButtonAndMovesNothing) {
    const boxkit_conf conf = main_menu_conf();
    std::vector<boxkit_menuitem> items = rows(5);
    int focus = 1;
    // A paste that waits for its end marker says so on the box's bottom
    // border until it ends.
    term::input("\x1b[200~sysctl -w kernel.core_pattern=|/tmp/x\r");
    term::then([] {
        EXPECT_EQ(row_of(waiting_note), row_of("<Quit>") + 1) << term::text();
        EXPECT_TRUE(shows("bottom 1"));
    });
    term::input("\x1b[B\x1b[201~");
    term::then([] { EXPECT_TRUE(shows("bottom 1") && !shows(waiting_note)) << term::text(); });
    term::input("\x1bx\x1b[99~\x1b[<0;1;1M\x1b[201~\x1b[1~");
    term::then([] { EXPECT_TRUE(shows("bottom 0")) << term::text(); });
    term::input("\x1b");
    EXPECT_EQ(
        boxkit_menu(&conf, main_menu_text, 0, 0, main_menu_list_height, 5, items.data(), &focus),
        BOXKIT_ESC);
    EXPECT_EQ(focus, 0);
}

TEST_F(TerminalBytes, AltWithAnArrowNeitherQuitsTheMenuNorCancelsAForm) {
    const boxkit_conf menu_conf = main_menu_conf();
    std::vector<boxkit_menuitem> items = rows(5);
    int focus = 1;
    term::input("\x1b\x1b[A");
    term::input("\x1b\x1bOA");
    term::input("\x1b[1;3B");
    term::input("\x1b\x1b");
    term::type("\r");
    EXPECT_EQ(boxkit_menu(&menu_conf, main_menu_text, 0, 0, main_menu_list_height, 5, items.data(),
                          &focus),
              BOXKIT_LEFT1);
    EXPECT_EQ(focus, 1);

    boxkit_formitem field{"",     0, 0, "typed", 0, 0, 40, 0, nullptr, BOXKIT_FIELD_CURSOR_AT_END,
                          nullptr};
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.esc_enabled = true;
    term::input("\x1b\x1b[D");
    term::input("\x1b\x1bOD");
    term::type("!\r");
    EXPECT_EQ(boxkit_form(&conf, "New value:", 0, 0, 0, 1, &field, nullptr), BOXKIT_OK);
    EXPECT_STREQ(field.value, "typed!");
    std::free(field.value);
}

TEST_F(TerminalBytes, APasteInAFormIsInsertedWithoutItsControlsAndNeverAccepts) {
    boxkit_formitem field{"",     0,  0, "core",  0,
                          0,      40, 0, nullptr, BOXKIT_FIELD_CURSOR_AT_END | BOXKIT_FIELD_EXTEND,
                          nullptr};
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.esc_enabled = true;
    // Alt+Enter, Alt+x, an unknown key and an SGR report change nothing;
    // the paste's line break and tab are a blank each, its ESC is dropped,
    // and a stall in the paste does not end it; the final ESC closes.
    term::input("\x1b\r\x1bx\x1b[99~\x1b[<0;1;1M");
    term::input("\x1b[200~ |/tmp/x");
    term::then([] {
        EXPECT_TRUE(shows(waiting_note)) << term::text();
        EXPECT_FALSE(shows("/tmp/x")); // nothing inserted yet
    });
    term::input("\r\n\tz\x1b\x1b[201~");
    term::then([] {
        EXPECT_FALSE(shows(waiting_note)) << term::text();
        EXPECT_TRUE(shows("core |/tmp/x  z"));
    });
    term::input("\x1b");
    EXPECT_EQ(boxkit_form(&conf, "New value:", 0, 0, 0, 1, &field, nullptr), BOXKIT_ESC);
    EXPECT_STREQ(field.value, "core |/tmp/x  z");
    std::free(field.value);
}

} // namespace
