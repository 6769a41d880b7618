// Descriptions from a small documentation tree that the tests write, plain
// and gzip-compressed, in the layout of the kernel's own: which text each full
// name gets, which version of the documentation is chosen, and what damaged
// documents do.
#include "platform/procfs/descriptions.h"
#include "platform/procfs/doc_files.h"
#include "platform/procfs/doc_rules.h"
#include "platform/procfs/snapshot.h"
#include "tests/procfs/fixture_tree.h"
#include "tests/support/temp_files.h"

#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

namespace {

using namespace mibscope::procfs;
using procfs_test::fixture_tree;
using procfs_test::held_snapshot;
using test_support::temp_dir;
using test_support::write_file;

// Kernel guide in the admin-guide layout: a title framed by '=' lines, then one section per
// '='-underlined title. The sections cover a title naming two or three parameters, a title with a
// parenthesized note, a section with no body, a bulleted list that must stay in its body, and a
// directory whose double-backquoted bullets describe kernel.random.boot_id and uuid. The free
// sentence before any section is expected to describe kernel.random.poolsize, with its backquotes
// dropped.
const char kernel_rst[] = R"(===================================
Documentation for /proc/sys/kernel/
===================================

This file documents the files in
``/proc/sys/kernel/``.

``/proc/sys/kernel/random/poolsize`` gives the entropy pool size.

.. contents:: :local:

auto_msgmni
===========

This variable has no effect and may be removed.

domainname & hostname
=====================

These files can be used to set the NIS/YP domainname and the
hostname of your box.

hardlockup_panic
================

This parameter can be used to control whether the kernel panics.

msgmax, msgmnb, and msgmni
==========================

msgmax is the maximum size of an IPC message.

bootloader_type (x86 only)
==========================

This gives the bootloader type number.

no_body
=======

panic
=====

The value in this file determines the behaviour of the kernel on a panic:

* if zero, the kernel will loop forever;
* if negative, the kernel will reboot immediately.

random
======

This is a directory, with the following entries:

* ``boot_id``: a UUID generated the first time this is retrieved, and
  unvarying after that;

* ``uuid``: a UUID generated every time.
)";

const char ip_sysctl_rst[] = R"(=========
IP Sysctl
=========

/proc/sys/net/ipv4/* Variables
==============================

ip_forward - BOOLEAN
	- 0 - disabled (default)
	- not 0 - enabled

	Forward Packets between interfaces.

route/max_size - INTEGER
	Maximum number of routes allowed in the kernel.

neigh/default/gc_thresh1 - INTEGER
	Minimum number of entries to keep.

bc_forwarding - INTEGER
	bc_forwarding enables directed broadcast forwarding.

``conf/interface/*``
	changes special settings per interface

``conf/all/*``
	  is special, changes the settings for all interfaces

forwarding - BOOLEAN
	Enable IP forwarding on this interface.

/proc/sys/net/ipv6/* Variables
==============================

``conf/all/*``:
	Change all the interface-specific settings.

conf/all/forwarding - BOOLEAN
	Enable global IPv6 forwarding between all interfaces.

``conf/interface/*``:
	Change special settings per interface.

forwarding - INTEGER
	Configure interface-specific Host/Router behaviour.
)";

// Written gzip-compressed by doc_tree; a later test replaces it with a broken file and expects
// net.mptcp.enabled to lose its text.
const char mptcp_rst[] = R"(/proc/sys/net/mptcp/* Variables
===============================

enabled - BOOLEAN
	Control whether MPTCP sockets can be created.
)";

// A context naming "<iface>" with a trailing colon: net.conf.eth0.ioam6_enabled is expected to get
// this text, and net.ipv6.conf.eth0.enabled must not.
const char ioam6_rst[] = R"(/proc/sys/net/conf/<iface>/ioam6_* variables:
=============================================

ioam6_enabled - BOOL
	Accept or ignore IPv6 IOAM options on ingress.
)";

// Writes `content` gzip-compressed at `path`. A nonzero `keep` then keeps only the first `keep`
// compressed bytes, which leaves a truncated stream; the damage test passes 120.
void write_gzip(const std::string &path, const std::string &content, std::size_t keep = 0) {
    write_file(path, "");
    gzFile out = gzopen(path.c_str(), "wb");
    // ASSERT_NE returns from this void helper only, so the calling test goes on and fails at its
    // own expectations.
    ASSERT_NE(out, nullptr);
    // gzwrite takes an unsigned length; the largest content here is 64 MiB, which fits.
    gzwrite(out, content.data(), static_cast<unsigned>(content.size()));
    gzclose(out);
    if (keep != 0) { // cut the compressed file short
        const std::string whole = test_support::read_file(path);
        write_file(path, whole.substr(0, keep));
    }
}

// A documentation tree: kernel.rst plain, the networking documents gzip.
struct doc_tree {
    // Declared before `docs`: members are built in declaration order, and `docs` reads
    // root.path().
    temp_dir root{"mibscope-docs"};
    // "linux-doc-6.1" matches the glob in pattern(), and the release "6.1.0-28-amd64" selects it.
    std::string docs = root.path() + "/linux-doc-6.1/Documentation";

    doc_tree() {
        write_file(docs + "/admin-guide/sysctl/kernel.rst", kernel_rst);
        write_gzip(docs + "/networking/ip-sysctl.rst.gz", ip_sysctl_rst);
        write_gzip(docs + "/networking/mptcp-sysctl.rst.gz", mptcp_rst);
        write_file(docs + "/networking/ioam6-sysctl.rst", ioam6_rst);
        // A document under networking that is not a sysctl document; the damage test's count of
        // one entry shows that it adds nothing.
        write_file(docs + "/networking/bonding.rst",
                   "enabled - BOOLEAN\n\tNot a sysctl document.\n");
    }
    // A glob over the version directories, expanded by the documentation finder.
    std::string pattern() const { return root.path() + "/linux-doc-*/Documentation"; }
    doc_index index() const {
        // Only the documents of the listed top-level nodes are read; the next test omits "net" and
        // loses every net.* text.
        return load_doc_index(pattern(), "6.1.0-28-amd64", {"kernel", "net"});
    }
};

