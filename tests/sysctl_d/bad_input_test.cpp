// Configuration files that are broken, hostile or huge: each is listed with
// what became of it, never a crash, a hang or a wrong origin.
#include "tests/sysctl_d/config_fixture.h"

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

using sysctl_d_test::config_fixture;
using strings = std::vector<std::string>;

// The source listed as `where`, or null.
const bootconf_source *source_at(config_fixture &f, const bootconf &c, const std::string &where) {
    for (std::size_t s = 0; s < c.source_count; ++s)
        if (f.where(s) == where)
            return &c.sources[s];
    return nullptr;
}

// Entries that are not regular files: a FIFO (opening it would block), a
// link to a FIFO, a link loop, a dangling link, a directory named *.conf. None
// of them is read; the link that names a name masks the files below it.
TEST(SysctlDBadInput, EntriesThatAreNotFilesAreListedWithTheirReason) {
    config_fixture f;
    f.param("vm/swappiness");
    std::filesystem::create_directories(f.path("etc/sysctl.d/dir.conf"));
    ASSERT_EQ(mkfifo(f.path("etc/sysctl.d/10-fifo.conf").c_str(), 0644), 0);
    f.link("etc/sysctl.d/20-to-fifo.conf", "10-fifo.conf");
    f.link("etc/sysctl.d/30-loop.conf", "30-loop.conf");
    f.link("etc/sysctl.d/40-dangling.conf", "nowhere");
    f.file("usr/lib/sysctl.d/30-loop.conf", "vm.swappiness = 1\n");
    f.file("usr/lib/sysctl.d/50-ok.conf", "vm.swappiness = 2\n");
    const bootconf &c = f.read();
    const bootconf_source *fifo = source_at(f, c, "etc/sysctl.d/10-fifo.conf");
    ASSERT_NE(fifo, nullptr);
    EXPECT_EQ(fifo->state, BOOTCONF_UNREADABLE);
    EXPECT_EQ(std::string(fifo->note), "not a regular file: the boot skips it");
    const bootconf_source *to_fifo = source_at(f, c, "etc/sysctl.d/20-to-fifo.conf");
    ASSERT_NE(to_fifo, nullptr);
    EXPECT_EQ(std::string(to_fifo->note), "not a regular file");
    const bootconf_source *loop = source_at(f, c, "etc/sysctl.d/30-loop.conf");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->state, BOOTCONF_UNREADABLE);
    EXPECT_EQ(std::string(loop->note), "Too many levels of symbolic links");
    EXPECT_EQ(source_at(f, c, "usr/lib/sysctl.d/30-loop.conf")->state, BOOTCONF_MASKED);
    EXPECT_EQ(std::string(source_at(f, c, "etc/sysctl.d/40-dangling.conf")->note),
              "No such file or directory");
    EXPECT_EQ(source_at(f, c, "etc/sysctl.d/dir.conf")->state, BOOTCONF_UNREADABLE);
    EXPECT_EQ(f.winner("vm.swappiness"), "usr/lib/sysctl.d/50-ok.conf:1 = 2");
}

// A device node in place of a file is skipped (never opened); a link to a
// device other than /dev/null masks as /dev/null does.
TEST(SysctlDBadInput, ADeviceIsNeverOpened) {
    config_fixture f;
    f.param("vm/swappiness");
    f.link("etc/sysctl.d/10-zero.conf", "/dev/zero");
    f.file("usr/lib/sysctl.d/10-zero.conf", "vm.swappiness = 1\n");
    if (geteuid() == 0) {
        ASSERT_EQ(mknod(f.path("etc/sysctl.d/20-dev.conf").c_str(), S_IFCHR | 0644, makedev(1, 3)),
                  0);
    }
    const bootconf &c = f.read();
    EXPECT_EQ(source_at(f, c, "etc/sysctl.d/10-zero.conf")->state, BOOTCONF_MASKED);
    EXPECT_EQ(f.winner("vm.swappiness"), "none");
    if (geteuid() == 0) {
        EXPECT_EQ(std::string(source_at(f, c, "etc/sysctl.d/20-dev.conf")->note),
                  "not a regular file: the boot skips it");
    }
}

