// Resolving the boot configuration against the tree, as the boot applies it:
// the kernel command line first, then the files' assignments. Among the
// files, one table of keys (full keys, exclusions and globs alike) where a
// later line replaces an earlier one of the same key; then the table is
// applied in its order, each glob setting every parameter it matches except
// those whose full key the table holds (assigned or excluded).
#include "platform/sysctl_d/boot_config.h"

#include "platform/oidtree.h"
#include "platform/sysctl_d/key_glob.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

namespace mibscope::sysctl_d {
namespace {

// The storage behind a bootconf: every text the records point into.
struct held_bootconf : bootconf {
    std::vector<config_source> source_data;
    std::vector<bootconf_source> source_records;
    std::vector<bootconf_line> line_records;
    std::vector<std::string> extra_problems; // problems found while resolving
    std::vector<bootconf_param> param_records;
    std::vector<std::vector<bootconf_reach>> reach_lists;
};

std::vector<std::string_view> components(std::string_view name) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(name.substr(start, dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

const char *component_of(const oidtree_object *node, std::size_t prefix) {
    return node->name + prefix;
}

bool has_children(const oidtree_object *node) {
    return node->children != nullptr && node->children->first != nullptr;
}

// The node named `name`, or null.
const oidtree_object *find_node(const oidtree_list *tree, std::string_view name) {
    const oidtree_list *list = tree;
    const oidtree_object *found = nullptr;
    std::size_t prefix = 0;
    for (std::string_view part : components(name)) {
        if (list == nullptr)
            return nullptr;
        found = nullptr;
        for (const oidtree_object *n = list->first; n != nullptr; n = n->next)
            if (std::string_view(component_of(n, prefix)) == part) {
                found = n;
                break;
            }
        if (found == nullptr)
            return nullptr;
        prefix = std::strlen(found->name) + 1;
        list = found->children;
    }
    return found;
}

// One component of a glob key: its pattern, or, without a wildcard, the text
// itself, compared directly (most components of a glob are plain names).
struct glob_component {
    std::string pattern;
    bool literal;
};

void match_glob(const oidtree_list *list, const std::vector<glob_component> &pattern,
                std::size_t depth, std::size_t prefix, std::vector<const oidtree_object *> &out) {
    if (list == nullptr)
        return;
    const glob_component &part = pattern[depth];
    const bool last = depth + 1 == pattern.size();
    for (const oidtree_object *n = list->first; n != nullptr; n = n->next) {
        const char *component = component_of(n, prefix);
        if (part.literal ? std::strcmp(component, part.pattern.c_str()) != 0
                         : !component_matches(part.pattern, component))
            continue;
        if (last) {
            if (!has_children(n))
                out.push_back(n);
        } else {
            match_glob(n->children, pattern, depth + 1, std::strlen(n->name) + 1, out);
        }
    }
}

// The parameters (leaves) a glob key matches, in tree order.
std::vector<const oidtree_object *> glob_matches(const oidtree_list *tree, std::string_view key) {
    std::vector<glob_component> pattern;
    for (std::string_view part : components(key)) {
        const bool literal = part.find_first_of("*?[\\") == std::string_view::npos;
        pattern.push_back({literal ? std::string(part) : compact_pattern(part), literal});
    }
    std::vector<const oidtree_object *> out;
    match_glob(tree, pattern, 0, 0, out);
    return out;
}

// One entry of the files' key table.
struct slot {
    std::size_t line; // the latest line of this key
    bool live;
};

} // namespace

bootconf *resolve(std::vector<config_source> sources, const oidtree_list *tree) {
    auto *c = new (std::nothrow) held_bootconf();
    if (c == nullptr) {
        errno = ENOMEM;
        return nullptr;
    }
    c->source_data = std::move(sources);

    // Every line, with its source's state.
    struct line_ref {
        const config_line *line;
        std::size_t source;
        int source_state;
    };
    std::vector<line_ref> lines;
    for (std::size_t s = 0; s < c->source_data.size(); ++s)
        for (const config_line &l : c->source_data[s].lines)
            lines.push_back({&l, s, c->source_data[s].state});
    const std::size_t n = lines.size();
    std::vector<std::string> problems(n);

    // The parameters each line names: a node, or (for a key naming none) the
    // key itself.
    struct param_build {
        const oidtree_object *node; // null: a key naming nothing
        std::vector<std::size_t> lines;
        std::size_t first_line;
    };
    std::vector<param_build> params;
    std::unordered_map<const oidtree_object *, std::size_t> param_of_node;
    std::unordered_map<std::string, std::size_t> param_of_missing;
    std::unordered_map<std::string, std::vector<const oidtree_object *>> glob_cache;
    std::vector<std::vector<std::size_t>> targets(n); // param indices per line
    auto param_for_node = [&](const oidtree_object *node, std::size_t line) {
        auto [it, fresh] = param_of_node.try_emplace(node, params.size());
        if (fresh)
            params.push_back({node, {}, line});
        return it->second;
    };
    auto param_for_missing = [&](const std::string &key, std::size_t line) {
        auto [it, fresh] = param_of_missing.try_emplace(key, params.size());
        if (fresh)
            params.push_back({nullptr, {}, line});
        return it->second;
    };
    std::vector<const oidtree_object *> explicit_node(n, nullptr);
    for (std::size_t i = 0; i < n; ++i) {
        const config_line &l = *lines[i].line;
        if (l.kind == BOOTCONF_BAD)
            continue;
        if (!l.glob) {
            const oidtree_object *node = find_node(tree, l.key);
            explicit_node[i] = node;
            targets[i].push_back(node ? param_for_node(node, i) : param_for_missing(l.key, i));
            continue;
        }
        auto [it, fresh] = glob_cache.try_emplace(l.key);
        if (fresh)
            it->second = glob_matches(tree, l.key);
        if (it->second.empty() && l.kind == BOOTCONF_ASSIGN)
            targets[i].push_back(param_for_missing(l.key, i));
        for (const oidtree_object *node : it->second)
            targets[i].push_back(param_for_node(node, i));
        if (l.kind == BOOTCONF_EXCLUDE)
            problems[i] = "an exclusion takes a full key: a glob excludes nothing";
    }
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t p : targets[i])
            if (params[p].lines.empty() || params[p].lines.back() != i)
                params[p].lines.push_back(i);

    // The files' key table, in the order the boot applies it.
    std::vector<std::size_t> replaced_by(n, BOOTCONF_NONE);
    std::vector<slot> table;
    std::unordered_map<std::string_view, std::size_t> slot_of_key;
    for (std::size_t i = 0; i < n; ++i) {
        const config_line &l = *lines[i].line;
        if (lines[i].source == 0 || lines[i].source_state != BOOTCONF_APPLIED ||
            l.kind == BOOTCONF_BAD)
            continue;
        auto it = slot_of_key.find(l.key);
        if (it != slot_of_key.end()) {
            slot &old = table[it->second];
            const config_line &before = *lines[old.line].line;
            replaced_by[old.line] = i;
            if (before.kind == l.kind && before.value == l.value) {
                old.line = i; // the same value: the entry keeps its place
                continue;
            }
            old.live = false;
        }
        slot_of_key[l.key] = table.size();
        table.push_back({i, true});
    }
    // Parameters that a full key of the table assigns or excludes: no glob
    // sets them. The line is the table's for that key.
    std::unordered_map<const oidtree_object *, std::size_t> explicit_line;
    for (const slot &s : table)
        if (s.live && !lines[s.line].line->glob && explicit_node[s.line] != nullptr)
            explicit_line[explicit_node[s.line]] = s.line;

    // Apply: the command line in order, then the table in order.
    std::vector<std::size_t> winner(params.size(), BOOTCONF_NONE);
    for (std::size_t i = 0; i < n; ++i)
        if (lines[i].source == 0 && lines[i].line->kind == BOOTCONF_ASSIGN)
            for (std::size_t p : targets[i])
                winner[p] = i;
    for (const slot &s : table) {
        if (!s.live || lines[s.line].line->kind != BOOTCONF_ASSIGN)
            continue;
        for (std::size_t p : targets[s.line])
            if (!lines[s.line].line->glob || params[p].node == nullptr ||
                !explicit_line.count(params[p].node))
                winner[p] = s.line;
    }

    // Public records.
    for (const config_source &s : c->source_data)
        c->source_records.push_back({s.path.c_str(), s.state, s.note.c_str(), s.capped});
    c->extra_problems = std::move(problems);
    for (std::size_t i = 0; i < n; ++i) {
        const config_line &l = *lines[i].line;
        const std::string &extra = c->extra_problems[i];
        const std::string &problem = extra.empty() ? l.problem : extra;
        c->line_records.push_back({lines[i].source, l.line, l.text.c_str(), l.kind,
                                   l.kind == BOOTCONF_BAD ? nullptr : l.key.c_str(),
                                   l.kind == BOOTCONF_ASSIGN ? l.value.c_str() : nullptr,
                                   l.ignore_failure, l.glob,
                                   problem.empty() ? nullptr : problem.c_str()});
    }

    // Parameters in tree order, then the keys naming nothing in the order met.
    std::vector<std::size_t> order;
    order.reserve(params.size());
    if (!param_of_node.empty()) {
        // Pre-order walk, the ancestors of the current node on a stack.
        std::vector<const oidtree_object *> path;
        const oidtree_object *node = tree ? tree->first : nullptr;
        while (node != nullptr) {
            auto it = param_of_node.find(node);
            if (it != param_of_node.end())
                order.push_back(it->second);
            if (has_children(node)) {
                path.push_back(node);
                node = node->children->first;
                continue;
            }
            while (node != nullptr && node->next == nullptr && !path.empty()) {
                node = path.back();
                path.pop_back();
            }
            node = node ? node->next : nullptr;
        }
    }
    for (std::size_t p = 0; p < params.size(); ++p)
        if (params[p].node == nullptr)
            order.push_back(p);

    c->reach_lists.resize(params.size());
    c->param_records.reserve(order.size());
    for (std::size_t p : order) {
        const param_build &pb = params[p];
        std::vector<bootconf_reach> &reaches = c->reach_lists[p];
        const auto ex = pb.node ? explicit_line.find(pb.node) : explicit_line.end();
        for (std::size_t i : pb.lines) {
            const config_line &l = *lines[i].line;
            bootconf_reach r{i, BOOTCONF_WINS, BOOTCONF_NONE};
            if (lines[i].source_state == BOOTCONF_MASKED)
                r.state = BOOTCONF_IN_MASKED;
            else if (lines[i].source_state != BOOTCONF_APPLIED)
                r.state = BOOTCONF_IN_UNAPPLIED;
            else if (replaced_by[i] != BOOTCONF_NONE)
                r = {i, BOOTCONF_OVERRIDDEN, replaced_by[i]};
            else if (l.kind == BOOTCONF_EXCLUDE)
                r.state = BOOTCONF_EXCLUDES;
            else if (l.glob && ex != explicit_line.end())
                r = {i, BOOTCONF_GLOB_BEATEN, ex->second};
            else if (winner[p] != i)
                r = {i, BOOTCONF_OVERRIDDEN, winner[p]};
            reaches.push_back(r);
        }
        // A key naming nothing is shown as its first line writes it.
        const char *name = pb.node ? pb.node->name : lines[pb.first_line].line->written_key.c_str();
        c->param_records.push_back({name, pb.node, winner[p], reaches.data(), reaches.size()});
    }
    c->sources = c->source_records.data();
    c->source_count = c->source_records.size();
    c->lines = c->line_records.data();
    c->line_count = c->line_records.size();
    c->params = c->param_records.data();
    c->param_count = c->param_records.size();
    return c;
}

bootconf *read_boot_config(const config_roots &roots, const oidtree_list *tree) {
    try {
        return resolve(read_sources(roots), tree);
    } catch (const std::bad_alloc &) {
        errno = ENOMEM;
        return nullptr;
    }
}

} // namespace mibscope::sysctl_d

void bootconf_free(bootconf *config) {
    delete static_cast<mibscope::sysctl_d::held_bootconf *>(config);
}
