/*
 * Models a sysctl MIB for tests. parse turns a text description, one entry per line, into a node
 * tree; index derives the OID lookup table and the two listing orders; system_sysctl answers
 * reads, writes and node-0 meta queries from that tree. All of it lives in one function-local
 * state, which load and reset replace whole, while remove_entry marks entries gone and rebuilds
 * the index. Tests arm per-entry behaviour through setters, each of which first checks the name
 * with named: faults, reported sizes, partial writes, changes after a size probe, string limits
 * and vanishing once listed, most of them spent on use. own_tree copies the visible tree into a
 * heap-allocated oidtree_list that free_own_tree releases.
 */
#include "tests/support/fake_kernel.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <unordered_map>

#include "platform/freebsd/system_sysctl.h"
#include "platform/kernel.h"
#include "platform/oidtree.h"
#include "values/value_types.h"

namespace fake_kernel {
namespace {

// yes and no say whether an entry has a handler. fail makes the handler question answer EIO, and
// it counts as a handler only on a leaf.
enum class handler_kind { yes, no, fail };

// Marks an absent index or position.
constexpr size_t none = static_cast<size_t>(-1);
constexpr unsigned max_name = 24; // CTL_MAXNAME
// The largest int, where automatic numbering starts before counting down.
constexpr int first_auto_number = 0x7fffffff;

struct node_def {
    std::string name;
    std::string last; // last component of the name
    unsigned type = 0;
    uint32_t flags = 0;
    std::optional<std::string> format; // none: the kernel has no format
    std::optional<std::vector<unsigned char>> value;
    std::optional<std::string> description; // none: the kernel has none
    std::optional<std::string> label;
    handler_kind handler = handler_kind::yes;
    // skip and dormant come from the state field. gone marks an entry taken out by remove_entry;
    // it stays in nodes so that stored indices keep their meaning.
    bool skip = false;
    bool dormant = false;
    bool gone = false;
    std::vector<int> oid;
    // The OID's ints as raw bytes, rebuilt by index. It is compared against key_of views of the
    // caller's name.
    std::string key; // the OID's bytes, the lookup key
    size_t parent = none;
    // Sorted by the last OID component once parse has numbered everything.
    std::vector<size_t> children; // indices into state::nodes, by number
    // Filled by index(): the node with a handler that a lookup stops at above
    // this one (none: no such ancestor); whether a dormant entry is on the way;
    // the position in the {0,7} order (none: not in it).
    size_t stop_at = none;
    bool behind_dormant = false;
    size_t walk_position = none;
};

// A failing node has no handler, so lookups and walks go down into it as into a plain node.
bool has_handler(const node_def &n) {
    if (n.handler == handler_kind::fail)
        return n.type != mibscope::CTLTYPE_NODE;
    return n.handler == handler_kind::yes;
}

// err is the errno handed out, count the number of uses left.
struct fault {
    int err;
    int count;
};

// Transparent hashing, so that a name is looked up as a view of its bytes.
struct key_hash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

struct state {
    std::vector<node_def> nodes;
    // Holds the root at index 0 along with the described top-level entries.
    std::vector<size_t> top; // indices of the top-level nodes, by number
    std::unordered_map<std::string, size_t> by_name;
    std::unordered_map<std::string, size_t, key_hash, std::equal_to<>> by_oid;
    std::vector<size_t> walk_order; // what {0,7} gives, in order
    std::vector<size_t> next_order; // what {0,2} gives, in order
    // One-entry cache for lookup and answer_next: a walker asks several queries about the entry it
    // just received.
    size_t last_found = none;       // the entry lookup() found last
    bool module_loaded = true;
    bool has_nextnoskip = true;
    bool mib_fails = false;
    // Compared with each SECURE entry's level in write_refusal. At -1 it never exceeds a level, so
    // nothing is refused on this ground.
    int securelevel = -1;
    bool privileged = true;
    bool jailed = false;
    std::map<std::pair<op, std::string>, fault> faults;
    // Each of these maps is keyed by entry name. Entries in pending_changes, reported_sizes,
    // partial_writes and vanish_when_listed are erased when used; string_limits stays in force.
    std::map<std::string, std::vector<unsigned char>> pending_changes;
    std::map<std::string, size_t> reported_sizes;
    std::map<std::string, size_t> partial_writes; // bytes the next write keeps
    std::map<std::string, bool> vanish_when_listed;
    std::map<std::string, size_t> string_limits; // bytes every string write keeps
    std::vector<write_record> write_log;
    std::map<op, int> counters;
    std::string log_path;
};

state &kernel() {
    static state s;
    return s;
}

// Views `level` ints as bytes. For example, {1,5} with 4-byte ints gives an 8-byte key, equal to
// another key only when every component matches.
std::string_view key_of(const int *name, size_t level) {
    return {reinterpret_cast<const char *>(name), level * sizeof(int)};
}

// ---- parsing the description ----

// Element size of the numeric types; 0 for the others.
size_t element_size(unsigned type) {
    // value_type_of returns null for a type with no row, and such a type gets 0, so its value is
    // parsed as text.
    const mibscope::value_type *row = mibscope::value_type_of(type);
    return row != nullptr ? row->element_size : 0;
}

// ---- parsing the description ----

[[noreturn]] void malformed(int line, const std::string &why) {
    // Every parse error comes through here. Since parse builds a separate state, a throw leaves
    // the loaded kernel unchanged.
    throw std::invalid_argument("fake_kernel: line " + std::to_string(line) + ": " + why);
}

std::string trim(const std::string &s) {
    // Strips spaces, tabs and CR from both ends; a blank string gives "".
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// Splits at '|' that is not escaped; escapes stay in the pieces.
std::vector<std::string> split_fields(const std::string &line) {
    // Starts with one empty field, so a line without '|' is a single field. Escaped characters
    // keep their backslash for unescape, so `a\|b | c` splits into `a\|b` and `c`.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            fields.back() += line[i];
            fields.back() += line[++i];
        } else if (line[i] == '|') {
            fields.emplace_back();
        } else {
            fields.back() += line[i];
        }
    }
    for (auto &f : fields)
        f = trim(f);
    return fields;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Accepts \n, \t, \\, \| and \x followed by exactly two hex digits; any other escape, or a lone
// trailing backslash, is malformed.
std::string unescape(const std::string &s, int line) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (i + 1 >= s.size())
            malformed(line, "backslash at the end of a field");
        char c = s[++i];
        switch (c) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
        case '|':
            out += c;
            break;
        case 'x': {
            int hi = i + 1 < s.size() ? hex_digit(s[i + 1]) : -1;
            int lo = i + 2 < s.size() ? hex_digit(s[i + 2]) : -1;
            if (hi < 0 || lo < 0)
                malformed(line, "\\x needs two hex digits");
            // For example, \x2f appends 2*16+15 = 47, and i then skips past both digits.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            malformed(line, std::string("unknown escape \\") + c);
        }
    }
    return out;
}

