// The tree a snapshot of a fixture directory gives: names, OIDs, types,
// flags, what is listed and what is not, and which snapshot OIDs resolve in.
#include "platform/kernel.h"
#include "platform/procfs/access_flags.h"
#include "platform/procfs/snapshot.h"
#include "tests/procfs/fixture_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace procfs_test;
using mibscope::CTLFLAG_RD;
using mibscope::CTLFLAG_WR;
using mibscope::CTLTYPE_NODE;
using mibscope::CTLTYPE_STRING;
using mibscope::procfs::take_snapshot;

struct expected_node {
    std::string name;
    std::vector<int> oid;
    unsigned type;
};

TEST(ProcfsSnapshot, NamesAndOidsFollowTheSortedTree) {
    fixture_tree t;
    t.dir("kernel");
    // Byte order: upper case first, then '-' (0x2d) < '.' (0x2e) < '0' (0x30).
    for (const char *leaf : {"ostype", "a0", "a.b", "a", "Zed", "a-c"})
        t.file(std::string("kernel/") + leaf, "v\n");
    t.dir("net");
    t.dir("net/lo");
    t.dir("net/eth0.1");
    t.file("net/eth0.1/mtu", "1500\n");
    t.file("abi", "");

    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);

    // Listed in the order all_nodes yields them: each directory comes before its own entries, and
    // its entries come before the next sibling.
    const std::vector<expected_node> expected = {
        {"abi", {1}, CTLTYPE_STRING},
        {"kernel", {2}, CTLTYPE_NODE},
        {"kernel.Zed", {2, 1}, CTLTYPE_STRING},
        {"kernel.a", {2, 2}, CTLTYPE_STRING},
        {"kernel.a-c", {2, 3}, CTLTYPE_STRING},
        {"kernel.a/b", {2, 4}, CTLTYPE_STRING},
        {"kernel.a0", {2, 5}, CTLTYPE_STRING},
        {"kernel.ostype", {2, 6}, CTLTYPE_STRING},
        {"net", {3}, CTLTYPE_NODE},
        {"net.eth0/1", {3, 1}, CTLTYPE_NODE},
        {"net.eth0/1.mtu", {3, 1, 1}, CTLTYPE_STRING},
        {"net.lo", {3, 2}, CTLTYPE_NODE},
    };
    const auto nodes = all_nodes(snap.list);
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const oidtree_object &n = *nodes[i];
        const expected_node &e = expected[i];
        SCOPED_TRACE(e.name);
        EXPECT_STREQ(n.name, e.name.c_str());
        EXPECT_EQ(oid_of(n), e.oid);
        // The level is the OID's length, e.g. 3 for net.eth0/1.mtu at {3, 1, 1}.
        EXPECT_EQ(n.level, e.oid.size());
        EXPECT_EQ(n.type, e.type);
        EXPECT_STREQ(n.description, "");
        EXPECT_EQ(n.label, nullptr);
        ASSERT_NE(n.format, nullptr);
        EXPECT_STREQ(n.format, e.type == CTLTYPE_NODE ? "N" : "A");
        // A directory always has a list (net.lo's is empty); a file has none.
        EXPECT_EQ(n.children != nullptr, e.type == CTLTYPE_NODE);

        // The OID leads back to this very entry.
        bool handler = e.type == CTLTYPE_NODE;
        // handler starts as the opposite of the expected answer, so the check below fails if
        // oidtree_hashandler leaves it unset.
        EXPECT_EQ(oidtree_hashandler(n.oid, n.level, &handler), 0);
        EXPECT_EQ(handler, e.type == CTLTYPE_STRING);
        // Reading by OID goes through the newest snapshot: a directory's OID gives EISDIR and a
        // file's reads with no error.
        const read_result r = read_value(e.oid);
        if (e.type == CTLTYPE_NODE)
            EXPECT_EQ(r.error, EISDIR);
        else
            EXPECT_EQ(r.error, 0) << r.value;
    }
    const read_result mtu = read_value({3, 1, 1});
    // Five bytes: the four digits and a terminating NUL, without the file's trailing newline.
    EXPECT_EQ(mtu.value, std::string("1500", 5));
}