// Gives "(none)" for a missing entry, so the failure message shows something, and a "(none)"
// expectation holds only when lookup gives null.
std::string described(const doc_index &index, const char *name) {
    const std::string *text = index.lookup(name);
    return text != nullptr ? *text : "(none)";
}

TEST(DocIndex, FullNamesGetTheirOwnDescriptionAndNoOneElses) {
    const doc_tree tree;
    const doc_index index = tree.index();
    const struct {
        const char *name;
        const char *starts_with;
    } cases[] = {
        {"kernel.hostname",
         "These files can be used to set the NIS/YP domainname and the hostname"},
        {"kernel.domainname", "These files can be used"},
        {"kernel.msgmni", "msgmax is the maximum size"},
        {"kernel.msgmnb", "msgmax is the maximum size"},
        {"kernel.auto_msgmni", "This variable has no effect"},
        {"kernel.panic",
         "The value in this file determines the behaviour of the kernel on a panic:\n\n"
         "* if zero, the kernel will loop forever;\n* if negative"},
        {"kernel.hardlockup_panic", "This parameter can be used"},
        {"kernel.bootloader_type", "This gives the bootloader type number."},
        {"kernel.no_body", "(none)"},
        {"kernel.random.uuid", "a UUID generated every time."},
        {"kernel.random.poolsize", "/proc/sys/kernel/random/poolsize gives the entropy pool size."},
        {"kernel.random.boot_id",
         "a UUID generated the first time this is retrieved, and unvarying"},
        {"kernel.absent", "(none)"},
        {"kernel", "(none)"},
        {"net.ipv4.ip_forward",
         "BOOLEAN\n\n- 0 - disabled (default)\n- not 0 - enabled\n\nForward"},
        {"net.ipv4.route.max_size", "INTEGER: Maximum number of routes"},
        {"net.ipv4.neigh.default.gc_thresh1", "INTEGER: Minimum number of entries"},
        {"net.ipv4.bc_forwarding", "INTEGER: bc_forwarding enables"},
        {"net.ipv4.conf.eth0.forwarding", "BOOLEAN: Enable IP forwarding on this interface."},
        {"net.ipv4.conf.eth0/100.forwarding", "BOOLEAN: Enable IP forwarding on this interface."},
        {"net.ipv4.conf.all.forwarding", "BOOLEAN: Enable IP forwarding on this interface."},
        {"net.ipv4.conf.eth0.bc_forwarding", "(none)"},
        {"net.ipv4.forwarding", "(none)"},
        {"net.ipv4.conf.forwarding", "(none)"},
        {"net.ipv6.conf.all.forwarding", "BOOLEAN: Enable global IPv6 forwarding"},
        {"net.ipv6.conf.eth0.forwarding", "INTEGER: Configure interface-specific"},
        {"net.ipv6.ip_forward", "(none)"},
        {"net.mptcp.enabled", "BOOLEAN: Control whether MPTCP sockets"},
        {"net.conf.eth0.ioam6_enabled", "BOOL: Accept or ignore"},
        {"net.ipv6.conf.eth0.enabled", "(none)"},
    };
    // Each expectation is a prefix. A body that starts with a list keeps the type as its own
    // paragraph ("BOOLEAN\n\n- 0 ..."), and otherwise the type is joined to the text with ": ".
    for (const auto &c : cases)
        EXPECT_TRUE(described(index, c.name).starts_with(c.starts_with))
            << c.name << " got: " << described(index, c.name);
}