unsigned parse_type(const std::string &s, int line) {
    // A name's index in the table is its type number, so "string" gives 3. A bare number of at
    // most three digits and at most 255 is taken as is, so "300" and "0255" are both rejected.
    static const char *const names[] = {nullptr, "node", "int",   "string", "s64", "opaque",
                                        "uint",  "long", "ulong", "u64",    "u8",  "u16",
                                        "s8",    "s16",  "s32",   "u32"};
    for (unsigned i = 1; i < std::size(names); ++i)
        if (s == names[i])
            return i;
    if (!s.empty() &&
        std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        unsigned long v = std::strtoul(s.c_str(), nullptr, 10);
        if (s.size() <= 3 && v <= 255)
            return static_cast<unsigned>(v);
    }
    malformed(line, "unknown type '" + s + "'");
}

// Empty or "-" means no flags. A leading digit means a number read by strtoull with base 0, so 0x
// gives hex and a leading 0 gives octal, and it must fit in 32 bits. Otherwise names are joined by
// '+', such as "RD+SECURE".
uint32_t parse_flags(const std::string &s, int line) {
    if (s.empty() || s == "-")
        return 0;
    if (s[0] >= '0' && s[0] <= '9') {
        char *end = nullptr;
        errno = 0;
        unsigned long long v = std::strtoull(s.c_str(), &end, 0);
        if (*end != '\0' || errno != 0 || v > 0xffffffffULL)
            malformed(line, "bad flags number '" + s + "'");
        return static_cast<uint32_t>(v);
    }
    static const std::pair<const char *, uint32_t> names[] = {
        {"RD", mibscope::CTLFLAG_RD},           {"WR", mibscope::CTLFLAG_WR},
        {"RW", mibscope::CTLFLAG_RW},           {"DORMANT", mibscope::CTLFLAG_DORMANT},
        {"ANYBODY", mibscope::CTLFLAG_ANYBODY}, {"SECURE", mibscope::CTLFLAG_SECURE},
        {"PRISON", mibscope::CTLFLAG_PRISON},   {"DYN", mibscope::CTLFLAG_DYN},
        {"SKIP", mibscope::CTLFLAG_SKIP},       {"TUN", mibscope::CTLFLAG_TUN},
        {"MPSAFE", mibscope::CTLFLAG_MPSAFE},   {"VNET", mibscope::CTLFLAG_VNET},
        {"DYING", mibscope::CTLFLAG_DYING},     {"CAPRD", mibscope::CTLFLAG_CAPRD},
        {"CAPWR", mibscope::CTLFLAG_CAPWR},     {"STATS", mibscope::CTLFLAG_STATS},
        {"NOFETCH", mibscope::CTLFLAG_NOFETCH}, {"NEEDGIANT", mibscope::CTLFLAG_NEEDGIANT},
    };
    uint32_t flags = 0;
    std::stringstream in(s);
    std::string word;
    while (std::getline(in, word, '+')) {
        word = trim(word);
        auto it = std::find_if(std::begin(names), std::end(names),
                               [&](const auto &n) { return word == n.first; });
        if (it == std::end(names))
            malformed(line, "unknown flag '" + word + "'");
        flags |= it->second;
    }
    return flags;
}

// One element in decimal (with an optional '-') or 0x hex, checked against the
// element's width and stored in its low bytes in the machine's byte order.
void append_element(std::vector<unsigned char> &bytes, const std::string &piece, size_t size,
                    int line) {
    std::string t = trim(piece);
    bool negative = !t.empty() && t[0] == '-';
    std::string digits = negative ? t.substr(1) : t;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits = digits.substr(2);
    }
    if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [&](char c) {
            int d = hex_digit(c);
            return d >= 0 && d < base;
        }))
        malformed(line, "bad element '" + piece + "'");
    errno = 0;
    unsigned long long magnitude = std::strtoull(digits.c_str(), nullptr, base);
    if (errno == ERANGE)
        malformed(line, "element out of range '" + piece + "'");
    const unsigned bits = static_cast<unsigned>(size * 8);
    // A 64-bit element is handled apart, because shifting 1ULL by 64 is undefined.
    const unsigned long long umax = bits == 64 ? ~0ULL : (1ULL << bits) - 1;
    const unsigned long long neg_limit = 1ULL << (bits - 1); // |most negative|
    if ((negative && magnitude > neg_limit) || (!negative && magnitude > umax))
        malformed(line, "element out of range '" + piece + "'");
    const unsigned long long v = negative ? 0ULL - magnitude : magnitude;
    const size_t at = bytes.size();
    bytes.resize(at + size);
    mibscope::store_element(bytes.data() + at, v, size);
}

