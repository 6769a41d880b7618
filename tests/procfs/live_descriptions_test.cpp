// Descriptions on this machine's real /proc/sys, through the program's own
// entry point, from the documentation package installed here (skipped when
// none is installed).
#include "platform/oidtree.h"
#include "platform/procfs/doc_files.h"
#include "tests/procfs/fixture_tree.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>

namespace {

TEST(LiveDescriptions, MostParametersGetTheirOwnDescription) {
    struct stat st;
    if (stat("/proc/sys", &st) != 0)
        GTEST_SKIP() << "no /proc/sys on this machine";
    const std::string release = mibscope::procfs::kernel_release();
    const std::string docs = mibscope::procfs::find_documentation(MIBSCOPE_DOC_ROOTS, release);
    if (docs.empty())
        GTEST_SKIP() << "no kernel documentation installed (Debian: linux-doc)";
    // Documentation of an older kernel describes fewer of the running one's
    // parameters: Debian 12's own 6.1 describes two thirds of a 6.18
    // kernel's leaves, where that kernel's own describes seven tenths.
    const std::string version = release.substr(0, release.find('.', release.find('.') + 1));
    const std::size_t tenths = docs.find("-" + version + "/") != std::string::npos ? 7 : 6;
    procfs_test::held_snapshot snap(oidtree_mib());
    ASSERT_NE(snap.list, nullptr);
    std::map<std::string, std::string> descriptions;
    std::size_t leaves = 0, described = 0;
    for (const oidtree_object *node : procfs_test::all_nodes(snap.list)) {
        if (node->children != nullptr)
            continue;
        ++leaves;
        described += node->description[0] != '\0';
        descriptions[node->name] = node->description;
    }
    EXPECT_GE(described * 10, leaves * tenths)
        << described << " of " << leaves << " leaves described from " << docs;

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
    };
    for (const auto &k : known) {
        const auto it = descriptions.find(k.name);
        if (it == descriptions.end())
            continue;
        EXPECT_TRUE(it->second.starts_with(k.starts_with)) << k.name << ": " << it->second;
    }
}

} // namespace
