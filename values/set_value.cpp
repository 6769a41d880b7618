// set_value: the Set Value button's flow, from the refusal checks through the
// form to the result box.
#include "values/set_value.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "app/die.h"
#include "platform/boxkit.h"
#include "platform/kernel.h"
#include "values/c_text.h"
#include "values/kernel_text.h"
#include "values/value_text.h"
#include "values/value_types.h"
#include "values/write_value.h"

namespace mibscope {
namespace {

struct free_deleter {
    void operator()(void *p) const { std::free(p); }
};

const char *const form_format = "%s,\nType: %s, Format: %s, Current value: %s.\n\n"
                                "Write the new value in form. TAB to switch to buttons.\n";

// The result of a write the kernel took only in part: the reason, the value
// before, the typed text and the value read back after the write.
const char *const partial_format = "Value set only in part: %s.\n\n"
                                   "Before: %s\nTyped: %s\nNow: %s";

// Whether the kernel kept less of the typed string than it reported taking:
// Linux cuts a string at the parameter's own length and reports the whole
// write. So when the value read back is a shorter start of the typed text
// (blanks at its end aside), unless both are the same number written two
// ways ("00" read back as "0").
bool kept_less(const std::string &typed, const std::string &now) {
    const std::size_t end = typed.find_last_not_of(" \t\n");
    const std::string text = end == std::string::npos ? "" : typed.substr(0, end + 1);
    if (now.size() >= text.size() || text.compare(0, now.size(), now) != 0)
        return false;
    const auto number = [](const std::string &t, unsigned long long &value) {
        char *stop = nullptr;
        errno = 0;
        value = std::strtoull(t.c_str(), &stop, 0);
        return !t.empty() && errno == 0 && *stop == '\0';
    };
    unsigned long long a, b;
    return !(number(text, a) && number(now, b) && a == b);
}

// Why the node cannot be written, or null when it can. The flag tests come
// before the type tests.
const char *refusal(const oidtree_object *node) {
    if ((node->flags & CTLFLAG_WR) == 0)
        return (node->flags & CTLFLAG_TUN) != 0
                   ? "This parameter has the TUN flag, set in /boot/loader.conf"
                   : "This parametes has not WR flag"; // the program's fixed text, spelled as shown
    if (node->type == CTLTYPE_NODE)
        return "This is a NODE, not writable";
    if (node->type == CTLTYPE_OPAQUE)
        return "Cannot set an OPAQUE parameter";
    return nullptr;
}

// A box with one Close button, closable with ESC.
void show_close_box(const boxkit_conf &conf, const char *text) {
    if (boxkit_msgbox(&conf, text, 0, 0) == BOXKIT_ERROR)
        die_boxkit();
}

boxkit_conf close_box_conf() {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.esc_enabled = true;
    conf.ok_button_label = "Close";
    return conf;
}

} // namespace

bool set_value(oidtree_object *const *row_nodes, int32_t focus) {
    if (row_nodes == nullptr || focus < 0 || row_nodes[focus] == nullptr)
        return false;
    const oidtree_object *node = row_nodes[focus];

    if (const char *why = refusal(node)) {
        show_close_box(close_box_conf(), why);
        return false;
    }

    // A reason in place of the value ("No RD flag", a refused read) is shown
    // as the current value, but never offered as the text to write.
    const value_text current =
        or_die("alloc memory getting value", [node] { return value_or_reason(node); });

    boxkit_conf form_conf;
    boxkit_initconf(&form_conf);
    form_conf.esc_enabled = true;
    form_conf.ok_button_label = "Set Value";

    // The form has no markup: only a name's control characters need care.
    // ("asprint()": the program's fixed text, spelled as shown.)
    const std::string form_text = or_die("asprint() text setvalue-1 window", [&] {
        const value_type *type = value_type_of(node->type);
        return formatted(form_format, visible_name(node->name, false).c_str(),
                         type != nullptr ? type->type_name : "",
                         node->format != nullptr ? node->format : "", current.text.c_str());
    });

    boxkit_formitem field{};
    field.label = "";
    field.label_row = 0;
    field.label_col = 0;
    field.initial_text = current.is_value ? current.text.c_str() : "";
    field.field_row = 0;
    field.field_col = 0;
    field.field_width = 20;
    // Any text one write can take, counted in bytes as the kernel counts it:
    // a longer one is refused in the form, never cut.
    field.max_length = SYSCTL_MAX_WRITE;
    field.value = nullptr;
    field.flags = BOXKIT_FIELD_CURSOR_AT_END | BOXKIT_FIELD_EXTEND | BOXKIT_FIELD_MAX_BYTES;
    field.bottom_text = nullptr;

    const int code = boxkit_form(&form_conf, form_text.c_str(), 0, 0, 0, 1, &field, nullptr);
    // The dialog library hands out the typed text whatever closed the form.
    const std::unique_ptr<char, free_deleter> typed(field.value);
    if (code == BOXKIT_ERROR)
        die_boxkit();
    // Without a typed text nothing can be written, whatever closed the form.
    if (code != BOXKIT_OK || typed == nullptr)
        return false;

    const boxkit_conf result_conf = close_box_conf();
    std::string reason;
    const int written = or_die("Fatal error sysctl_getvalue()",
                               [&] { return write_text(node, typed.get(), &reason); });
    // What the parameter holds now, when the write may have left less than typed.
    value_text now{"", false};
    if ((written == write_done && node->type == CTLTYPE_STRING &&
         (node->flags & CTLFLAG_RD) != 0) ||
        written == write_partial)
        now = or_die("alloc memory getting value", [node] { return value_or_reason(node); });
    const std::string result = or_die("asprint() text setvalue-2 window", [&] {
        if (written == write_done && now.is_value && kept_less(typed.get(), now.text))
            return formatted(partial_format,
                             ("the kernel kept only " + std::to_string(now.text.size()) +
                              " of the " + std::to_string(std::strlen(typed.get())) + " bytes")
                                 .c_str(),
                             current.text.c_str(), typed.get(), now.text.c_str());
        if (written == write_done)
            return formatted("%s -> %s", current.text.c_str(), typed.get());
        // The parameter may have changed: say what it holds now.
        if (written == write_partial)
            return formatted(partial_format, reason.c_str(), current.text.c_str(), typed.get(),
                             now.text.c_str());
        return formatted("Cannot set value: %s", reason.c_str());
    });
    show_close_box(result_conf, result.c_str());
    return written == write_done || written == write_partial;
}

} // namespace mibscope
