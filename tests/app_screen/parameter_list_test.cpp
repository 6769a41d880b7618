// The parameter list on its own, as another list of parameters uses it: the
// caller's texts, marks and keys.
#include <clocale>
#include <gtest/gtest.h>
#include <string>

#include "app/parameter_list.h"
#include "platform/boxkit.h"
#include "platform/boxkit/keys.h"
#include "platform/oidtree.h"
#include "tests/support/fake_kernel.h"
#include "tests/support/memory_screen.h"

namespace {

namespace term = memory_screen;
using enum boxkit::function_key;

// Each test starts from a fake kernel with node k over k.one and k.two, a 24x80 in-memory screen
// and boxkit taken over, so rows 0 and 1 of the list are k.one and k.two.
class ParameterList : public ::testing::Test {
  protected:
    void SetUp() override {
        // The UTF-8 locale is set before boxkit_init; if setlocale returns null the assertion ends
        // SetUp and the test does not run.
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
        fake_kernel::load("k | node | RD\nk.one | int | RD+WR | I | 1\nk.two | int | RD | I | 2\n");
        tree = oidtree_mib();
        term::reset(24, 80);
        ASSERT_EQ(boxkit_init(), BOXKIT_OK);
        // One row per child of the tree's first node, in tree order; each row's bottom text is
        // what the screen's last row shows while that row has the focus.
        for (oidtree_object *node = tree->first->children->first; node != nullptr;
             node = node->next)
            list.rows.push_back({.node = node,
                                 .column = "conf " + std::string(node->name),
                                 .prefix = " ",
                                 .bottom = std::string("/etc/sysctl.d/x.conf:") + node->name});
        list.title = " Configured ";
        // The \Zb and \Zn marks are not drawn as text: the screen shows "Two rows".
        list.text = "Two \\Zbrows\\Zn";
    }
    void TearDown() override {
        boxkit_end();
        oidtree_freemib(tree);
        // Run after boxkit_end and freeing the tree: every queued key must have been read and
        // nothing drawn off the screen.
        EXPECT_EQ(term::unread(), 0u);
        EXPECT_EQ(term::stray_writes(), 0);
    }
    static bool shows(const std::string &part) { return term::find(part) != term::nowhere; }

    oidtree_list *tree = nullptr;
    mibscope::parameter_list list;
};

// Down moves to row 1; 'm' reaches on_key, marks the row and returns stay, so the list opens again
// there; '?' and Enter open and close the help without on_key; F5 reaches on_key, whose go_to
// makes the run return k.two.
TEST_F(ParameterList, CallersTextsAndKeysActOnTheFocusedRow) {
    list.extra_keys = "m";
    list.extra_function_keys = boxkit_function_key_bit(5);
    std::vector<std::pair<int, size_t>> calls;
    list.on_key = [&](int code, mibscope::parameter_list &l, size_t row) {
        calls.emplace_back(code, row);
        if (code == boxkit_key_code('m')) {
            l.rows[row].prefix = "*";
            return mibscope::list_step::stay;
        }
        return mibscope::list_step::go_to;
    };
    // Each queued check runs against the screen as drawn at that point of the key script.
    term::then([] {
        EXPECT_TRUE(shows(" Configured "));
        EXPECT_TRUE(shows("Two rows"));
        EXPECT_TRUE(shows("k.one  conf k.one"));
        EXPECT_EQ(term::row(23), " /etc/sysctl.d/x.conf:k.one");
    });
    term::press(down);
    term::type("m");
    term::then([] {
        EXPECT_TRUE(shows("* k.two")) << term::text(); // the list opens again on the same row
        EXPECT_EQ(term::row(23), " /etc/sysctl.d/x.conf:k.two");
    });
    term::type("?");
    term::then([] { EXPECT_TRUE(shows(" Help ")); });
    term::type("\r");
    term::press(f5);
    const oidtree_object *chosen = mibscope::run_parameter_list(list);
    ASSERT_NE(chosen, nullptr);
    EXPECT_STREQ(chosen->name, "k.two");
    EXPECT_EQ(list.focus, 1u);
    const std::vector<std::pair<int, size_t>> expected = {{boxkit_key_code('m'), 1},
                                                          {boxkit_function_key_code(5), 1}};
    EXPECT_EQ(calls, expected);
}

// Focus is reset to 0 for each case, so Enter and G return k.one while B and ESC return null.
TEST_F(ParameterList, GoToBackEscAndAnEmptyList) {
    struct {
        const char *keys;
        const char *chosen; // null: none
    } const cases[] = {{"\r", "k.one"}, {"G", "k.one"}, {"B", nullptr}, {"\x1b", nullptr}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        list.focus = 0;
        term::type(c.keys);
        const oidtree_object *chosen = mibscope::run_parameter_list(list);
        if (c.chosen == nullptr)
            EXPECT_EQ(chosen, nullptr);
        else
            EXPECT_STREQ(chosen != nullptr ? chosen->name : "", c.chosen);
    }
    // Keys that are not the caller's do nothing, even with a handler.
    list.on_key = [](int, mibscope::parameter_list &, size_t) {
        ADD_FAILURE() << "no key of the caller's";
        return mibscope::list_step::close;
    };
    term::type("m\x1b");
    EXPECT_EQ(mibscope::run_parameter_list(list), nullptr);
    list.rows.clear();
    // With no rows nothing is read, which TearDown's unread count of 0 confirms.
    EXPECT_EQ(mibscope::run_parameter_list(list), nullptr); // no menu: nothing read
}

} // namespace
