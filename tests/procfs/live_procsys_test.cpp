// The layer on this machine's real /proc/sys, read-only, against Linux's own
// sysctl tool (procps). Nothing here writes a parameter.
#include "platform/kernel.h"
#include "platform/oidtree.h"
#include "platform/procfs/snapshot.h"
#include "tests/procfs/fixture_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace procfs_test;

std::string sysctl_tool() {
    for (const char *path : {"/usr/sbin/sysctl", "/sbin/sysctl"})
        if (access(path, X_OK) == 0)
            return path;
    return {};
}

// Standard output of a fixed command line.
std::string output_of(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        out.append(chunk, n);
    pclose(pipe);
    return out;
}

bool procsys_present() {
    struct stat st;
    return stat("/proc/sys", &st) == 0 && S_ISDIR(st.st_mode);
}

class LiveProcSys : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!procsys_present())
            GTEST_SKIP() << "no /proc/sys on this machine";
        tool_ = sysctl_tool();
        if (tool_.empty())
            GTEST_SKIP() << "procps sysctl is not installed";
    }
    std::string tool_;
};

// The parameter names `sysctl -a -N` would list from a snapshot. sysctl
// leaves out two kinds of files, so they are left out here too:
//  - files whose owner may not read them (write-only triggers such as
//    vm.drop_caches): no CTLFLAG_RD;
//  - the deprecated neighbour-table timers base_reachable_time and
//    retrans_time (their *_ms twins are listed).
std::set<std::string> names_sysctl_lists(const oidtree_list *list) {
    std::set<std::string> names;
    for (const oidtree_object *n : all_nodes(list)) {
        if (n->type != mibscope::CTLTYPE_STRING || !(n->flags & mibscope::CTLFLAG_RD))
            continue;
        const std::string name = n->name;
        const bool neigh = name.find(".neigh.") != std::string::npos;
        auto ends_with = [&](const std::string &tail) {
            return name.size() > tail.size() &&
                   name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
        };
        if (neigh && (ends_with(".base_reachable_time") || ends_with(".retrans_time")))
            continue;
        names.insert(name);
    }
    return names;
}

// The real /proc/sys read on one thread and on every core gives the same
// tree. A namespace or interface that comes or goes in between changes it, so
// a difference is retried a few times before it counts.
TEST_F(LiveProcSys, TheTreeIsTheSameOnAnyNumberOfThreads) {
    const unsigned threads = std::max(mibscope::procfs::snapshot_threads(), 4u);
    std::string one, shared;
    for (int attempt = 0; attempt < 3; ++attempt) {
        held_snapshot a(mibscope::procfs::take_snapshot("/proc/sys", 1));
        held_snapshot b(mibscope::procfs::take_snapshot("/proc/sys", threads));
        ASSERT_NE(a.list, nullptr);
        ASSERT_NE(b.list, nullptr);
        one = tree_dump(a.list);
        shared = tree_dump(b.list);
        if (one == shared)
            break;
    }
    EXPECT_EQ(shared, one);
}