TEST(DocIndex, ReadsOnlyTheDocumentsOfTopLevelNodesPresent) {
    const doc_tree tree;
    // A release of "6.1" with only "kernel" listed: kernel texts load and net texts stay absent.
    const doc_index index = load_doc_index(tree.pattern(), "6.1", {"kernel"});
    EXPECT_NE(index.lookup("kernel.panic"), nullptr);
    EXPECT_EQ(index.lookup("net.ipv4.ip_forward"), nullptr);
    // A pattern that matches no directory gives an empty index, not a failure.
    EXPECT_EQ(load_doc_index(tree.root.path() + "/none-*", "6.1", {"kernel"}).size(), 0u);
}

// Three kinds of damage: a gzip stream cut after 120 bytes, a few bytes under a .gz name that are
// no valid compressed stream, and an empty kernel.rst. The plain ioam6 document is left whole.
TEST(DocIndex, DamagedOrEmptyDocumentsGiveNothingAndNoOtherNamesText) {
    const doc_tree tree;
    write_gzip(tree.docs + "/networking/ip-sysctl.rst.gz", ip_sysctl_rst, 120);
    write_file(tree.docs + "/networking/mptcp-sysctl.rst.gz", "\x1f\x8b garbage");
    write_file(tree.docs + "/admin-guide/sysctl/kernel.rst", "");
    std::string text;
    // read_document is given the name without extension and finds both the .rst.gz and the plain
    // .rst forms.
    EXPECT_FALSE(read_document(tree.docs + "/networking/ip-sysctl", text));
    EXPECT_FALSE(read_document(tree.docs + "/networking/mptcp-sysctl", text));
    EXPECT_TRUE(read_document(tree.docs + "/networking/ioam6-sysctl", text));
    const doc_index index = tree.index();
    // kernel.rst empty, both gzip files unreadable, bonding.rst not a sysctl document: the only
    // entry left is ioam6_enabled.
    EXPECT_EQ(index.size(), 1u); // ioam6_enabled alone
    EXPECT_EQ(index.lookup("net.mptcp.enabled"), nullptr);
}

// The indexers are called directly with a top name and raw text, so each malformed shape is tested
// alone.
TEST(DocIndex, MalformedTextNeverCrashesNorDescribesAnotherName) {
    doc_index index;
    // Cut short in the middle of a title, an entry without a body, a context
    // without entries, adornments alone.
    index_sysctl_guide(index, "kernel", "panic\n=====\n\nThe panic text.\n\nhostname\n====");
    // Adornment lines with no title between them must give no entry.
    index_sysctl_guide(index, "kernel", "=====\n=====\n\n-----\n");
    // Underlines shorter than their titles, "ip_forward - " with an empty type and no body, and a
    // backquoted context with nothing after it: the test expects none of these to yield an entry.
    index_networking(
        index, "/proc/sys/net/ipv4/* Variables\n====\n\nip_forward - \n``conf/interface/*``\n");
    // An entry before any context line has no directory, so it must not be filed under its bare
    // leaf name.
    index_networking(index, "tcp_mem - INTEGER\n\tno context above it\n");
    EXPECT_EQ(described(index, "kernel.panic"), "The panic text.");
    EXPECT_EQ(described(index, "kernel.hostname"), "(none)");
    EXPECT_EQ(described(index, "net.ipv4.ip_forward"), "(none)");
    EXPECT_EQ(described(index, "tcp_mem"), "(none)");
    // Of the four texts, only the panic section is whole: one entry in all.
    EXPECT_EQ(index.size(), 1u);
}

