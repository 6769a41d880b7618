// The FreeBSD kernel layer over the in-memory kernel's emulation of FreeBSD's
// sysctl(): the tree it walks, its handler question and its module check.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/oidtree.h"
#include "tests/support/fake_kernel.h"

namespace {

using oid_list = std::vector<int>;
constexpr int auto_top = 0x7fffffff;

struct tree {
    oidtree_list *list = oidtree_mib();
    ~tree() { oidtree_freemib(list); }
    tree() = default;
    tree(const tree &) = delete;
    tree &operator=(const tree &) = delete;
};

oid_list oid(const oidtree_object *o) {
    return oid_list(o->oid, o->oid + o->level);
}

std::vector<const oidtree_object *> children(const oidtree_list *list) {
    std::vector<const oidtree_object *> out;
    for (const oidtree_object *o = list ? list->first : nullptr; o; o = o->next)
        out.push_back(o);
    return out;
}

std::vector<std::string> names(const oidtree_list *list) {
    std::vector<std::string> out;
    for (const oidtree_object *o : children(list))
        out.push_back(o->name);
    return out;
}

// Every field of two trees, node by node.
void expect_same(const oidtree_list *walked, const oidtree_list *own, const std::string &where) {
    auto a = children(walked), b = children(own);
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i) {
        const std::string at = where + "/" + b[i]->name;
        EXPECT_EQ(oid(a[i]), oid(b[i])) << at;
        EXPECT_STREQ(a[i]->name, b[i]->name) << at;
        EXPECT_STREQ(a[i]->description, b[i]->description) << at;
        EXPECT_EQ(a[i]->type, b[i]->type) << at;
        EXPECT_EQ(a[i]->flags, b[i]->flags) << at;
        EXPECT_EQ(a[i]->format == nullptr, b[i]->format == nullptr) << at;
        if (a[i]->format && b[i]->format) {
            EXPECT_STREQ(a[i]->format, b[i]->format) << at;
        }
        EXPECT_EQ(a[i]->label == nullptr, b[i]->label == nullptr) << at;
        if (a[i]->label && b[i]->label) {
            EXPECT_STREQ(a[i]->label, b[i]->label) << at;
        }
        expect_same(a[i]->children, b[i]->children, at);
    }
}

TEST(FreeBSDWalk, FillsEveryFieldFromTheMetaEntries) {
    fake_kernel::load(R"(
kern            | node   | RD         | N
kern.ostype     | string | RD+MPSAFE  | A  | FreeBSD | Operating system type | | | | 
kern.counted    | u64    | RD+STATS   | QU | 1       | A counter | | | stats
kern.proc       | node   | RD         | N  | x:00    | Process table | yes
kern.proc.pid   | int    | RD         | I  | 1
kern.skipped    | node   | RD         | N  |         | | | | | skip
kern.skipped.x  | int    | RD         | I  | 1
kern.sleeping   | int    | RD         | I  | 1       | | | | | dormant
kern.bare       | int    | RW         | I  | 1       | | | | | noformat+nodescription
kern.auto1      | int    | RD         | I  | 1       | | | auto
kern.auto2      | string | RD         | A  | x       | | | auto
vm              | node   | RD         | N
)");
    tree t;
    ASSERT_NE(t.list, nullptr);
    // Node 0 and its meta entries are left out; siblings come by number, the
    // automatic ones last.
    EXPECT_EQ(names(t.list), (std::vector<std::string>{"kern", "vm"}));
    const oidtree_object *kern = t.list->first;
    EXPECT_EQ(names(kern->children),
              (std::vector<std::string>{"kern.ostype", "kern.counted", "kern.proc", "kern.skipped",
                                        "kern.bare", "kern.auto2", "kern.auto1"}));
    auto c = children(kern->children);
    EXPECT_EQ(oid(c[0]), (oid_list{1, 1}));
    EXPECT_EQ(c[0]->level, 2u);
    EXPECT_STREQ(c[0]->description, "Operating system type");
    EXPECT_EQ(c[0]->type, mibscope::CTLTYPE_STRING);
    EXPECT_EQ(c[0]->flags, mibscope::CTLFLAG_RD | mibscope::CTLFLAG_MPSAFE);
    EXPECT_STREQ(c[0]->format, "A");
    EXPECT_EQ(c[0]->label, nullptr);
    EXPECT_STREQ(c[1]->label, "stats");
    // A node with a handler: nothing below it is walked.
    EXPECT_EQ(c[2]->type, mibscope::CTLTYPE_NODE);
    EXPECT_EQ(c[2]->children, nullptr);
    // CTLFLAG_SKIP hides nothing from this walk.
    EXPECT_EQ(c[3]->flags, mibscope::CTLFLAG_RD | mibscope::CTLFLAG_SKIP);
    EXPECT_EQ(names(c[3]->children), (std::vector<std::string>{"kern.skipped.x"}));
    // No format: neither type nor flags; no description: the empty text.
    EXPECT_EQ(c[4]->type, 0);
    EXPECT_EQ(c[4]->flags, 0u);
    EXPECT_EQ(c[4]->format, nullptr);
    EXPECT_STREQ(c[4]->description, "");
    EXPECT_EQ(oid(c[5]), (oid_list{1, auto_top - 1}));
    EXPECT_EQ(oid(c[6]), (oid_list{1, auto_top}));
    EXPECT_EQ(children(t.list->first->next->children).size(), 0u);
}