// "~" means no value, so reads answer ENOENT. "x:" means raw hex bytes, with spaces ignored. A
// numeric type takes comma-separated elements: for example, u16 "1,2" gives 4 bytes. Anything else
// is unescaped text.
std::optional<std::vector<unsigned char>> parse_value(const std::string &field, unsigned type,
                                                      int line) {
    if (field == "~")
        return std::nullopt;
    std::vector<unsigned char> bytes;
    if (field.rfind("x:", 0) == 0) {
        std::string hex = field.substr(2);
        hex.erase(std::remove_if(hex.begin(), hex.end(), [](char c) { return c == ' '; }),
                  hex.end());
        if (hex.size() % 2 != 0)
            malformed(line, "odd number of hex digits in raw value");
        for (size_t i = 0; i < hex.size(); i += 2) {
            int hi = hex_digit(hex[i]), lo = hex_digit(hex[i + 1]);
            if (hi < 0 || lo < 0)
                malformed(line, "bad hex digit in raw value");
            bytes.push_back(static_cast<unsigned char>(hi * 16 + lo));
        }
        return bytes;
    }
    if (size_t size = element_size(type)) {
        std::stringstream in(field);
        std::string piece;
        while (std::getline(in, piece, ','))
            append_element(bytes, piece, size, line);
        // getline yields no piece after a trailing comma, so "1," would otherwise pass as one
        // element.
        if (field.empty() || field.back() == ',')
            malformed(line, "empty element");
        return bytes;
    }
    // A string, or a type without elements: the text's bytes; a string gets its NUL.
    std::string text = unescape(field, line);
    bytes.assign(text.begin(), text.end());
    if (type == mibscope::CTLTYPE_STRING)
        bytes.push_back(0);
    return bytes;
}

int parse_oid_component(const std::string &s, int line) {
    char *end = nullptr;
    errno = 0;
    // The whole string must be a decimal number within the 32-bit int range.
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        malformed(line, "bad oid component '" + s + "'");
    return static_cast<int>(v);
}

// The entries below node 0 through which the kernel describes its MIB: nodes
// with a handler of their own.
const char *const meta_entries[] = {"name",     "next",     "name2oid",  "oidfmt",
                                    "oiddescr", "oidlabel", "nextnoskip"};

// The root gets index 0 and OID {0}. Its entries are numbered in array order from 1, so {0,1} is
// name and {0,7} is nextnoskip, as meta_call's switch expects. Their handler keeps its default of
// yes, so index lists them and does not walk below them.
void add_meta_entries(state &s) {
    node_def root;
    root.name = root.last = "sysctl";
    root.type = mibscope::CTLTYPE_NODE;
    root.flags = mibscope::CTLFLAG_RD;
    root.format = "N";
    root.handler = handler_kind::no;
    root.description = "Sysctl internal magic";
    root.oid = {0};
    s.by_name[root.name] = 0;
    s.top.push_back(0);
    s.nodes.push_back(root);
    int number = 1;
    for (const char *entry : meta_entries) {
        node_def n;
        n.last = entry;
        n.name = "sysctl." + n.last;
        n.type = mibscope::CTLTYPE_NODE;
        n.flags = mibscope::CTLFLAG_RD;
        n.format = "";
        n.oid = {0, number++};
        n.parent = 0;
        s.by_name[n.name] = s.nodes.size();
        s.nodes[0].children.push_back(s.nodes.size());
        s.nodes.push_back(n);
    }
}

// Applies a field of words joined by '+'.
void parse_state(node_def &n, const std::string &field, int line) {
    if (field.empty())
        return;
    std::stringstream in(field);
    std::string word;
    while (std::getline(in, word, '+')) {
        word = trim(word);
        if (word == "skip") {
            n.skip = true;
            n.flags |= mibscope::CTLFLAG_SKIP;
        } else if (word == "dormant") {
            n.dormant = true;
            n.flags |= mibscope::CTLFLAG_DORMANT;
        } else if (word == "noformat") {
            n.format.reset();
        } else if (word == "nodescription") {
            n.description.reset();
        } else {
            malformed(line, "unknown state '" + word + "'");
        }
    }
}

// The lists, orders and shortcuts that calls use, built anew whenever the
// tree changes.
void index(state &s) {
    s.by_oid.clear();
    s.last_found = none;
    s.walk_order.clear();
    s.next_order.clear();
    std::function<void(size_t, size_t, bool, bool, bool)> visit =
        [&](size_t i, size_t stop_at, bool behind_dormant, bool walked, bool listed) {
            node_def &n = s.nodes[i];
            if (n.gone)
                return;
            n.key.assign(key_of(n.oid.data(), n.oid.size()));
            n.stop_at = stop_at;
            n.behind_dormant = behind_dormant;
            // emplace keeps the first entry for a repeated key; parse rejects repeated OIDs right
            // after indexing.
            s.by_oid.emplace(n.key, i);
            // {0,7}: every entry but dormant ones and what lies below a node
            // with a handler. {0,2}: leaves and nodes with a handler only, and
            // no CTLFLAG_SKIP entry nor anything below one.
            walked = walked && !n.dormant;
            listed = listed && walked && !n.skip;
            n.walk_position = walked ? s.walk_order.size() : none;
            if (walked)
                s.walk_order.push_back(i);
            const bool handler_node = n.type == mibscope::CTLTYPE_NODE && has_handler(n);
            if (listed && (n.type != mibscope::CTLTYPE_NODE || handler_node))
                s.next_order.push_back(i);
            // Set only while none, so the outermost handler node stays the stop for the whole
            // subtree below it.
            if (stop_at == none && handler_node)
                stop_at = i;
            for (size_t c : n.children)
                visit(c, stop_at, behind_dormant || n.dormant, walked && !handler_node,
                      listed && !handler_node);
        };
    for (size_t t : s.top)
        visit(t, none, false, true, true);
}

