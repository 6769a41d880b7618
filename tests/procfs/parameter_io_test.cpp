// sysctl() on a fixture tree: size probes, reads and writes of parameter
// files, and the errno of each way they fail.
#include "platform/kernel.h"
#include "platform/procfs/open_beneath.h"
#include "platform/procfs/snapshot.h"
#include "tests/procfs/fixture_tree.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace procfs_test;
using mibscope::procfs::take_snapshot;

// Values come back with a NUL after their text, and a probe's size counts that NUL, so every
// expected value below is built through this.
std::string with_nul(const std::string &s) {
    return s + '\0';
}

// Each case's raw content differs from its expected value by at most one trailing newline; "x\n\n"
// shows that only one is removed, and the 4095 bytes and newline case is a file of exactly 4096
// bytes.
TEST(ProcfsValues, ReadGivesTheContentLessOneTrailingNewline) {
    const std::string big(100000, 'x'); // far beyond the first read buffer
    struct value_case {
        const char *what;
        std::string content;
        std::string value;
    };
    const value_case cases[] = {
        {"newline", "1\n", "1"},
        {"no newline", "Linux", "Linux"},
        {"multi-line", "a b\nc\td\n", "a b\nc\td"},
        {"empty", "", ""},
        {"only a newline", "\n", ""},
        {"two newlines", "x\n\n", "x\n"},
        {"exactly the first buffer", std::string(4095, 'y') + "\n", std::string(4095, 'y')},
        {"large", big + "\n", big},
    };
    fixture_tree t;
    for (size_t i = 0; i < std::size(cases); ++i)
        t.file({'v', static_cast<char>('0' + i)}, cases[i].content);
    // The oids passed to read_value below are looked up in this snapshot, so it stays held for the
    // whole loop.
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Files v0..v7 sort in that order.
        const read_result r = read_value({static_cast<int>(i) + 1});
        ASSERT_EQ(r.error, 0) << r.value;
        // For "1\n" the expected value is "1" and a NUL, two bytes in all.
        EXPECT_EQ(r.value, with_nul(cases[i].value));
    }
}

TEST(ProcfsValues, ABufferTooSmallIsEnomem) {
    fixture_tree t;
    t.file("v", "hello\n");
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);

    size_t size = 0;
    // A probe passes no buffer, only a size: "hello\n" gives 6, the five letters and the NUL, with
    // the newline not counted.
    ASSERT_EQ(sysctl_error({1}, nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, 6u);

    char buffer[16] = {};
    size_t length = 5;
    // A buffer one byte short of the 6 needed is refused as ENOMEM rather than given a cut value.
    EXPECT_EQ(sysctl_error({1}, buffer, &length, nullptr, 0), ENOMEM);
    length = 6;
    // A buffer of exactly the probed size is enough, and length is set to the number of bytes
    // copied.
    EXPECT_EQ(sysctl_error({1}, buffer, &length, nullptr, 0), 0);
    EXPECT_EQ(length, 6u);
    EXPECT_EQ(std::string(buffer, length), with_nul("hello"));
}

