// Finding a parameter by name: the walk over the whole tree, the ancestors it
// expands, and the '/' key's form and message box in the main loop.
#include <malloc.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/navigation.h"
#include "app/options.h"
#include "app/rows.h"
#include "app/search.h"
#include "platform/oidtree.h"
#include "tests/app/agh_mib.h"
#include "tests/app/program_run.h"
#include "tests/app/use_options.h"
#include "tests/support/dialog_double.h"
#include "tests/support/fake_kernel.h"

namespace {

namespace dd = dialog_double;
using app_test::answer;
using app_test::run_program;
using rows_t = std::vector<std::string>;

// Each test starts with cleared dialog-double answers, the agh tree in the fake kernel and default
// options. TearDown closes any open rows before it checks that no snapshot is still alive, so a
// rows tree left open by a failed assertion is not reported as a leak of its own.
class Search : public ::testing::Test {
  protected:
    void SetUp() override {
        dd::reset();
        fake_kernel::load(agh_mib);
        mibscope::set_options(mibscope::default_options());
    }
    void TearDown() override {
        close();
        mibscope::set_options(mibscope::default_options());
        EXPECT_EQ(fake_kernel::live_trees(), 0);
    }

    // No null check here, unlike Navigation: with an emptied fake kernel the tests still expect
    // open to succeed with zero rows. A test that changes the fake kernel must call open
    // afterwards to see the change.
    void open() { mibscope::open_rows(w, oidtree_mib()); }
    // The guard lets TearDown run after tests that never opened rows, where the value-initialised
    // window has a null tree.
    void close() {
        if (w.tree != nullptr)
            mibscope::close_rows(w);
    }

    // The shown rows by full name.
    rows_t shown() const {
        rows_t r;
        for (int32_t i = 0; i < w.row_count; ++i)
            r.push_back(w.row_nodes[i]->name);
        return r;
    }
    // Reads row_nodes at w.focus without a bounds check, so it needs 0 <= focus < row_count.
    std::string focused() const { return w.row_nodes[w.focus]->name; }

    mibscope::main_window w{};
};

// Rows of the collapsed agh tree, and the rows after a and then a.c are expanded.
const rows_t start_rows = {"a", "g", "h"};
const rows_t a_c_open = {"a", "a.b", "a.c", "a.c.d", "a.c.e", "a.f", "g", "h"};

// Each case reopens the rows, moves the focus to `from` and searches once. The match is the next
// one after the focused row in tree pre-order, wrapping to the top. For example, from h the text
// "b" wraps to a.b: a is expanded on the way, so the rows become a, a.b, a.c, a.f, g, h.
TEST_F(Search, ExpandsTheAncestorsOfTheNextMatchAndFocusesIt) {
    struct {
        const char *name;
        std::string from; // focused node before the search
        const char *text;
        std::string match;
        rows_t rows;
    } const cases[] = {
        {"two levels down", "a", "c.d", "a.c.d", a_c_open},
        {"ignoring case", "a", "A.C.E", "a.c.e", a_c_open},
        {"already shown: nothing expands", "a", "g", "g", start_rows},
        {"from the last row", "h", "i", "h.i", {"a", "g", "h", "h.i"}},
        {"wrapping round", "h", "b", "a.b", {"a", "a.b", "a.c", "a.f", "g", "h"}},
        {"only the focused node matches", "g", "g", "g", start_rows},
    };
    // In the last case g is the only name containing "g". The walk comes back round to the focused
    // node itself, and the search still succeeds.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        // This empty-bodied loop steps the focus to the row named `from`. It relies on that row
        // being shown; otherwise focused() would read past the rows.
        for (w.focus = 0; focused() != c.from; ++w.focus) {
        }
        EXPECT_TRUE(mibscope::find_by_name(w, c.text));
        EXPECT_EQ(focused(), c.match);
        EXPECT_EQ(shown(), c.rows);
        close();
    }
}

// Each call starts after the current focus. "a.c" is contained in a.c, a.c.d and a.c.e but not in
// a or a.b, so the fourth call wraps back to a.c. A search never collapses anything, so the rows
// stay as the first match left them.
TEST_F(Search, RepeatingFindsEachMatchInTurnAndWrapsRound) {
    open();
    for (const char *expected : {"a.c", "a.c.d", "a.c.e", "a.c", "a.c.d"}) {
        ASSERT_TRUE(mibscope::find_by_name(w, "a.c"));
        EXPECT_EQ(focused(), expected);
    }
    EXPECT_EQ(shown(), a_c_open);
}

