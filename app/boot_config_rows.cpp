// The Configured list's rows: the boot configuration's parameters with their
// running values read now, and what the boot cannot use.
#include "app/boot_config_rows.h"

#include <cstdlib>

#include "app/die.h"
#include "values/value_text.h"

namespace mibscope {
namespace {

// Only space and tab count as blanks, so collapse_blanks keeps newlines and any other whitespace
// as they are.
bool blank(char c) {
    return c == ' ' || c == '\t';
}

// The configured value of a parameter that boot does not set, from the last
// line that would set it in a file the boot does not apply.
const bootconf_line *unapplied_setting(const bootconf &c, const bootconf_param &p) {
    // Walks every reach and overwrites the pointer on each match, so the result is the last
    // assignment in reach order; null when no unapplied file assigns the parameter.
    const bootconf_line *last = nullptr;
    for (std::size_t i = 0; i < p.reach_count; ++i)
        if (p.reaches[i].state == BOOTCONF_IN_UNAPPLIED &&
            c.lines[p.reaches[i].line].kind == BOOTCONF_ASSIGN)
            last = &c.lines[p.reaches[i].line];
    return last;
}

bool only_masked(const bootconf_param &p) {
    for (std::size_t i = 0; i < p.reach_count; ++i)
        if (p.reaches[i].state != BOOTCONF_IN_MASKED)
            return false;
    // A parameter with no reaches is not masked: parameter_row then gives it the excluded mark.
    return p.reach_count > 0;
}

// A line the boot cannot use. An exclusion takes a full key, so one
// written as a glob excludes nothing, however many names it matches.
bool unusable(const bootconf_line &l) {
    return l.kind == BOOTCONF_BAD || (l.kind == BOOTCONF_EXCLUDE && l.glob);
}

// Whether only unusable lines reach the parameter: nothing names it at boot.
bool named_by_nothing(const bootconf &c, const bootconf_param &p) {
    for (std::size_t i = 0; i < p.reach_count; ++i)
        if (!unusable(c.lines[p.reaches[i].line]))
            return false;
    // Also true for a parameter with no reaches, so configured_rows makes no row for it.
    return true;
}

} // namespace

config_row parameter_row(const bootconf &c, const bootconf_param &p) {
    // Fields in declaration order: mark, param, node, name, configured, running, origin. The mark
    // starts as same and boot_sets starts false. The const_cast is needed because config_row keeps
    // a non-const node.
    config_row row{config_mark::same, &p, const_cast<oidtree_object *>(p.node), p.name, "", "", ""};
    const bootconf_line *setting = nullptr;
    // Three cases. A winning line gives the value and its origin. Failing that, the last unapplied
    // assignment gives the value the boot would set, shown as "path:line (not applied at boot)".
    // Otherwise nothing sets the parameter: it is masked when every reach lies in a masked file,
    // and excluded otherwise.
    if (p.winner != BOOTCONF_NONE) {
        setting = &c.lines[p.winner];
        row.origin = line_origin(c, p.winner);
    } else if ((setting = unapplied_setting(c, p)) != nullptr) {
        row.mark = config_mark::not_applied;
        row.origin = std::string(c.sources[setting->source].path) + ":" +
                     std::to_string(setting->line) + " (not applied at boot)";
    } else {
        row.mark = only_masked(p) ? config_mark::masked : config_mark::excluded;
        row.origin = only_masked(p) ? "set only in masked files" : "excluded from globs";
    }
    // True for the unapplied case too, so the configured column shows the value the boot would
    // set.
    row.boot_sets = setting != nullptr;
    if (row.boot_sets)
        row.configured = setting->value;
    // A missing node overrides any mark set above, including not_applied, and no running value is
    // read.
    if (p.node == nullptr) {
        row.mark = config_mark::no_such;
        row.running = "no such parameter";
        return row;
    }
    char *text = nullptr;
    bool is_value = false;
    // A nonzero return means memory ran out, and the program ends. The returned text is copied
    // into the row and then released with std::free.
    if (read_value_or_reason(p.node, &text, &is_value) != 0)
        die_errno("alloc memory getting value");
    row.running = text;
    std::free(text);
    // Unreadable overrides every mark. Differs only replaces same, so a not_applied, excluded or
    // masked row keeps its mark even when the values disagree. For example, configured "4096
    // 87380" against running "4096\t87380" stays same.
    if (!is_value)
        row.mark = config_mark::unreadable;
    else if (row.mark == config_mark::same && !same_value(row.configured, row.running))
        row.mark = config_mark::differs;
    return row;
}

const char *mark_text(config_mark mark) {
    switch (mark) {
    case config_mark::differs:
        return "differs";
    case config_mark::same:
        return "same";
    case config_mark::no_such:
        return "no such";
    case config_mark::unreadable:
        return "unreadable";
    case config_mark::not_applied:
        return "not applied";
    case config_mark::excluded:
        return "excluded";
    case config_mark::masked:
        return "masked";
    case config_mark::bad_line:
        return "bad line";
    case config_mark::bad_file:
        return "bad file";
    }
    // Reached only for a value outside the listed enumerators.
    return "";
}

// pending records a blank run seen after some kept text. Leading blanks leave out empty, so they
// set nothing, and trailing blanks set pending with nothing after them. Example: "\t4096  87380 "
// gives "4096 87380".
std::string collapse_blanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending = false;
    for (char c : text) {
        if (blank(c)) {
            pending = !out.empty();
            continue;
        }
        if (pending)
            out += ' ';
        pending = false;
        out += c;
    }
    return out;
}

bool same_value(std::string_view configured, std::string_view running) {
    return collapse_blanks(configured) == collapse_blanks(running);
}

std::string line_origin(const bootconf &config, std::size_t line) {
    const bootconf_line &l = config.lines[line];
    // Source 0 shows its path alone. For its bad lines, configured_rows appends l.line as a word
    // number instead.
    if (l.source == 0)
        return config.sources[0].path;
    return std::string(config.sources[l.source].path) + ":" + std::to_string(l.line);
}

std::vector<config_row> configured_rows(const bootconf &config) {
    std::vector<config_row> rows;
    // The capacity covers the parameters only. File and line problem rows appended later may grow
    // the vector.
    rows.reserve(config.param_count);
    for (std::size_t i = 0; i < config.param_count; ++i)
        if (!named_by_nothing(config, config.params[i]))
            rows.push_back(parameter_row(config, config.params[i]));
    for (std::size_t s = 0; s < config.source_count; ++s) {
        const bootconf_source &src = config.sources[s];
        // Capped sources count as bad files as well, so a partly read file is reported. The row's
        // name is the path, and its origin is the path followed by the source's note.
        if (src.state == BOOTCONF_UNREADABLE || src.capped)
            rows.push_back({config_mark::bad_file, nullptr, nullptr, src.path, "", "",
                            std::string(src.path) + ": " + src.note});
    }
    for (std::size_t i = 0; i < config.line_count; ++i) {
        const bootconf_line &l = config.lines[i];
        if (!unusable(l))
            continue;
        // For source 0 (the kernel command line), l.line is given as a word number. Other sources
        // already end in ":line".
        const std::string where =
            line_origin(config, i) + (l.source == 0 ? " word " + std::to_string(l.line) : "");
        // The line's text goes in configured, where column_of shows it. A null problem yields an
        // origin that ends in ": ".
        rows.push_back({config_mark::bad_line, nullptr, nullptr, where, l.text, "",
                        where + ": " + (l.problem ? l.problem : "")});
    }
    return rows;
}

} // namespace mibscope