// The size probe has to read the file; the read that follows at once uses
// what it read. Any other call in between, or a new snapshot, makes the read
// open the file again, and separate reads always see the file as it is.
TEST(ProcfsValues, AProbeThenItsReadOpenTheFileOnce) {
    using mibscope::procfs::value_file_opens;
    fixture_tree t;
    t.file("a", "one\n");
    t.file("b", "two\n");
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);

    // This counts the layer's opens of value files; one plain read_value is expected to cost
    // exactly one open.
    std::size_t before = value_file_opens();
    EXPECT_EQ(read_value({1}).value, with_nul("one"));
    EXPECT_EQ(value_file_opens() - before, 1u);

    // Changed between two separate reads: the second shows the change.
    t.file("a", "a longer value\n");
    EXPECT_EQ(read_value({1}).value, with_nul("a longer value"));

    char buffer[64];
    size_t size = 0;
    size_t length = sizeof buffer;
    const std::string value = with_nul("three");
    struct between_case {
        const char *what;
        std::function<void()> call;
    };
    // Each case runs between a probe and its read; whichever call it is, the read that follows
    // must not use the content the probe kept.
    const between_case cases[] = {
        {"probe of another node", [&] { sysctl_error({2}, nullptr, &size, nullptr, 0); }},
        {"read of another node", [&] { sysctl_error({2}, buffer, &length, nullptr, 0); }},
        {"write of the node",
         [&] { sysctl_error({1}, nullptr, nullptr, value.data(), value.size()); }},
        {"new snapshot", [&] { oidtree_freemib(take_snapshot(t.root().c_str())); }},
    };
    for (const between_case &c : cases) {
        SCOPED_TRACE(c.what);
        // The file is reset to "before", so the probe reports 7 bytes (six letters and the NUL);
        // the file is then changed to "after", so a read of what the probe kept would show
        // "before" and fail the check.
        t.file("a", "before\n");
        ASSERT_EQ(sysctl_error({1}, nullptr, &size, nullptr, 0), 0);
        EXPECT_EQ(size, 7u);
        c.call();
        t.file("a", "after\n");
        before = value_file_opens();
        length = sizeof buffer;
        ASSERT_EQ(sysctl_error({1}, buffer, &length, nullptr, 0), 0);
        EXPECT_EQ(std::string(buffer, length), with_nul("after"));
        // A single open shows that the read went back to the file instead of using the probe's
        // copy.
        EXPECT_EQ(value_file_opens() - before, 1u);
    }
}

// The bytes up to the first NUL, or all of them when there is none, reach the file with a newline
// added.
TEST(ProcfsValues, WriteSendsTheTextBeforeTheNulAndANewline) {
    struct write_case {
        const char *what;
        std::string sent; // newlen is its size
        std::string file_after;
    };
    // The old content is longer than every new one: the file is cut to what
    // was written.
    const write_case cases[] = {
        {"string with its NUL", with_nul("new"), "new\n"},
        {"bytes after the NUL", std::string("42\0junk", 7), "42\n"},
        {"no NUL", "abc", "abc\n"},
        {"empty string", with_nul(""), "\n"},
        {"no byte at all", "", "\n"},
    };
    for (const write_case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture_tree t;
        t.file("v", "an old value longer than the new one\n");
        held_snapshot snap(take_snapshot(t.root().c_str()));
        ASSERT_NE(snap.list, nullptr);
        // No old buffer is given, so this is a pure write with newlen set to the size of sent;
        // "42\0junk" is 7 bytes, but only "42\n" reaches the file.
        EXPECT_EQ(sysctl_error({1}, nullptr, nullptr, c.sent.data(), c.sent.size()), 0);
        EXPECT_EQ(t.content("v"), c.file_after);
        // Reading back drops the newline the write added: "new\n" reads as "new" and a NUL.
        EXPECT_EQ(read_value({1}).value, with_nul(c.file_after.substr(0, c.file_after.size() - 1)));
    }
}

// Linux reads one page less a byte of a write and, for a numeric parameter,
// reports the rest as taken: a longer text is refused whole, never cut.
TEST(ProcfsValues, AWriteLongerThanOneWriteTakesIsRefusedWhole) {
    fixture_tree t;
    t.file("v", "old\n");
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    // The text is one byte past the limit, and with its NUL the write passes SYSCTL_MAX_WRITE + 2
    // bytes; it must fail with E2BIG and leave the file as it was.
    std::string text(mibscope::SYSCTL_MAX_WRITE + 1, '7');
    EXPECT_EQ(sysctl_error({1}, nullptr, nullptr, text.c_str(), text.size() + 1), E2BIG);
    EXPECT_EQ(t.content("v"), "old\n");
    // Exactly SYSCTL_MAX_WRITE bytes of text are taken whole, with the newline added after them.
    text.pop_back();
    EXPECT_EQ(sysctl_error({1}, nullptr, nullptr, text.c_str(), text.size() + 1), 0);
    EXPECT_EQ(t.content("v"), text + "\n");
}