// "a.b.c" names nothing, because a.b is a leaf. "h/i" fails because the tree spells that name with
// a '.'. Each failed search must leave both the rows and the focus at 2. The empty tree then
// checks the same with zero rows.
TEST_F(Search, NoMatchOrEmptyTextChangesNothing) {
    open();
    w.focus = 2;
    for (const char *text : {"zz", "", "a.b.c", "h/i"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(mibscope::find_by_name(w, text));
        EXPECT_EQ(shown(), start_rows);
        EXPECT_EQ(w.focus, 2);
    }
    close();
    fake_kernel::reset(); // an empty tree
    open();
    EXPECT_FALSE(mibscope::find_by_name(w, "a"));
    EXPECT_EQ(w.row_count, 0);
}

// The name's '/' is matched by either '/' or '.' in the text, and case is ignored. net.mb7 never
// matches "mb.7.rp", because it has no separator between mb and 7. The focus is reset to net
// before each spelling, so the later searches find the already shown row.
TEST_F(Search, NamesWithASlashAreFoundByEitherSpelling) {
    fake_kernel::load("net | node | RD\nnet.mb/7 | node | RD\nnet.mb/7.rp | int | RD | I | 1\n"
                      "net.mb7 | int | RD | I | 2\n");
    open();
    for (const char *text : {"mb/7.rp", "mb.7.rp", "MB.7.RP"}) {
        SCOPED_TRACE(text);
        w.focus = 0;
        ASSERT_TRUE(mibscope::find_by_name(w, text));
        EXPECT_EQ(focused(), "net.mb/7.rp");
    }
    EXPECT_EQ(shown(), (rows_t{"net", "net.mb/7", "net.mb/7.rp", "net.mb7"}));
    // A '/' typed matches only a '/'.
    w.focus = 0;
    EXPECT_FALSE(mibscope::find_by_name(w, "net/mb"));
}

// The read count is taken after open, so only reads made by the search count. The expected
// previews, by row, are: a none, a.b the new 2, a.c none as a node, a.c.d, a.c.e, a.f read, g
// still 7 although the kernel now holds 8, and h none.
TEST_F(Search, WithValuesReadsPreviewsOfExactlyTheRowsBroughtIn) {
    app_test::use_options([](mibscope::options &o) { o.show_values = true; });
    open();
    fake_kernel::set_value_of("a.b", {2, 0, 0, 0});
    fake_kernel::set_value_of("g", {8, 0, 0, 0});
    const int reads = fake_kernel::calls(fake_kernel::op::read);
    ASSERT_TRUE(mibscope::find_by_name(w, "c.d"));
    // a.b, a.c.d, a.c.e and a.f are read; a.c is a node; g keeps its preview.
    EXPECT_EQ(fake_kernel::calls(fake_kernel::op::read) - reads, 4);
    const std::vector<const char *> previews = {"", "2", "", "4", "e", "f", "7", ""};
    for (int32_t i = 0; i < w.row_count; ++i)
        EXPECT_STREQ(w.rows[i].description, previews[i]) << shown()[i];

    // Collapsing afterwards gives back what the search read: repeated, it
    // would add up to far more than the allocator's own bookkeeping.
    auto round = [this] {
        w.focus = 0;
        ASSERT_TRUE(mibscope::find_by_name(w, "c.e"));
        w.focus = 0;
        mibscope::toggle_subtree(w);
        EXPECT_EQ(shown(), start_rows);
    };
    // One warm-up round runs before the baseline is taken, so the measure covers only growth from
    // repeating. 1000 rounds of four previews each would leave 4000 previews if collapse kept
    // them.
    round();
    const size_t in_use = mallinfo2().uordblks;
    for (int i = 0; i < 1000; ++i)
        round();
    EXPECT_LT(mallinfo2().uordblks, in_use + 16 * 1024);
}

// The '/' key through the main loop: a form, then the menu on the match.
dd::response form_answer(int code, const std::string &text) {
    dd::response r;
    r.code = code;
    r.value = text;
    return r;
}

// The second search, "c.", starts after a.c.d and moves to a.c.e, the next name containing "c.".
// That is why the third menu opens on row 4 without any change to the rows. Only menus shown after
// a successful find centre their focus.
TEST_F(Search, SlashOpensTheFindFormAndTheMenuReopensOnTheMatch) {
    const int slash = boxkit_key_code('/');
    dd::script(dd::kind::menu, answer(slash));
    dd::script(dd::kind::form, form_answer(BOXKIT_OK, "c.d"));
    dd::script(dd::kind::menu, answer(slash));
    dd::script(dd::kind::form, form_answer(BOXKIT_OK, "c.")); // next match of "c."
    dd::script(dd::kind::menu, answer(BOXKIT_ESC));
    ASSERT_EQ(run_program({}).status, 0);
    EXPECT_EQ(dd::unscripted(), 0);

    const std::vector<dd::call> menus = dd::calls_of(dd::kind::menu);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_FALSE(menus[0].conf.menu_focus_centred);
    EXPECT_TRUE(menus[1].conf.menu_focus_centred); // the match in the middle of the list
    EXPECT_EQ(menus[1].item_count, 8);
    EXPECT_EQ(menus[1].focus_in, 3);
    EXPECT_EQ(menus[1].menu_items[3].bottom_text, "a.c.d");
    EXPECT_EQ(menus[2].focus_in, 4); // a.c.e

    const std::vector<dd::call> forms = dd::calls_of(dd::kind::form);
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].conf.title, " Find ");
    EXPECT_TRUE(forms[0].conf.esc_enabled);
    EXPECT_FALSE(forms[0].conf.hide_cancel_button);
    EXPECT_EQ(forms[0].text, "Part of a parameter name, or a pattern with * and ?:");
    ASSERT_EQ(forms[0].form_items.size(), 1u);
    EXPECT_EQ(forms[0].form_items[0].initial_text, "");
    EXPECT_EQ(forms[1].form_items[0].initial_text, "c.d");               // the last search text
    EXPECT_NE(forms[1].form_items[0].flags & BOXKIT_FIELD_SELECTED, 0u); // typing replaces it
    EXPECT_TRUE(dd::calls_of(dd::kind::msgbox).empty());
}

