#include "values/properties.h"

#include <cstdio>
#include <string>

#include "app/die.h"
#include "platform/kernel.h"
#include "values/c_text.h"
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

// The box's text. The box has markup on: every text from the kernel is
// written so that it shows as it is.
std::string box_text(const oidtree_object *node, bool has_handler, const std::string &value) {
    const value_type *type = value_type_of(node->type);
    return formatted(box_format, oid_text(node).c_str(), visible_name(node->name, true).c_str(),
                     markup_literal(node->description).c_str(), flags_text(node->flags).c_str(),
                     type != nullptr ? type->type_name : "",
                     markup_literal(node->format != nullptr ? node->format : "").c_str(),
                     has_handler ? "Defined" : "Undefined", markup_literal(value).c_str());
}

} // namespace

void show_properties(const boxkit_menuitem *rows, oidtree_object *const *row_nodes, int32_t focus) {
    if (rows == nullptr || row_nodes == nullptr || focus < 0 || row_nodes[focus] == nullptr)
        return;
    const char *title = rows[focus].name;
    const oidtree_object *node = row_nodes[focus];

    boxkit_conf conf;
    boxkit_initconf(&conf);

    // Left false so that a failed query reads as no handler.
    bool has_handler = false;
    oidtree_hashandler(node->oid, node->level, &has_handler);

    const std::string value =
        or_die("alloc memory getting value", [node] { return value_or_reason(node).text; });
    // "asprint()": the program's fixed text, spelled as shown.
    const std::string text = or_die("asprint() text properties window",
                                    [&] { return box_text(node, has_handler, value); });

    conf.title = title;
    conf.esc_enabled = true;
    conf.markup = true;
    conf.min_height = 15;
    conf.min_width = 45;
    conf.top_margin = 1;
    conf.bottom_margin = 1;
    conf.ok_button_label = "Close";

    if (boxkit_msgbox(&conf, text.c_str(), 0, 0) == BOXKIT_ERROR)
        die_boxkit();
}

} // namespace mibscope