// A random tree of every kind of entry, walked, is the kernel's own.
TEST(FreeBSDWalk, RandomTreesComeBackWhole) {
    std::mt19937 random(24);
    for (int round = 0; round < 20; ++round) {
        std::string fixture;
        std::vector<std::string> nodes = {""};
        for (int i = 0; i < 300; ++i) {
            const std::string &parent = nodes[random() % nodes.size()];
            if (std::count(parent.begin(), parent.end(), '.') >= 8)
                continue;
            const std::string name = (parent.empty() ? "" : parent + ".") + "e" + std::to_string(i);
            const bool node = random() % 3 == 0 || parent.empty();
            static const char *const states[] = {"",     "",        "",         "",
                                                 "skip", "dormant", "noformat", "nodescription"};
            fixture += name + " | " + (node ? "node" : "int") + " | RD+" +
                       (random() % 2 ? "WR" : "TUN") + " | " + (node ? "N" : "I") + " | " +
                       (node ? "~" : "1") + " | about " + name + " | " +
                       (node && random() % 5 == 0 ? "yes" : "") + " | " +
                       (random() % 4 == 0 ? "auto" : "") + " | " +
                       (random() % 6 == 0 ? "label" + std::to_string(i) : "") + " | " +
                       (parent.empty() ? "" : states[random() % std::size(states)]) + "\n";
            if (node)
                nodes.push_back(name);
        }
        SCOPED_TRACE(fixture);
        fake_kernel::load(fixture);
        tree walked;
        oidtree_list *own = fake_kernel::own_tree();
        ASSERT_NE(walked.list, nullptr);
        expect_same(walked.list, own, "");
        fake_kernel::free_own_tree(own);
    }
}

// A meta question spends two of the kernel's 24 components: entries of 23
// and 24 cannot be named in one, so the walk leaves them out and goes on past
// them.
TEST(FreeBSDWalk, NamesOfTwentyFourComponents) {
    for (int last22 : {5, auto_top}) {
        std::string fixture, name;
        for (int i = 1; i <= 24; ++i) {
            name += (i > 1 ? ".n" : "n") + std::to_string(i);
            const std::string number = i == 22 ? std::to_string(last22) : "";
            fixture += name + " | " + (i < 24 ? "node" : "int") + " | RD | | " +
                       (i < 24 ? "~" : "42") + " | | | " + number + "\n";
            if (i == 21)
                fixture += name + ".after | int | RD | I | 1 | | | 7\n";
        }
        fixture += "z | node | RD\n";
        SCOPED_TRACE(fixture);
        fake_kernel::load(fixture);
        tree t;
        ASSERT_NE(t.list, nullptr);
        const oidtree_object *o = t.list->first;
        for (int depth = 1; depth < 21; ++depth)
            o = o->children->first;
        ASSERT_EQ(o->level, 21u);
        auto below = children(o->children);
        // n22 (numbered 5 or 0x7fffffff) and "after" (7), in order of number.
        ASSERT_EQ(below.size(), 2u);
        const oidtree_object *n22 = last22 == 5 ? below[0] : below[1];
        EXPECT_EQ(n22->level, 22u);
        EXPECT_EQ(n22->type, mibscope::CTLTYPE_NODE);
        EXPECT_EQ(n22->children, nullptr); // n23 and n24 left out
        EXPECT_STREQ((last22 == 5 ? below[1] : below[0])->name,
                     (name.substr(0, name.find(".n22")) + ".after").c_str());
        EXPECT_STREQ(t.list->first->next->name, "z");
        // Their values are still there by OID, and a probe answers the
        // handler question.
        std::vector<int> deepest = fake_kernel::oid_of(name);
        bool has = false;
        EXPECT_EQ(oidtree_hashandler(deepest.data(), deepest.size(), &has), 0);
        EXPECT_TRUE(has);
    }
}

