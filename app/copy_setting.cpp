// Copying running values as sysctl.d lines with OSC 52.
#include "app/copy_setting.h"

#include <cstdlib>

#include "app/die.h"
#include "app/message_box.h"
#include "platform/boxkit.h"
#include "values/kernel_text.h"
#include "values/value_text.h"

namespace mibscope {
namespace {

constexpr const char *copy_title = " Copy ";
constexpr const char *copy_note =
    "Paste it into a file of /etc/sysctl.d to set it at boot. A terminal without OSC 52 "
    "(or tmux without \"set-clipboard on\") ignores the copy.";

void show_box(const std::string &text) {
    show_message(copy_title, text, true);
}

// A clipboard failure ends the program with the library's error text.
void copy(const std::string &text) {
    if (boxkit_clipboard(text.data(), text.size()) == BOXKIT_ERROR)
        die_boxkit();
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::string sysctl_d_key(std::string_view name) {
    // With no dot, find returns npos and first is the whole name.
    const std::size_t dot = name.find('.');
    const std::string_view first = name.substr(0, dot);
    // Only the first component is checked: a '/' elsewhere leaves the name unchanged.
    if (first.find('/') == std::string_view::npos)
        return std::string(name);
    std::string key = "/";
    // Swaps '.' and '/' throughout. For example, "a/b.c.d" becomes "/a.b/c/d".
    for (char c : name)
        key += c == '.' ? '/' : c == '/' ? '.' : c;
    return key;
}

bool sysctl_d_exact_name(std::string_view name) {
    // Any one of these characters makes the name inexact, wherever it appears.
    return name.find_first_of("*?[=") == std::string_view::npos;
}

bool sysctl_d_line(std::string_view name, std::string_view value, std::string &line) {
    if (!sysctl_d_exact_name(name))
        return false;
    // The explicit length 3 puts the NUL into the set. Without it, the literal would end at the
    // NUL.
    if (value.find_first_of(std::string_view("\n\r\0", 3)) != std::string_view::npos)
        return false;
    // An empty value passes and gives "key = \n".
    if (!value.empty() && (blank(value.front()) || blank(value.back())))
        return false;
    // Example: "vm.swappiness" and "60" give "vm.swappiness = 60\n".
    line = sysctl_d_key(name) + " = " + std::string(value) + "\n";
    return true;
}

void copy_parameter(const oidtree_object *node) {
    char *text = nullptr;
    bool is_value = false;
    // A nonzero return means memory ran out. When is_value is false, text holds the reason it
    // could not be read.
    if (read_value_or_reason(node, &text, &is_value) != 0)
        die_errno("alloc memory getting value");
    const std::string value = text;
    std::free(text);
    const std::string name = visible_name(node->name, true);
    std::string line;
    if (!is_value) {
        show_box("Nothing copied: the value of \\Zb" + name + "\\Zn cannot be read.\n\n" +
                 markup_literal(value));
        return;
    }
    // The raw node name builds the key, and visible_name is used only for display.
    if (!sysctl_d_line(node->name, value, line)) {
        // The exactness check is repeated to tell which of the two conditions refused the line.
        show_box(sysctl_d_exact_name(node->name)
                     ? "Nothing copied: the value of \\Zb" + name +
                           "\\Zn spans lines or has blanks at its ends, which a sysctl.d line "
                           "cannot hold."
                     : "Nothing copied: the name \\Zb" + name +
                           "\\Zn holds * ? [ or =, which sysctl.d reads as a glob or as the "
                           "end of the key.");
        return;
    }
    copy(line);
    show_box("Copied to the terminal's clipboard:\n\n" + markup_literal(line) + "\n" + copy_note);
}

void copy_differing(const std::vector<config_row> &rows) {
    std::string fragment;
    int copied = 0;
    std::string skipped;
    // Uses row.running as stored when the row was built or last refreshed, without reading it
    // again.
    for (const config_row &row : rows) {
        if (row.mark != config_mark::differs)
            continue;
        std::string line;
        // row.name is the parameter's name here, because only parameter rows carry the differs
        // mark.
        if (sysctl_d_line(row.name, row.running, line)) {
            fragment += line;
            ++copied;
        } else {
            skipped += '\n';
            skipped += visible_name(row.name, true);
        }
    }
    // Nothing differs at all. When every differing row was skipped, the text below explains
    // instead.
    if (copied == 0 && skipped.empty()) {
        show_box("Nothing copied: no running value differs from the boot configuration.");
        return;
    }
    std::string text;
    // The clipboard is written only when at least one line was made, and every line goes in one
    // copy.
    if (copied > 0) {
        copy(fragment);
        text = "Copied " + std::to_string(copied) + (copied == 1 ? " line" : " lines") +
               " to the terminal's clipboard:\n\n" + markup_literal(fragment) + "\n" + copy_note;
    } else {
        text = "Nothing copied.";
    }
    if (!skipped.empty())
        text += "\n\nLeft out (a value that spans lines or has blanks at its ends, or a "
                "name with * ? [ or =):" +
                skipped;
    show_box(text);
}

} // namespace mibscope