// The version chooser compares numerically per component, since "6.12" sorts above "6.5" here
// although it would not as text. A release newer than every tree takes the newest one not above
// it, and one older than all, or empty, takes the newest.
TEST(DocFiles, ChoosesTheVersionOfTheRunningKernelElseTheNearestOlderElseTheNewest) {
    temp_dir root("mibscope-docs");
    for (const char *v : {"5.10", "6.1", "6.12"})
        write_file(root.path() + "/linux-doc-" + std::string(v) +
                       "/Documentation/admin-guide/sysctl/kernel.rst",
                   "");
    // Without the sysctl documents a tree does not count.
    write_file(root.path() + "/linux-doc-7.0/Documentation/index.rst", "");
    // 7.0 holds no sysctl documents, so it is never chosen, even for release "6.18.44..." (which
    // goes to 6.12).
    const std::string pattern = root.path() + "/linux-doc-*/Documentation";
    const struct {
        const char *release;
        const char *chosen;
    } cases[] = {
        {"6.1.0-28-amd64", "6.1"}, {"6.12.3", "6.12"}, {"6.18.44-fc-v1607", "6.12"},
        {"6.5.0", "6.1"},          {"4.19.0", "6.12"}, {"", "6.12"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(find_documentation(pattern, c.release),
                  root.path() + "/linux-doc-" + c.chosen + "/Documentation")
            << c.release;

    // %r: a source tree for the running kernel's release.
    write_file(root.path() + "/modules/6.18.44/build/Documentation/admin-guide/sysctl/vm.rst", "");
    // The search list is ':'-separated and tried in order; %r becomes the release, and a tree
    // holding only vm.rst counts, so the modules path wins.
    EXPECT_EQ(
        find_documentation(root.path() + "/modules/%r/build/Documentation:" + pattern, "6.18.44"),
        root.path() + "/modules/6.18.44/build/Documentation");
    // When no entry of the list resolves, the result is the empty string.
    EXPECT_EQ(find_documentation(root.path() + "/nothing-*:" + root.path() + "/x/%r", "6.1"), "");
}

// Snapshots taken with and without a documentation pattern. The interface directory "eth0.100"
// shows up in names as "eth0/100", as the procfs name mapping writes a '.' inside a component.
TEST(DocSnapshot, NodesGetTheirDescriptionsInTheSnapshot) {
    const doc_tree tree;
    fixture_tree sys;
    sys.dir("kernel");
    sys.file("kernel/hostname", "box\n");
    sys.file("kernel/undocumented", "1\n");
    sys.dir("net");
    sys.dir("net/ipv4");
    sys.dir("net/ipv4/conf");
    for (const char *interface : {"eth0.100", "lo"}) {
        sys.dir("net/ipv4/conf/" + std::string(interface));
        sys.file("net/ipv4/conf/" + std::string(interface) + "/forwarding", "0\n");
    }
    // Documented among the IPv4 globals, a parameter of each interface: the
    // rules give it its text in the snapshot; no directory gets one.
    sys.file("net/ipv4/conf/lo/bc_forwarding", "0\n");
    // The same leaf as a directory: bc_forwarding is documented, yet a directory never gets a
    // text.
    sys.dir("net/ipv4/conf/eth0.100/bc_forwarding");
    held_snapshot plain(take_snapshot(sys.root().c_str()));
    held_snapshot documented(take_snapshot(sys.root().c_str(), tree.pattern().c_str()));
    ASSERT_NE(plain.list, nullptr);
    ASSERT_NE(documented.list, nullptr);
    // Without a documentation pattern, every node's description is the empty string, not null.
    for (const oidtree_object *node : procfs_test::all_nodes(plain.list))
        EXPECT_STREQ(node->description, "") << node->name;
    std::map<std::string, std::string> descriptions;
    for (const oidtree_object *node : procfs_test::all_nodes(documented.list))
        descriptions[node->name] = node->description;
    EXPECT_TRUE(descriptions["kernel.hostname"].starts_with("These files can be used"));
    EXPECT_EQ(descriptions["kernel.undocumented"], "");
    EXPECT_EQ(descriptions["net.ipv4.conf.eth0/100.forwarding"],
              "BOOLEAN: Enable IP forwarding on this interface.");
    EXPECT_EQ(descriptions["net.ipv4.conf.lo.forwarding"],
              descriptions["net.ipv4.conf.eth0/100.forwarding"]);
    EXPECT_EQ(descriptions["net.ipv4"], "");
    // lo's bc_forwarding file takes the IPv4 global's text, so the snapshot applies the rules for
    // misfiled names, not just exact lookups.
    EXPECT_EQ(descriptions["net.ipv4.conf.lo.bc_forwarding"],
              "INTEGER: bc_forwarding enables directed broadcast forwarding.");
    // contains() is checked first, because operator[] would insert an empty string and make the
    // following check pass for a missing node.
    ASSERT_TRUE(descriptions.contains("net.ipv4.conf.eth0/100.bc_forwarding"));
    EXPECT_EQ(descriptions["net.ipv4.conf.eth0/100.bc_forwarding"], "");
}

} // namespace

// What a hostile or broken documentation tree holds: none of it may hang
// start-up, take the memory it asks for or describe a directory.
TEST(DocFiles, AFifoInTheTreeIsSkippedWithoutWaitingForAWriter) {
    // The FIFO is named vm.rst and "vm" is among the tops, so the loader tries to read it.
    const doc_tree tree;
    const std::string fifo = tree.docs + "/admin-guide/sysctl/vm.rst";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A reader that waits for a writer would hang here: the watchdog opens the
    // FIFO for writing after a long while, which frees it, and tells.
    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false, had_to_unblock = false;
    // Watchdog: if no notify comes within 30 seconds, it opens the FIFO for writing without
    // blocking. A reader blocked in open() is then released, and the close gives it end of file,
    // so a hanging loader fails the test instead of stalling it.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate covers both a notify sent before the wait starts and spurious wakeups;
        // false means a timeout with `done` still unset.
        if (!done_cv.wait_for(lock, std::chrono::seconds(30), [&] { return done; })) {
            had_to_unblock = true;
            const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                close(fd);
        }
    });
    const doc_index index = load_doc_index(tree.pattern(), "6.1", {"kernel", "vm"});
    {
        // `done` is set under the mutex, so the watchdog cannot test it and begin waiting just
        // after the notify and miss it.
        const std::lock_guard lock(mutex);
        done = true;
    }
    done_cv.notify_one();
    watchdog.join();
    EXPECT_FALSE(had_to_unblock);
    // Skipping the FIFO must not cost the other documents their entries.
    EXPECT_NE(index.lookup("kernel.panic"), nullptr);

    // Nor is a symbolic link followed to whatever it names.
    const std::string link = tree.docs + "/admin-guide/sysctl/fs.rst";
    // fs.rst is a link to the readable kernel.rst; read_document refuses it anyway.
    ASSERT_EQ(symlink((tree.docs + "/admin-guide/sysctl/kernel.rst").c_str(), link.c_str()), 0);
    std::string text;
    EXPECT_FALSE(read_document(tree.docs + "/admin-guide/sysctl/fs", text));
}