// Each line has up to ten '|'-separated fields: name, type, flags, format, value, description,
// handler, number, label, state. A parent must be described before its children. Blank lines and
// lines starting with '#' are skipped.
state parse(const std::string &description) {
    state s;
    add_meta_entries(s);
    std::istringstream in(description);
    std::string raw;
    int line = 0;
    struct numbering {
        size_t index;
        std::optional<int> number; // none: automatic
    };
    std::vector<numbering> explicit_numbers;
    while (std::getline(in, raw)) {
        ++line;
        std::string text = trim(raw);
        if (text.empty() || text[0] == '#')
            continue;
        auto f = split_fields(text);
        if (f.size() > 10)
            malformed(line, "more than 10 fields");
        // Missing trailing fields become "", which picks each field's default.
        f.resize(10);
        node_def n;
        n.name = unescape(f[0], line);
        if (n.name.empty())
            malformed(line, "empty name");
        if (s.by_name.count(n.name))
            malformed(line, "duplicate name '" + n.name + "'");
        size_t dot = n.name.rfind('.');
        n.last = dot == std::string::npos ? n.name : n.name.substr(dot + 1);
        if (n.last.empty())
            malformed(line, "empty last component in '" + n.name + "'");
        n.type = f[1].empty() ? mibscope::CTLTYPE_NODE : parse_type(f[1], line);
        n.flags = parse_flags(f[2], line);
        // Both empty and "~" give an empty format. Only the noformat state removes it.
        n.format = f[3].empty() || f[3] == "~" ? "" : unescape(f[3], line);
        n.value = f[4].empty() ? std::nullopt : parse_value(f[4], n.type, line);
        n.description = unescape(f[5], line);
        // With the field left empty, a node has no handler and a leaf has one.
        if (f[6].empty())
            n.handler = n.type == mibscope::CTLTYPE_NODE ? handler_kind::no : handler_kind::yes;
        else if (f[6] == "yes")
            n.handler = handler_kind::yes;
        else if (f[6] == "no")
            n.handler = handler_kind::no;
        else if (f[6] == "fail")
            n.handler = handler_kind::fail;
        else
            malformed(line, "handler must be yes, no or fail");
        if (!f[8].empty() && f[8] != "~")
            n.label = unescape(f[8], line);
        parse_state(n, f[9], line);

        size_t index = s.nodes.size();
        std::vector<size_t> *siblings = &s.top;
        if (dot != std::string::npos) {
            auto parent = s.by_name.find(n.name.substr(0, dot));
            if (parent == s.by_name.end())
                malformed(line, "parent of '" + n.name + "' not described before it");
            n.parent = parent->second;
            siblings = &s.nodes[n.parent].children;
            // The parent's last component can still change later; the loop after numbering copies
            // the final prefix in again.
            n.oid = s.nodes[n.parent].oid;
        }
        if (n.oid.size() >= max_name)
            malformed(line, "more than 24 OID components");
        // The top level counts without node 0, which the kernel itself holds.
        n.oid.push_back(static_cast<int>(siblings->size() + (siblings == &s.top ? 0 : 1)));
        // "auto" and explicit numbers are fixed after all lines are read. An empty field keeps the
        // provisional position number.
        if (f[7] == "auto")
            explicit_numbers.push_back({index, std::nullopt});
        else if (!f[7].empty())
            explicit_numbers.push_back({index, parse_oid_component(f[7], line)});
        siblings->push_back(index);
        s.by_name[n.name] = index;
        s.nodes.push_back(std::move(n));
    }
    // Explicit numbers first; then automatic ones count down from 0x7fffffff
    // among the siblings, past the numbers in use.
    for (const auto &e : explicit_numbers)
        if (e.number)
            s.nodes[e.index].oid.back() = *e.number;
    // Runs after every explicit number is in place, and each automatic number is written at once,
    // so later candidates see it. For example, with a sibling explicitly at 0x7fffffff, the first
    // automatic sibling gets 0x7ffffffe.
    for (const auto &e : explicit_numbers) {
        if (e.number)
            continue;
        const node_def &n = s.nodes[e.index];
        const auto &siblings = n.parent == none ? s.top : s.nodes[n.parent].children;
        int number = first_auto_number;
        auto used = [&](int candidate) {
            return std::any_of(siblings.begin(), siblings.end(), [&](size_t i) {
                return i != e.index && s.nodes[i].oid.back() == candidate;
            });
        };
        while (used(number))
            --number;
        s.nodes[e.index].oid.back() = number;
    }
    // A node's OID is its parent's and its own number; parents come first.
    for (auto &n : s.nodes) {
        if (n.parent == none)
            continue;
        const auto &parent = s.nodes[n.parent].oid;
        std::copy(parent.begin(), parent.end(), n.oid.begin());
    }
    auto by_number = [&](size_t a, size_t b) {
        return s.nodes[a].oid.back() < s.nodes[b].oid.back();
    };
    // stable_sort keeps description order among equal numbers. Those cases are then rejected as
    // duplicate OIDs.
    std::stable_sort(s.top.begin(), s.top.end(), by_number);
    for (auto &n : s.nodes)
        std::stable_sort(n.children.begin(), n.children.end(), by_number);
    index(s);
    // An explicit 0 at the top level, for instance, collides with the root and makes the whole
    // description fail.
    std::map<std::vector<int>, size_t> seen;
    for (size_t i = 0; i < s.nodes.size(); ++i)
        if (!seen.emplace(s.nodes[i].oid, i).second)
            throw std::invalid_argument("fake_kernel: duplicate OID for '" + s.nodes[i].name + "'");
    return s;
}

// ---- the tree as the kernel holds it ----

char *copy_text(const std::string &s) {
    // Allocated with new[], so free_own_tree releases it with delete[].
    char *p = new char[s.size() + 1];
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
}

