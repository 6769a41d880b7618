// The story box of one parameter.
#include "app/config_story.h"

#include <cstdlib>

#include "app/boot_config_rows.h"
#include "app/die.h"
#include "app/message_box.h"
#include "values/kernel_text.h"
#include "values/value_text.h"

namespace mibscope {
namespace {

constexpr const char *story_title = " Boot configuration ";

// Turns a null text into an empty one before escaping, so missing notes and problems show as
// nothing.
std::string literal(const char *text) {
    return markup_literal(text ? text : "");
}

// What line `r.line` did to the parameter, in words.
std::string outcome(const bootconf &c, const bootconf_reach &r) {
    // Only the masked and unapplied cases use the source: its note says why the file is not
    // applied.
    const bootconf_source &source = c.sources[c.lines[r.line].source];
    switch (r.state) {
    case BOOTCONF_WINS:
        return "\\Zbwins\\Zn";
    case BOOTCONF_OVERRIDDEN:
        // r.by is the line that took the parameter over. Exclusions are named as such because they
        // set no value.
        if (c.lines[r.by].kind == BOOTCONF_EXCLUDE)
            return "overridden by the exclusion at " + literal(line_origin(c, r.by).c_str());
        return "overridden by " + literal(line_origin(c, r.by).c_str());
    case BOOTCONF_GLOB_BEATEN:
        // The skipping line, r.by, is described as excluding or naming the parameter according to
        // its kind.
        return "a glob, which skips it: " + literal(line_origin(c, r.by).c_str()) +
               (c.lines[r.by].kind == BOOTCONF_EXCLUDE ? " excludes it" : " names it");
    case BOOTCONF_EXCLUDES:
        // An exclusion takes a full key: one written as a glob excludes nothing.
        return c.lines[r.line].glob ? "does nothing" : "excludes it from every glob";
    case BOOTCONF_IN_MASKED:
    case BOOTCONF_IN_UNAPPLIED:
        return std::string("not applied: ") + literal(source.note);
    }
    // Reached only for a state outside the listed ones.
    return "";
}

void show_box(const std::string &text) {
    show_message(story_title, text, true);
}

std::string running_value(const oidtree_object *node) {
    if (node == nullptr)
        return "";
    char *text = nullptr;
    bool is_value = false;
    if (read_value_or_reason(node, &text, &is_value) != 0)
        die_errno("alloc memory getting value");
    // A reason rather than a value is shown in parentheses, for example "(permission denied)". The
    // text is copied before it is freed.
    std::string value = is_value ? text : std::string("(") + text + ")";
    std::free(text);
    return value;
}

} // namespace

std::string story_text(const bootconf &c, const bootconf_param &p, const std::string &running) {
    std::string t = "\\Zb" + visible_name(p.name, true) + "\\Zn\n";
    if (p.node == nullptr)
        t += "No such parameter now: the module that has it is not loaded, the interface is "
             "gone, or the key is misspelt.\n";
    else
        t += "Running now: " + markup_literal(running) + "\n";
    // Only the winning line counts as setting the parameter. A value from an unapplied file
    // appears only in the per-line list below.
    if (p.winner != BOOTCONF_NONE)
        t += "Boot sets: " + literal(c.lines[p.winner].value) + " (" +
             literal(line_origin(c, p.winner).c_str()) + ")\n";
    else
        t += "Boot does not set it.\n";
    t += "\nEvery line that reaches it, in the order applied:\n";
    // Each reach adds a block: the line's origin and outcome with its glob and ignore-failure
    // flags, then the line's text indented by two, then any note.
    for (std::size_t i = 0; i < p.reach_count; ++i) {
        const bootconf_reach &r = p.reaches[i];
        const bootconf_line &l = c.lines[r.line];
        t += '\n';
        t += literal(line_origin(c, r.line).c_str()) + ": " + outcome(c, r);
        if (l.glob)
            t += " (glob)";
        if (l.ignore_failure)
            t += " (a failure to set it is ignored)";
        t += "\n  " + literal(l.text) + "\n";
        if (l.problem != nullptr)
            t += "  Note: " + literal(l.problem) + "\n";
    }
    return t;
}

void show_story(const bootconf &config, const bootconf_param &param) {
    show_box(story_text(config, param, running_value(param.node)));
}

bootconf *read_boot_config(const oidtree_list *tree) {
    bootconf *config = bootconf_read(tree);
    // A null result is treated as running out of memory.
    if (config == nullptr)
        die_errno("alloc memory reading the boot configuration");
    return config;
}

void show_node_story(const oidtree_list *tree, const oidtree_object *node) {
    bootconf *config = read_boot_config(tree);
    const bootconf_param *found = nullptr;
    // Linear search by node pointer that stops at the first parameter bound to this node.
    for (std::size_t i = 0; i < config->param_count && found == nullptr; ++i)
        if (config->params[i].node == node)
            found = &config->params[i];
    if (found != nullptr)
        show_story(*config, *found);
    else
        show_box("No line of the boot configuration names \\Zb" + visible_name(node->name, true) +
                 "\\Zn.\n\nRunning now: " + markup_literal(running_value(node)));
    // found points into config, so the configuration is freed only after the box has closed.
    bootconf_free(config);
}

} // namespace mibscope