TEST_F(LiveProcSys, NamesMatchSysctl) {
    EXPECT_NE(mibscope::kld_isloaded("oidprobe"), 0);
    EXPECT_EQ(mibscope::kld_isloaded("ipfw"), 0);

    // Entries may come and go (network interfaces, namespaces) while this
    // runs, so the layer is read before and after sysctl: a name that is in
    // both snapshots must be in sysctl's list, and every name sysctl lists
    // must be in at least one of them.
    held_snapshot before(oidtree_mib());
    ASSERT_NE(before.list, nullptr);
    const std::string listed = output_of(tool_ + " -a -N 2>/dev/null");
    held_snapshot after(oidtree_mib());
    ASSERT_NE(after.list, nullptr);

    std::set<std::string> from_sysctl;
    size_t start = 0;
    while (start < listed.size()) {
        size_t end = listed.find('\n', start);
        if (end == std::string::npos)
            end = listed.size();
        if (end > start)
            from_sysctl.insert(listed.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GT(from_sysctl.size(), 100u) << "sysctl -a -N listed almost nothing";

    const auto in_before = names_sysctl_lists(before.list);
    const auto in_after = names_sysctl_lists(after.list);
    for (const std::string &name : in_before)
        if (in_after.count(name) != 0) {
            EXPECT_EQ(from_sysctl.count(name), 1u) << name << " is not listed by sysctl";
        }
    for (const std::string &name : from_sysctl)
        EXPECT_TRUE(in_before.count(name) != 0 || in_after.count(name) != 0)
            << name << " is listed by sysctl only";
}

TEST_F(LiveProcSys, StableValuesMatchSysctlN) {
    held_snapshot snap(oidtree_mib());
    ASSERT_NE(snap.list, nullptr);
    const auto nodes = all_nodes(snap.list);
    for (const char *name :
         {"kernel.ostype", "kernel.osrelease", "kernel.pid_max", "vm.overcommit_memory"}) {
        SCOPED_TRACE(name);
        const oidtree_object *node = nullptr;
        for (const oidtree_object *n : nodes)
            if (std::string(n->name) == name)
                node = n;
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->type, mibscope::CTLTYPE_STRING);
        EXPECT_NE(node->flags & mibscope::CTLFLAG_RD, 0u);

        std::string expected = output_of(tool_ + " -n " + name + " 2>/dev/null");
        ASSERT_FALSE(expected.empty());
        if (expected.back() == '\n')
            expected.pop_back();
        const read_result r = read_value(oid_of(*node));
        ASSERT_EQ(r.error, 0);
        EXPECT_EQ(r.value, expected + '\0');
    }
}

// Inside a user namespace of its own (unshare -U -r), as the running user and
// as nobody: every parameter's RD and WR flags say what the kernel's own
// check lets this user open it for. Files are only opened, never read or
// written.
TEST(LiveProcSysFlags, FlagsMatchWhatTheKernelLetsAUserNamespaceOpen) {
    if (!procsys_present())
        GTEST_SKIP() << "no /proc/sys on this machine";
    struct passwd *nobody = getpwnam("nobody");
    const struct {
        const char *who;
        bool become_nobody;
    } cases[] = {{"the running user", false}, {"nobody", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.who);
        if (c.become_nobody && (geteuid() != 0 || nobody == nullptr))
            continue; // only root can become nobody
        const std::string seen = in_child([&]() -> std::string {
            if (c.become_nobody && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 ||
                                    setuid(nobody->pw_uid) != 0))
                return "cannot become nobody";
            if (const std::string why = enter_user_namespace(); !why.empty())
                return "skip: " + why;
            held_snapshot snap(mibscope::procfs::take_snapshot("/proc/sys", 1u));
            if (snap.list == nullptr)
                return "no snapshot";
            std::size_t checked = 0;
            std::string wrong;
            for (const oidtree_object *n : all_nodes(snap.list)) {
                if (n->type == mibscope::CTLTYPE_NODE)
                    continue;
                const std::string path = "/proc/sys/" + mibscope::procfs::relative_path(*n);
                bool may[2];
                const int modes[2] = {O_RDONLY, O_WRONLY};
                for (int m = 0; m < 2; ++m) {
                    const int fd = open(path.c_str(), modes[m] | O_NONBLOCK | O_CLOEXEC);
                    may[m] = fd >= 0;
                    if (fd >= 0)
                        close(fd);
                }
                const bool rd = (n->flags & mibscope::CTLFLAG_RD) != 0;
                const bool wr = (n->flags & mibscope::CTLFLAG_WR) != 0;
                ++checked;
                if ((rd != may[0] || wr != may[1]) && wrong.size() < 2000)
                    wrong += std::string(n->name) + (rd ? " RD" : "") + (wr ? " WR" : "") +
                             ", opens:" + (may[0] ? " read" : "") + (may[1] ? " write" : "") + "\n";
            }
            return checked == 0 ? "no parameter" : wrong;
        });
        if (seen.rfind("skip: ", 0) == 0)
            GTEST_SKIP() << seen.substr(6);
        EXPECT_EQ(seen, "");
    }
}

// Linux cuts a string at the parameter's own length and still reports the
// whole write: kernel.domainname, in a UTS namespace of a child's own, keeps
// 64 of 70 bytes. Only the value read back tells.
TEST(LiveProcSysValues, TheKernelCutsALongStringAndReportsTheWholeWrite) {
    if (!procsys_present())
        GTEST_SKIP() << "no /proc/sys on this machine";
    const std::string seen = in_child([]() -> std::string {
        if (geteuid() != 0)
            if (const std::string why = enter_user_namespace(); !why.empty())
                return "skip: " + why;
        if (unshare(CLONE_NEWUTS) != 0)
            return std::string("skip: no UTS namespace of its own: ") + std::strerror(errno);
        held_snapshot snap(mibscope::procfs::take_snapshot("/proc/sys", 1u));
        const oidtree_object *node = nullptr;
        for (const oidtree_object *n : all_nodes(snap.list))
            if (std::strcmp(n->name, "kernel.domainname") == 0)
                node = n;
        if (node == nullptr)
            return "skip: no kernel.domainname";
        const std::string typed(70, 'd');
        const int written = mibscope::sysctl(node->oid, static_cast<unsigned>(node->level), nullptr,
                                             nullptr, typed.c_str(), typed.size() + 1);
        const read_result now = read_value(oid_of(*node));
        return "write=" + std::to_string(written) + " read=" + std::to_string(now.error) +
               " length=" + std::to_string(now.value.size());
    });
    if (seen.rfind("skip: ", 0) == 0)
        GTEST_SKIP() << seen.substr(6);
    EXPECT_EQ(seen, "write=0 read=0 length=65"); // 64 bytes and the NUL
}

} // namespace
