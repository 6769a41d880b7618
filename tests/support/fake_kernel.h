// An in-memory kernel for tests: FreeBSD's sysctl() interface, emulated. It
// stands in for the system under the FreeBSD kernel layer (platform/freebsd),
// answering mibscope::freebsd::system_sysctl() as FreeBSD's kernel does:
//  - names of 2 to 24 components, else EINVAL before anything else (but for
//    a leaf at the top level, a shortcut of small fixtures that no FreeBSD
//    kernel has: its one-component name is taken);
//  - a lookup component by component: ENOENT for an unknown component or a
//    dormant entry, ENOTDIR for a name that goes on past a leaf; the lookup
//    stops at the first node with a handler (the rest is its argument);
//  - then EISDIR for a node without a handler, EPERM for a write without
//    CTLFLAG_WR or refused by securelevel (CTLFLAG_SECURE, level in bits
//    0x00F00000), a jail (no CTLFLAG_PRISON) or the lack of privilege (no
//    CTLFLAG_ANYBODY), EINVAL for an entry without a handler, else the
//    handler: a value read whole, or as much as fits with ENOMEM and the bytes
//    copied; a size probe; a write stored;
//  - the meta entries below node 0 ("sysctl"): {0,1} name, {0,2} next (leaves
//    and nodes with a handler, hiding CTLFLAG_SKIP subtrees), {0,3} name to
//    OID, {0,4} kind and format, {0,5} description, {0,6} label, {0,7} next of
//    every kind (hiding dormant entries); neither next descends below a node
//    with a handler. A name given to them may be one of no entry: the search
//    goes on by number.
// It records every write and injects faults on request.
//
// Fixture description: one node per line; blank lines and lines starting with
// '#' are skipped. Fields are separated by '|' with blanks around them
// trimmed; trailing fields may be left out:
//
//   name | type | flags | format | value | description | handler | oid | label | state
//
//  name         full dotted name. A node's parent (the name up to its last '.')
//               must stand on an earlier line; the level is the number of
//               components. "sysctl" and its children are the kernel's own.
//  type         node int string s64 opaque uint long ulong u64 u8 u16 s8 s16 s32
//               u32 (the CTLTYPE_ names), or a number 0..255 (the kind has
//               four bits for it: a number above 15 reads as 0).
//  flags        flag names joined by '+' (RD+WR+TUN; RW for both), a number
//               (0x80000000), or '-' or nothing for none. They are what {0,4}
//               reports and what writes are checked against; SKIP and DORMANT
//               here change nothing else (see state).
//  format       the text; '~' or nothing: the empty text.
//  value        string type: the text, with the escapes below; a NUL is
//               appended. Numeric types (those with an element size): elements
//               separated by ',' in decimal or 0x hex, each stored in the type's
//               element size in the machine's byte order. Any type: 'x:' then
//               hex byte pairs gives the raw bytes ('x:' alone: zero bytes).
//               Other types without an element size: the text's bytes, no NUL.
//               '~' or left out: the handler has no value (reads give ENOENT).
//  description  the text, with the escapes below. Default: the empty text.
//  handler      'yes', 'no', or 'fail': as the default, but the handler
//               question (a {0,4} question with room for the kind alone)
//               fails with EIO. Default: 'no' for type node, 'yes' otherwise.
//  oid          the node's last OID component as a signed decimal number, or
//               'auto': numbered as the kernel numbers OID_AUTO entries,
//               counting down from 0x7fffffff among the siblings. Default: its
//               1-based position among its siblings. Siblings are kept in
//               order of number.
//  label        the aggregation label; '~' or nothing: none.
//  state        words joined by '+': 'skip' (CTLFLAG_SKIP: hidden from {0,2}
//               with its subtree), 'dormant' (CTLFLAG_DORMANT: unknown to
//               lookups, hidden from {0,7}), 'noformat' ({0,4} answers ENOENT),
//               'nodescription' ({0,5} answers ENOENT).
//
// Escapes in texts: \n \t \\ \| \xHH (any byte, NUL included for values).
//
// Writes are also refused with E2BIG for a value longer than SYSCTL_MAX_WRITE
// (a string's final NUL not counted: what the program's kernel interface
// promises, kept by the handlers here), with EINVAL for a numeric value whose
// new length differs from its current one; a string value takes any length up
// to that. An accepted write replaces the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct oidtree_list;

