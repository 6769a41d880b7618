// The in-memory kernel that the unit tests stand on, seen through the FreeBSD
// layer above it and by its own sysctl(): its tree, its probe/read/write
// contract, FreeBSD's lookup and meta-entry rules, and its fault injection.
#include "tests/support/fake_kernel.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/freebsd/system_sysctl.h"
#include "platform/kernel.h"
#include "platform/oidtree.h"

namespace {

using bytes = std::vector<unsigned char>;
using fake_kernel::op;

const char *const fixture = R"(
# a small MIB
kern          | node   | RD
kern.ostype   | string | RD     | A  | Free\x42SD | OS \| name\n
kern.maxfiles | int    | RW     | I  | -2,0x10    |            | no
kern.empty    | node   | RD
net           | node   | RD+TUN | ~  | ~          |            | fail | 7
net.u8        | u8     | RW     | CU | 255,-1
net.raw       | opaque | 0x80000000 | S | x:01ff
)";

struct tree {
    oidtree_list *list = oidtree_mib();
    ~tree() { oidtree_freemib(list); }
};

std::vector<int> oid(const oidtree_object *o) {
    return std::vector<int>(o->oid, o->oid + o->level);
}

class FakeKernel : public testing::Test {
  protected:
    void SetUp() override { fake_kernel::load(fixture); }

    // A sysctl call on a node by name.
    int call(const std::string &name, void *oldp, size_t *oldlenp, const void *newp = nullptr,
             size_t newlen = 0) {
        auto o = fake_kernel::oid_of(name);
        return mibscope::sysctl(o.data(), static_cast<unsigned>(o.size()), oldp, oldlenp, newp,
                                newlen);
    }
};

TEST_F(FakeKernel, BuildsAFreshTreeFromTheDescription) {
    tree t;
    ASSERT_NE(t.list, nullptr);
    oidtree_object *kern = t.list->first;
    ASSERT_NE(kern, nullptr);
    EXPECT_STREQ(kern->name, "kern");
    EXPECT_EQ(oid(kern), (std::vector<int>{1}));
    EXPECT_EQ(kern->type, mibscope::CTLTYPE_NODE);
    EXPECT_EQ(kern->flags, mibscope::CTLFLAG_RD);
    EXPECT_STREQ(kern->format, ""); // '~' and nothing: the empty format

    oidtree_object *ostype = kern->children->first;
    EXPECT_STREQ(ostype->name, "kern.ostype");
    EXPECT_EQ(oid(ostype), (std::vector<int>{1, 1}));
    EXPECT_EQ(ostype->level, 2u);
    EXPECT_STREQ(ostype->format, "A");
    EXPECT_STREQ(ostype->description, "OS | name\n");
    EXPECT_EQ(ostype->children, nullptr);

    oidtree_object *empty = ostype->next->next;
    EXPECT_STREQ(empty->name, "kern.empty");
    EXPECT_EQ(empty->children, nullptr); // a node without children: no list
    EXPECT_EQ(empty->next, nullptr);

    oidtree_object *net = kern->next;
    EXPECT_EQ(oid(net), (std::vector<int>{7}));
    EXPECT_EQ(net->flags, mibscope::CTLFLAG_RD | mibscope::CTLFLAG_TUN);
    EXPECT_EQ(oid(net->children->first), (std::vector<int>{7, 1})); // below an explicit OID
    EXPECT_EQ(net->children->first->next->flags, mibscope::CTLFLAG_RD);

    // Each call hands out a tree of its own.
    tree other;
    EXPECT_NE(other.list, t.list);
    EXPECT_NE(other.list->first, t.list->first);
    EXPECT_EQ(fake_kernel::live_trees(), 2);
}

TEST_F(FakeKernel, ValuesAreStoredInTheTypesLayout) {
    EXPECT_EQ(fake_kernel::value_of("kern.ostype"), (bytes{'F', 'r', 'e', 'e', 'B', 'S', 'D', 0}));
    int32_t ints[2] = {-2, 16};
    bytes expected(sizeof ints);
    std::memcpy(expected.data(), ints, sizeof ints);
    EXPECT_EQ(fake_kernel::value_of("kern.maxfiles"), expected);
    EXPECT_EQ(fake_kernel::value_of("net.u8"), (bytes{255, 255}));
    EXPECT_EQ(fake_kernel::value_of("net.raw"), (bytes{1, 255}));
    EXPECT_EQ(fake_kernel::value_of("kern"), bytes{});
}