// A file and a directory that cannot be read, as a user other than root
// meets them (root reads through any mode, so the check runs as nobody).
TEST(SysctlDBadInput, UnreadableFilesAndDirectoriesGiveTheirReason) {
    config_fixture f;
    f.param("vm/swappiness");
    f.file("etc/sysctl.d/10-secret.conf", "vm.swappiness = 1\n");
    f.file("run/sysctl.d/20-ok.conf", "vm.swappiness = 2\n");
    f.file("usr/lib/sysctl.d/30-hidden.conf", "vm.swappiness = 3\n");
    chmod(f.path("etc/sysctl.d/10-secret.conf").c_str(), 0);
    chmod(f.path("usr/lib/sysctl.d").c_str(), 0);
    chmod(f.root().c_str(), 0755);
    auto check = [&] {
        const bootconf &c = f.read();
        bool ok = f.winner("vm.swappiness") == "run/sysctl.d/20-ok.conf:1 = 2";
        const bootconf_source *secret = source_at(f, c, "etc/sysctl.d/10-secret.conf");
        ok = ok && secret && secret->state == BOOTCONF_UNREADABLE &&
             std::string(secret->note) == "Permission denied";
        const bootconf_source *dir = source_at(f, c, "usr/lib/sysctl.d");
        ok = ok && dir && dir->state == BOOTCONF_UNREADABLE &&
             std::string(dir->note) == "Permission denied";
        return ok;
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    // The check runs as nobody, who must be able to reach the fixture.
    for (std::filesystem::path p = std::filesystem::path(f.root()).parent_path();
         p != p.root_path(); p = p.parent_path()) {
        struct stat st;
        if (stat(p.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0)
            GTEST_SKIP() << p << " is closed to other users; the check runs as nobody";
    }
    EXPECT_EXIT(
        {
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(2);
            _exit(check() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// A 1 GB file (sparse: it costs no disk) is read up to the cap and says so;
// binary junk gives bad lines and no assignment; a line of a megabyte ends
// its file as it ends the boot's reading.
TEST(SysctlDBadInput, HugeFilesJunkAndLongLines) {
    config_fixture f;
    f.param("vm/swappiness");
    f.file("etc/sysctl.d/10-huge.conf", "vm.swappiness = 10\n");
    {
        const int fd = open(f.path("etc/sysctl.d/10-huge.conf").c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(ftruncate(fd, off_t{1} << 30), 0);
        close(fd);
    }
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919) % 251 + 1);
    f.file("etc/sysctl.d/20-junk.conf", junk);
    f.file("etc/sysctl.d/30-long.conf",
           "vm.swappiness = 30\n" + std::string(2 << 20, 'k') + "\nvm.swappiness = 31\n");
    const bootconf &c = f.read();
    const bootconf_source *huge = source_at(f, c, "etc/sysctl.d/10-huge.conf");
    ASSERT_NE(huge, nullptr);
    EXPECT_TRUE(huge->capped);
    EXPECT_EQ(std::string(huge->note), "only its first 16 MiB read");
    EXPECT_EQ(f.winner("vm.swappiness"), "etc/sysctl.d/30-long.conf:1 = 30");
    std::size_t bad = 0;
    for (std::size_t i = 0; i < c.line_count; ++i)
        bad += c.lines[i].kind == BOOTCONF_BAD;
    EXPECT_GT(bad, 0u);
    const bootconf_line &last = c.lines[c.line_count - 1];
    EXPECT_EQ(f.at(c.line_count - 1), "etc/sysctl.d/30-long.conf:2");
    EXPECT_EQ(last.kind, BOOTCONF_BAD);
}

// Keys with blanks inside name no parameter; CRLF files read as LF ones.
TEST(SysctlDBadInput, KeysWithSpacesAndCrlf) {
    config_fixture f;
    f.param("vm/swappiness");
    f.file("etc/sysctl.d/10.conf",
           "vm. swappiness = 1\r\nvm swappiness = 2\r\nvm.swappiness = 3\r\n");
    f.read();
    EXPECT_EQ(f.names(), (strings{"vm.swappiness", "vm. swappiness", "vm swappiness"}));
    EXPECT_EQ(f.winner("vm.swappiness"), "etc/sysctl.d/10.conf:3 = 3");
}

// Ten thousand files, a glob matching every parameter, and a glob of a
// thousand stars: all resolved, in order.
TEST(SysctlDBadInput, ManyFilesAndGreedyGlobs) {
    config_fixture f;
    for (int i = 0; i < 50; ++i)
        f.param("p/n" + std::to_string(i));
    for (int i = 0; i < 10000; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "etc/sysctl.d/%05d.conf", i);
        f.file(name, "p.n" + std::to_string(i % 50) + " = " + std::to_string(i) + "\n");
    }
    f.file("etc/sysctl.d/99999-all.conf", "*.* = all\n" + std::string(1000, '*') + ".n7 = stars\n");
    const bootconf &c = f.read();
    EXPECT_EQ(c.source_count, 10002u);
    EXPECT_EQ(c.param_count, 50u);
    // Full keys beat both globs.
    EXPECT_EQ(f.winner("p.n7"), "etc/sysctl.d/09957.conf:1 = 9957");
    std::filesystem::remove_all(f.path("etc/sysctl.d"));
    f.file("etc/sysctl.d/10.conf", "*.* = all\n" + std::string(1000, '*') + ".n7 = stars\n");
    f.read();
    EXPECT_EQ(f.names().size(), 50u);
    EXPECT_EQ(f.winner("p.n3"), "etc/sysctl.d/10.conf:1 = all");
    EXPECT_EQ(f.winner("p.n7"), "etc/sysctl.d/10.conf:2 = stars");
}

} // namespace
