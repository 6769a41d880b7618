// The snapshot of the MIB on FreeBSD: one walk over the kernel's meta entries.
//
// {0,7} (next, skipping nothing but dormant entries) is asked for the entry
// after the one it gave last, starting from nothing; each answer is described
// by {0,4} (kind and format), {0,5} (description), {0,6} (label) and {0,1}
// (name). The walk leaves out node 0 and its meta entries, as FreeBSD's own
// `sysctl -a` does. Answers come in pre-order by number, so an entry's parent
// is always the last entry taken one level up.
//
// A kernel without {0,7} is walked with {0,2}, which skips nodes without a
// handler: each is taken from the OID of the first entry below it.
//
// The tree changes while it is walked. An entry that is gone by the time it is
// described (the name, asked last, comes back ENOENT) is left out, with any
// children whose parent is missing; the walk goes on from its number, which
// the kernel accepts. Any other refusal fails the snapshot.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/freebsd/meta_oids.h"
#include "platform/oidtree.h"

namespace mibscope::freebsd {
namespace {

// What the walk learnt of one entry.
struct described {
    const char *name;
    size_t name_length;
    const char *description;
    size_t description_length;
    const char *label; // null: none
    size_t label_length;
    const char *format; // null: none, and then type and flags are unknown
    size_t format_length;
    unsigned kind;
};

// Text of an answer up to its first NUL (or its end).
size_t text_length(const meta_answer &a) {
    const void *nul = std::memchr(a.bytes.data(), '\0', a.length);
    return nul != nullptr ? static_cast<size_t>(static_cast<const char *>(nul) - a.bytes.data())
                          : a.length;
}

// One allocation holds the record, its OID and its texts, so that a node is
// made and released in one step each.
oidtree_object *make_object(const int *oid, size_t level, const described &d) {
    const size_t oid_bytes = level * sizeof(int);
    size_t size = sizeof(oidtree_object) + oid_bytes + d.name_length + 1 + d.description_length + 1;
    if (d.label != nullptr)
        size += d.label_length + 1;
    if (d.format != nullptr)
        size += d.format_length + 1;
    void *block = std::malloc(size);
    if (block == nullptr)
        return nullptr;
    auto *o = new (block) oidtree_object{};
    char *at = static_cast<char *>(block) + sizeof(oidtree_object);
    o->oid = reinterpret_cast<int *>(at);
    std::memcpy(o->oid, oid, oid_bytes);
    at += oid_bytes;
    auto put = [&at](const char *text, size_t length) {
        char *start = at;
        std::memcpy(start, text, length);
        start[length] = '\0';
        at += length + 1;
        return start;
    };
    o->level = level;
    o->name = put(d.name, d.name_length);
    o->description = put(d.description, d.description_length);
    o->label = d.label != nullptr ? put(d.label, d.label_length) : nullptr;
    o->format = d.format != nullptr ? put(d.format, d.format_length) : nullptr;
    o->type = static_cast<uint8_t>(d.kind & kind_type_mask);
    o->flags = d.kind & ~kind_type_mask;
    return o;
}

void free_list(oidtree_list *list) {
    if (list == nullptr)
        return;
    oidtree_object *o = list->first;
    while (o != nullptr) {
        oidtree_object *next = o->next;
        free_list(o->children);
        std::free(o);
        o = next;
    }
    std::free(list);
}

oidtree_list *new_list() {
    void *block = std::malloc(sizeof(oidtree_list));
    return block != nullptr ? new (block) oidtree_list{} : nullptr;
}

class walk {
  public:
    ~walk() { free_list(top_); }

    // Takes the whole tree; null when the kernel refuses the walk or memory
    // runs out.
    oidtree_list *run() {
        top_ = new_list();
        if (top_ == nullptr)
            return nullptr;
        tails_.push_back(&top_->first);
        int oid[max_name];
        size_t level = 0;
        // A kernel without {0,7} refuses the very first question: then {0,2}
        // walks, which gives leaves and nodes with a handler only.
        if (int err = ask(meta_nextnoskip, oid, 0, next_); err == ENOENT || err == EINVAL)
            walker_ = meta_next;
        for (;;) {
            if (!next(oid, level))
                return level == 0 ? nullptr : release();
            // An entry too deep to be named in a question is left out with
            // the rest of its 22-component ancestor's subtree.
            while (level > max_meta_argument) {
                if (!past_subtree(oid, level))
                    return release();
                if (ask(meta_name, oid, level, name_) == 0)
                    break; // the entry right after the subtree
                if (!next(oid, level))
                    return level == 0 ? nullptr : release();
            }
            if (oid[0] == 0)
                continue; // node 0 and the meta entries
            if (walker_ == meta_next && !take_ancestors(oid, level))
                return nullptr;
            if (!take(oid, level))
                return nullptr;
        }
    }