// A regular file's writes are cut short by the file size limit: with a limit
// of 0 every write fails (EFBIG), with a limit of 3 a write takes 3 bytes.
TEST(ProcfsValues, AFailedWriteLeavesTheFileAndAShortOneIsReportedAsPartial) {
    struct limit_case {
        rlim_t limit;
        int error;
        std::string file_after;
    };
    const limit_case cases[] = {
        {0, EFBIG, "old value\n"},
        {3, mibscope::SYSCTL_EPARTIAL, "hel"},
    };
    const std::string value = with_nul("hello");
    for (const limit_case &c : cases) {
        SCOPED_TRACE(c.limit);
        fixture_tree t;
        t.file("v", "old value\n");
        held_snapshot snap(take_snapshot(t.root().c_str()));
        ASSERT_NE(snap.list, nullptr);

        // The limit is lowered only around the single write and restored before any check, so a
        // failing expectation never leaves the process limited.
        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const rlimit limited{c.limit, saved.rlim_max};
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; while
        // it is ignored, the write returns an error instead.
        const auto old_handler = signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        const int error = sysctl_error({1}, nullptr, nullptr, value.data(), value.size());
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, old_handler);

        // With limit 3, only "hel" of "hello\n" lands, and this is reported as SYSCTL_EPARTIAL
        // rather than success; with limit 0 the result is EFBIG and the old content stays intact.
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(t.content("v"), c.file_after);
    }
}

TEST(ProcfsValues, ReadsStopAtTheSizeCap) {
    using mibscope::procfs::max_value_size;
    fixture_tree t;
    // max_value_size - 1 bytes plus the newline fill the cap exactly, so the probe reports
    // max_value_size: the newline is dropped and the NUL added.
    t.file("a_at_cap", std::string(max_value_size - 1, 'x') + "\n");
    // This file is one byte over the cap and has no newline to drop, so its value cannot be taken.
    t.file("b_past_cap", std::string(max_value_size + 1, 'x'));
    t.file("c_endless", "");
    // A sparse file of 1 TiB stands in for a file whose reads never end.
    ASSERT_EQ(truncate(t.path("c_endless").c_str(), off_t{1} << 40), 0);
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);

    size_t size = 0;
    EXPECT_EQ(sysctl_error({1}, nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, max_value_size);
    // A value the read cannot take: the probe gives a nominal size, and the
    // read that follows fails with the reason, whether it uses what the probe
    // kept or reads the file itself.
    char buffer[16];
    // In sorted order, oid 2 is b_past_cap and oid 3 is c_endless.
    for (int oid : {2, 3}) {
        SCOPED_TRACE(oid);
        size = 0;
        EXPECT_EQ(sysctl_error({oid}, nullptr, &size, nullptr, 0), 0);
        EXPECT_EQ(size, 1u);
        size_t length = sizeof buffer;
        // length keeps its value when the read fails.
        EXPECT_EQ(sysctl_error({oid}, buffer, &length, nullptr, 0), EFBIG);
        EXPECT_EQ(length, sizeof buffer);
        // Repeating the read covers the other of the two paths named above, so both paths must end
        // in EFBIG.
        EXPECT_EQ(sysctl_error({oid}, buffer, &length, nullptr, 0), EFBIG);
    }
}