TEST(DocFiles, DocumentsBeyondTheSizeLimitsAreNotRead) {
    const doc_tree tree;
    std::string text;
    // A file of 1 GiB (sparse: it takes no room) is refused without reading.
    const std::string big = tree.docs + "/admin-guide/sysctl/fs.rst";
    write_file(big, "");
    // A sparse 1 GiB file. The capacity bound shows that no buffer is sized from the file's
    // length.
    ASSERT_EQ(truncate(big.c_str(), off_t{1} << 30), 0);
    EXPECT_FALSE(read_document(tree.docs + "/admin-guide/sysctl/fs", text));
    EXPECT_LE(text.capacity(), 2 * (max_document_bytes + 1));

    // A small compressed file that stands for more text than the limit (the
    // memory it takes stays within twice the limit), and one that stands for
    // just the limit.
    write_gzip(tree.docs + "/admin-guide/sysctl/vm.rst.gz", std::string(64 << 20, '\n'));
    EXPECT_FALSE(read_document(tree.docs + "/admin-guide/sysctl/vm", text));
    EXPECT_LE(text.capacity(), 2 * (max_document_bytes + 1));
    // Exactly max_document_bytes is still accepted, so the limit is inclusive.
    write_gzip(tree.docs + "/admin-guide/sysctl/vm.rst.gz", std::string(max_document_bytes, '\n'));
    EXPECT_TRUE(read_document(tree.docs + "/admin-guide/sysctl/vm", text));
    EXPECT_EQ(text.size(), max_document_bytes);

    // All the documents of one index together: each takes from one budget,
    // and a document that would exceed what is left is not read.
    std::size_t budget = max_documentation_bytes;
    std::size_t read = 0;
    for (std::size_t k = 0; k < max_documentation_bytes / max_document_bytes + 1; ++k)
        read += read_document(tree.docs + "/admin-guide/sysctl/vm", text, &budget);
    EXPECT_EQ(read, max_documentation_bytes / max_document_bytes);
    EXPECT_EQ(budget, 0u);
    // A budget of 0, then 100, is below kernel.rst's size, so it is refused; 10000 is enough, and
    // exactly the text's size is then subtracted.
    EXPECT_FALSE(read_document(tree.docs + "/admin-guide/sysctl/kernel", text, &budget));
    budget = 100;
    EXPECT_FALSE(read_document(tree.docs + "/admin-guide/sysctl/kernel", text, &budget));
    budget = 10000;
    EXPECT_TRUE(read_document(tree.docs + "/admin-guide/sysctl/kernel", text, &budget));
    EXPECT_EQ(budget, 10000 - text.size());
}