// The answers are: a search with no match, then an empty OK, a Cancel and an Esc carrying other
// text, and a Cancel with empty text. Only the no-match case shows a box. Every later menu keeps
// three rows with the focus on row 2. The form's initial text stays the failed search text, so
// neither empty nor cancelled answers replace it.
TEST_F(Search, NoMatchIsToldAndEmptyTextCancelAndEscChangeNothing) {
    const int slash = boxkit_key_code('/');
    dd::script(dd::kind::menu, answer(slash, 2));
    dd::script(dd::kind::form, form_answer(BOXKIT_OK, "no \\Zb\"such\""));
    for (const dd::response &r : {form_answer(BOXKIT_OK, ""), form_answer(BOXKIT_CANCEL, "g"),
                                  form_answer(BOXKIT_ESC, "g")}) {
        dd::script(dd::kind::menu, answer(slash));
        dd::script(dd::kind::form, r);
    }
    dd::script(dd::kind::menu, answer(slash));
    dd::script(dd::kind::form, form_answer(BOXKIT_CANCEL, ""));
    dd::script(dd::kind::menu, answer(BOXKIT_ESC));
    ASSERT_EQ(run_program({}).status, 0);

    const std::vector<dd::call> boxes = dd::calls_of(dd::kind::msgbox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "No parameter name contains \"no \\Zb\"such\"\"");
    EXPECT_FALSE(boxes[0].conf.markup); // the text is shown as typed

    const std::vector<dd::call> menus = dd::calls_of(dd::kind::menu);
    ASSERT_EQ(menus.size(), 6u);
    for (size_t i = 1; i < menus.size(); ++i) {
        EXPECT_EQ(menus[i].focus_in, 2);
        EXPECT_EQ(menus[i].item_count, 3);
    }
    // The form keeps the last text that was searched for.
    const std::vector<dd::call> forms = dd::calls_of(dd::kind::form);
    ASSERT_EQ(forms.size(), 5u);
    for (size_t i = 1; i < forms.size(); ++i)
        EXPECT_EQ(forms[i].form_items[0].initial_text, "no \\Zb\"such\"");
}

// A deeper tree: a.b.c.d lies three levels below the top.
constexpr const char *deep_mib = R"(
a | node | RD
a.b | node | RD
a.b.c | node | RD
a.b.c.d | int | RD | I | 1
a.b.x | int | RD | I | 2 | the x of b
a.e | string | RD | A | e | Swap this
z | int | RD | I | 4
)";

