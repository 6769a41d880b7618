// The terminal description's keys, mouse and mode bytes (terminal_keys.h).
#include "platform/boxkit/terminal_keys.h"

#include <utility>
#include <vector>

#include "platform/boxkit/curses_look.h" // curses.h, which term.h needs before it

// Last: it defines macros named like common words (lines, columns).
#include <term.h>

namespace boxkit {

namespace {

// A string capability of the terminal description, or "".
std::string capability(const char *name) {
    const char *value = tigetstr(const_cast<char *>(name));
    return value == nullptr || value == reinterpret_cast<const char *>(-1) ? "" : value;
}

// The mouse reports the terminal sends, as its description says.
mouse_protocol mouse_of_terminal() {
    const std::string kmous = capability("kmous");
    if (kmous.empty())
        return mouse_protocol::none;
    return kmous.starts_with("\x1b[<") ? mouse_protocol::sgr : mouse_protocol::x10;
}

// What the terminal description says each key sends. (term.h names a
// capability back_tab.)
#pragma push_macro("back_tab")
#undef back_tab
std::vector<std::pair<std::string, function_key>> keys_of_terminal() {
    constexpr std::pair<const char *, function_key> names[] = {
        {"kcuu1", function_key::up},
        {"kcud1", function_key::down},
        {"kcub1", function_key::left},
        {"kcuf1", function_key::right},
        {"khome", function_key::home},
        {"kend", function_key::end},
        {"kpp", function_key::page_up},
        {"knp", function_key::page_down},
        {"kdch1", function_key::delete_char},
        {"kcbt", function_key::back_tab},
        {"kf1", function_key::f1},
        {"kf2", function_key::f2},
        {"kf3", function_key::f3},
        {"kf4", function_key::f4},
        {"kf5", function_key::f5},
        {"kf6", function_key::f6},
        {"kf7", function_key::f7},
        {"kf8", function_key::f8},
        {"kf9", function_key::f9},
        {"kf10", function_key::f10},
        {"kent", function_key::enter},
    };
    std::vector<std::pair<std::string, function_key>> keys;
    for (const auto &[name, key] : names) {
        const std::string bytes = capability(name);
        if (bytes.size() >= 2 && bytes[0] == '\x1b')
            keys.emplace_back(bytes, key);
    }
    return keys;
}
#pragma pop_macro("back_tab")

} // namespace

decoder_setup input_of_terminal(bool utf8) {
    return decoder_setup{utf8, mouse_of_terminal(), keys_of_terminal()};
}

// The mouse and bracketed paste modes are the xterm ones.
terminal_modes modes_of_terminal(mouse_protocol mouse) {
    std::string mouse_on, mouse_off;
    if (mouse == mouse_protocol::x10) {
        mouse_on = "\x1b[?1000h";
        mouse_off = "\x1b[?1000l";
    } else if (mouse == mouse_protocol::sgr) {
        mouse_on = "\x1b[?1000h\x1b[?1006h";
        mouse_off = "\x1b[?1006l\x1b[?1000l";
    }
    constexpr const char *paste_on = "\x1b[?2004h";
    constexpr const char *paste_off = "\x1b[?2004l";
    // A signal may come while ncurses is halfway through writing a
    // sequence: CAN ends it, so that the bytes after it are read from the start.
    constexpr const char *cancel = "\x18";
    return terminal_modes{
        .leave = cancel + mouse_off + paste_off + capability("rmkx") + capability("sgr0") +
                 capability("cnorm") + capability("rmcup"),
        .enter =
            capability("smcup") + capability("smkx") + mouse_on + paste_on + capability("civis"),
        .on = capability("smkx") + mouse_on + paste_on,
        .off = mouse_off + paste_off + capability("rmkx"),
    };
}

} // namespace boxkit
