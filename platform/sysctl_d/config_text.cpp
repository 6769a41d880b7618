// Parsing sysctl.d lines and the kernel command line's sysctl.* words.
#include "platform/sysctl_d/config_text.h"

#include "platform/bootconf.h"
#include "platform/sysctl_d/key_glob.h"

namespace mibscope::sysctl_d {
namespace {

// The blanks trimmed from keys, values and whole lines: space, tab, line feed and carriage return.
constexpr std::string_view blanks = " \t\n\r";
// The UTF-8 byte-order mark is never stripped; a key that begins with it only gets a problem note,
// so the name it gives keeps those bytes.
constexpr std::string_view bom = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view s) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    // From the first non-blank to the last one inclusive; an empty or all-blank view gives an
    // empty view.
    return s.substr(first, s.find_last_not_of(blanks) + 1 - first);
}

// Joins the non-empty, non-"." components of `path` ('/'-separated) as a
// name: '.' between components, each '.' inside one written '/'.
std::string name_of_path(std::string_view path) {
    std::string name;
    std::size_t start = 0;
    // With `<=` the component after the last '/' is also handled: end becomes size when no '/' is
    // left. For example, "/a.b/c.d/e" gives components "", "a.b", "c.d" and "e", and so the name
    // "a/b.c/d.e".
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view component = path.substr(start, end - start);
        if (!component.empty() && component != ".") {
            if (!name.empty())
                name += '.';
            for (char c : component)
                name += c == '.' ? '/' : c;
        }
        start = end + 1;
    }
    return name;
}

// One sysctl.d line that is neither blank nor a comment.
config_line parse_line(unsigned number, std::string_view raw) {
    config_line out;
    out.line = number;
    out.text = std::string(raw);
    std::string_view p = trimmed(raw);
    // Only the first '=' splits the line, so "a = b=c" gives key "a" and value "b=c".
    const std::size_t eq = p.find('=');
    if (eq != std::string_view::npos) {
        out.kind = BOOTCONF_ASSIGN;
        out.value = std::string(trimmed(p.substr(eq + 1)));
        p = p.substr(0, eq);
        // A '-' before the key of an assignment lets that assignment fail; on a line without '=',
        // the '-' makes the line an exclusion.
        if (!p.empty() && p[0] == '-') {
            out.ignore_failure = true;
            p.remove_prefix(1);
        }
    } else if (p[0] == '-') {
        out.kind = BOOTCONF_EXCLUDE;
        p.remove_prefix(1);
    } else {
        out.kind = BOOTCONF_BAD;
        out.problem = "not an assignment (no '=')";
        return out;
    }
    p = trimmed(p);
    out.key = key_name(p);
    out.written_key = std::string(p);
    // Keys such as "= 1", "-." or "/" name nothing once empty and "." components are dropped.
    if (out.key.empty()) {
        out.kind = BOOTCONF_BAD;
        out.key.clear();
        out.value.clear();
        out.problem = "no key";
        return out;
    }
    // Decided on the converted key: a '[' or '*' anywhere in the key makes the line a glob.
    out.glob = is_glob(out.key);
    // The note is tested on the key as written, and the line keeps its kind.
    if (p.substr(0, bom.size()) == bom)
        out.problem = "the key starts with a UTF-8 byte-order mark, which is part of the key";
    return out;
}

} // namespace

std::string key_name(std::string_view key) {
    // Worked case: in "net.ipv4.conf.enp3s0/200.forwarding" the first separator is '.', so the
    // swap gives "net/ipv4/conf/enp3s0.200/forwarding", and name_of_path turns that back into the
    // tree's "net.ipv4.conf.enp3s0/200.forwarding".
    const std::size_t sep = key.find_first_of("./");
    if (sep == std::string_view::npos || key[sep] == '/')
        return name_of_path(key);
    std::string path(key);
    for (std::size_t i = sep; i < path.size(); ++i) {
        if (path[i] == '.')
            path[i] = '/';
        else if (path[i] == '/')
            path[i] = '.';
    }
    return name_of_path(path);
}