// Leaves out gone and dormant entries, with all that lies below them, as well as the whole node-0
// subtree. An entry without a format gets type 0, flags 0 and a null format. A node with a handler
// gets no children list.
oidtree_list *build_list(const state &s, const std::vector<size_t> &indices) {
    auto *list = new oidtree_list{nullptr};
    oidtree_object **link = &list->first;
    for (size_t i : indices) {
        const node_def &d = s.nodes[i];
        if (d.gone || d.dormant || d.oid[0] == 0)
            continue;
        auto *o = new oidtree_object{};
        o->oid = new int[d.oid.size()];
        std::copy(d.oid.begin(), d.oid.end(), o->oid);
        o->level = d.oid.size();
        o->name = copy_text(d.name);
        o->description = copy_text(d.description.value_or(""));
        o->label = d.label ? copy_text(*d.label) : nullptr;
        o->type = static_cast<uint8_t>(d.format ? d.type : 0);
        o->flags = d.format ? d.flags : 0;
        o->format = d.format ? copy_text(*d.format) : nullptr;
        if (!d.children.empty() && !(d.type == mibscope::CTLTYPE_NODE && has_handler(d)))
            o->children = build_list(s, d.children);
        *link = o;
        link = &o->next;
    }
    return list;
}

// ---- the kernel's calls ----

node_def &named(const std::string &name) {
    auto &s = kernel();
    auto it = s.by_name.find(name);
    if (it == s.by_name.end() || s.nodes[it->second].gone)
        throw std::invalid_argument("fake_kernel: no node named '" + name + "'");
    return s.nodes[it->second];
}

// Counts the call and, when a fault is armed for it, spends one and returns its errno.
int count_and_fault(op what, const node_def *n) {
    auto &s = kernel();
    ++s.counters[what];
    if (!n)
        return 0;
    auto it = s.faults.find({what, n->name});
    if (it == s.faults.end())
        return 0;
    int err = it->second.err;
    if (--it->second.count <= 0)
        s.faults.erase(it);
    return err;
}

// Sets errno and returns -1, as the system call does.
int failure(int err) {
    errno = err;
    return -1;
}

// The entry a name leads to, component by component from the top: ENOENT for
// an unknown component or a dormant entry, ENOTDIR for a name that goes on
// past a leaf. The lookup stops at the first node with a handler: the rest of
// the name is that handler's argument.
struct found {
    int err = 0;
    node_def *node = nullptr;
};

// Fast path: an exact key hit that is neither dormant nor behind a dormant entry answers at once
// with the entry or its stop_at handler ancestor. Otherwise the name's prefixes are tried from one
// component up. For example, with a handler node at {1,2}, the name {1,2,9} stops at {1,2}; with a
// leaf at {1,3}, {1,3,4} gives ENOTDIR.
found lookup(const int *name, size_t level) {
    auto &s = kernel();
    // A walk asks several questions about each entry in turn: the last entry
    // found is tried first.
    const std::string_view key = key_of(name, level);
    size_t index = none;
    if (s.last_found != none && s.nodes[s.last_found].key == key) {
        index = s.last_found;
    } else if (auto hit = s.by_oid.find(key); hit != s.by_oid.end()) {
        index = s.last_found = hit->second;
    }
    if (index != none) {
        node_def &n = s.nodes[index];
        // A dormant hit falls through to the prefix loop, which answers ENOENT at the dormant
        // component.
        if (!n.behind_dormant && !n.dormant)
            return {0, n.stop_at == none ? &n : &s.nodes[n.stop_at]};
    }
    for (size_t i = 1; i <= level; ++i) {
        auto it = s.by_oid.find(key_of(name, i));
        if (it == s.by_oid.end())
            return {ENOENT};
        node_def &n = s.nodes[it->second];
        if (n.dormant)
            return {ENOENT};
        if (i == level)
            return {0, &n};
        if (n.type != mibscope::CTLTYPE_NODE)
            return {ENOTDIR};
        if (has_handler(n))
            return {0, &n};
    }
    return {ENOENT};
}

// Hands out an answer: a size probe gets its size; a buffer too small gets
// what fits, its length, and ENOMEM.
int answer(const void *data, size_t size, void *oldp, size_t *oldlenp) {
    // A null oldlenp gives success with nothing handed out; a null oldp is a size probe. For
    // example, a size of 10 with a 4-byte buffer copies 4 bytes, sets *oldlenp to 4 and fails with
    // ENOMEM.
    if (!oldlenp)
        return 0;
    if (!oldp) {
        *oldlenp = size;
        return 0;
    }
    const size_t copied = std::min(size, *oldlenp);
    if (copied)
        std::memcpy(oldp, data, copied);
    *oldlenp = copied;
    return copied < size ? failure(ENOMEM) : 0;
}

int answer_text(const std::string &text, void *oldp, size_t *oldlenp) {
    // The length counts the final NUL.
    return answer(text.c_str(), text.size() + 1, oldp, oldlenp);
}

int answer_oid(const node_def &n, void *oldp, size_t *oldlenp) {
    return answer(n.oid.data(), n.oid.size() * sizeof(int), oldp, oldlenp);
}

// Takes an entry and everything below it out of the tree.
void remove_entry(state &s, size_t index);

// Answers with the OID of the entry that follows `name` in `order`. Level 0 compares as less than
// every OID, so it gives the first entry.
int answer_next(const std::vector<size_t> &order, const int *name, size_t level, void *oldp,
                size_t *oldlenp) {
    auto &s = kernel();
    size_t at;
    size_t known = none; // the entry named, when there is one
    if (level != 0) {
        const std::string_view key = key_of(name, level);
        if (s.last_found != none && s.nodes[s.last_found].key == key) {
            known = s.last_found;
        } else if (auto hit = s.by_oid.find(key); hit != s.by_oid.end()) {
            known = hit->second;
        }
    }
    // Only walk_order has positions stored on its nodes, so only it can skip the search.
    if (&order == &s.walk_order && known != none && s.nodes[known].walk_position != none) {
        at = s.nodes[known].walk_position + 1;
    } else {
        // By number: the first entry after the name in pre-order, which is
        // the order of OIDs compared component by component.
        auto it = std::upper_bound(order.begin(), order.end(), 0, [&](int, size_t i) {
            const auto &oid = s.nodes[i].oid;
            // A prefix compares less than its extensions, so the entry after a node is its first
            // entry in the order below it.
            return std::lexicographical_compare(name, name + level, oid.begin(), oid.end());
        });
        at = static_cast<size_t>(it - order.begin());
    }
    if (at >= order.size())
        return failure(ENOENT);
    const size_t index = order[at];
    s.last_found = index; // the next questions are about it
    const int rc = answer_oid(s.nodes[index], oldp, oldlenp);
    // Only a real fetch, with oldp set, removes the entry; a size probe does not. erase returns 1
    // just once.
    if (oldp && s.vanish_when_listed.erase(s.nodes[index].name))
        remove_entry(s, index); // set to vanish once listed
    return rc;
}

