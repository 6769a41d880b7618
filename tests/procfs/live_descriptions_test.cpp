// Descriptions on this machine's real /proc/sys, through the program's own
// entry point, from the documentation package installed here (skipped when
// none is installed): how many leaves get one, and that each one is the
// documentation's text for that parameter's own name or for the name that a
// stated rule gives it.
#include "platform/oidtree.h"
#include "platform/procfs/descriptions.h"
#include "platform/procfs/doc_files.h"
#include "platform/procfs/doc_rules.h"
#include "tests/procfs/fixture_tree.h"

#include <gtest/gtest.h>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace mibscope::procfs;

bool is_name_char(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// Whether `text` holds `word` bounded by characters that are not part of a
// name.
bool has_word(std::string_view text, std::string_view word) {
    for (std::size_t at = text.find(word); at != std::string_view::npos;
         at = text.find(word, at + 1)) {
        const std::size_t end = at + word.size();
        if ((at == 0 || !is_name_char(text[at - 1])) &&
            (end >= text.size() || !is_name_char(text[end])))
            return true;
    }
    return false;
}

std::string as_path(std::string name) {
    for (char &c : name)
        c = c == '.' ? '/' : c;
    return "/proc/sys/" + name;
}

// The directory that the nearest /proc/sys/ heading above `at` in `document`
// names, dotted and cut before its first placeholder ("net.ipv4" for
// "/proc/sys/net/ipv4/* Variables", "net.conf" for ".../net/conf/<iface>/");
// empty when no heading above names one.
std::string heading_directory(std::string_view document, std::size_t at) {
    std::size_t end = at;
    while (end > 0) {
        const std::size_t start = document.rfind('\n', end - 1);
        const std::size_t from = start == std::string_view::npos ? 0 : start + 1;
        const std::string_view line = document.substr(from, end - from);
        const std::size_t after = end + 1 < document.size() ? end + 1 : end;
        const std::size_t next_end = document.find('\n', after);
        const std::string_view next = document.substr(after, next_end - after);
        const std::size_t path = line.find("/proc/sys/");
        if (path != std::string_view::npos && next.size() >= 3 &&
            next.find_first_not_of(next[0]) == std::string_view::npos &&
            std::string_view("=-~^*#").find(next[0]) != std::string_view::npos) {
            std::string dir;
            for (std::size_t k = path + 10; k < line.size() && line[k] != ' ' && line[k] != '`';) {
                std::size_t slash = line.find('/', k);
                if (slash == std::string_view::npos)
                    slash = line.size();
                const std::string_view c = line.substr(k, slash - k);
                if (c.empty() || c.find_first_of("*<") != std::string_view::npos ||
                    !std::all_of(c.begin(), c.end(), is_name_char))
                    break;
                dir += (dir.empty() ? "" : ".") + std::string(c);
                k = slash + 1;
            }
            return dir;
        }
        if (start == std::string_view::npos)
            break;
        end = start;
    }
    return {};
}

TEST(LiveDescriptions, MostLeavesGetADescriptionAndEachIsTheirOwn) {
    struct stat st;
    if (stat("/proc/sys", &st) != 0)
        GTEST_SKIP() << "no /proc/sys on this machine";
    const std::string documentation = find_documentation(MIBSCOPE_DOC_ROOTS, kernel_release());
    if (documentation.empty())
        GTEST_SKIP() << "no kernel documentation installed (Debian: linux-doc)";
    procfs_test::held_snapshot snap(oidtree_mib());
    ASSERT_NE(snap.list, nullptr);
    std::map<std::string, std::string> descriptions;
    std::set<std::string> nodes;
    std::vector<std::string_view> tops;
    for (const oidtree_object *n = snap.list->first; n != nullptr; n = n->next)
        tops.emplace_back(n->name);
    std::size_t leaves = 0, described = 0;
    for (const oidtree_object *node : procfs_test::all_nodes(snap.list)) {
        nodes.insert(node->name);
        if (node->children != nullptr)
            continue;
        ++leaves;
        described += node->description[0] != '\0';
        descriptions[node->name] = node->description;
    }
    // Debian 12's own linux-doc (6.1) documents fewer of a newer kernel's
    // parameters than linux-doc-6.12, which the archive may not have.
    const bool newer = documentation.find("-6.1/") == std::string::npos &&
                       documentation.find("-6.1.") == std::string::npos;
    const std::size_t percent = newer ? 80 : 75;
    if (!newer)
        std::cout << "the documentation chosen is " << documentation
                  << " (6.1, not 6.12): at least 75% of leaves expected, not 80%\n";
    EXPECT_GE(described * 100, leaves * percent)
        << described << " of " << leaves << " leaves described from " << documentation;

    // Each description is the text that the documentation gives the
    // parameter's own name, or the name that one stated rule maps to it: the
    // entry's heading (the lines just above its text) holds the documented
    // name's last component as a word, or its text holds the full name, and
    // the nearest /proc/sys/ heading above it names the documented name's
    // directory.
    const doc_index index = load_doc_index(MIBSCOPE_DOC_ROOTS, kernel_release(), tops);
    const is_node_fn is_node = [&](std::string_view n) { return nodes.contains(std::string(n)); };
    std::size_t wrong = 0;
    for (const auto &[name, description] : descriptions) {
        if (description.empty())
            continue;
        const doc_found f = find_description(name, index, is_node);
        const std::string why = [&]() -> std::string {
            if (f.text == nullptr || *f.text != description)
                return "not the text the rules give";
            const std::string leaf = name.substr(name.rfind('.') + 1);
            const std::string documented_leaf = f.documented.substr(f.documented.rfind('.') + 1);
            switch (f.rule) {
            case doc_rule::own:
                if (f.documented != name)
                    return "own text under another name";
                break;
            case doc_rule::misspelt:
                if (f.documented != "net.ipv4.cipso_rbm_structvalid")
                    return "a misspelling not in the table";
                break;
            case doc_rule::device:
            case doc_rule::moved:
            case doc_rule::ipv4_twin:
                if (documented_leaf != leaf)
                    return "another leaf: " + f.documented;
                break;
            case doc_rule::none:
                return "no rule";
            }
            const std::string_view rst = index.source(f.documented);
            const std::string_view document = index.document_of(rst);
            if (rst.empty() || document.empty())
                return "no source for " + f.documented;
            const std::size_t at = static_cast<std::size_t>(rst.data() - document.data());
            std::size_t from = at;
            for (int lines = 0; lines < 4 && from > 0; ++lines)
                from = document.rfind('\n', from - 1) == std::string_view::npos
                           ? 0
                           : document.rfind('\n', from - 1);
            const std::size_t first_line_end =
                document.find('\n', at + (rst.starts_with('\n') ? 1 : 0));
            const std::string_view heading = document.substr(from, first_line_end - from);
            if (!has_word(heading, documented_leaf) && !has_word(rst, f.documented) &&
                !has_word(rst, as_path(f.documented)))
                return "the documentation names " + documented_leaf + " nowhere near the text";
            const std::string dir = heading_directory(document, at);
            if (!dir.empty() && !f.documented.starts_with(dir + "."))
                return "under the heading of " + dir + ": " + f.documented;
            return {};
        }();
        if (!why.empty() && ++wrong <= 20)
            ADD_FAILURE() << name << ": " << why;
    }
    EXPECT_EQ(wrong, 0u) << "descriptions that land on a name the documentation does not give them";

    // Well-known parameters, where present here, with the start of their text.
    const struct {
        const char *name;
        const char *starts_with;
    } known[] = {
        {"kernel.hostname", "These files can be used to set the NIS/YP domainname"},
        {"kernel.panic",
         "The value in this file determines the behaviour of the kernel on a panic"},
        {"kernel.msgmni", "msgmax is the maximum size of an IPC message"},
        {"vm.swappiness", "This control is used to define"},
        {"fs.file-max", "The value in file-max denotes the maximum number of file-"},
        {"net.ipv4.ip_forward", "BOOLEAN"},
        {"net.ipv4.tcp_syncookies", "INTEGER: Only valid when the kernel was compiled"},
        {"net.ipv4.conf.all.forwarding", "BOOLEAN: Enable IP forwarding on this interface."},
        {"net.ipv6.conf.all.forwarding", "BOOLEAN: Enable global IPv6 forwarding"},
        {"net.core.somaxconn", "INTEGER: Limit of socket listen() backlog"},
        {"net.mptcp.enabled", "BOOLEAN: Control whether MPTCP sockets can be created"},
    };
    for (const auto &k : known) {
        const auto it = descriptions.find(k.name);
        if (it == descriptions.end())
            continue;
        EXPECT_TRUE(it->second.starts_with(k.starts_with)) << k.name << ": " << it->second;
    }
}

} // namespace
