// The rules by which a parameter finds the entry that documents it under
// another name. Each is a small table of what the documentation is known to
// do: the directories under which it files entries of other directories, the
// misspellings it has, the per-device entries it documents once for the
// default or all device, and the IPv6 parameters it documents for IPv4 only.
#include "platform/procfs/doc_rules.h"

#include <algorithm>
#include <array>

namespace mibscope::procfs {
namespace {

// Entries filed under a directory (the heading or context above them) that
// is not theirs, and the directory whose parameter of the same name they
// document. "*" stands for any one device. A documented name moves only when
// it is not a node of the tree itself, and only when exactly one of the
// directories that its own directory's rules name holds a parameter of that
// name.
struct moved_rule {
    std::string_view documented;
    std::string_view parameter;
};
constexpr std::array<moved_rule, 11> moved_rules = {{
    {"net.ipv4", "net.core"},                // somaxconn, among the TCP variables
    {"net.ipv4", "net.ipv4.conf.*"},         // bc_forwarding, force_igmp_version
    {"net.ipv4", "net.ipv4.route"},          // min_pmtu, mtu_expires, min_adv_mss
    {"net.ipv4.conf.*", "net.ipv4.neigh.*"}, // mcast_solicit, ..., proxy_delay
    {"net.ipv4.conf.*", "net.ipv4"},         // igmp_link_local_mcast_reports, xfrm4_gc_thresh
    {"net.ipv6", "net.ipv4"},                // nexthop_compat_mode, in the IPv6 section
    {"net.ipv6", "net.ipv6.route"},          // skip_notify_on_dev_down
    {"net.ipv6.conf.all", "net.ipv6"},       // fwmark_reflect, below conf/all/*
    {"net.ipv6.conf.*", "net.ipv6"},         // ip_nonlocal_bind, below conf/interface/*
    {"net.ipv6.icmp", "net.ipv6"},           // xfrm6_gc_thresh, below icmp/*
    {"net.conf.*", "net.ipv6.conf.*"},       // ioam6_*, seg6_*: "/proc/sys/net/conf/<iface>/"
}};

// Names the documentation spells otherwise: the parameter, then the spelling.
struct misspelling {
    std::string_view parameter;
    std::string_view documented;
};
constexpr std::array<misspelling, 1> misspellings = {{
    {"net.ipv4.cipso_rbm_strictvalid", "net.ipv4.cipso_rbm_structvalid"},
}};

// Directories of one entry per device, whose default and all entries stand
// for each device's entry of the same name where it has none of its own.
constexpr std::array<std::string_view, 4> per_device = {"net.ipv4.conf.*", "net.ipv6.conf.*",
                                                        "net.ipv4.neigh.*", "net.ipv6.neigh.*"};

// IPv6 directories whose parameters the documentation describes for IPv4
// only, under the same name below net.ipv4.
constexpr std::array<std::string_view, 3> ipv4_twins = {"net.ipv6.conf.", "net.ipv6.neigh.",
                                                        "net.ipv6.route."};

// Whether the directory `dir` is `pattern`, a "*" there standing for any one
// component; `device` gets that component.
bool dir_matches(std::string_view dir, std::string_view pattern, std::string_view &device) {
    device = {};
    while (true) {
        const std::size_t d_end = std::min(dir.find('.'), dir.size());
        const std::size_t p_end = std::min(pattern.find('.'), pattern.size());
        const std::string_view d = dir.substr(0, d_end), p = pattern.substr(0, p_end);
        if (p == "*" && !d.empty())
            device = d;
        else if (p != d)
            return false;
        const bool d_last = d_end == dir.size(), p_last = p_end == pattern.size();
        if (d_last || p_last)
            return d_last && p_last;
        dir.remove_prefix(d_end + 1);
        pattern.remove_prefix(p_end + 1);
    }
}

// `pattern` with its "*" replaced by `device`, and ".leaf".
std::string instantiate(std::string_view pattern, std::string_view device, std::string_view leaf) {
    std::string out;
    const std::size_t star = pattern.find('*');
    if (star == std::string_view::npos) {
        out = pattern;
    } else {
        out = pattern.substr(0, star);
        out += device;
        out += pattern.substr(star + 1);
    }
    out += '.';
    out += leaf;
    return out;
}

// The device to ask the tree about where a name's device is not known: the
// default entry, which every per-device directory has.
constexpr std::string_view any_device = "default";

doc_found found(const std::string *text, doc_rule rule, std::string documented) {
    if (text == nullptr)
        return {};
    return {text, rule, std::move(documented)};
}

doc_found by_misspelling(std::string_view name, const doc_index &index, const is_node_fn &is_node) {
    for (const misspelling &m : misspellings)
        if (m.parameter == name && !is_node(m.documented))
            return found(index.lookup(m.documented), doc_rule::misspelt, std::string(m.documented));
    return {};
}

doc_found by_device(std::string_view dir, std::string_view leaf, const doc_index &index) {
    for (std::string_view parent : per_device) {
        std::string_view device;
        if (!dir_matches(dir, parent, device))
            continue;
        for (std::string_view stand_in : {std::string_view("default"), std::string_view("all")}) {
            if (stand_in == device)
                continue;
            std::string key = instantiate(parent, stand_in, leaf);
            if (const std::string *text = index.lookup(key))
                return found(text, doc_rule::device, std::move(key));
        }
    }
    return {};
}

doc_found by_move(std::string_view dir, std::string_view leaf, const doc_index &index,
                  const is_node_fn &is_node) {
    doc_found result;
    for (const moved_rule &rule : moved_rules) {
        std::string_view device;
        if (!dir_matches(dir, rule.parameter, device))
            continue;
        const bool has_star = rule.documented.find('*') != std::string::npos;
        const bool device_known = !device.empty() && has_star;
        std::string key = instantiate(rule.documented, device_known ? device : "*", leaf);
        if (is_node(!has_star || device_known ? key
                                              : instantiate(rule.documented, any_device, leaf)))
            continue; // the documented name is a parameter: its text is its own
        const std::string *text = index.lookup(key);
        if (text == nullptr)
            continue;
        // The documented name must move to this parameter alone: no other
        // directory that a rule of its section names holds one of that name.
        for (const moved_rule &other : moved_rules)
            if (&other != &rule && other.documented == rule.documented &&
                is_node(instantiate(other.parameter, device.empty() ? any_device : device, leaf)))
                return {};
        if (result.text != nullptr && result.text != text)
            return {}; // two documented names for one parameter
        result = found(text, doc_rule::moved, std::move(key));
    }
    return result;
}

// Every rule but the IPv4 twin's.
doc_found find_documented(std::string_view name, const doc_index &index,
                          const is_node_fn &is_node) {
    if (const std::string *text = index.lookup(name))
        return found(text, doc_rule::own, std::string(name));
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return {};
    const std::string_view dir = name.substr(0, dot), leaf = name.substr(dot + 1);
    doc_found f = by_misspelling(name, index, is_node);
    if (f.text == nullptr && !index.has_leaf(leaf))
        return {}; // every other rule keeps the last component
    if (f.text == nullptr)
        f = by_device(dir, leaf, index);
    if (f.text == nullptr)
        f = by_move(dir, leaf, index, is_node);
    return f;
}

} // namespace

doc_found find_description(std::string_view name, const doc_index &index,
                           const is_node_fn &is_node) {
    // Every rule is about a directory below net.
    if (!name.starts_with("net."))
        return found(index.lookup(name), doc_rule::own, std::string(name));
    doc_found f = find_documented(name, index, is_node);
    if (f.text != nullptr)
        return f;
    for (std::string_view prefix : ipv4_twins) {
        if (!name.starts_with(prefix))
            continue;
        const std::string twin = "net.ipv4." + std::string(name.substr(9));
        if (!is_node(twin))
            return {};
        const doc_found of_twin = find_documented(twin, index, is_node);
        if (of_twin.text == nullptr)
            return {};
        const std::string *text =
            index.keep_text(twin, "Documented for IPv4, as " + twin + ":\n" + *of_twin.text);
        return found(text, doc_rule::ipv4_twin, of_twin.documented);
    }
    return {};
}

} // namespace mibscope::procfs
