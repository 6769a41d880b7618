// boxkit's input decoder on arbitrary bytes, fed in arbitrary pieces.
//
// Input: byte 0 gives the setup (bit 0 UTF-8, bits 1-2 the mouse protocol:
// none, X10, SGR; bit 3 a pause, that is time_out(), after every piece),
// byte 1 the size of the pieces (1 to 256); the rest is what the terminal sent.
//
// Invariants: every event is well formed (a known key, a code point, a mouse
// event inside the screen's coordinates); the pieces do not matter: without
// pauses, the events are those of the whole input fed at once; nothing is
// read as a key the bytes did not hold: each character that is not pasted,
// Enter and ESC among them, is matched by a byte of its own in the input (so
// no sequence presses a button or closes a dialog unless it holds that
// byte), the keypad's Enter only comes from its sequence, and nothing is
// pasted without a paste start marker; a paste holds no control character
// and no more than paste_max_bytes characters; ESC comes only from a lone
// ESC after its wait: from a pause (time_out() or the end of the input) that
// follows an ESC byte which no other ESC byte right before it made Alt+ESC
// (the run of ESC bytes the input ends with before the pause is odd), at
// most one per pause, and never while bytes are fed. A paste that waits for
// its end marker is reported (paste_waiting) only at a pause, at most once
// per pause, and the report is followed by nothing but further reports and
// then the paste itself, which holds nothing only after such a report; the
// reader waits for the rest of a sequence, for an open paste's silence, or
// for ever.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/boxkit/input_decoder.h"
#include "tests/fuzz/fuzz_check.h"

using boxkit::function_key;
using boxkit::input_decoder;
using boxkit::key_event;
using boxkit::mouse_event;
using fuzz::require;