// A directory on the path replaced by a link after the snapshot: nothing
// outside the tree is read or written, whichever way the path is resolved.
TEST(ProcfsValues, ALinkInPlaceOfADirectoryIsNotFollowed) {
    test_support::temp_dir outside("procfs-outside");
    const std::string target = outside.path() + "/x";
    test_support::write_file(target, "outside\n");

    fixture_tree t;
    t.dir("dir");
    t.file("dir/x", "inside\n");
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    // After the snapshot, dir is swapped for a link to a directory outside the tree that holds an
    // x of its own.
    t.remove("dir");
    ASSERT_EQ(symlink(outside.path().c_str(), t.path("dir").c_str()), 0);

    // Node 1.1 is dir/x, and reaching it now means crossing the link, which is refused as ELOOP
    // for a read and a write alike.
    EXPECT_EQ(read_value({1, 1}).error, ELOOP);
    const std::string value = with_nul("written");
    EXPECT_EQ(sysctl_error({1, 1}, nullptr, nullptr, value.data(), value.size()), ELOOP);
    // The outside file is unchanged, so the refused write went nowhere.
    EXPECT_EQ(test_support::read_file(target), "outside\n");

    using mibscope::procfs::open_beneath;
    using mibscope::procfs::resolver;
    // Both resolvers must refuse, whichever way the automatic one resolves the path.
    for (const resolver how : {resolver::automatic, resolver::walk_only}) {
        SCOPED_TRACE(how == resolver::automatic ? "automatic" : "walk");
        errno = 0;
        EXPECT_EQ(open_beneath(t.root().c_str(), "dir/x", O_RDONLY, how), -1);
        EXPECT_EQ(errno, ELOOP);
        errno = 0;
        // The link as the last component is refused too, rather than opened as the directory it
        // points to.
        EXPECT_EQ(open_beneath(t.root().c_str(), "dir", O_RDONLY, how), -1);
        EXPECT_EQ(errno, ELOOP);
    }
    EXPECT_EQ(test_support::read_file(target), "outside\n");
}

TEST(ProcfsValues, TheWalkOpensWhatOpenat2Opens) {
    using mibscope::procfs::open_beneath;
    using mibscope::procfs::resolver;
    fixture_tree t;
    t.dir("a");
    // Mode 0311 lets the owner pass through a/b but not list it, so opening a/b/c must not need to
    // read that directory.
    t.dir("a/b", 0311); // searchable, not readable
    t.file("a/b/c", "deep\n");
    t.file("top", "top\n");
    const struct {
        const char *path;
        int error;
    } cases[] = {{"a/b/c", 0}, {"top", 0}, {"top/c", ENOTDIR}, {"a/none", ENOENT}};
    // The same paths must give the same errno under both resolvers.
    for (const resolver how : {resolver::automatic, resolver::walk_only}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(c.path);
            errno = 0;
            const int fd = open_beneath(t.root().c_str(), c.path, O_RDONLY | O_CLOEXEC, how);
            // errno is cleared before each call, so a success must leave it at 0.
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(fd >= 0, c.error == 0);
            if (fd >= 0)
                close(fd);
        }
    }
}