std::vector<config_line> parse_config(std::string_view content) {
    std::vector<config_line> lines;
    unsigned number = 0;
    std::size_t start = 0;
    while (start < content.size()) {
        // The explicit length of 3 is needed so that the NUL byte is one of the line ends.
        std::size_t end = content.find_first_of(std::string_view("\n\r\0", 3), start);
        const std::size_t line_end = end == std::string_view::npos ? content.size() : end;
        // Blank and comment lines are counted too, so numbers match the file's own lines.
        ++number;
        if (line_end - start > max_line) {
            config_line bad;
            bad.line = number;
            // Only the line's first 80 bytes are kept, followed by "...".
            bad.text = std::string(content.substr(start, 80)) + "...";
            bad.kind = BOOTCONF_BAD;
            bad.problem = "a line longer than 1 MiB: the boot reads no further in this file";
            lines.push_back(std::move(bad));
            break;
        }
        const std::string_view raw = content.substr(start, line_end - start);
        const std::string_view p = trimmed(raw);
        if (!p.empty() && p[0] != '#' && p[0] != ';')
            lines.push_back(parse_line(number, raw));
        if (end == std::string_view::npos)
            break;
        start = end + 1;
        if (content[end] == '\r' && start < content.size() && content[start] == '\n')
            ++start;
    }
    return lines;
}

std::vector<config_line> parse_cmdline(std::string_view cmdline) {
    std::vector<config_line> lines;
    unsigned position = 0;
    std::size_t i = 0;
    // Space and the characters from tab through carriage return: tab, line feed, vertical tab,
    // form feed and carriage return.
    auto is_space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < cmdline.size()) {
        while (i < cmdline.size() && is_space(cmdline[i]))
            ++i;
        if (i >= cmdline.size())
            break;
        // One word: blanks inside double quotes do not end it.
        const std::size_t start = i;
        bool in_quote = false;
        // A quote without its closing one carries the word to the end of the command line.
        for (; i < cmdline.size() && (in_quote || !is_space(cmdline[i])); ++i)
            if (cmdline[i] == '"')
                in_quote = !in_quote;
        // Every word counts, so in "quiet sysctl.vm.swappiness=5" the assignment is at position 2.
        ++position;
        std::string_view word = cmdline.substr(start, i - start);
        const std::string_view written = word;
        // Tested before the quotes are removed, so a quoted "--" does not stop the parse.
        if (word == "--")
            break;
        if (word.size() >= 2 && word.front() == '"' && word.back() == '"')
            word = word.substr(1, word.size() - 2);
        else if (!word.empty() && word.front() == '"')
            word.remove_prefix(1);
        constexpr std::string_view prefix = "sysctl";
        // The size test keeps the index in range. "sysctl." with nothing after it passes, then
        // fails at 492 because it has no '='.
        if (word.substr(0, prefix.size()) != prefix || word.size() <= prefix.size() ||
            (word[prefix.size()] != '.' && word[prefix.size()] != '/'))
            continue;
        config_line out;
        out.line = position;
        out.text = std::string(written);
        const std::string_view rest = word.substr(prefix.size() + 1);
        const std::size_t eq = rest.find('=');
        // substr(0, npos) takes the whole rest when there is no '='.
        std::string key(rest.substr(0, eq));
        for (char &c : key)
            if (c == '/')
                c = '.';
        out.key = key;
        out.written_key = std::string(rest.substr(0, eq));
        if (eq == std::string_view::npos) {
            out.kind = BOOTCONF_BAD;
            out.key.clear();
            out.problem = "no value: the kernel sets nothing";
        } else if (key.empty()) {
            out.kind = BOOTCONF_BAD;
            out.problem = "no key";
        } else {
            out.kind = BOOTCONF_ASSIGN;
            std::string_view value = rest.substr(eq + 1);
            // A closing quote is removed only after an opening one: `sysctl.a="x y"` gives the
            // value `x y`.
            if (!value.empty() && value.front() == '"') {
                value.remove_prefix(1);
                if (!value.empty() && value.back() == '"')
                    value.remove_suffix(1);
            }
            out.value = std::string(value);
        }
        lines.push_back(std::move(out));
    }
    return lines;
}

} // namespace mibscope::sysctl_d
