// Questions to the kernel's meta entries, the children of node 0 ("sysctl"),
// which describe the MIB without any kernel module: the name, the next entry,
// the kind and format, the description and the label of an entry.
#pragma once

#include <cstddef>
#include <vector>

namespace mibscope::freebsd {

// The meta entries, by their second OID component.
enum meta_oid : int {
    meta_name = 1,       // the dotted name
    meta_next = 2,       // the next leaf or node with a handler
    meta_oidfmt = 4,     // the kind (type and flags), then the format text
    meta_oiddescr = 5,   // the description
    meta_oidlabel = 6,   // the aggregation label
    meta_nextnoskip = 7, // the next entry of any kind
};

// The kernel takes names of 2 to 24 components (CTL_MAXNAME); a meta question
// spends two of them, so it can name an entry of at most 22.
inline constexpr size_t max_name = 24;
inline constexpr size_t max_meta_argument = max_name - 2;

// The bits of a kind: the type code in the low four, the flags above them.
inline constexpr unsigned kind_type_mask = 0xf;

// An answer's bytes; the buffer is kept and grown between questions.
struct meta_answer {
    std::vector<char> bytes = std::vector<char>(512);
    size_t length = 0;
};

// Asks meta entry `which` about the entry named by `oid` (`level` components;
// none for the first entry of a walk) and stores the whole answer, growing the
// buffer as often as the answer needs. Returns 0, or the errno of the refusal
// (EINVAL when the name is too long for a meta question).
int ask(meta_oid which, const int *oid, size_t level, meta_answer &answer);

// The kind of an entry alone, without its format text: one question with room
// for the kind only, which the kernel fills before it runs out of room.
// Returns 0 and stores it, or the errno of the refusal.
int kind_of(const int *oid, size_t level, unsigned *kind);

} // namespace mibscope::freebsd