namespace fake_kernel {

// Replaces the MIB by the one described. Throws std::invalid_argument with the
// line number on a malformed description. Also clears writes, faults, counters
// and the caller's standing (privileged, not jailed, securelevel -1), and
// gives the kernel its {0,2} and {0,7} back.
void load(const std::string &description);
void load_file(const std::string &path);

// An empty MIB (node 0 alone), {0,7} answered, no faults, no writes.
void reset();

// Off: the kernel answers neither {0,7} nor {0,2} (ENOENT), so the program
// finds no way to walk the tree (default: on). The FreeBSD layer's
// kld_isloaded("oidprobe") answers whether either answers.
void set_module_loaded(bool loaded);
// Off: the kernel lacks {0,7} alone (it answers ENOENT), as kernels before it
// did; {0,2} still walks (default: on).
void set_has_nextnoskip(bool has);
// On: every meta question but the very first of a walk ({0,7} alone) fails
// with EIO, so the snapshot fails (default: off).
void set_mib_fails(bool fails);

// The caller's standing, for writes: the kernel's securelevel (default -1),
// whether the caller is privileged (default: yes) or in a jail (default: no).
void set_securelevel(int level);
void set_privileged(bool privileged);
void set_jailed(bool jailed);

// probe, read and write: the calls on a parameter's own OID. hashandler: the
// handler question of the FreeBSD layer, a {0,4} question with room for the
// kind alone.
enum class op { probe, read, write, hashandler };

// The next `count` calls of `what` on the node named `name` fail with `err`
// (errno), without touching anything.
void fail(op what, const std::string &name, int err, int count = 1);

// After the next size probe of `name`, its value becomes `bytes`, so that the
// following read sees a value of another size.
void change_after_probe(const std::string &name, const std::vector<unsigned char> &bytes);

// The next size probe of `name` reports `size` instead of the value's length,
// for sizes that no real value could have.
void report_size(const std::string &name, size_t size);

// The next accepted write of `name` keeps only the first `bytes` bytes of
// the value sent (a string node's value is ended anew with a NUL) and fails
// with SYSCTL_EPARTIAL, as a kernel handler that stores what it parsed and
// refuses the rest. It is recorded as refused.
void take_part(const std::string &name, size_t bytes);

// The entry and everything below it leave the tree now, as when a module is
// unloaded or an interface goes away.
void vanish(const std::string &name);
// The same, right after a next question ({0,2} or {0,7}) has given its OID:
// the entry vanishes between two calls of a walk.
void vanish_once_listed(const std::string &name);

// Every accepted write of the string node `name` stores at most `bytes`
// bytes of the text and reports success all the same, as Linux does with a
// string longer than the parameter's own buffer (kernel.domainname keeps 64).
void keep_at_most(const std::string &name, size_t bytes);

// The current raw value of a node (after writes); empty when it has none.
std::vector<unsigned char> value_of(const std::string &name);
// Sets the raw value of a node.
void set_value_of(const std::string &name, const std::vector<unsigned char> &bytes);

// Every successful or refused write, in order (a write failed by fail() is
// recorded as refused).
struct write_record {
    std::vector<int> oid;
    std::vector<unsigned char> bytes;
    bool accepted;
};
const std::vector<write_record> &writes();

// How many calls of each kind reached the kernel (faulted ones included).
int calls(op what);

// Trees from oidtree_mib() not yet given back to oidtree_freemib(). Freeing a
// tree that was not handed out, or twice, aborts the test program.
int live_trees();

// The OID of a node, for building calls by hand.
std::vector<int> oid_of(const std::string &name);

// When set, every write is also appended as one line to this file:
// "<oid components joined by '.'> <bytes as hex>\n". For end-to-end tests of a
// program built on this kernel. Empty: no log (default).
void set_write_log(const std::string &path);

// The tree as the kernel itself holds it, built straight from its own records
// (what a walk should find, without node 0), for comparison and as the
// benchmarks' measure; released with free_own_tree().
oidtree_list *own_tree();
void free_own_tree(oidtree_list *list);

} // namespace fake_kernel
