// The boot configuration of kernel parameters: every assignment that the
// machine's start-up applies (or would apply, but for masking), where it is
// written, and which one each parameter ends up with. Read only when asked,
// never written. Where the configuration lives and how it is applied is the
// platform's: on Linux the sysctl.d directories as systemd-sysctl applies
// them, after the kernel command line's sysctl.* parameters.
#pragma once

#include <cstddef>

struct oidtree_list;
struct oidtree_object;

// No line: a parameter that nothing sets at boot, a reach without a cause.
inline constexpr std::size_t BOOTCONF_NONE = static_cast<std::size_t>(-1);

// What became of a source of configuration (a file, the kernel command line).
enum bootconf_source_state {
    BOOTCONF_APPLIED,     // applied at boot, in the order of `sources`
    BOOTCONF_MASKED,      // not applied: `note` names the file that masks it
    BOOTCONF_NOT_APPLIED, // read, but boot does not apply it (`note` says why)
    BOOTCONF_UNREADABLE,  // could not be read or is not a file: `note` is the reason
};

struct bootconf_source {
    const char *path; // the file as found, or "kernel command line"
    int state;        // bootconf_source_state
    const char *note; // "" or what the state needs said (masking file, reason)
    bool capped;      // only the first part was read: lines past it are not listed
};

enum bootconf_line_kind {
    BOOTCONF_ASSIGN,  // key = value
    BOOTCONF_EXCLUDE, // -key without '=': the key is never set by a glob
    BOOTCONF_BAD,     // not used; `problem` says why
};

// One line of a source that is neither blank nor a comment.
struct bootconf_line {
    std::size_t source;  // index into `sources`
    unsigned line;       // 1-based line number; on the command line the word's position
    const char *text;    // the line as written, without its line end
    int kind;            // bootconf_line_kind
    const char *key;     // the parameter's full name as the tree writes names (a glob in
                         // the same form); null for BOOTCONF_BAD
    const char *value;   // the value, blanks trimmed; null unless BOOTCONF_ASSIGN
    bool ignore_failure; // a leading '-': a failure to set it is ignored at boot
    bool glob;           // the key holds '*', '?' or '['
    const char *problem; // null, or why the line is unused or does not do what it seems
};

// What one line does to one parameter.
enum bootconf_reach_state {
    BOOTCONF_WINS,         // the value the parameter has after boot
    BOOTCONF_OVERRIDDEN,   // a later line (`by`) sets or excludes it
    BOOTCONF_GLOB_BEATEN,  // a glob that skips it: `by` assigns or excludes it explicitly
    BOOTCONF_EXCLUDES,     // an exclusion line: no glob sets the parameter
    BOOTCONF_IN_MASKED,    // in a masked source
    BOOTCONF_IN_UNAPPLIED, // in a source boot does not apply
};

struct bootconf_reach {
    std::size_t line; // index into `lines`
    int state;        // bootconf_reach_state
    std::size_t by;   // index into `lines`, or BOOTCONF_NONE
};

// A parameter that some line names, or a key or glob that names none.
struct bootconf_param {
    const char *name;              // the node's full name; when no node has it, the key
                                   // as its first line writes it
    const oidtree_object *node;    // null: no such parameter (or a glob matching none)
    std::size_t winner;            // the line whose value boot leaves, or BOOTCONF_NONE
    const bootconf_reach *reaches; // every line reaching it, in the order applied
    std::size_t reach_count;
};

struct bootconf {
    const bootconf_source *sources; // in the order applied (masked ones beside their mask)
    std::size_t source_count;
    const bootconf_line *lines; // sources' lines in source order
    std::size_t line_count;
    const bootconf_param *params; // in tree order; keys naming nothing after them
    std::size_t param_count;
};

// Reads the boot configuration and resolves it against `tree` (globs are
// expanded over its parameters, keys looked up in it). Null, with errno set,
// only when memory runs out: unreadable files are listed as such.
bootconf *bootconf_read(const oidtree_list *tree);

// Releases what bootconf_read returned.
void bootconf_free(bootconf *config);