// Finds a node by exact full name with a recursive pre-order walk over every child list, and
// returns null when no node has that name. It gives focus_node a node pointer that does not come
// from the rows.
const oidtree_object *node_named(const oidtree_list *list, const std::string &name) {
    for (const oidtree_object *node = list->first; node != nullptr; node = node->next) {
        if (node->name == name)
            return node;
        if (node->children != nullptr)
            if (const oidtree_object *below = node_named(node->children, name))
                return below;
    }
    return nullptr;
}

// expanded_first toggles rows by name before the call. With a already expanded and a.b.c.d as the
// target, toggling a again would collapse it, so focus_node must expand only a.b and a.b.c. The
// prefix check demands the same labels the navigation toggles would have left.
TEST_F(Search, FocusNodeExpandsOnlyTheCollapsedAncestorsAsNavigateDoes) {
    fake_kernel::load(deep_mib);
    const rows_t all_open = {"a", "a.b", "a.b.c", "a.b.c.d", "a.b.x", "a.e", "z"};
    struct {
        const char *name;
        std::vector<std::string> expanded_first; // rows expanded with Navigate first
        const char *target;
        rows_t rows;
    } const cases[] = {
        {"three levels below collapsed nodes", {}, "a.b.c.d", all_open},
        {"already shown", {}, "z", {"a", "z"}},
        {"already shown below an expanded node", {"a"}, "a.e", {"a", "a.b", "a.e", "z"}},
        {"in a partly expanded subtree", {"a"}, "a.b.c.d", all_open},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        open();
        for (const std::string &name : c.expanded_first) {
            for (w.focus = 0; focused() != name; ++w.focus) {
            }
            mibscope::toggle_subtree(w);
        }
        w.focus = 0;
        ASSERT_TRUE(mibscope::focus_node(w, node_named(w.tree, c.target)));
        EXPECT_EQ(shown(), c.rows);
        EXPECT_EQ(focused(), c.target);
        // Every shown node with children is shown expanded, as Navigate leaves it.
        for (int32_t i = 0; i < w.row_count; ++i) {
            // A row has its subtree open exactly when the next row lies one or more levels deeper.
            const bool open_below =
                i + 1 < w.row_count && w.row_nodes[i + 1]->level > w.row_nodes[i]->level;
            if (mibscope::has_children(w.row_nodes[i])) {
                EXPECT_EQ(std::string(w.rows[i].prefix), open_below
                                                             ? mibscope::opts.expanded_label
                                                             : mibscope::opts.expandable_label)
                    << w.row_nodes[i]->name;
            }
        }
        close();
    }
    // A node of no tree changes nothing.
    open();
    // A value-initialised node in no tree. focus_node must fail and leave the two rows and the
    // focus untouched.
    oidtree_object stranger{};
    EXPECT_FALSE(mibscope::focus_node(w, &stranger));
    EXPECT_EQ(shown(), (rows_t{"a", "z"}));
    EXPECT_EQ(w.focus, 0);
}

// Only parameters are collected, never nodes such as a.b, and they come in tree order. z contains
// no '.', so neither wildcard pattern takes it. "swap" is found only with descriptions on, in
// a.e's "Swap this", and a name match still counts when descriptions are searched.
TEST_F(Search, TheFilterCollectsMatchingParametersInTreeOrder) {
    fake_kernel::load(deep_mib);
    open();
    auto names = [&](const char *pattern, bool in_descriptions) {
        rows_t r;
        for (const oidtree_object *node : mibscope::matching_parameters(
                 w.tree, mibscope::make_pattern(pattern), in_descriptions))
            r.push_back(node->name);
        return r;
    };
    EXPECT_EQ(names("b", false), (rows_t{"a.b.c.d", "a.b.x"})); // parameters only, not a.b
    EXPECT_EQ(names("a.*", false), (rows_t{"a.b.c.d", "a.b.x", "a.e"}));
    EXPECT_EQ(names("*.?", false), (rows_t{"a.b.c.d", "a.b.x", "a.e"}));
    EXPECT_EQ(names("swap", false), rows_t{});
    EXPECT_EQ(names("swap", true), (rows_t{"a.e"}));
    EXPECT_EQ(names("*of*", true), (rows_t{"a.b.x"}));
    EXPECT_EQ(names("z", true), (rows_t{"z"})); // names are still searched
}

} // namespace