// Names that are "/", end in '/', or hold '*' or "<dev>/" all name directories, and none of them
// may become an entry.
TEST(DocIndex, AnEntryNeverDescribesADirectory) {
    doc_index index;
    index_networking(index, "/proc/sys/net/ipv4/* Variables\n===\n\n/ - BOOLEAN\n\tRoot.\n\n"
                            "conf/* - BOOLEAN\n\tAll.\n\nneigh/<dev>/ - INTEGER\n\tDev.\n\n"
                            "conf/all/ - INTEGER\n\tAll again.\n");
    // A context ending in '/' whose entry is "/", and a guide section titled "/": still no entry.
    index_networking(index, "/proc/sys/kernel/ Variables\n===\n\n/ - BOOLEAN\n\tTop.\n");
    index_sysctl_guide(index, "kernel", "/\n===\n\nSlash.\n");
    EXPECT_EQ(index.size(), 0u);
    for (const char *name :
         {"net.ipv4", "net.ipv4.conf", "net.ipv4.neigh.eth0", "kernel", "net.ipv4.conf.all"})
        EXPECT_EQ(described(index, name), "(none)") << name;
}

// Entries that the documentation files under another name than the
// parameter's: each finds its parameter by one stated rule, and no text
// reaches a parameter by a part of its name or its leaf name alone.
const char misfiled_rst[] = R"(/proc/sys/net/ipv4/* Variables
==============================

somaxconn - INTEGER
	Limit of socket listen() backlog.

min_pmtu - INTEGER
	Minimum Path MTU.

bc_forwarding - INTEGER
	Directed broadcast forwarding.

gc_timeout - INTEGER
	Both net.core and route have one: no rule may choose.

route/max_size - INTEGER
	Maximum number of routes.

neigh/default/unres_qlen - INTEGER
	Queued packets per unresolved address.

cipso_rbm_structvalid - BOOLEAN
	Strict validity checks.