namespace {

std::vector<key_event> drain(input_decoder &d) {
    std::vector<key_event> events;
    key_event e;
    while (d.next(e))
        events.push_back(e);
    return events;
}

bool same(const key_event &a, const key_event &b) {
    return a.kind == b.kind && a.ch == b.ch && a.key == b.key && a.text == b.text &&
           a.cut == b.cut && a.pointer.y == b.pointer.y && a.pointer.x == b.pointer.x &&
           a.pointer.action == b.pointer.action;
}

bool is_esc(const key_event &e) {
    return e.kind == key_event::character && e.ch == 0x1B;
}

// Whether a lone ESC may become the ESC key at a pause after `fed`, the bytes
// fed since the last pause: they end in an odd run of ESC bytes.
bool lone_esc_pending(std::string_view fed) {
    size_t run = 0;
    while (run < fed.size() && fed[fed.size() - 1 - run] == '\x1b')
        ++run;
    return run % 2 == 1;
}

// Events that come only after a wait: ESC, and the report of a paste that
// waits for its end.
void check_fed(const std::vector<key_event> &events) {
    for (const key_event &e : events) {
        require(!is_esc(e), "ESC comes only from a lone ESC after its wait");
        require(e.kind != key_event::paste_waiting, "a paste is reported waiting only at a pause");
    }
}

// The events of a pause after `fed`: at most one ESC, and only after a lone
// one; at most one report of a waiting paste.
void check_pause(const std::vector<key_event> &events, std::string_view fed) {
    size_t escs = 0;
    size_t waiting = 0;
    for (const key_event &e : events) {
        escs += is_esc(e);
        waiting += e.kind == key_event::paste_waiting;
    }
    require(escs == 0 || (escs == 1 && lone_esc_pending(fed)),
            "ESC comes only from a lone ESC after its wait");
    require(waiting <= 1, "a paste is reported waiting once per pause");
}

void check_events(const std::vector<key_event> &events, std::string_view bytes, bool utf8) {
    std::map<char32_t, size_t> typed; // non-pasted characters decoded, per code point
    size_t enters = 0;
    for (size_t i = 0; i < events.size(); ++i) {
        const key_event &e = events[i];
        const bool after_waiting = i > 0 && events[i - 1].kind == key_event::paste_waiting;
        switch (e.kind) {
        case key_event::character:
            require(e.ch <= 0x10FFFF && !(e.ch >= 0xD800 && e.ch <= 0xDFFF),
                    "characters are code points");
            require(utf8 || e.ch <= 0xFF, "without UTF-8 a character is one byte");
            if (e.ch < 0x80)
                ++typed[e.ch];
            break;
        case key_event::function:
            require(e.key != function_key::resize && e.key != function_key::other,
                    "only keys the dialogs use");
            enters += e.key == function_key::enter;
            break;
        case key_event::paste:
            require(bytes.find("\x1b[200~") != std::string_view::npos,
                    "nothing is pasted without the paste marker");
            require(!e.text.empty() || e.cut || after_waiting,
                    "a paste holds something, unless it was reported waiting");
            require(e.text.size() <= boxkit::paste_max_bytes, "a paste is bounded");
            for (char32_t cp : e.text) {
                require(cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF),
                        "pasted characters are code points");
                require(cp >= 0x20 && !(cp >= 0x7F && cp < 0xA0),
                        "a paste holds no control character");
            }
            break;
        case key_event::paste_waiting:
            require(bytes.find("\x1b[200~") != std::string_view::npos,
                    "only a paste is reported waiting");
            require(i + 1 < events.size() && (events[i + 1].kind == key_event::paste ||
                                              events[i + 1].kind == key_event::paste_waiting),
                    "a paste reported waiting ends as a paste");
            break;
        case key_event::mouse:
            require(e.pointer.action != mouse_event::none, "a mouse event does something");
            require(e.pointer.y >= 0 && e.pointer.x >= 0, "a mouse event lies on the screen");
            break;
        case key_event::error:
            fuzz::fail("the decoder never reports an error");
        }
    }
    for (const auto &[ch, count] : typed) {
        size_t in_input = 0;
        for (char c : bytes)
            in_input += static_cast<unsigned char>(c) == ch;
        require(count <= in_input, "every typed character has a byte of its own");
    }
    size_t keypad_enters = 0;
    for (size_t at = bytes.find("\x1bOM"); at != std::string_view::npos;
         at = bytes.find("\x1bOM", at + 1))
        ++keypad_enters;
    require(enters <= keypad_enters, "Enter comes from its own sequence only");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2)
        return 0;
    const uint8_t options = data[0];
    const size_t piece = static_cast<size_t>(data[1]) + 1;
    const std::string_view bytes(reinterpret_cast<const char *>(data + 2), size - 2);
    const bool utf8 = (options & 1) != 0;
    const auto mouse = static_cast<boxkit::mouse_protocol>(((options >> 1) & 3) % 3);
    const bool pauses = (options & 8) != 0;
    const boxkit::decoder_setup setup{utf8, mouse, {}};

    input_decoder whole(setup);
    whole.feed(bytes);
    std::vector<key_event> expected = drain(whole);
    check_fed(expected);
    whole.end_input();
    const std::vector<key_event> at_end = drain(whole);
    check_pause(at_end, bytes);
    for (const key_event &e : at_end)
        require(e.kind != key_event::paste_waiting, "the end of the input ends a paste");
    expected.insert(expected.end(), at_end.begin(), at_end.end());
    require(whole.wait_ms() == -1, "after the end nothing is pending");
    check_events(expected, bytes, utf8);

    input_decoder pieces(setup);
    std::vector<key_event> got;
    size_t since_pause = 0; // where the bytes fed since the last pause start
    for (size_t at = 0; at < bytes.size(); at += piece) {
        pieces.feed(bytes.substr(at, piece));
        const std::vector<key_event> fed = drain(pieces);
        check_fed(fed);
        got.insert(got.end(), fed.begin(), fed.end());
        if (pauses) {
            const size_t end = std::min(at + piece, bytes.size());
            pieces.time_out();
            const std::vector<key_event> paused = drain(pieces);
            check_pause(paused, bytes.substr(since_pause, end - since_pause));
            got.insert(got.end(), paused.begin(), paused.end());
            since_pause = end;
        }
        const int wait = pieces.wait_ms();
        require(wait == -1 || wait == boxkit::sequence_wait_ms || wait == boxkit::paste_wait_ms,
                "the reader waits for the rest of a sequence, for a paste's silence or for ever");
    }
    pieces.end_input();
    const std::vector<key_event> last = drain(pieces);
    check_pause(last, bytes.substr(since_pause));
    for (const key_event &e : last)
        require(e.kind != key_event::paste_waiting, "the end of the input ends a paste");
    got.insert(got.end(), last.begin(), last.end());
    check_events(got, bytes, utf8);
    if (!pauses) {
        require(got.size() == expected.size(), "pieces give the events of the whole");
        for (size_t i = 0; i < got.size(); ++i)
            require(same(got[i], expected[i]), "pieces give the events of the whole");
    }
    return 0;
}