// The full name of a lookup's result, with the components below a node with
// a handler as decimal numbers.
int answer_name(const int *name, size_t level, void *oldp, size_t *oldlenp) {
    if (level == 0)
        return answer_text("", oldp, oldlenp);
    found f = lookup(name, level);
    if (f.err)
        return failure(f.err);
    if (f.node->oid.size() == level)
        return answer_text(f.node->name, oldp, oldlenp);
    std::string text = f.node->name;
    for (size_t i = f.node->oid.size(); i < level; ++i)
        text += "." + std::to_string(name[i]);
    return answer_text(text, oldp, oldlenp);
}

// Checks each prefix that ends at a dot in turn: "a.b.c" tries "a", then "a.b", then "a.b.c". It
// returns the OID of the full name, or of the first node with a handler on the way, ignoring the
// rest. Going on past a leaf, or reaching an unknown, gone or dormant prefix, gives ENOENT.
int answer_name2oid(const void *newp, size_t newlen, void *oldp, size_t *oldlenp) {
    auto &s = kernel();
    std::string text(static_cast<const char *>(newp), newlen);
    if (!text.empty() && text.back() == '\0')
        text.pop_back();
    // The limit counts newlen as given, a final NUL included.
    if (newlen >= 1024)
        return failure(ENAMETOOLONG);
    if (text.empty())
        return failure(ENOENT);
    size_t end = 0;
    for (;;) {
        end = text.find('.', end + 1);
        auto it = s.by_name.find(text.substr(0, end));
        if (it == s.by_name.end() || s.nodes[it->second].gone || s.nodes[it->second].dormant)
            return failure(ENOENT);
        const node_def &n = s.nodes[it->second];
        if (end == std::string::npos || (n.type == mibscope::CTLTYPE_NODE && has_handler(n)))
            return answer_oid(n, oldp, oldlenp);
        if (n.type != mibscope::CTLTYPE_NODE)
            return failure(ENOENT);
    }
}

// A buffer of exactly sizeof(unsigned) counts as the handler question: it is counted and can fault
// even when lookup failed, and an entry with a failing handler answers EIO. The answer is the kind
// word followed by the NUL-terminated format. A short buffer or a probe goes through answer for
// truncation and the size.
int answer_format(const int *name, size_t level, void *oldp, size_t *oldlenp) {
    found f = level ? lookup(name, level) : found{ENOENT};
    // The FreeBSD layer's handler question asks for the kind alone.
    if (oldp && oldlenp && *oldlenp == sizeof(unsigned)) {
        if (int err = count_and_fault(op::hashandler, f.node))
            return failure(err);
        if (f.node && f.node->handler == handler_kind::fail)
            return failure(EIO);
    }
    if (f.err)
        return failure(f.err);
    if (!f.node->format)
        return failure(ENOENT);
    // The kind has four bits for the type: a fixture's larger type number
    // reads as type 0.
    const unsigned type = f.node->type <= 0xf ? f.node->type : 0;
    // The flags' bits above the low four are kept and the type fills the low four.
    const unsigned kind = (f.node->flags & ~0xfu) | type;
    const std::string &format = *f.node->format;
    const size_t size = sizeof kind + format.size() + 1;
    if (!oldp || !oldlenp || *oldlenp < size) {
        std::string bytes(reinterpret_cast<const char *>(&kind), sizeof kind);
        bytes += format;
        return answer(bytes.c_str(), size, oldp, oldlenp);
    }
    std::memcpy(oldp, &kind, sizeof kind);
    std::memcpy(static_cast<char *>(oldp) + sizeof kind, format.c_str(), format.size() + 1);
    *oldlenp = size;
    return 0;
}

// `text` chooses between description and label; an absent one answers ENOENT.
int answer_text_of(const int *name, size_t level, const std::optional<std::string> node_def::*text,
                   void *oldp, size_t *oldlenp) {
    found f = level ? lookup(name, level) : found{ENOENT};
    if (f.err)
        return failure(f.err);
    const auto &t = f.node->*text;
    return t ? answer_text(*t, oldp, oldlenp) : failure(ENOENT);
}

// name[1] picks the query by its number under node 0, and the rest of the name is the query's OID.
// system_sysctl lets only names of two or more components through to here, so level is never
// negative.
int meta_call(const int *name, unsigned namelen, void *oldp, size_t *oldlenp, const void *newp,
              size_t newlen) {
    auto &s = kernel();
    const int which = name[1];
    const int *oid = name + 2;
    const size_t level = namelen - 2;
    // While the MIB fails, every query answers EIO except a nextnoskip walk from the very start.
    if (s.mib_fails && !(which == 7 && level == 0))
        return failure(EIO);
    // name2oid is the only query that takes new data.
    if (newp && which != 3)
        return failure(EPERM);
    switch (which) {
    case 1:
        return answer_name(oid, level, oldp, oldlenp);
    case 2:
        if (!s.module_loaded)
            return failure(ENOENT);
        return answer_next(s.next_order, oid, level, oldp, oldlenp);
    case 3:
        return newp ? answer_name2oid(newp, newlen, oldp, oldlenp) : failure(ENOENT);
    case 4:
        return answer_format(oid, level, oldp, oldlenp);
    case 5:
        return answer_text_of(oid, level, &node_def::description, oldp, oldlenp);
    case 6:
        return answer_text_of(oid, level, &node_def::label, oldp, oldlenp);
    case 7:
        if (!s.module_loaded || !s.has_nextnoskip)
            return failure(ENOENT);
        return answer_next(s.walk_order, oid, level, oldp, oldlenp);
    default:
        return failure(ENOENT);
    }
}