TEST(ProcfsValues, FailuresReportTheirErrno) {
    // A probe passes only a size, a read passes a 64-byte buffer, and a write passes only new
    // data.
    enum class op { probe, read, write };
    struct failure_case {
        const char *what;
        std::vector<int> oid;
        op operation;
        int error;
        // This runs after the snapshot is taken, so the snapshot still has the old node while the
        // filesystem beneath it has changed.
        std::function<void(const fixture_tree &)> after_snapshot;
    };
    // Fixture: 1 = dir (with 1.1 = dir/x), 2 = file.
    const failure_case cases[] = {
        {"unknown top-level", {9}, op::probe, ENOENT, {}},
        {"below a file", {2, 1}, op::read, ENOENT, {}},
        {"component 0", {0}, op::probe, ENOENT, {}},
        {"negative component", {-1}, op::probe, ENOENT, {}},
        {"no component", {}, op::probe, ENOENT, {}},
        {"too many components", std::vector<int>(25, 1), op::probe, ENOENT, {}},
        {"unknown write", {3}, op::write, ENOENT, {}},
        {"probe a directory", {1}, op::probe, EISDIR, {}},
        {"read a directory", {1}, op::read, EISDIR, {}},
        {"write a directory", {1}, op::write, EINVAL, {}},
        {"probe a removed file",
         {2},
         op::probe,
         ENOENT,
         [](const fixture_tree &t) { t.remove("file"); }},
        {"write a removed file",
         {2},
         op::write,
         ENOENT,
         [](const fixture_tree &t) { t.remove("file"); }},
        {"read below a removed dir",
         {1, 1},
         op::read,
         ENOENT,
         [](const fixture_tree &t) { t.remove("dir"); }},
        {"read a file now a directory",
         {2},
         op::read,
         EISDIR,
         [](const fixture_tree &t) {
             // A directory now stands where the snapshot saw a file.
             t.remove("file");
             t.dir("file");
         }},
        {"write a file now a directory",
         {2},
         op::write,
         EISDIR,
         [](const fixture_tree &t) {
             t.remove("file");
             t.dir("file");
         }},
        {"read a file now a link",
         {2},
         op::read,
         ELOOP,
         [](const fixture_tree &t) {
             t.remove("file");
             // The link points at a file inside the tree, yet the read still fails with ELOOP: the
             // link is refused whatever its target.
             ASSERT_EQ(symlink(t.path("dir/x").c_str(), t.path("file").c_str()), 0);
         }},
        {"probe a file now a FIFO",
         {2},
         op::probe,
         ENOENT,
         [](const fixture_tree &t) {
             t.remove("file");
             // A FIFO is not treated as a parameter: probing and reading it report ENOENT instead
             // of waiting for a writer.
             ASSERT_EQ(mkfifo(t.path("file").c_str(), 0644), 0);
         }},
        {"read a file now a FIFO",
         {2},
         op::read,
         ENOENT,
         [](const fixture_tree &t) {
             t.remove("file");
             ASSERT_EQ(mkfifo(t.path("file").c_str(), 0644), 0);
         }},
        {"write a file now a FIFO",
         {2},
         op::write,
         ENXIO, // no reader: refused, no hang
         [](const fixture_tree &t) {
             t.remove("file");
             ASSERT_EQ(mkfifo(t.path("file").c_str(), 0644), 0);
         }},
    };
    for (const failure_case &c : cases) {
        SCOPED_TRACE(c.what);
        fixture_tree t;
        t.dir("dir");
        t.file("dir/x", "in dir\n");
        t.file("file", "old\n");
        held_snapshot snap(take_snapshot(t.root().c_str()));
        ASSERT_NE(snap.list, nullptr);
        // Cases without a change leave the fixture exactly as the snapshot saw it.
        if (c.after_snapshot)
            c.after_snapshot(t);

        char buffer[64] = {};
        size_t length = sizeof buffer;
        const std::string value = with_nul("new");
        switch (c.operation) {
        case op::probe:
            EXPECT_EQ(sysctl_error(c.oid, nullptr, &length, nullptr, 0), c.error);
            break;
        case op::read:
            EXPECT_EQ(sysctl_error(c.oid, buffer, &length, nullptr, 0), c.error);
            EXPECT_EQ(length, sizeof buffer) << "length untouched on failure";
            break;
        case op::write:
            EXPECT_EQ(sysctl_error(c.oid, nullptr, nullptr, value.data(), value.size()), c.error);
            break;
        }
        // Nothing of the fixture was written.
        if (c.oid != std::vector<int>{2} && access(t.path("file").c_str(), F_OK) == 0) {
            EXPECT_EQ(t.content("file"), "old\n");
        }
    }
}

TEST(ProcfsValues, RefusalsOfTheFileModeComeBackAsEacces) {
    // Root passes file mode checks, so the refusals below could not happen for root.
    if (geteuid() == 0)
        GTEST_SKIP() << "root is not refused by a file's mode";
    fixture_tree t;
    t.file("read_only", "1\n", 0444);
    t.file("write_only", "2\n", 0200);
    held_snapshot snap(take_snapshot(t.root().c_str()));
    ASSERT_NE(snap.list, nullptr);
    const std::string value = with_nul("9");
    // In sorted order, read_only is oid 1 and write_only is oid 2; writing the first and reading
    // the second must each give EACCES, and the refused write leaves the content unchanged.
    EXPECT_EQ(sysctl_error({1}, nullptr, nullptr, value.data(), value.size()), EACCES);
    EXPECT_EQ(t.content("read_only"), "1\n");
    EXPECT_EQ(read_value({2}).error, EACCES);
}

} // namespace