``conf/interface/*``
	changes special settings per interface

mcast_solicit - INTEGER
	Multicast probes.

xfrm4_gc_thresh - INTEGER
	Garbage collection threshold.

disable_policy - BOOLEAN
	Disable IPSEC policy.

/proc/sys/net/ipv6/* Variables
==============================

``conf/all/*``:
	Change all the interface-specific settings.

proxy_ndp - BOOLEAN
	Do proxy ndp.

fwmark_reflect - BOOLEAN
	Controls the fwmark of replies.
)";

// Another "<iface>" context under net.conf; the rules must move its entry to
// net.ipv6.conf.<device>.
const char seg6_rst[] = R"(/proc/sys/net/conf/<iface>/seg6_* variables:
============================================

seg6_enabled - BOOL
	Accept or drop SR-enabled IPv6 packets.
)";

// `tree` lists the parameters that exist, and is_node answers from it. A rule applies only when
// the documented name is absent from the tree and exactly one candidate fits.
TEST(DocRules, EachMisfiledEntryFindsItsParameterByOneStatedRule) {
    doc_index index;
    index_networking(index, misfiled_rst);
    index_networking(index, seg6_rst);
    std::set<std::string> tree = {"net.core.somaxconn",
                                  "net.core.gc_timeout",
                                  "net.ipv4.route.gc_timeout",
                                  "net.ipv4.route.min_pmtu",
                                  "net.ipv4.route.max_size",
                                  "net.ipv4.xfrm4_gc_thresh",
                                  "net.ipv4.cipso_rbm_strictvalid",
                                  "net.ipv6.fwmark_reflect",
                                  "net.ipv6.route.max_size",
                                  "net.ipv6.route.gc_timeout",
                                  "net.mptcp.enabled",
                                  "net.ipv4.tcp.somaxconn"};
    for (const char *device : {"all", "default", "eth0"})
        for (const char *leaf : {"bc_forwarding", "disable_policy", "forwarding"}) {
            tree.insert(std::string("net.ipv4.conf.") + device + "." + leaf);
            tree.insert(std::string("net.ipv6.conf.") + device + "." + leaf);
        }
    for (const char *device : {"all", "eth0"})
        for (const char *leaf : {"proxy_ndp", "seg6_enabled"})
            tree.insert(std::string("net.ipv6.conf.") + device + "." + leaf);
    for (const char *device : {"default", "eth0"})
        for (const char *leaf : {"unres_qlen", "mcast_solicit"}) {
            tree.insert(std::string("net.ipv4.neigh.") + device + "." + leaf);
            tree.insert(std::string("net.ipv6.neigh.") + device + "." + leaf);
        }
    const is_node_fn is_node = [&](std::string_view n) { return tree.contains(std::string(n)); };

    const struct {
        const char *name;
        doc_rule rule;
        const char *documented;
        const char *text;
    } cases[] = {
        {"net.core.somaxconn", doc_rule::moved, "net.ipv4.somaxconn", "INTEGER: Limit of socket"},
        {"net.ipv4.route.min_pmtu", doc_rule::moved, "net.ipv4.min_pmtu", "INTEGER: Minimum Path"},
        {"net.ipv4.conf.eth0.bc_forwarding", doc_rule::moved, "net.ipv4.bc_forwarding",
         "INTEGER: Directed"},
        {"net.ipv4.neigh.eth0.mcast_solicit", doc_rule::moved, "net.ipv4.conf.eth0.mcast_solicit",
         "INTEGER: Multicast probes."},
        {"net.ipv4.xfrm4_gc_thresh", doc_rule::moved, "net.ipv4.conf.*.xfrm4_gc_thresh",
         "INTEGER: Garbage collection"},
        {"net.ipv6.fwmark_reflect", doc_rule::moved, "net.ipv6.conf.all.fwmark_reflect",
         "BOOLEAN: Controls the fwmark"},
        {"net.ipv6.conf.eth0.seg6_enabled", doc_rule::moved, "net.conf.eth0.seg6_enabled",
         "BOOL: Accept or drop"},
        {"net.ipv4.neigh.eth0.unres_qlen", doc_rule::device, "net.ipv4.neigh.default.unres_qlen",
         "INTEGER: Queued packets"},
        {"net.ipv6.conf.eth0.proxy_ndp", doc_rule::device, "net.ipv6.conf.all.proxy_ndp",
         "BOOLEAN: Do proxy ndp."},
        {"net.ipv4.cipso_rbm_strictvalid", doc_rule::misspelt, "net.ipv4.cipso_rbm_structvalid",
         "BOOLEAN: Strict validity"},
        {"net.ipv6.route.max_size", doc_rule::ipv4_twin, "net.ipv4.route.max_size",
         "Documented for IPv4, as net.ipv4.route.max_size:\nINTEGER: Maximum number"},
        {"net.ipv6.neigh.eth0.unres_qlen", doc_rule::ipv4_twin, "net.ipv4.neigh.default.unres_qlen",
         "Documented for IPv4, as net.ipv4.neigh.eth0.unres_qlen:\nINTEGER: Queued"},
        {"net.ipv6.conf.eth0.disable_policy", doc_rule::ipv4_twin,
         "net.ipv4.conf.eth0.disable_policy",
         "Documented for IPv4, as net.ipv4.conf.eth0.disable_policy:\nBOOLEAN: Disable IPSEC"},
        // Two directories could take it, or none is named by a rule, or only
        // a leaf or a part of a name is shared: nothing.
        {"net.core.gc_timeout", doc_rule::none, "", ""},
        {"net.ipv4.route.gc_timeout", doc_rule::none, "", ""},
        {"net.ipv6.route.gc_timeout", doc_rule::none, "", ""},
        {"net.ipv4.tcp.somaxconn", doc_rule::none, "", ""},
        {"net.mptcp.enabled", doc_rule::none, "", ""},
        {"net.ipv6.conf.eth0.forwarding", doc_rule::none, "", ""},
    };
    // Each case checks the rule, the name the text was filed under, and the text's prefix.
    for (const auto &c : cases) {
        const doc_found f = find_description(c.name, index, is_node);
        EXPECT_EQ(f.rule, c.rule) << c.name;
        EXPECT_EQ(f.documented, c.documented) << c.name;
        const std::string text = f.text != nullptr ? *f.text : "";
        EXPECT_TRUE(text.starts_with(c.text)) << c.name << " got: " << text;
        // The text is null exactly when no rule applies.
        EXPECT_EQ(f.text == nullptr, c.rule == doc_rule::none) << c.name;
    }

    // A documented name that is a parameter itself keeps its text.
    tree.insert("net.ipv4.somaxconn");
    // Once net.ipv4.somaxconn is a parameter itself, its text stays its own and is no longer moved
    // to net.core.somaxconn.
    EXPECT_EQ(find_description("net.core.somaxconn", index, is_node).text, nullptr);
    EXPECT_EQ(find_description("net.ipv4.somaxconn", index, is_node).rule, doc_rule::own);
}

// Documents about something else that name a few parameters by full name.
TEST(DocIndex, NamedEntriesOfOtherDocumentsByFullNameOnly) {
    // Only indented full names of this document's top, with their "(Min ...)" note, become
    // entries. The note starts the text and the indented body follows. A prose mention and a
    // kernel.* name inside the fs document give nothing.
    doc_index index;
    index_named_entries(index, "fs", R"(sysctls
=======

The following sysctls are available:

  fs.xfs.stats_clear		(Min: 0  Default: 0  Max: 1)
	Setting this to "1" clears statistics.

  fs.xfs.panic_mask		(Min: 0  Default: 0  Max: 511)
	Causes certain error conditions to call BUG().

Writing to /proc/sys/fs/xfs/irix_sgid_inherit is no entry.
  kernel.panic		(Min: 0)
	Another top: not this document's.
)");
    // Bulleted /proc/sys paths share the body that follows them. A directory named in a section
    // resolves its backquoted entries in that section only. Names in a "::" literal block share
    // the paragraph and block, with "::" shown as ":". Names inside prose lines are not entries. A
    // "/proc/sys/...:" line with an indented body is one.
    index_named_entries(index, "kernel", R"(Keys
====

  *  /proc/sys/kernel/keys/root_maxkeys
     /proc/sys/kernel/keys/root_maxbytes

     The maximum number of keys and bytes for root.

  *  /proc/sys/kernel/keys/maxkeys

     The maximum number of keys for other users.

Sysctls
=======

The files can be found in the ``/proc/sys/kernel/seccomp/`` directory:

``actions_avail``:
	A read-only ordered list of return values.

Elsewhere
=========

``actions_logged``:
	No directory named in this section: no entry.

Ptys
====

Total count of pty pairs is limited by sysctls::

    kernel.pty.max = 4096	- global limit
    kernel.pty.nr		- current count of ptys

This is done by writing -1 in /proc/sys/kernel/sched_rt_runtime_us.
Setting kernel.pty.reserve=1 is no entry either.

/proc/sys/kernel/sched_rt_period_us:
  The scheduling period.
)");
    // A heading that names a parameter in backquotes: the text runs to the next section and no
    // further.
    index_named_entries(index, "vm",
                        "Sysctl:\n=======\n``pid namespaced sysctl vm.memfd_noexec``\n\n"
                        "It has 3 values.\n\nOther\n=====\n\nNot about it.\n");
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"fs.xfs.stats_clear", "(Min: 0  Default: 0  Max: 1)\nSetting this to \"1\" clears"},
        {"fs.xfs.panic_mask", "(Min: 0  Default: 0  Max: 511)\nCauses certain"},
        {"fs.xfs.irix_sgid_inherit", "(none)"},
        {"kernel.panic", "(none)"},
        {"kernel.keys.root_maxkeys", "The maximum number of keys and bytes for root."},
        {"kernel.keys.root_maxbytes", "The maximum number of keys and bytes for root."},
        {"kernel.keys.maxkeys", "The maximum number of keys for other users."},
        {"kernel.seccomp.actions_avail", "A read-only ordered list of return values."},
        {"kernel.seccomp.actions_logged", "(none)"},
        {"kernel.actions_logged", "(none)"},
        {"kernel.pty.max", "Total count of pty pairs is limited by sysctls:\n\n"
                           "kernel.pty.max = 4096"},
        {"kernel.pty.nr", "Total count of pty pairs is limited by sysctls:"},
        {"kernel.pty.reserve", "(none)"},
        {"kernel.sched_rt_runtime_us", "(none)"},
        {"kernel.sched_rt_period_us", "The scheduling period."},
        {"vm.memfd_noexec", "pid namespaced sysctl vm.memfd_noexec\n\nIt has 3 values."},
    };
    // Prefix checks again; the final check makes sure the following section is not appended.
    for (const auto &c : cases)
        EXPECT_TRUE(described(index, c.name).starts_with(c.text))
            << c.name << " got: " << described(index, c.name);
    EXPECT_EQ(described(index, "vm.memfd_noexec").find("Not about it"), std::string::npos);
}