// Appends one line per write: the OID joined with dots, then the bytes in hex. For example, {1,5}
// with bytes 01 00 gives "1.5 0100". The file is reopened for each write, and a failure to open it
// is ignored.
void log_write(const write_record &w) {
    auto &s = kernel();
    if (s.log_path.empty())
        return;
    std::FILE *f = std::fopen(s.log_path.c_str(), "a");
    if (!f)
        return;
    for (size_t i = 0; i < w.oid.size(); ++i)
        std::fprintf(f, "%s%d", i ? "." : "", w.oid[i]);
    std::fputc(' ', f);
    for (unsigned char b : w.bytes)
        std::fprintf(f, "%02x", b);
    std::fputc('\n', f);
    std::fclose(f);
}

// The length of a new value as SYSCTL_MAX_WRITE counts it: a string's final
// NUL left out.
size_t value_length(unsigned type, const unsigned char *p, size_t newlen) {
    // For example, "abc" with its NUL has newlen 4 and counts as 3.
    return type == mibscope::CTLTYPE_STRING && newlen > 0 && p[newlen - 1] == 0 ? newlen - 1
                                                                                : newlen;
}

// A write the kernel lets through to the entry's handler: EPERM without
// CTLFLAG_WR, or when securelevel, a jail or the lack of privilege refuses it.
int write_refusal(const node_def &n) {
    const auto &s = kernel();
    if (!(n.flags & mibscope::CTLFLAG_WR))
        return EPERM;
    const int level = static_cast<int>((n.flags >> 20) & 0xf);
    if ((n.flags & mibscope::CTLFLAG_SECURE) && s.securelevel > level)
        return EPERM;
    if (s.jailed && !(n.flags & mibscope::CTLFLAG_PRISON))
        return EPERM;
    if (!s.privileged && !(n.flags & mibscope::CTLFLAG_ANYBODY))
        return EPERM;
    return 0;
}

// The handler's part of a write: numeric values keep their length.
int store(node_def &n, write_record &w) {
    auto &s = kernel();
    // Numeric types must keep their current length exactly, with no value counting as 0 bytes.
    if (value_length(n.type, w.bytes.data(), w.bytes.size()) > mibscope::SYSCTL_MAX_WRITE)
        return E2BIG;
    if (element_size(n.type) && w.bytes.size() != (n.value ? n.value->size() : 0))
        return EINVAL;
    auto partial = s.partial_writes.find(n.name);
    if (partial != s.partial_writes.end()) {
        // The kernel keeps the first bytes (a string ended anew) and
        // refuses the rest: the value changed, the write failed.
        std::vector<unsigned char> kept(
            w.bytes.begin(), w.bytes.begin() + std::min(partial->second, w.bytes.size()));
        // For example, take_part(name, 2) followed by writing "abcd" with its NUL leaves "ab" with
        // a NUL and answers SYSCTL_EPARTIAL.
        if (n.type == mibscope::CTLTYPE_STRING)
            kept.push_back(0);
        n.value = kept;
        s.partial_writes.erase(partial);
        return mibscope::SYSCTL_EPARTIAL;
    }
    n.value = w.bytes;
    const auto limit = s.string_limits.find(n.name);
    if (limit != s.string_limits.end() && n.type == mibscope::CTLTYPE_STRING) {
        // Cut silently, the write reported whole.
        std::vector<unsigned char> &v = *n.value;
        // For example, a limit of 3 and the write "hello" with its NUL store "hel" with a NUL, and
        // the write succeeds.
        const size_t text = std::find(v.begin(), v.end(), 0) - v.begin();
        if (text > limit->second) {
            v.resize(limit->second);
            v.push_back(0);
        }
    }
    // Set only on full success; a cut string still counts as accepted.
    w.accepted = true;
    return 0;
}

// Errors are taken in order: an armed fault, then the lookup error, then EISDIR for a node without
// a handler, the refusal, EINVAL for a leaf without a handler, and finally store. Every attempt is
// logged, refused ones included, with accepted left false.
int write_call(const int *name, unsigned namelen, const void *newp, size_t newlen) {
    auto &s = kernel();
    const auto *p = static_cast<const unsigned char *>(newp);
    write_record w{std::vector<int>(name, name + namelen),
                   std::vector<unsigned char>(p, p + newlen), false};
    found f = lookup(name, namelen);
    int err = count_and_fault(op::write, f.node);
    if (!err)
        err = f.err;
    if (!err && f.node->type == mibscope::CTLTYPE_NODE && !has_handler(*f.node))
        err = EISDIR;
    if (!err)
        err = write_refusal(*f.node);
    if (!err && !has_handler(*f.node))
        err = EINVAL;
    if (!err)
        err = store(*f.node, w);
    s.write_log.push_back(w);
    log_write(w);
    return err ? failure(err) : 0;
}

int read_call(const int *name, unsigned namelen, void *oldp, size_t *oldlenp) {
    auto &s = kernel();
    found f = lookup(name, namelen);
    // The op is read when a buffer is given and probe otherwise. An armed fault wins over a lookup
    // error.
    if (int err = count_and_fault(oldp ? op::read : op::probe, f.node))
        return failure(err);
    if (f.err)
        return failure(f.err);
    node_def &n = *f.node;
    if (n.type == mibscope::CTLTYPE_NODE && !has_handler(n))
        return failure(EISDIR);
    if (!has_handler(n))
        return failure(EINVAL);
    if (!n.value)
        return failure(ENOENT);
    if (oldp)
        return answer(n.value->data(), n.value->size(), oldp, oldlenp);
    *oldlenp = n.value->size();
    if (auto reported = s.reported_sizes.find(n.name); reported != s.reported_sizes.end()) {
        *oldlenp = reported->second;
        s.reported_sizes.erase(reported);
    }
    if (auto change = s.pending_changes.find(n.name); change != s.pending_changes.end()) {
        n.value = change->second;
        s.pending_changes.erase(change);
    }
    return 0;
}

