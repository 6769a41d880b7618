// Descriptions of kernel parameters from the kernel's own documentation,
// indexed by full parameter name (kernel.hostname, net.ipv4.conf.all.forwarding).
//
// Three kinds of documents feed it:
//  - admin-guide/sysctl/<top>.rst: a section title names one or more
//    parameters ("domainname & hostname", "msgmax, msgmnb, and msgmni",
//    "bootloader_type (x86 only)") of the directory the document is about; a
//    title holding a /proc/sys/ path ("1. /proc/sys/net/core - ...") moves to
//    that directory; the section's text is the description.
//  - networking/*sysctl*.rst: entries "name - TYPE" followed by an indented
//    text, under headings that hold a /proc/sys/ path ("/proc/sys/net/ipv4/*
//    Variables") and relative contexts (``conf/interface/*``, ``conf/all/*``).
//    A name with a '/' is relative to the heading's directory; "interface"
//    (or <iface>, <interface>) stands for every interface.
//  - documents about something else (admin-guide/xfs.rst, ...): the
//    parameters they name by full name (see index_named_entries).
//
// A name is found by its exact entry, else by the entry for any interface in
// its place; never by a part or the last component of a name alone. The
// entries filed under another name are given to their parameters by the
// rules of doc_rules.h, which know the tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mibscope::procfs {

class doc_index {
  public:
    // Keeps a copy of `document` as long as the index lives, for texts that
    // refer to it; the copy's view.
    std::string_view keep(std::string document);

    // A description: `rst` (in a kept document, or static) as plain text,
    // after the type the documentation declares for it, if any ("BOOLEAN:
    // ..."). The text is cleaned when a name first finds it, so that texts no
    // parameter of the tree uses cost nothing more. Its number, for add().
    // `from` is where in a kept document the text was taken from, when
    // `rst` is a copy made of it (see source()).
    std::uint32_t add_text(std::string_view rst, std::string_view type = {},
                           std::string_view from = {});

    // Gives the text numbered `text` to `key`, a full name in which a "*"
    // component stands for any one component. The first text given to a key
    // stays.
    void add(std::string_view key, std::uint32_t text);

    // The description of the parameter `name`, or null. Cleans the text on
    // first use: not to be called from several threads at once.
    const std::string *lookup(std::string_view name) const;

    // A text made from the documentation's for the parameter `name` (see
    // find_description), kept as long as the index: the first one made for
    // a name stays.
    const std::string *keep_text(std::string_view name, std::string text) const;

    // Where in its document the text that lookup(name) gives was taken from
    // (its reStructuredText, or the line it was copied from), and the whole
    // document that holds that (both empty when there is none).
    std::string_view source(std::string_view name) const;
    std::string_view document_of(std::string_view rst) const;

    // Whether some entry's name ends in the component `leaf`: a quick answer
    // for the many names that no rule can describe.
    bool has_leaf(std::string_view leaf) const { return leaves_.contains(leaf); }

    std::size_t size() const { return entries_.size(); }

    // Bytes the index holds (documents, keys, texts and tables), approximately.
    std::size_t bytes() const;

  private:
    struct text_hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const {
            return std::hash<std::string_view>{}(s);
        }
    };
    struct entry_text {
        std::string_view rst;
        std::string_view type;
        std::string_view from;
        mutable std::string plain;
        mutable bool cleaned = false;
    };

    const std::string *resolve(std::uint32_t text) const;
    const entry_text *find(std::string_view name) const;

    std::deque<std::string> documents_;
    std::vector<entry_text> texts_;
    std::unordered_map<std::string, std::uint32_t, text_hash, std::equal_to<>> entries_;
    mutable std::unordered_map<std::string, std::string, text_hash, std::equal_to<>> made_;
    // The last components of the keys (views of the keys in entries_).
    std::unordered_set<std::string_view, text_hash> leaves_;
    // Prefixes ("net.ipv4.conf.") after which a "*" component stands in a key.
    std::unordered_set<std::string, text_hash, std::equal_to<>> wildcard_parents_;
};

// Indexes an admin-guide/sysctl document about the top-level directory `top`
// (kernel, vm, fs, net, ...).
void index_sysctl_guide(doc_index &index, std::string_view top, std::string_view rst);

// Indexes a networking/*sysctl*.rst document.
void index_networking(doc_index &index, std::string_view rst);

// Indexes the parameters below `top` that a document about something else
// (a filesystem, a subsystem) names by their full name: a definition whose
// name (fs.xfs.error_level, /proc/sys/kernel/keys/maxkeys, one or several
// lines of them) has the text indented below it; a relative ``name``: entry
// in a section that names its /proc/sys/ directory; a name on a line of its
// own in a literal block (the section, or the paragraph that introduces the
// block, and the block); a line that is one literal holding one full name
// (the section from there on).
void index_named_entries(doc_index &index, std::string_view top, std::string_view rst);

} // namespace mibscope::procfs
