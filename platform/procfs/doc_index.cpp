// Builds the description index from the kernel's sysctl documentation: finds
// section titles, parameter entries and context headings line by line, and
// hands each parameter's text to rst_to_text.
#include "platform/procfs/doc_index.h"

#include "platform/procfs/rst_text.h"

#include <algorithm>

namespace mibscope::procfs {

std::string_view doc_index::keep(std::string document) {
    documents_.push_back(std::move(document));
    return documents_.back();
}

std::uint32_t doc_index::add_text(std::string_view rst, std::string_view type,
                                  std::string_view from) {
    texts_.push_back({rst, type, from, {}, false});
    return static_cast<std::uint32_t>(texts_.size() - 1);
}

void doc_index::add(std::string_view key, std::uint32_t text) {
    // A top-level name is a directory: never described.
    if (key.find('.') == std::string_view::npos || text >= texts_.size() ||
        entries_.find(key) != entries_.end())
        return;
    const std::string_view kept = entries_.emplace(std::string(key), text).first->first;
    leaves_.insert(kept.substr(kept.rfind('.') + 1));
    const std::size_t star = key.find(".*.");
    if (star != std::string_view::npos)
        wildcard_parents_.emplace(key.substr(0, star + 1));
}

namespace {
std::string typed_text(std::string_view type, std::string text);
}

const std::string *doc_index::resolve(std::uint32_t text) const {
    const entry_text &t = texts_[text];
    if (!t.cleaned) {
        t.plain = typed_text(t.type, rst_to_text(t.rst));
        t.cleaned = true;
    }
    return t.plain.empty() ? nullptr : &t.plain;
}

const doc_index::entry_text *doc_index::find(std::string_view name) const {
    auto found = entries_.find(name);
    if (found != entries_.end())
        return &texts_[found->second];
    // The entry for any interface: net.ipv4.conf.eth0.forwarding is found as
    // net.ipv4.conf.*.forwarding. Each component but the first and the last
    // may be the one that "*" stands for, where some key has a "*" there: a
    // few look-ups per name, however many keys there are.
    if (wildcard_parents_.empty())
        return nullptr;
    std::string key;
    for (std::size_t dot = name.find('.'); dot != std::string_view::npos;) {
        const std::size_t next = name.find('.', dot + 1);
        if (next == std::string_view::npos)
            break;
        if (next > dot + 1 &&
            wildcard_parents_.find(name.substr(0, dot + 1)) != wildcard_parents_.end()) {
            key.assign(name.substr(0, dot + 1));
            key += '*';
            key += name.substr(next);
            found = entries_.find(key);
            if (found != entries_.end())
                return &texts_[found->second];
        }
        dot = next;
    }
    return nullptr;
}

const std::string *doc_index::lookup(std::string_view name) const {
    const entry_text *t = find(name);
    return t != nullptr ? resolve(static_cast<std::uint32_t>(t - texts_.data())) : nullptr;
}

const std::string *doc_index::keep_text(std::string_view name, std::string text) const {
    auto [it, fresh] = made_.try_emplace(std::string(name), std::move(text));
    return &it->second;
}

std::string_view doc_index::source(std::string_view name) const {
    const entry_text *t = find(name);
    return t == nullptr ? std::string_view() : t->from.empty() ? t->rst : t->from;
}

std::string_view doc_index::document_of(std::string_view rst) const {
    for (const std::string &d : documents_)
        if (!rst.empty() && rst.data() >= d.data() && rst.data() < d.data() + d.size())
            return d;
    return {};
}

std::size_t doc_index::bytes() const {
    std::size_t total = sizeof(*this) + texts_.capacity() * sizeof(entry_text);
    for (const std::string &d : documents_)
        total += sizeof(std::string) + d.capacity() + 1;
    for (const entry_text &t : texts_)
        total += t.plain.capacity() > 15 ? t.plain.capacity() + 1 : 0;
    for (const auto &[name, text] : made_)
        total += sizeof(std::string) * 2 + 2 * sizeof(void *) + name.capacity() + text.capacity();
    for (const std::string &parent : wildcard_parents_)
        total += sizeof(parent) + 2 * sizeof(void *) + parent.capacity() + 1;
    for (const auto &[key, text] : entries_)
        total += sizeof(std::pair<const std::string, std::uint32_t>) + 2 * sizeof(void *) +
                 (key.capacity() > 15 ? key.capacity() + 1 : 0);
    total += entries_.bucket_count() * sizeof(void *);
    total += leaves_.size() * (sizeof(std::string_view) + 2 * sizeof(void *)) +
             leaves_.bucket_count() * sizeof(void *);
    return total;
}

namespace {

bool is_blank(std::string_view line) {
    return std::all_of(line.begin(), line.end(),
                       [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
}

bool is_indented(std::string_view line) {
    return !line.empty() && (line[0] == ' ' || line[0] == '\t');
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> split_lines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A section adornment: one punctuation character repeated, at least three.
bool is_adornment(std::string_view line) {
    line = trimmed(line);
    if (line.size() < 3 || is_indented(line))
        return false;
    static constexpr std::string_view marks = "=-~^*#\"'`:.+_<>";
    if (marks.find(line[0]) == std::string_view::npos)
        return false;
    return std::all_of(line.begin(), line.end(), [c = line[0]](char x) { return x == c; });
}

// Line `i` is a section title: an unindented text, after a blank line or an
// overline, underlined by an adornment (however long: a text cut short still
// ends a section there).
bool is_title(const std::vector<std::string_view> &lines, std::size_t i) {
    return i + 1 < lines.size() && !is_blank(lines[i]) && !is_indented(lines[i]) &&
           !is_adornment(lines[i]) && is_adornment(lines[i + 1]) &&
           (i == 0 || is_blank(lines[i - 1]) || is_adornment(lines[i - 1]));
}

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

bool is_name(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), is_name_char) &&
           !std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// The parameter names a section title lists: "a", "a & b", "a, b, and c",
// "a and b", each optionally followed by a note in parentheses or a colon.
// Empty when the title is anything else.
std::vector<std::string> title_names(std::string_view title) {
    title = trimmed(title);
    if (title.ends_with(':'))
        title.remove_suffix(1);
    if (title.ends_with(')')) {
        const std::size_t open = title.rfind('(');
        if (open == std::string_view::npos || open == 0)
            return {};
        title = trimmed(title.substr(0, open));
    }
    std::vector<std::string> names;
    std::size_t i = 0;
    while (i < title.size()) {
        while (i < title.size() && (title[i] == ' ' || title[i] == ',' || title[i] == '&'))
            ++i;
        std::size_t end = i;
        while (end < title.size() && title[end] != ' ' && title[end] != ',' && title[end] != '&')
            ++end;
        const std::string_view word = title.substr(i, end - i);
        if (word.empty())
            break;
        if (word != "and") {
            if (!is_name(word))
                return {};
            names.emplace_back(word);
        }
        i = end;
    }
    return names;
}

// Whether a path component stands for every network interface.
bool is_interface_placeholder(std::string_view c) {
    return c == "interface" || c == "<interface>" || c == "<iface>" || c == "<dev>" ||
           c == "<device>";
}

// Appends the '/'-separated `path` to the dotted `out`, a placeholder for an
// interface as "*". A trailing component that is or ends in "*" (a glob such
// as "nf_conntrack_*") is left out.
void append_path(std::string &out, std::string_view path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view c = path.substr(start, end - start);
        const bool last = path.find_first_not_of('/', end) == std::string_view::npos;
        if (!c.empty() && !(last && c.ends_with('*'))) {
            if (!out.empty())
                out += '.';
            if (is_interface_placeholder(c))
                out += '*';
            else
                out += c;
        }
        start = end + 1;
    }
}

// The directory a text names with a /proc/sys/ path, as a dotted name
// ("net.ipv4"); empty when it names none.
std::string proc_sys_context(std::string_view text) {
    const std::size_t at = text.find("proc/sys/");
    if (at == std::string_view::npos ||
        (at > 0 && text[at - 1] != '/' && text[at - 1] != ' ' && text[at - 1] != '`'))
        return {};
    std::size_t end = at + 9;
    while (end < text.size() && text[end] != ' ' && text[end] != '`' && text[end] != ',' &&
           text[end] != ':' && text[end] != ')' && text[end] != '\'' && text[end] != '"')
        ++end;
    std::string out;
    append_path(out, text.substr(at + 9, end - at - 9));
    return out;
}

std::string join(std::string_view context, std::string_view name) {
    std::string key(context);
    append_path(key, name);
    return key;
}

// Lines `from` up to `to` of the text they were split from, as one piece.
std::string_view line_range(const std::vector<std::string_view> &lines, std::size_t from,
                            std::size_t to) {
    if (from >= to)
        return {};
    const char *start = lines[from].data();
    return {start, static_cast<std::size_t>(lines[to - 1].data() + lines[to - 1].size() - start)};
}

// A description that starts with the type the documentation declares:
// "BOOLEAN: Enable ...", or the type on a line of its own when the text
// starts with a list or a table.
std::string typed_text(std::string_view type, std::string text) {
    if (type.empty())
        return text;
    if (text.empty())
        return std::string(type);
    if (type.starts_with('('))
        return std::string(type) + '\n' + text; // "(Min: 0  Default: 3  Max: 11)"
    const std::size_t newline = text.find('\n');
    const bool block =
        newline != std::string::npos && newline + 1 < text.size() && text[newline + 1] != '\n';
    return std::string(type) + (block ? "\n\n" : ": ") + text;
}

// The name an entry line of a section's text documents, and where its text
// starts: "``/proc/sys/fs/mqueue/msg_max`` is ..." documents fs.mqueue.msg_max;
// "* ``entropy_avail``: ..." or "* ``name``, when ..." in the section of a
// directory documents that
// file of the directory (`directory` is empty when the section names no one
// directory). Empty when the line is no such entry.
std::string entry_in_text(std::string_view line, std::string_view directory,
                          std::size_t &text_start) {
    if (line.starts_with("``/proc/sys/")) {
        const std::size_t end = line.find("``", 12);
        if (end == std::string_view::npos || line[end - 1] == '/' ||
            line.substr(12, end - 12).find_first_of(" *<") != std::string_view::npos)
            return {};
        text_start = 0;
        std::string key;
        append_path(key, line.substr(12, end - 12));
        return key;
    }
    if (directory.empty() || !(line.starts_with("* ``") || line.starts_with("- ``")))
        return {};
    const std::size_t end = line.find("``", 4);
    if (end == std::string_view::npos || end + 2 >= line.size() ||
        (line[end + 2] != ':' && line[end + 2] != ',') || !is_name(line.substr(4, end - 4)))
        return {};
    text_start = line[end + 2] == ':' ? end + 3 : end + 4;
    return join(directory, line.substr(4, end - 4));
}

// Indexes the entries that a section's text documents one paragraph or list
// item each (see entry_in_text). As the name of a file can never be that of a
// child, an entry below a section that turns out to be a file matches nothing.
void index_entries_in_text(doc_index &index, const std::vector<std::string_view> &lines,
                           std::size_t from, std::size_t to, std::string_view directory) {
    for (std::size_t i = from; i < to; ++i) {
        if (lines[i].starts_with("``") && i > from && !is_blank(lines[i - 1]))
            continue; // a path inside a paragraph names no entry
        std::size_t text_start = 0;
        const std::string key = entry_in_text(lines[i], directory, text_start);
        if (key.find('.') == std::string::npos)
            continue; // empty, or a top-level directory
        std::size_t end = i + 1;
        while (end < to && !is_blank(lines[end]) && !lines[end].starts_with("* ``") &&
               !lines[end].starts_with("- ``"))
            ++end;
        std::string text(trimmed(lines[i].substr(text_start)));
        for (std::size_t k = i + 1; k < end; ++k) {
            text += '\n';
            text += trimmed(lines[k]);
        }
        index.add(key, index.add_text(index.keep(std::move(text)), {}, lines[i]));
        i = end - 1;
    }
}

} // namespace

void index_sysctl_guide(doc_index &index, std::string_view top, std::string_view rst) {
    const std::vector<std::string_view> lines = split_lines(index.keep(std::string(rst)));
    std::vector<std::size_t> titles;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (is_title(lines, i))
            titles.push_back(i);

    std::string context(top);
    bool known = true; // whether `context` is the directory the sections are about
    for (std::size_t t = 0; t < titles.size(); ++t) {
        const std::size_t body = titles[t] + 2;
        std::size_t end = t + 1 < titles.size() ? titles[t + 1] : lines.size();
        if (end > body && is_adornment(lines[end - 1]))
            --end; // the next title's overline
        const std::string title = rst_inline_text(trimmed(lines[titles[t]]));
        const std::string path = proc_sys_context(title);
        if (!path.empty()) {
            known = path == top || path.starts_with(std::string(top) + '.');
            context = path;
            if (known)
                index_entries_in_text(index, lines, body, end, context);
            continue;
        }
        const std::vector<std::string> names = title_names(title);
        if (names.empty()) {
            // Another heading ("4. Appletalk"): its sections are about the
            // directory its text names, if any; otherwise nothing is indexed.
            known = false;
            for (std::size_t i = body; i < end && !known; ++i) {
                const std::string in_text = proc_sys_context(lines[i]);
                if (!in_text.empty() && in_text.starts_with(std::string(top) + '.')) {
                    context = in_text;
                    known = true;
                }
            }
            continue;
        }
        const std::string_view text = line_range(lines, body, end);
        if (!known || trimmed(text).empty())
            continue;
        const std::uint32_t id = index.add_text(text);
        for (const std::string &name : names)
            index.add(join(context, name), id);
        index_entries_in_text(index, lines, body, end,
                              names.size() == 1 ? join(context, names[0]) : std::string());
    }
}

void index_networking(doc_index &index, std::string_view rst) {
    const std::vector<std::string_view> lines = split_lines(index.keep(std::string(rst)));
    std::string context; // the directory of the last /proc/sys/ heading
    // The relative contexts below it ("conf.*", "conf.all"): consecutive
    // context lines with no entry between them apply together.
    std::vector<std::string> relative;
    bool joining = false; // the last line read was a relative context
    auto add_relative = [&](std::string_view path) {
        if (!joining)
            relative.clear();
        relative.emplace_back();
        append_path(relative.back(), path.substr(0, path.find(':')));
        joining = true;
    };
    std::size_t i = 0;
    while (i < lines.size()) {
        const std::string_view line = lines[i];
        if (is_blank(line) || is_indented(line)) {
            ++i;
            continue;
        }
        if (is_title(lines, i)) {
            const std::string title = rst_inline_text(trimmed(line));
            const std::string path = proc_sys_context(title);
            joining = false;
            relative.clear();
            if (!path.empty())
                context = path;
            else if (!context.empty() && title.find('/') != std::string::npos &&
                     title.find(' ') == std::string::npos)
                add_relative(title);
            i += 2;
            continue;
        }
        const std::string text = rst_inline_text(trimmed(line));
        // A relative context on a line of its own: ``conf/all/*`` or icmp/*:
        if (!context.empty() && text.find(' ') == std::string::npos &&
            text.find("/*") != std::string::npos) {
            add_relative(text);
            ++i;
            continue;
        }
        joining = false;
        // An entry: "name - TYPE" and the indented lines below it.
        const std::size_t dash = text.find(" - ");
        const std::string_view name = dash == std::string::npos
                                          ? std::string_view()
                                          : trimmed(std::string_view(text).substr(0, dash));
        ++i;
        // The name of a file: a directory ("/", "conf/*", "neigh/<dev>/")
        // is never an entry.
        const std::string_view file = name.substr(name.rfind('/') + 1);
        if (file.empty() || context.empty() ||
            !std::all_of(file.begin(), file.end(), is_name_char) ||
            !std::all_of(name.begin(), name.end(), [](char c) {
                return is_name_char(c) || c == '/' || c == '<' || c == '>';
            }))
            continue;
        const std::size_t body = i;
        while (i < lines.size() && (is_blank(lines[i]) || is_indented(lines[i])))
            ++i;
        // The type is a part of the entry's own line: of the kept document.
        const std::size_t raw_dash = line.find(" - ");
        const std::string_view type = raw_dash == std::string_view::npos
                                          ? std::string_view()
                                          : trimmed(line.substr(raw_dash + 3));
        const std::string_view body_rst = line_range(lines, body, i);
        if (type.empty() && trimmed(body_rst).empty())
            continue;
        const std::uint32_t id = index.add_text(body_rst, type);
        if (name.find('/') != std::string_view::npos || relative.empty()) {
            index.add(join(context, name), id);
            continue;
        }
        for (const std::string &r : relative)
            index.add(join(context + '.' + r, name), id);
    }
}

namespace {

std::size_t indent_of(std::string_view line) {
    std::size_t indent = 0;
    for (char c : line) {
        if (c == ' ')
            ++indent;
        else if (c == '\t')
            indent = (indent / 8 + 1) * 8;
        else
            break;
    }
    return indent;
}

// A full parameter name below `top` at the start of `text`, written as a
// dotted name (fs.xfs.error_level) or a path (/proc/sys/kernel/keys/maxkeys),
// either in double backquotes or not; `rest` gets what follows it. Empty when
// `text` starts with anything else, or names `top` alone or a directory.
std::string leading_name(std::string_view text, std::string_view top, std::string_view &rest) {
    const bool quoted = text.starts_with("``");
    if (quoted)
        text.remove_prefix(2);
    std::size_t end = 0;
    while (end < text.size() && (is_name_char(text[end]) || text[end] == '.' || text[end] == '/'))
        ++end;
    const std::string_view name = text.substr(0, end);
    const bool path = name.starts_with("/proc/sys/");
    const std::string_view dotted = path ? name.substr(10) : name;
    // Cheap tests first: most lines start with an ordinary word.
    if (!dotted.starts_with(top) || dotted.size() <= top.size() + 1 ||
        dotted[top.size()] != (path ? '/' : '.') || dotted.ends_with(path ? '/' : '.') ||
        dotted.find(path ? '.' : '/') != std::string_view::npos ||
        dotted.find(path ? "//" : "..") != std::string_view::npos)
        return {};
    std::string key;
    if (path)
        append_path(key, dotted);
    else
        key = dotted;
    rest = text.substr(end);
    if (quoted) {
        if (!rest.starts_with("``"))
            return {};
        rest.remove_prefix(2);
    }
    if (!rest.empty() && rest[0] != ':' && rest[0] != ' ' && rest[0] != '\t')
        return {}; // a longer word: "kernel.pty.max=4" or a sentence
    return key;
}

} // namespace

void index_named_entries(doc_index &index, std::string_view top, std::string_view rst) {
    const std::vector<std::string_view> lines = split_lines(index.keep(std::string(rst)));
    std::vector<bool> title(lines.size(), false); // a title or its adornment
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (is_title(lines, i)) {
            title[i] = title[i + 1] = true;
            if (i > 0 && is_adornment(lines[i - 1]))
                title[i - 1] = true;
        }
    auto section_end = [&](std::size_t i) {
        while (i < lines.size() && !title[i])
            ++i;
        return i;
    };
    // The start of the paragraph that holds line `i`.
    auto paragraph_start = [&](std::size_t i) {
        while (i > 0 && !is_blank(lines[i - 1]) && !title[i - 1])
            --i;
        return i;
    };

    std::string directory; // a /proc/sys/ directory the section's text names
    bool literal = false;  // inside a literal block
    std::size_t literal_indent = 0, intro = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (title[i]) {
            directory.clear();
            literal = false;
            continue;
        }
        if (is_blank(line))
            continue;
        const std::size_t indent = indent_of(line);
        if (literal && indent <= literal_indent)
            literal = false;
        std::string_view text = trimmed(line);
        if (!literal && (text.ends_with("::"))) {
            literal = true;
            literal_indent = indent;
            intro = paragraph_start(i);
        }
        const std::string named_dir = proc_sys_context(text);
        if (!named_dir.empty() &&
            text.find(named_dir.substr(named_dir.rfind('.') + 1) + "/") != std::string_view::npos)
            directory = named_dir;

        std::string_view marked = text;
        if (marked.starts_with("* ") || marked.starts_with("- "))
            marked = trimmed(marked.substr(2));
        std::string_view rest;
        std::string key = leading_name(marked, top, rest);
        // A relative entry ("``actions_avail``:") of the directory named above.
        if (key.empty() && !directory.empty() && marked.starts_with("``") &&
            marked.ends_with("``:") && is_name(marked.substr(2, marked.size() - 5)))
            key = join(directory, marked.substr(2, marked.size() - 5)), rest = ":";
        if (key.empty()) {
            // A line that is one literal holding one full name: the section
            // from here on is about it ("``pid namespaced sysctl vm.memfd_noexec``").
            if (text.starts_with("``") && text.ends_with("``") && text.size() > 4 &&
                text.find("``", 2) == text.size() - 2) {
                std::string found;
                std::size_t names = 0;
                for (std::size_t at = 2; at < text.size() - 2;) {
                    std::size_t word_end = text.find(' ', at);
                    if (word_end == std::string_view::npos || word_end > text.size() - 2)
                        word_end = text.size() - 2;
                    std::string_view r;
                    const std::string k = leading_name(text.substr(at, word_end - at), top, r);
                    if (!k.empty() && r.empty())
                        found = k, ++names;
                    at = word_end + 1;
                }
                const std::size_t end = section_end(i);
                if (names == 1)
                    index.add(found, index.add_text(line_range(lines, i, end)));
            }
            continue;
        }
        rest = trimmed(rest);
        // More names on the lines right below, each alone on its line.
        std::vector<std::string> keys{key};
        std::size_t next = i + 1;
        for (; next < lines.size() && !is_blank(lines[next]) && indent_of(lines[next]) > indent;
             ++next) {
            std::string_view more_rest;
            std::string more = leading_name(trimmed(lines[next]), top, more_rest);
            if (more.empty() || !trimmed(more_rest).empty())
                break;
            keys.push_back(std::move(more));
        }
        // A definition: the lines indented deeper than the name.
        std::size_t body = next;
        while (body < lines.size() && is_blank(lines[body]))
            ++body;
        std::size_t end = body;
        while (end < lines.size() && (is_blank(lines[end]) || indent_of(lines[end]) > indent) &&
               !title[end])
            ++end;
        while (end > body && is_blank(lines[end - 1]))
            --end;
        std::uint32_t id;
        if (!literal && end > body && indent_of(lines[body]) > indent && keys.size() == next - i) {
            id = index.add_text(line_range(lines, body, end),
                                rest.starts_with(':') ? std::string_view() : rest);
        } else if (literal && rest.find("::") == std::string_view::npos) {
            // Named in a literal block: the section when it is short, else the
            // paragraph that introduces the block and the block.
            std::size_t from = i, stop = section_end(i);
            while (from > 0 && !title[from - 1])
                --from;
            if (stop - from > 30) {
                from = intro;
                stop = i + 1;
                while (stop < lines.size() &&
                       (is_blank(lines[stop]) || indent_of(lines[stop]) > literal_indent) &&
                       !title[stop])
                    ++stop;
            }
            while (from < stop && is_blank(lines[from]))
                ++from;
            id = index.add_text(line_range(lines, from, stop));
        } else {
            continue;
        }
        for (const std::string &k : keys)
            index.add(k, id);
        i = std::max(i, next - 1);
    }
}

} // namespace mibscope::procfs
