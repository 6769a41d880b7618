#include "values/properties.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/die.h"
#include "platform/kernel.h"
#include "values/kernel_text.h"
#include "values/value_text.h"
#include "values/value_types.h"

namespace mibscope {

// The named flag bits, in the order the box lists them.
const flag_name flag_names[flag_name_count] = {
    {CTLFLAG_RD, "RD"},
    {CTLFLAG_WR, "WR"},
    {CTLFLAG_DORMANT, "DORMANT"},
    {CTLFLAG_ANYBODY, "ANYBODY"},
    {CTLFLAG_SECURE, "SECURE"},
    {CTLFLAG_PRISON, "PRISON"},
    {CTLFLAG_DYN, "DYN"},
    {CTLFLAG_SKIP, "SKIP"},
    {CTLFLAG_TUN, "TUN"},
    {CTLFLAG_MPSAFE, "MPSAFE"},
    {CTLFLAG_VNET, "VNET"},
    {CTLFLAG_DYING, "DYING"},
    {CTLFLAG_CAPRD, "CAPRD"},
    {CTLFLAG_CAPWR, "CAPWR"},
    {CTLFLAG_STATS, "STATS"},
    {CTLFLAG_NOFETCH, "NOFETCH"},
    {CTLFLAG_NEEDGIANT, "NEEDGIANT"},
};

namespace {

const char *const box_format = "\\ZbOID\\Zn: %s\n\n"
                               "\\ZbName\\Zn: %s\n\n"
                               "\\ZbDescription\\Zn: %s\n\n"
                               "\\ZbFlags\\Zn:%s\n\n"
                               "\\ZbType\\Zn: %s\n\n"
                               "\\ZbFormat\\Zn: %s\n\n"
                               "\\ZbHandler\\Zn: %s\n\n"
                               "\\ZbValue\\Zn:\n%s";

// The OID components as signed decimals separated by " .", as in 1 .2 .3.
std::string oid_text(const oidtree_object *node) {
    std::string text;
    char piece[16];
    for (uint64_t i = 0; i < node->level; ++i) {
        std::snprintf(piece, sizeof piece, "%s%d", i == 0 ? "" : " .", node->oid[i]);
        text += piece;
    }
    return text;
}

// The names of the set flag bits, in table order, joined by ", ".
std::string flags_text(uint32_t flags) {
    std::string text;
    for (const flag_name &f : flag_names) {
        if ((flags & f.bit) == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += f.name;
    }
    return text;
}

} // namespace

void show_properties(const boxkit_menuitem *rows, oidtree_object *const *row_nodes, int32_t focus) {
    if (rows == nullptr || row_nodes == nullptr || focus < 0 || row_nodes[focus] == nullptr)
        return;
    const char *title = rows[focus].name;
    const oidtree_object *node = row_nodes[focus];

    boxkit_conf conf;
    boxkit_initconf(&conf);

    const std::string oid = oid_text(node);
    const std::string flags = flags_text(node->flags);

    // Left false so that a failed query reads as no handler.
    bool has_handler = false;
    oidtree_hashandler(node->oid, node->level, &has_handler);

    char *value = nullptr;
    if (read_value(node, &value) != 0)
        die_errno("alloc memory getting value");

    // The box has markup on: every text from the kernel is written so that
    // it shows as it is.
    const value_type *type = value_type_of(node->type);
    const std::string name = visible_name(node->name, true);
    const std::string description = markup_literal(node->description);
    const std::string format = markup_literal(node->format != nullptr ? node->format : "");
    const std::string value_shown = markup_literal(value);
    char *text = nullptr;
    if (asprintf(&text, box_format, oid.c_str(), name.c_str(), description.c_str(), flags.c_str(),
                 type != nullptr ? type->type_name : "", format.c_str(),
                 has_handler ? "Defined" : "Undefined", value_shown.c_str()) < 0) {
        const int err = errno;
        std::free(value);
        errno = err;
        die_errno("asprint() text properties window"); // the program's fixed text, spelled as shown
    }

    conf.title = title;
    conf.esc_enabled = true;
    conf.markup = true;
    conf.min_height = 15;
    conf.min_width = 45;
    conf.top_margin = 1;
    conf.bottom_margin = 1;
    conf.ok_button_label = "Close";

    const int code = boxkit_msgbox(&conf, text, 0, 0);
    std::free(text);
    std::free(value);
    if (code == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace mibscope