// The fixture's entries belong to the user running the test, so the owner's r and w bits decide RD
// and WR; a directory gets RD from r but no WR even with w set (d0755).
TEST(ProcfsSnapshot, FlagsComeFromTheOwnerModeBits) {
    struct mode_case {
        const char *entry;
        bool directory;
        mode_t mode;
        uint32_t flags;
    };
    const mode_case cases[] = {
        {"f0444", false, 0444, CTLFLAG_RD}, {"f0644", false, 0644, CTLFLAG_RD | CTLFLAG_WR},
        {"f0200", false, 0200, CTLFLAG_WR}, {"f0000", false, 0000, 0},
        {"f0066", false, 0066, 0}, // group and others do not count
        {"d0755", true, 0755, CTLFLAG_RD},  {"d0555", true, 0555, CTLFLAG_RD},
        {"d0000", true, 0000, 0}, // listed all the same
    };
    fixture_tree t;
    for (const mode_case &c : cases) {
        if (c.directory)
            t.dir(c.entry, c.mode);
        else
            t.file(c.entry, "1\n", c.mode);
    }
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    const auto nodes = all_nodes(snap.list);
    // Every entry is listed, d0000 too, and none of the directories has entries of its own, so the
    // counts match.
    ASSERT_EQ(nodes.size(), std::size(cases));
    for (const mode_case &c : cases) {
        SCOPED_TRACE(c.entry);
        const oidtree_object *found = nullptr;
        // Matched by name because the listing is in sorted name order, not in the order of the
        // cases.
        for (const oidtree_object *n : nodes)
            if (std::strcmp(n->name, c.entry) == 0)
                found = n;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->flags, c.flags);
        EXPECT_EQ(found->type, c.directory ? CTLTYPE_NODE : CTLTYPE_STRING);
    }
}

// access_flags is checked on its own, with made-up credentials and no files. It picks one class,
// owner, then group, then other, and uses only that class's bits: for user, a 0620 file of group
// 44 falls in the supplementary group class and gets WR; a 0066 file the user owns gets nothing,
// since the group and other bits are never looked at once the owner class matched.
TEST(ProcfsSnapshot, FlagsFollowTheClassOfTheRunningUser) {
    using mibscope::procfs::access_flags;
    using mibscope::procfs::credentials;
    // uid 0 alone does not make root here: the root field does, which is how ns_root below has uid
    // 0 and no root's bits.
    credentials root{0, 0, {}};
    root.root = true;
    // uid 1000, primary group 100, supplementary groups 27 and 44.
    const credentials user{1000, 100, {27, 44}};
    // Inside a user namespace: uid 0 there is an ordinary user to /proc/sys,
    // and an owner or group the namespace does not map shows as 65534.
    credentials ns_root{0, 0, {65534}};
    ns_root.user_namespace = true;
    // Root's own "unshare -r": the namespace maps its uid 0 to the real root.
    credentials ns_real_root = ns_root;
    ns_real_root.root = true;
    const uint32_t rw = CTLFLAG_RD | CTLFLAG_WR;
    // A read-only mount takes WR away whatever the class gives: root's 0644 file yields RD only,
    // and the owner's 0200 file yields 0.
    const struct {
        const char *what;
        mode_t mode;
        uid_t owner;
        gid_t group;
        const credentials &who;
        bool read_only_mount;
        uint32_t flags;
    } cases[] = {
        {"root: owner bits of anyone's file", S_IFREG | 0644, 1000, 100, root, false, rw},
        {"root: read-only stays read-only", S_IFREG | 0444, 0, 0, root, false, CTLFLAG_RD},
        {"root: write-only", S_IFREG | 0200, 0, 0, root, false, CTLFLAG_WR},
        {"root: group and other bits do not count", S_IFREG | 0066, 0, 0, root, false, 0},
        {"owner", S_IFREG | 0604, 1000, 0, user, false, rw},
        {"owner class even when its bits are fewer", S_IFREG | 0066, 1000, 100, user, false, 0},
        {"primary group", S_IFREG | 0640, 0, 100, user, false, CTLFLAG_RD},
        {"supplementary group", S_IFREG | 0620, 0, 44, user, false, CTLFLAG_WR},
        {"other", S_IFREG | 0604, 0, 0, user, false, CTLFLAG_RD},
        {"root-only file for a user", S_IFREG | 0600, 0, 0, user, false, 0},
        {"directory: never WR", S_IFDIR | 0777, 1000, 100, user, false, CTLFLAG_RD},
        {"namespace root: an unmapped owner is other", S_IFREG | 0644, 65534, 65534, ns_root, false,
         CTLFLAG_RD},
        {"namespace root: an unmapped group is other", S_IFREG | 0464, 65534, 65534, ns_root, false,
         CTLFLAG_RD},
        {"namespace root: its own file (a network namespace's)", S_IFREG | 0644, 0, 0, ns_root,
         false, rw},
        {"namespace root: no root bits on another's file", S_IFREG | 0600, 1000, 100, ns_root,
         false, 0},
        {"the real root in a namespace keeps root's bits", S_IFREG | 0644, 1000, 1000, ns_real_root,
         false, rw},
        {"a user outside any namespace may be nobody", S_IFREG | 0600, 65534, 0,
         credentials{65534, 65534, {}}, false, rw},
        {"read-only mount: root", S_IFREG | 0644, 0, 0, root, true, CTLFLAG_RD},
        {"read-only mount: owner of a write-only file", S_IFREG | 0200, 1000, 0, user, true, 0},
    };
    // The last table case has an owner of 65534 counted as the owner class: outside a namespace
    // that id is an ordinary user.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(access_flags(c.mode, c.owner, c.group, c.who, c.read_only_mount), c.flags);
    }
    // A user namespace's own limits below user/: the owner bits to the
    // namespace's resource admin, whoever owns them; "other" to anyone else.
    credentials admin = ns_root;
    admin.resource_admin = true;
    // Owner and group 65534 are unmapped, so without the resource-admin path the class is other:
    // 0644 gives RD (the second and third checks); only with both the admin credentials and the
    // final argument true do the owner bits give RD and WR.
    EXPECT_EQ(access_flags(S_IFREG | 0644, 65534, 65534, admin, false, true), rw);
    EXPECT_EQ(access_flags(S_IFREG | 0644, 65534, 65534, ns_root, false, true), CTLFLAG_RD);
    EXPECT_EQ(access_flags(S_IFREG | 0644, 65534, 65534, admin, false, false), CTLFLAG_RD);
}