// A leaf at the top level: a shortcut of small fixtures that no FreeBSD kernel
// has. Its one-component name is taken where the kernel takes 2 at least.
bool top_level_leaf(int number) {
    auto &s = kernel();
    // The number alone forms a one-component key.
    auto it = s.by_oid.find(key_of(&number, 1));
    return it != s.by_oid.end() && s.nodes[it->second].type != mibscope::CTLTYPE_NODE;
}

// Marks the subtree gone and drops its names, while leaving the nodes in place. It then unlinks
// the entry from its siblings and reindexes, which rebuilds by_oid and both orders without the
// removed entries.
void remove_entry(state &s, size_t entry) {
    std::function<void(size_t)> go = [&](size_t i) {
        s.nodes[i].gone = true;
        s.by_name.erase(s.nodes[i].name);
        for (size_t c : s.nodes[i].children)
            go(c);
    };
    go(entry);
    auto &siblings =
        s.nodes[entry].parent == none ? s.top : s.nodes[s.nodes[entry].parent].children;
    siblings.erase(std::find(siblings.begin(), siblings.end(), entry));
    index(s);
}

} // namespace

void load(const std::string &description) {
    // A throw from parse leaves the current state untouched. On success, faults, counters,
    // settings and the write log all go back to their defaults.
    state fresh = parse(description);
    // The write log file stays set.
    fresh.log_path = kernel().log_path;
    kernel() = std::move(fresh);
}

void load_file(const std::string &path) {
    std::ifstream in(path);
    if (!in)
        throw std::invalid_argument("fake_kernel: cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    load(text.str());
}

// An empty description leaves only the node-0 entries.
void reset() {
    load("");
}

void set_module_loaded(bool loaded) {
    kernel().module_loaded = loaded;
}
void set_has_nextnoskip(bool has) {
    kernel().has_nextnoskip = has;
}
void set_mib_fails(bool fails) {
    kernel().mib_fails = fails;
}
void set_securelevel(int level) {
    kernel().securelevel = level;
}
void set_privileged(bool privileged) {
    kernel().privileged = privileged;
}
void set_jailed(bool jailed) {
    kernel().jailed = jailed;
}

void fail(op what, const std::string &name, int err, int count) {
    named(name);
    // A count of 0 or less disarms the fault instead.
    if (count > 0)
        kernel().faults[{what, name}] = fault{err, count};
    else
        kernel().faults.erase({what, name});
}

void change_after_probe(const std::string &name, const std::vector<unsigned char> &bytes) {
    named(name);
    kernel().pending_changes[name] = bytes;
}

void report_size(const std::string &name, size_t size) {
    named(name);
    kernel().reported_sizes[name] = size;
}

void take_part(const std::string &name, size_t bytes) {
    named(name);
    kernel().partial_writes[name] = bytes;
}

void vanish(const std::string &name) {
    auto &s = kernel();
    // by_name maps the name to its index, which remove_entry needs.
    remove_entry(s, s.by_name.at(named(name).name));
}

void vanish_once_listed(const std::string &name) {
    named(name);
    kernel().vanish_when_listed[name] = true;
}

void keep_at_most(const std::string &name, size_t bytes) {
    named(name);
    kernel().string_limits[name] = bytes;
}

std::vector<unsigned char> value_of(const std::string &name) {
    const node_def &n = named(name);
    // An entry without a value and one with an empty value both give an empty vector.
    return n.value ? *n.value : std::vector<unsigned char>{};
}

void set_value_of(const std::string &name, const std::vector<unsigned char> &bytes) {
    named(name).value = bytes;
}

const std::vector<write_record> &writes() {
    return kernel().write_log;
}

int calls(op what) {
    auto &c = kernel().counters;
    auto it = c.find(what);
    return it == c.end() ? 0 : it->second;
}

std::vector<int> oid_of(const std::string &name) {
    return named(name).oid;
}

void set_write_log(const std::string &path) {
    kernel().log_path = path;
}

oidtree_list *own_tree() {
    // The caller owns the list and releases it with free_own_tree.
    return build_list(kernel(), kernel().top);
}

// Recurses into each child list before freeing the entry; a null list is allowed.
void free_own_tree(oidtree_list *list) {
    if (!list)
        return;
    oidtree_object *o = list->first;
    while (o) {
        oidtree_object *next = o->next;
        free_own_tree(o->children);
        delete[] o->oid;
        delete[] o->name;
        delete[] o->description;
        delete[] o->label;
        delete[] o->format;
        delete o;
        o = next;
    }
    delete list;
}

} // namespace fake_kernel

namespace mibscope::freebsd {

int system_sysctl(const int *name, unsigned int namelen, void *oldp, size_t *oldlenp,
                  const void *newp, size_t newlen) {
    // Names with no components or more than CTL_MAXNAME components are refused, and so are
    // one-component names unless they name a top-level leaf. The root is a node, so node 0 alone
    // is refused as well.
    if (!name || namelen < 1 || namelen > fake_kernel::max_name ||
        (namelen == 1 && !fake_kernel::top_level_leaf(name[0])))
        return fake_kernel::failure(EINVAL);
    if (name[0] == 0)
        return fake_kernel::meta_call(name, namelen, oldp, oldlenp, newp, newlen);
    // Outside node 0, a call needs oldlenp unless it only writes, with oldp null and newp set.
    if (!oldlenp && (oldp || !newp))
        return fake_kernel::failure(EINVAL);
    if (oldlenp) {
        // A call that both reads and writes reads first, and a failed read skips the write.
        if (int rc = fake_kernel::read_call(name, namelen, oldp, oldlenp); rc != 0)
            return rc;
    }
    return newp ? fake_kernel::write_call(name, namelen, newp, newlen) : 0;
}

} // namespace mibscope::freebsd