  private:
    oidtree_list *release() {
        oidtree_list *list = top_;
        top_ = nullptr;
        return list;
    }

    // Describes and attaches the entry. False when the snapshot fails.
    bool take(const int *oid, size_t level) {
        described d{};
        int err = ask(meta_oidfmt, oid, level, format_);
        if (err == 0 && format_.length >= sizeof(unsigned)) {
            std::memcpy(&d.kind, format_.bytes.data(), sizeof(unsigned));
            d.format = format_.bytes.data() + sizeof(unsigned);
            const void *nul = std::memchr(d.format, '\0', format_.length - sizeof(unsigned));
            d.format_length = nul != nullptr
                                  ? static_cast<size_t>(static_cast<const char *>(nul) - d.format)
                                  : format_.length - sizeof(unsigned);
        } else if (err != 0 && err != ENOENT) {
            return false;
        }
        if (err = ask(meta_oiddescr, oid, level, description_); err == 0) {
            d.description = description_.bytes.data();
            d.description_length = text_length(description_);
        } else if (err == ENOENT) {
            d.description = "";
        } else {
            return false;
        }
        if (err = ask(meta_oidlabel, oid, level, label_); err == 0) {
            d.label = label_.bytes.data();
            d.label_length = text_length(label_);
        } else if (err != ENOENT) {
            return false;
        }
        // The name last: when it is still there, the entry was there for every
        // question before it.
        if (err = ask(meta_name, oid, level, name_); err == ENOENT)
            return true;
        else if (err != 0)
            return false;
        d.name = name_.bytes.data();
        d.name_length = text_length(name_);
        return attach(oid, level, d);
    }

    // Hangs the entry under the last entry taken one level up, when that is
    // its parent; an entry whose parent is missing is left out.
    bool attach(const int *oid, size_t level, const described &d) {
        // path_[i]: the last entry taken at level i + 1 that is still open.
        if (path_.size() >= level)
            path_.resize(level - 1);
        if (path_.size() != level - 1)
            return true;
        oidtree_object *parent = level == 1 ? nullptr : path_.back();
        if (parent != nullptr && (parent->level != level - 1 ||
                                  std::memcmp(parent->oid, oid, (level - 1) * sizeof(int)) != 0))
            return true;
        oidtree_object *o = make_object(oid, level, d);
        if (o == nullptr)
            return false;
        oidtree_object **tail = tails_[level - 1];
        if (parent != nullptr && parent->children == nullptr) {
            parent->children = new_list();
            if (parent->children == nullptr) {
                std::free(o);
                return false;
            }
            tail = &parent->children->first;
        }
        *tail = o;
        tails_.resize(level);
        tails_[level - 1] = &o->next;
        tails_.push_back(nullptr); // set when the entry gets its first child
        path_.push_back(o);
        return true;
    }

    // Replaces `oid` by the entry the kernel gives after it. False at the end
    // of the tree (level kept) or when the kernel refuses (level set to 0).
    bool next(int *oid, size_t &level) {
        if (int err = ask(walker_, oid, level, next_); err != 0) {
            if (err != ENOENT || level == 0)
                level = 0;
            return false;
        }
        const size_t answered = next_.length / sizeof(int);
        if (answered == 0 || answered > max_name) {
            level = 0;
            return false;
        }
        level = answered;
        std::memcpy(oid, next_.bytes.data(), level * sizeof(int));
        return true;
    }

    // A walk by {0,2} meets no node without a handler: each one above an
    // entry, when not taken yet, is taken from the entry's OID first. (Nodes
    // with nothing below them but such nodes stay unseen.)
    bool take_ancestors(const int *oid, size_t level) {
        for (size_t depth = 1; depth < level; ++depth) {
            const bool taken = path_.size() >= depth && path_[depth - 1]->level == depth &&
                               std::memcmp(path_[depth - 1]->oid, oid, depth * sizeof(int)) == 0;
            if (!taken && !take(oid, depth))
                return false;
        }
        return true;
    }

    // Moves `oid` past the subtree of its first 22 components: to the next
    // number at the deepest of them that has one. False when none has.
    static bool past_subtree(int *oid, size_t &level) {
        level = max_meta_argument;
        while (level > 0 && oid[level - 1] == 0x7fffffff)
            --level;
        if (level == 0)
            return false;
        ++oid[level - 1];
        return true;
    }

    meta_oid walker_ = meta_nextnoskip;
    oidtree_list *top_ = nullptr;
    std::vector<oidtree_object *> path_;
    std::vector<oidtree_object **> tails_;
    meta_answer next_, format_, description_, label_, name_;
};

} // namespace
} // namespace mibscope::freebsd

oidtree_list *oidtree_mib(void) {
    try {
        return mibscope::freebsd::walk().run();
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

void oidtree_freemib(oidtree_list *list) {
    mibscope::freebsd::free_list(list);
}