// read_uid_map takes the text of a uid map and a uid. The namespace is the initial one when the
// map is the identity over the whole range (or empty), and the uid is the real root when the line
// whose inside range holds it maps it to 0 outside: in "0 1000 1\n1 0 1", uid 1 falls in the
// second line and maps to 0; in "0 1000 1\n1 100000 65536", uid 5 maps to 100004.
TEST(ProcfsSnapshot, TheUidMapTellsTheInitialNamespaceAndTheRealRoot) {
    using mibscope::procfs::read_uid_map;
    const struct {
        const char *map;
        uid_t uid;
        bool initial;
        bool global_root;
    } cases[] = {
        {"         0          0 4294967295\n", 0, true, true},
        {"         0          0 4294967295\n", 1000, true, false},
        {"", 0, true, true},                                     // no /proc: nothing says otherwise
        {"         0          0          1\n", 0, false, true},  // root's unshare -r
        {"         0       1000          1\n", 0, false, false}, // a user's unshare -r
        {"         0      65534          1\n", 0, false, false}, // nobody's
        {"         0     100000      65536\n", 0, false, false}, // a container
        {"0 1000 1\n1 100000 65536\n", 5, false, false},
        {"0 1000 1\n1 0 1\n", 1, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.map) + " uid " + std::to_string(c.uid));
        const auto facts = read_uid_map(c.map, c.uid);
        EXPECT_EQ(facts.initial, c.initial);
        EXPECT_EQ(facts.global_root, c.global_root);
    }
}