TEST_F(FakeKernel, ProbeAndReadFollowTheTwoStepContract) {
    size_t len = 0;
    ASSERT_EQ(call("kern.ostype", nullptr, &len), 0);
    EXPECT_EQ(len, 8u);

    // Too small: what fits, its length, and ENOMEM.
    char small[7];
    len = sizeof small;
    errno = 0;
    EXPECT_EQ(call("kern.ostype", small, &len), -1);
    EXPECT_EQ(errno, ENOMEM);
    EXPECT_EQ(len, sizeof small);
    EXPECT_EQ(std::string(small, sizeof small), "FreeBSD");

    char buf[16] = {};
    len = sizeof buf;
    ASSERT_EQ(call("kern.ostype", buf, &len), 0);
    EXPECT_EQ(len, 8u);
    EXPECT_STREQ(buf, "FreeBSD");

    // A node without a handler, a name of one component (refused before
    // anything else, so not counted), and an unknown OID.
    EXPECT_EQ(call("kern.empty", nullptr, &len), -1);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(call("kern", nullptr, &len), -1);
    EXPECT_EQ(errno, EINVAL);
    int unknown[] = {1, 99};
    EXPECT_EQ(mibscope::sysctl(unknown, 2, nullptr, &len, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);

    EXPECT_EQ(fake_kernel::calls(op::probe), 3);
    EXPECT_EQ(fake_kernel::calls(op::read), 2);
    EXPECT_EQ(fake_kernel::calls(op::write), 0);
}

TEST_F(FakeKernel, WritesAreCheckedRecordedAndApplied) {
    struct {
        const char *name;
        bytes data;
        int err; // 0: accepted
    } cases[] = {
        {"net.u8", {1, 2}, 0},
        {"net.u8", {1}, EINVAL},          // numeric: the length must not change
        {"net.raw", {9}, EPERM},          // no CTLFLAG_WR
        {"kern.ostype", {'x', 0}, EPERM}, // read-only string
    };
    for (const auto &c : cases) {
        errno = 0;
        int rc = call(c.name, nullptr, nullptr, c.data.data(), c.data.size());
        EXPECT_EQ(rc, c.err ? -1 : 0) << c.name;
        if (c.err) {
            EXPECT_EQ(errno, c.err) << c.name;
        }
    }
    EXPECT_EQ(fake_kernel::value_of("net.u8"), (bytes{1, 2}));
    EXPECT_EQ(fake_kernel::value_of("net.raw"), (bytes{1, 255}));

    ASSERT_EQ(fake_kernel::writes().size(), 4u);
    EXPECT_EQ(fake_kernel::writes()[0].oid, (std::vector<int>{7, 1}));
    EXPECT_EQ(fake_kernel::writes()[0].bytes, (bytes{1, 2}));
    EXPECT_TRUE(fake_kernel::writes()[0].accepted);
    EXPECT_FALSE(fake_kernel::writes()[1].accepted);

    // A writable string takes any length up to what one write takes, and
    // a longer one not even in part; a node without a handler refuses.
    fake_kernel::load("t | node\nt.s | string | RW | | ab\nt.n | node | RW");
    const char longer[] = "a longer text";
    EXPECT_EQ(call("t.s", nullptr, nullptr, longer, sizeof longer), 0);
    EXPECT_EQ(fake_kernel::value_of("t.s").size(), sizeof longer);
    std::string most(mibscope::SYSCTL_MAX_WRITE, 'm');
    EXPECT_EQ(call("t.s", nullptr, nullptr, most.c_str(), most.size() + 1), 0);
    most += 'm';
    EXPECT_EQ(call("t.s", nullptr, nullptr, most.c_str(), most.size() + 1), -1);
    EXPECT_EQ(errno, E2BIG);
    EXPECT_EQ(fake_kernel::value_of("t.s").size(), mibscope::SYSCTL_MAX_WRITE + 1);
    EXPECT_EQ(call("t.n", nullptr, nullptr, "x", 2), -1);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(FakeKernel, FaultsAndChangesAreInjectedOnRequest) {
    fake_kernel::fail(op::read, "kern.ostype", EIO, 2);
    char buf[32];
    size_t len;
    for (int i = 0; i < 2; ++i) {
        len = sizeof buf;
        EXPECT_EQ(call("kern.ostype", buf, &len), -1);
        EXPECT_EQ(errno, EIO);
    }
    len = sizeof buf;
    EXPECT_EQ(call("kern.ostype", buf, &len), 0);

    // The value grows between the probe and the read.
    fake_kernel::change_after_probe("kern.ostype", bytes(20, 'a'));
    ASSERT_EQ(call("kern.ostype", nullptr, &len), 0);
    EXPECT_EQ(len, 8u);
    len = 16;
    EXPECT_EQ(call("kern.ostype", buf, &len), -1);
    EXPECT_EQ(errno, ENOMEM);
    len = sizeof buf;
    ASSERT_EQ(call("kern.ostype", buf, &len), 0);
    EXPECT_EQ(len, 20u);

    // A failed write touches nothing but is recorded as refused.
    fake_kernel::fail(op::write, "net.u8", EBUSY);
    unsigned char v[2] = {3, 4};
    EXPECT_EQ(call("net.u8", nullptr, nullptr, v, 2), -1);
    EXPECT_EQ(errno, EBUSY);
    EXPECT_EQ(fake_kernel::value_of("net.u8"), (bytes{255, 255}));
    ASSERT_EQ(fake_kernel::writes().size(), 1u);
    EXPECT_FALSE(fake_kernel::writes()[0].accepted);
}

TEST_F(FakeKernel, HandlerQueryModuleAndMibSwitches) {
    // A leaf's kind is enough, even for one that lacks a handler (which no
    // kernel macro makes: its reads fail with EINVAL).
    struct {
        const char *name;
        int rc;
        bool has;
    } cases[] = {{"kern", 0, false}, {"kern.ostype", 0, true}, {"kern.maxfiles", 0, true}};
    for (const auto &c : cases) {
        auto o = fake_kernel::oid_of(c.name);
        bool has = !c.has;
        EXPECT_EQ(oidtree_hashandler(o.data(), o.size(), &has), c.rc) << c.name;
        EXPECT_EQ(has, c.has) << c.name;
    }
    auto o = fake_kernel::oid_of("net");
    bool untouched = true;
    EXPECT_EQ(oidtree_hashandler(o.data(), o.size(), &untouched), -1);
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(untouched);
    size_t len = 0;
    EXPECT_EQ(call("kern.maxfiles", nullptr, &len), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(fake_kernel::calls(op::hashandler), 4);

    EXPECT_NE(mibscope::kld_isloaded("oidprobe"), 0);
    EXPECT_EQ(mibscope::kld_isloaded("other"), 0);
    fake_kernel::set_module_loaded(false);
    EXPECT_EQ(mibscope::kld_isloaded("oidprobe"), 0);

    fake_kernel::set_mib_fails(true);
    EXPECT_EQ(oidtree_mib(), nullptr);
    fake_kernel::reset();
    EXPECT_NE(mibscope::kld_isloaded("oidprobe"), 0);
    tree empty;
    ASSERT_NE(empty.list, nullptr);
    EXPECT_EQ(empty.list->first, nullptr);
}

TEST_F(FakeKernel, WriteLogFileGetsOneLinePerWrite) {
    std::string path = testing::TempDir() + "fake_kernel_writes.log";
    std::remove(path.c_str());
    fake_kernel::set_write_log(path);
    unsigned char v[2] = {0xab, 0x01};
    ASSERT_EQ(call("net.u8", nullptr, nullptr, v, 2), 0);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "7.1 ab01\n");
    fake_kernel::set_write_log("");
    std::remove(path.c_str());
}

TEST(FakeKernelDescription, MalformedLinesAreRejectedWithTheirNumber) {
    const char *cases[] = {
        "a.b | int",                 // parent missing
        "a\na | int",                // duplicate name
        "a | nosuchtype",            // unknown type
        "a | int | RD+XX",           // unknown flag
        "a | u8 | RD | | 256",       // beyond the element's width
        "a | s8 | RD | | -129",      // beyond the element's width
        "a | int | RD | | 1,",       // empty element
        "a | int | RD | | 1x",       // not a number
        "a | opaque | RD | | x:0",   // odd hex digits
        "a | string | RD | | \\q",   // unknown escape
        "a\nb | node | | | | | | 1", // duplicate OID
    };
    for (const char *c : cases) {
        std::string d = std::string("# comment\n") + c;
        EXPECT_THROW(fake_kernel::load(d), std::invalid_argument) << c;
    }
    try {
        fake_kernel::load("\nok\nbad | int | RD+XX");
        FAIL() << "no exception";
    } catch (const std::invalid_argument &e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
}

} // namespace

// ---- FreeBSD's rules, asked of the kernel's own sysctl() ----

namespace freebsd_rules {

using name = std::vector<int>;
constexpr int auto_top = 0x7fffffff;

// A call with a buffer of `room` bytes; the answer's bytes (or what fit) in
// `out`. Returns 0 or the errno.
int ask(const name &n, std::string &out, size_t room = 4096, const void *newp = nullptr,
        size_t newlen = 0) {
    std::string buf(room, '\0');
    size_t len = room;
    errno = 0;
    int rc = mibscope::freebsd::system_sysctl(n.data(), static_cast<unsigned>(n.size()), buf.data(),
                                              &len, newp, newlen);
    out = buf.substr(0, std::min(len, room));
    return rc == 0 ? 0 : errno;
}

name oid_answer(const std::string &bytes) {
    name n(bytes.size() / sizeof(int));
    std::memcpy(n.data(), bytes.data(), n.size() * sizeof(int));
    return n;
}

// Every OID that meta entry `which` gives, starting after `from`.
std::vector<name> walk(int which, name from) {
    std::vector<name> seen;
    std::string out;
    for (;;) {
        name q = {0, which};
        q.insert(q.end(), from.begin(), from.end());
        if (int err = ask(q, out); err != 0) {
            EXPECT_EQ(err, ENOENT);
            return seen;
        }
        from = oid_answer(out);
        seen.push_back(from);
    }
}

const char *const meta_fixture = R"(
a             | node | RD | N
a.leaf        | int  | RD | I | 1 | a leaf | | | lab
a.auto1       | int  | RD | I | 2 |        | | auto
a.auto2       | int  | RD | I | 3 |        | | auto
a.skipped     | node | RD | N |   |        | | | | skip
a.skipped.x   | int  | RD | I | 4
a.sleeping    | int  | RD | I | 5 |        | | | | dormant
a.h           | node | RD | N | x:01020304 | | yes
a.h.hidden    | int  | RD | I | 6
a.bare        | int  | RD | I | 7 |        | | | | noformat+nodescription
)";

TEST(FreeBSDRules, MetaEntriesWalkNameAndDescribe) {
    fake_kernel::load(meta_fixture);
    // {0,7} gives node 0 and its meta entries first, every entry but dormant
    // ones and those below a node with a handler, by number; automatic numbers
    // count down from 0x7fffffff.
    const std::vector<name> all = {{0},          {0, 1},    {0, 2}, {0, 3}, {0, 4},
                                   {0, 5},       {0, 6},    {0, 7}, {1},    {1, 1},
                                   {1, 4},       {1, 4, 1}, {1, 6}, {1, 7}, {1, auto_top - 1},
                                   {1, auto_top}};
    EXPECT_EQ(walk(7, {}), all);
    // {0,2}: leaves and nodes with a handler only, no skipped subtree.
    EXPECT_EQ(walk(2, {1}),
              (std::vector<name>{{1, 1}, {1, 6}, {1, 7}, {1, auto_top - 1}, {1, auto_top}}));
    // A name of no entry (here a dormant one) goes on by number.
    EXPECT_EQ(walk(7, {1, 5}).front(), (name{1, 6}));

    std::string out;
    struct text_case {
        name question;
        int err;
        std::string answer;
    };
    const unsigned int_rd = mibscope::CTLTYPE_INT | mibscope::CTLFLAG_RD;
    const std::string kind(reinterpret_cast<const char *>(&int_rd), sizeof int_rd);
    const text_case cases[] = {
        {{0, 1, 1, 1}, 0, std::string("a.leaf\0", 7)},
        {{0, 1, 1, 6, 9, -10}, 0, std::string("a.h.9.-10\0", 10)}, // below a handler
        {{0, 1, 1, 99}, ENOENT, ""},
        {{0, 4, 1, 1}, 0, kind + std::string("I\0", 2)},
        {{0, 4, 1, 7}, ENOENT, ""}, // no format
        {{0, 5, 1, 1}, 0, std::string("a leaf\0", 7)},
        {{0, 5, 1, 7}, ENOENT, ""}, // no description
        {{0, 6, 1, 1}, 0, std::string("lab\0", 4)},
        {{0, 6, 1, 4}, ENOENT, ""}, // no label
        {{0, 8, 1}, ENOENT, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.question));
        EXPECT_EQ(ask(c.question, out), c.err);
        if (c.err == 0) {
            EXPECT_EQ(out, c.answer);
        }
    }
    // Too small: what fits, and ENOMEM.
    EXPECT_EQ(ask({0, 1, 1, 1}, out, 3), ENOMEM);
    EXPECT_EQ(out, "a.l");

    // Name to OID: the lookup stops at a node with a handler.
    const std::string long_name(1024, 'a');
    struct name_case {
        std::string text;
        int err;
        name oid;
    } names[] = {{"a.leaf", 0, {1, 1}},
                 {"a.h.more.parts", 0, {1, 6}},
                 {"a.nope", ENOENT, {}},
                 {"", ENOENT, {}},
                 {long_name, ENAMETOOLONG, {}}};
    for (const auto &c : names) {
        EXPECT_EQ(ask({0, 3}, out, 4096, c.text.data(), c.text.size()), c.err) << c.text;
        if (c.err == 0) {
            EXPECT_EQ(oid_answer(out), c.oid) << c.text;
        }
    }

    // Between two calls an entry vanishes: asking about it gives ENOENT, and
    // feeding it back still works.
    fake_kernel::vanish("a.skipped");
    EXPECT_EQ(ask({0, 1, 1, 4}, out), ENOENT);
    EXPECT_EQ(walk(7, {1, 4}).front(), (name{1, 6}));
}

TEST(FreeBSDRules, LookupAndWriteRefusals) {
    fake_kernel::load(R"(
k            | node   | RD
k.ostype     | string | RD                  | A | FreeBSD
k.secure     | int    | RW+SECURE           | I | 1
k.open       | int    | RW+PRISON+ANYBODY   | I | 1
k.sleeping   | int    | RD                  | I | 1 | | | | | dormant
k.proc       | node   | RW                  | N | x:01020304 | | yes
k.nohandler  | int    | RW                  | I | 1 | | no
)");
    const name k = fake_kernel::oid_of("k"), ostype = fake_kernel::oid_of("k.ostype");
    std::string out;
    name too_long(25, 1);
    name past_leaf = ostype;
    past_leaf.push_back(3);
    name below_handler = fake_kernel::oid_of("k.proc");
    below_handler.insert(below_handler.end(), {7, 8});
    struct read_case {
        const char *what;
        name question;
        int err;
    } reads[] = {
        {"one component", k, EINVAL},
        {"25 components", too_long, EINVAL},
        {"unknown", {k[0], 99}, ENOENT},
        {"past a leaf", past_leaf, ENOTDIR},
        {"dormant", fake_kernel::oid_of("k.sleeping"), ENOENT},
        {"below a node with a handler", below_handler, 0},
        {"no handler", fake_kernel::oid_of("k.nohandler"), EINVAL},
    };
    for (const auto &c : reads) {
        EXPECT_EQ(ask(c.question, out), c.err) << c.what;
        if (c.err == 0) { // the handler's value, whatever its argument
            EXPECT_EQ(out, std::string("\x01\x02\x03\x04")) << c.what;
        }
    }

    // Writes: the standing of the caller.
    const int one = 1;
    auto write = [&](const char *entry) {
        const name n = fake_kernel::oid_of(entry);
        errno = 0;
        return mibscope::freebsd::system_sysctl(n.data(), static_cast<unsigned>(n.size()), nullptr,
                                                nullptr, &one, sizeof one) == 0
                   ? 0
                   : errno;
    };
    struct write_case {
        const char *what;
        void (*standing)();
        const char *entry;
        int err;
    } writes[] = {
        {"read-only", [] {}, "k.ostype", EPERM},
        {"no handler", [] {}, "k.nohandler", EINVAL},
        {"securelevel 0", [] { fake_kernel::set_securelevel(0); }, "k.secure", 0},
        {"securelevel 1", [] { fake_kernel::set_securelevel(1); }, "k.secure", EPERM},
        {"jailed", [] { fake_kernel::set_jailed(true); }, "k.secure", EPERM},
        {"jailed, CTLFLAG_PRISON", [] { fake_kernel::set_jailed(true); }, "k.open", 0},
        {"unprivileged", [] { fake_kernel::set_privileged(false); }, "k.secure", EPERM},
        {"unprivileged, CTLFLAG_ANYBODY", [] { fake_kernel::set_privileged(false); }, "k.open", 0},
    };
    for (const auto &c : writes) {
        fake_kernel::set_securelevel(-1);
        fake_kernel::set_jailed(false);
        fake_kernel::set_privileged(true);
        c.standing();
        EXPECT_EQ(write(c.entry), c.err) << c.what;
    }
}

} // namespace freebsd_rules