TEST(FreeBSDWalk, EntriesVanishingMidWalkAreLeftOut) {
    const char *const fixture = R"(
a        | node | RD | N
a.one    | int  | RD | I | 1
a.two    | node | RD | N
a.two.x  | int  | RD | I | 1
a.three  | int  | RD | I | 1
b        | node | RD | N
)";
    struct vanish_case {
        const char *entry;
        std::vector<std::string> below_a;
    } cases[] = {
        {"a.one", {"a.two", "a.three"}},
        {"a.two", {"a.one", "a.three"}}, // with its child
        {"a.two.x", {"a.one", "a.two", "a.three"}},
        {"a.three", {"a.one", "a.two"}},
    };
    for (const auto &c : cases) {
        fake_kernel::load(fixture);
        fake_kernel::vanish_once_listed(c.entry);
        tree t;
        ASSERT_NE(t.list, nullptr) << c.entry;
        EXPECT_EQ(names(t.list), (std::vector<std::string>{"a", "b"})) << c.entry;
        EXPECT_EQ(names(t.list->first->children), c.below_a) << c.entry;
    }
    // A parent gone while its children are walked: they are left out too.
    fake_kernel::load(fixture);
    fake_kernel::vanish_once_listed("a");
    tree t;
    ASSERT_NE(t.list, nullptr);
    EXPECT_EQ(names(t.list), (std::vector<std::string>{"b"}));
}

// A kernel without {0,7}: {0,2} walks, and the nodes without a handler that
// it passes by are taken from the OIDs of the entries below them.
TEST(FreeBSDWalk, WithoutNextNoSkipTheNodesComeFromTheEntriesBelow) {
    fake_kernel::load(R"(
a        | node   | RD | N | ~    | Top a
a.b      | node   | RD | N | ~    | Node b | | | blabel
a.b.c    | int    | RD | I | 1
a.b.d    | int    | RD | I | 2
a.e      | int    | RD | I | 3
a.h      | node   | RD | N | x:00 | | yes
a.h.x    | int    | RD | I | 4
a.empty  | node   | RD | N
z        | node   | RD | N
z.y      | string | RD | A | s
)");
    fake_kernel::set_has_nextnoskip(false);
    EXPECT_NE(mibscope::kld_isloaded("oidprobe"), 0);
    tree walked;
    ASSERT_NE(walked.list, nullptr);
    fake_kernel::vanish("a.empty"); // no walk by {0,2} can see an empty node
    oidtree_list *own = fake_kernel::own_tree();
    expect_same(walked.list, own, "");
    fake_kernel::free_own_tree(own);
}

TEST(FreeBSDWalk, RefusalsFailTheSnapshotAndTheModuleCheck) {
    fake_kernel::load("a | node | RD\na.b | int | RD | I | 1");
    EXPECT_NE(mibscope::kld_isloaded("oidprobe"), 0);
    EXPECT_EQ(mibscope::kld_isloaded("other"), 0);
    fake_kernel::set_mib_fails(true); // meta questions refused after the first
    EXPECT_NE(mibscope::kld_isloaded("oidprobe"), 0);
    EXPECT_EQ(oidtree_mib(), nullptr);
    fake_kernel::set_mib_fails(false);
    fake_kernel::set_module_loaded(false); // a kernel without {0,7}
    EXPECT_EQ(mibscope::kld_isloaded("oidprobe"), 0);
    EXPECT_EQ(oidtree_mib(), nullptr);
    EXPECT_EQ(fake_kernel::live_trees(), 0);
}

TEST(FreeBSDWalk, HandlerQuestion) {
    fake_kernel::load(R"(
plain        | node | RD | N
plain.node   | node | RD | N
plain.proc   | node | RD | N | x:00 | | yes
plain.leaf   | int  | RD | I | 1
plain.bare   | node | RD | N |      | | | | | noformat
plain.bleaf  | int  | RD | I | 1    | | | | | noformat
plain.broken | int  | RD | I | 1    | | fail
handled      | node | RD | N | x:00 | | yes
)");
    struct handler_case {
        const char *name;
        int rc;
        bool has;
        int err;
    } cases[] = {
        {"plain", 0, false, 0},      // top level: {0,2} passes it by
        {"handled", 0, true, 0},     // top level: {0,2} stops at it
        {"plain.node", 0, false, 0}, // EISDIR
        {"plain.proc", 0, true, 0},  // its handler answers
        {"plain.leaf", 0, true, 0},  // a leaf
        {"plain.bare", 0, false, 0}, // no kind, but EISDIR
        {"plain.bleaf", 0, true, 0}, // no kind, but a handler answers
        {"plain.broken", -1, true, EIO},
    };
    for (const auto &c : cases) {
        std::vector<int> o = fake_kernel::oid_of(c.name);
        bool has = !c.has;
        errno = 0;
        EXPECT_EQ(oidtree_hashandler(o.data(), o.size(), &has), c.rc) << c.name;
        if (c.rc == 0) {
            EXPECT_EQ(has, c.has) << c.name;
        } else {
            EXPECT_EQ(errno, c.err) << c.name;
            EXPECT_EQ(has, !c.has) << c.name << ": left untouched";
        }
    }
    std::vector<int> gone = fake_kernel::oid_of("plain.leaf");
    fake_kernel::vanish("plain.leaf");
    bool has = true;
    EXPECT_EQ(oidtree_hashandler(gone.data(), gone.size(), &has), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(fake_kernel::calls(fake_kernel::op::hashandler),
              static_cast<int>(std::size(cases)) + 1);
}

} // namespace