// The snapshot judges flags by the credentials it is given: the fixture's
// files, owned by whoever runs the test, seen from a namespace that does not
// map that owner, and from one that does.
TEST(ProcfsSnapshot, FlagsInAUserNamespaceOnAFixtureTree) {
    using mibscope::procfs::credentials;
    using mibscope::procfs::use_credentials;
    fixture_tree t;
    t.file("a_0644", "1\n", 0644);
    t.file("b_0666", "2\n", 0666);
    t.file("c_0600", "3\n", 0600);
    // uid 0 inside a namespace, with the overflow ids set to the running user's, so the fixture
    // files' real owner and group count as unmapped and only the other bits apply: 0644 gives RD,
    // 0666 RD and WR, 0600 nothing.
    credentials unmapped{0, 0, {}};
    unmapped.user_namespace = true;
    unmapped.overflow_uid = geteuid(); // the files' owner shows as the overflow id
    unmapped.overflow_gid = getegid();
    // Same namespace, but the uid is the files' owner and the overflow uid no longer matches it,
    // so the owner bits apply: all three files give RD and WR.
    credentials mapped = unmapped;
    mapped.uid = geteuid();
    mapped.overflow_uid = 65534;
    const struct {
        const char *what;
        const credentials &user;
        std::vector<uint32_t> flags;
    } cases[] = {
        {"unmapped owner", unmapped, {CTLFLAG_RD, CTLFLAG_RD | CTLFLAG_WR, 0}},
        {"mapped owner",
         mapped,
         {CTLFLAG_RD | CTLFLAG_WR, CTLFLAG_RD | CTLFLAG_WR, CTLFLAG_RD | CTLFLAG_WR}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The credentials are reset before the assertion below, so a failed ASSERT, which returns
        // from the test, cannot leave them in force for later snapshots.
        use_credentials(&c.user);
        held_snapshot snap(take_snapshot(t.root().c_str()));
        use_credentials(nullptr);
        ASSERT_NE(snap.list, nullptr);
        std::vector<uint32_t> flags;
        // Flags come in name order a_0644, b_0666, c_0600, the order of each case's vector.
        for (const oidtree_object *n : all_nodes(snap.list))
            flags.push_back(n->flags);
        EXPECT_EQ(flags, c.flags);
    }
}

// A part of the tree on a read-only mount (a bind mount in a mount namespace
// of a child's own) has no WR flags; the rest keeps them.
TEST(ProcfsSnapshot, NothingOnAReadOnlyMountIsWritable) {
    fixture_tree t;
    t.dir("ro");
    t.dir("ro/deeper");
    t.dir("rw");
    t.file("rw/value", "1\n", 0644);
    t.file("ro/value", "2\n", 0644);
    t.file("ro/deeper/value", "3\n", 0666);
    const std::string ro = t.path("ro");
    // The mounts are made inside in_child and the snapshot is taken there; the result comes back
    // as a string, with a "skip: " prefix when the mounts cannot be made.
    const std::string seen = in_child([&]() -> std::string {
        if (const std::string why = enter_private_mounts(); !why.empty())
            return "skip: " + why;
        // The directory is first bind-mounted on itself so that the read-only remount applies to
        // that subtree only and not to the mount holding the rest of the fixture.
        if (mount(ro.c_str(), ro.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            mount(nullptr, ro.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("skip: cannot bind-mount read-only: ") + std::strerror(errno);
        held_snapshot snap(take_snapshot(t.root().c_str()));
        std::string flags;
        for (const oidtree_object *n : all_nodes(snap.list))
            if (n->type != CTLTYPE_NODE)
                flags += std::string(n->name) + "=" + std::to_string(n->flags >> 30) + " ";
        return flags;
    });
    if (seen.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << seen.substr(6);
    EXPECT_EQ(seen, "ro.deeper.value=2 ro.value=2 rw.value=3 ");
}

// The flags of root's files in a snapshot taken by nobody, and the refusal
// of a read the mode does not allow, in a child that gives up root.
TEST(ProcfsSnapshot, AnOrdinaryUserSeesItsOwnFlags) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to become nobody";
    const passwd *nobody = getpwnam("nobody");
    if (nobody == nullptr)
        GTEST_SKIP() << "no user nobody";
    fixture_tree t;
    // The fixture's root is opened to others so that nobody can list it.
    t.chmod("", 0755);
    t.file("a_root_only", "secret\n", 0600);
    t.file("b_world_readable", "1\n", 0644);
    t.file("c_world_writable", "2\n", 0666);
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    const std::string seen = in_child([&]() -> std::string {
        // Groups and gid are dropped first, while still root: once setuid has run, setgid to
        // another group would be refused.
        if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
            return "cannot become nobody";
        // $TMPDIR may be a directory nobody cannot enter.
        if (access(t.root().c_str(), X_OK) != 0)
            return "skip: nobody cannot reach " + t.root();
        std::string flags;
        held_snapshot snap(take_snapshot(t.root().c_str()));
        for (const oidtree_object *n : all_nodes(snap.list))
            flags += std::string(n->name) + "=" + std::to_string(n->flags >> 30) + " ";
        // OID {1} is a_root_only, first in name order; mode 0600 gives the class other no read
        // bit, hence EACCES. Its flags are 0, b_world_readable's 0644 gives 2, c_world_writable's
        // 0666 gives 3.
        return flags + "read=" + std::to_string(read_value({1}).error);
    });
    if (seen.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << seen.substr(6);
    // RD is 2, WR 1, both 3.
    EXPECT_EQ(seen,
              "a_root_only=0 b_world_readable=2 c_world_writable=3 read=" + std::to_string(EACCES));
}

// The reading is shared among threads; the tree must not show it. A wide and
// a deep part, so that directories change hands at every level, and the
// entries a snapshot leaves out or cuts short.
TEST(ProcfsSnapshot, TheTreeIsTheSameOnAnyNumberOfThreads) {
    fixture_tree t;
    for (int i = 0; i < 40; ++i) {
        // Every third top directory has a dot in its name (top0.dotted, top3.dotted, ...), to
        // check the '/' renaming under threads.
        const std::string top = "top" + std::to_string(i) + (i % 3 == 0 ? ".dotted" : "");
        t.dir(top);
        // Each top has 12 subdirectories of 6 files plus a leaf: 86 entries per top, 3440 in the
        // wide part. sub5 is read-only and p2 write-only, so the flags vary too.
        for (int j = 0; j < 12; ++j) {
            const std::string sub = top + "/sub" + std::to_string(j);
            t.dir(sub, j == 5 ? 0555 : 0755);
            for (int k = 0; k < 6; ++k)
                t.file(sub + "/p" + std::to_string(k), "v\n", k == 2 ? 0200 : 0644);
        }
        t.file(top + "/leaf", "1\n");
    }
    std::string deep = "deep";
    t.dir(deep);
    // Directories down to 30 levels, deeper than a snapshot lists, so the cut at 24 levels is
    // compared as well.
    for (int level = 2; level <= 30; ++level) {
        deep += "/d";
        t.dir(deep);
        t.file(deep + "/x", "1\n");
    }
    // A symlink and a FIFO, which a snapshot leaves out.
    ASSERT_EQ(symlink("top1", t.path("link").c_str()), 0);
    ASSERT_EQ(mkfifo(t.path("fifo").c_str(), 0644), 0);

    // The one-thread snapshot is the reference each multi-threaded dump must equal byte for byte.
    held_snapshot one(take_snapshot(t.root().c_str(), 1));
    ASSERT_NE(one.list, nullptr);
    const std::string expected = tree_dump(one.list);
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 3000);
    for (const unsigned threads : {2u, 3u, 8u}) {
        SCOPED_TRACE(threads);
        held_snapshot shared(take_snapshot(t.root().c_str(), threads));
        ASSERT_NE(shared.list, nullptr);
        EXPECT_EQ(tree_dump(shared.list), expected);
    }
}

TEST(ProcfsSnapshot, UnreadableDirectoryIsANodeWithoutChildren) {
    // Root would read the mode-0000 directory, and the test needs it unreadable.
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads a directory of mode 0000";
    fixture_tree t;
    t.dir("locked");
    t.file("locked/inside", "1\n");
    // The file is created before the directory is locked; otherwise it could not be made.
    t.chmod("locked", 0000);
    t.file("zz", "2\n");
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    const auto nodes = all_nodes(snap.list);
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_STREQ(nodes[0]->name, "locked");
    ASSERT_NE(nodes[0]->children, nullptr);
    // The locked directory is listed with an empty list of children, and its file is absent.
    EXPECT_EQ(nodes[0]->children->first, nullptr);
    // zz still gets OID 2: the unreadable directory keeps its number.
    EXPECT_EQ(oid_of(*nodes[1]), std::vector<int>{2});
}

TEST(ProcfsSnapshot, LinksAndSpecialFilesAreNotListed) {
    fixture_tree outside;
    outside.file("secret", "outside the tree\n");
    outside.dir("elsewhere");
    outside.file("elsewhere/x", "1\n");

    fixture_tree t;
    t.file("b", "1\n");
    // Both links point outside the tree; neither is followed, and the FIFO is skipped.
    ASSERT_EQ(symlink(outside.path("secret").c_str(), t.path("a_link_to_file").c_str()), 0);
    ASSERT_EQ(symlink(outside.path("elsewhere").c_str(), t.path("a_link_to_dir").c_str()), 0);
    ASSERT_EQ(mkfifo(t.path("a_fifo").c_str(), 0644), 0);

    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    const auto nodes = all_nodes(snap.list);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_STREQ(nodes[0]->name, "b");
    // b gets OID 1 even though the three skipped names sort before it: left-out entries take no
    // number.
    EXPECT_EQ(oid_of(*nodes[0]), std::vector<int>{1});
}

TEST(ProcfsSnapshot, DeeperDirectoriesStopAt24Levels) {
    fixture_tree t;
    std::string rel = "d";
    t.dir(rel);
    // 26 nested directories and a file at depth 27.
    for (int i = 1; i < 26; ++i) {
        rel += "/d";
        t.dir(rel);
    }
    t.file(rel + "/leaf", "1\n");
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    const auto nodes = all_nodes(snap.list);
    // Only the first 24 levels are listed; deeper directories and the leaf are not.
    ASSERT_EQ(nodes.size(), 24u);
    const oidtree_object &deepest = *nodes.back();
    EXPECT_EQ(deepest.level, 24u);
    EXPECT_EQ(oid_of(deepest), std::vector<int>(24, 1));
    ASSERT_NE(deepest.children, nullptr);
    // The deepest listed directory has an empty list of children, like an unreadable one.
    EXPECT_EQ(deepest.children->first, nullptr);
}

TEST(ProcfsSnapshot, RootMustBeAReadableDirectory) {
    fixture_tree t;
    t.file("plain", "1\n");
    t.dir("empty");
    errno = 0;
    // A missing root fails with ENOENT and a plain file with ENOTDIR; both return null.
    EXPECT_EQ(take_snapshot(t.path("missing").c_str()), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(take_snapshot(t.path("plain").c_str()), nullptr);
    EXPECT_EQ(errno, ENOTDIR);

    // An empty directory gives a list, not null, with no entries, so OID {1} resolves to nothing.
    held_snapshot empty(take_snapshot(t.path("empty").c_str()));
    ASSERT_NE(empty.list, nullptr);
    EXPECT_EQ(empty.list->first, nullptr);
    EXPECT_EQ(read_value({1}).error, ENOENT);
}

TEST(ProcfsSnapshot, OidsResolveInTheNewestSnapshotStillHeld) {
    fixture_tree one, two;
    one.file("x", "one\n");
    two.file("x", "two\n");
    oidtree_list *first = take_snapshot(one.root().c_str());
    oidtree_list *second = take_snapshot(two.root().c_str());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // With both held, OIDs resolve in the second; freeing it makes the first answer again, and
    // freeing both leaves nothing to resolve.
    EXPECT_EQ(read_value({1}).value, std::string("two", 4));
    oidtree_freemib(second);
    EXPECT_EQ(read_value({1}).value, std::string("one", 4));
    oidtree_freemib(first);
    EXPECT_EQ(read_value({1}).error, ENOENT);
    // Set to true so that the check below shows a failed lookup does not write it.
    bool handler = true;
    errno = 0;
    EXPECT_EQ(oidtree_hashandler(std::vector<int>{1}.data(), 1, &handler), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(handler) << "left untouched on failure";
    oidtree_freemib(nullptr); // harmless
}

TEST(ProcfsSnapshot, ModuleIsLoadedWhenTheRootCanBeRead) {
    fixture_tree t;
    t.file("plain", "1\n");
    using mibscope::procfs::module_loaded;
    // module_loaded is nonzero only for the name "oidprobe" with a readable directory as root;
    // another name, a null name, a missing root or a plain file all give 0.
    EXPECT_NE(module_loaded(t.root().c_str(), "oidprobe"), 0);
    EXPECT_EQ(module_loaded(t.root().c_str(), "other"), 0);
    EXPECT_EQ(module_loaded(t.root().c_str(), nullptr), 0);
    EXPECT_EQ(module_loaded(t.path("missing").c_str(), "oidprobe"), 0);
    EXPECT_EQ(module_loaded(t.path("plain").c_str(), "oidprobe"), 0);

    // When it is not, the box names the root and how /proc is mounted.
    char *text = nullptr;
    // missing_tree_text returns 0 and hands back text the caller releases with free.
    ASSERT_EQ(mibscope::procfs::missing_tree_text("/proc/sys", &text), 0);
    EXPECT_STREQ(text, "The kernel's parameter tree at\n/proc/sys is missing or unreadable.\n\n"
                       "Make sure that /proc is mounted,\nby doing:\n\n"
                       "     # mount -t proc proc /proc\n\nand that this user may read it.");
    std::free(text);
}

} // namespace
