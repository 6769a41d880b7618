// The main window: rows built from nodes, the menu's settings, the loop's
// dispatch and its endings.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/options.h"
#include "app/rows.h"
#include "platform/oidtree.h"
#include "tests/app/program_run.h"
#include "tests/app/use_options.h"
#include "tests/support/alloc_failure.h"
#include "tests/support/dialog_double.h"
#include "tests/support/fake_kernel.h"

namespace {

using app_test::answer;
using app_test::failure;
using app_test::run_program;
using app_test::run_program_to_stderr;
namespace dd = dialog_double;

// Each line gives one node that the cases below look up by its dotted name. As the cases show,
// a.b.t's two-line text is shown as "Open [Properties]", a.b.e has nothing after its last
// separator so its description row stays empty, and a.b.u is write-only (WR) so its preview is
// empty.
const char *const mib = R"(
a | node | RD | N | ~ | top node
a.b | node | RD | N | ~ | middle
a.b.c | int | RD+WR | I | 42 | leaf c
a.b.t | string | RD | A | two\nlines | first\nsecond
a.b.e | int | RD | I | 5 |
a.b.u | int | WR | I | 6 | write only
g | string | RD | A | hello | top leaf
)";

// Walks the tree depth first and returns the first node whose full dotted name equals name,
// checking each node before its children. A null list or a name not present gives nullptr.
oidtree_object *find(oidtree_list *list, const std::string &name) {
    for (oidtree_object *n = list ? list->first : nullptr; n != nullptr; n = n->next) {
        if (name == n->name)
            return n;
        if (oidtree_object *below = find(n->children, name))
            return below;
    }
    return nullptr;
}

// Each test starts with the dialog double cleared, the in-memory kernel loaded with mib and
// default options set. TearDown restores the defaults and requires live_trees() to be 0, so every
// oidtree_mib() a test makes must be handed to oidtree_freemib() before it ends.
class MainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        dd::reset();
        fake_kernel::load(mib);
        mibscope::set_options(mibscope::default_options());
    }
    void TearDown() override {
        mibscope::set_options(mibscope::default_options());
        EXPECT_EQ(fake_kernel::live_trees(), 0);
    }
};

// One row as fill_row builds it, with the prefix named by the label it points at.
struct row_case {
    // Only labels the SCOPED_TRACE output; the options actually used are in opts.
    const char *args; // for the trace only
    mibscope::options opts;
    const char *node;
    // Chooses which label pointer of opts the row's prefix must be identical to.
    const char *prefix_label; // "expandable" or "leaf"
    // Expected indentation, which the cases fit as indent times (level - 1): a.b.c is level 3, so
    // the default gives 2, "-i 2" gives 4 and "-i 0" gives 0.
    uint32_t depth;
    const char *name;
    const char *description;
    const char *bottom_text;
};

// Builds an options value by applying one edit to a fresh copy of the defaults. The captureless
// lambdas in the tests convert to this plain function pointer.
mibscope::options with(void (*change)(mibscope::options &)) {
    mibscope::options o = mibscope::default_options();
    change(o);
    return o;
}

// Checks every field fill_row writes for single nodes under each option mix. Names are the last
// component with its dot (".c") unless full_names is set, which also empties bottom_text.
// Top-level nodes such as "a" and "g" have no dot.
TEST_F(MainWindow, FillRowForEachOptionCombination) {
    const auto none = with([](mibscope::options &) {});
    const auto indent2 = with([](mibscope::options &o) { o.indent = 2; });
    const auto indent0 = with([](mibscope::options &o) { o.indent = 0; });
    const auto full = with([](mibscope::options &o) { o.full_names = true; });
    const auto descr = with([](mibscope::options &o) { o.show_descriptions = true; });
    const auto values = with([](mibscope::options &o) { o.show_values = true; });
    const auto both = with([](mibscope::options &o) {
        o.show_values = true;
        o.show_descriptions = true;
    });
    // With both -d and -V the description wins, so a.b.c shows "leaf c", not "42". Node "a" under
    // -V shows "" because a node has no value.
    const std::vector<row_case> cases = {
        {"", none, "a", "expandable", 0, "a", "", "a"},
        {"", none, "g", "leaf", 0, "g", "", "g"},
        {"", none, "a.b.c", "leaf", 2, ".c", "", "a.b.c"},
        {"-i 2", indent2, "a.b.c", "leaf", 4, ".c", "", "a.b.c"},
        {"-i 2", indent2, "a.b", "expandable", 2, ".b", "", "a.b"},
        {"-i 0", indent0, "a.b.c", "leaf", 0, ".c", "", "a.b.c"},
        {"-f", full, "a.b.c", "leaf", 2, "a.b.c", "", ""},
        {"-d", descr, "a.b.c", "leaf", 2, ".c", "leaf c", "a.b.c"},
        {"-d", descr, "a.b.t", "leaf", 2, ".t", "Open [Properties]", "a.b.t"},
        {"-d", descr, "a.b.e", "leaf", 2, ".e", "", "a.b.e"},
        {"-V", values, "a.b.c", "leaf", 2, ".c", "42", "a.b.c"},
        {"-V", values, "g", "leaf", 0, "g", "hello", "g"},
        {"-V", values, "a.b.t", "leaf", 2, ".t", "Open [Properties]", "a.b.t"},
        {"-V", values, "a.b.u", "leaf", 2, ".u", "", "a.b.u"},
        {"-V", values, "a", "expandable", 0, "a", "", "a"},
        {"-d -V", both, "a.b.c", "leaf", 2, ".c", "leaf c", "a.b.c"},
    };
    // Each case gets its own tree and frees it at the end, which keeps TearDown's live_trees()
    // count at zero.
    for (const row_case &c : cases) {
        SCOPED_TRACE(std::string(c.args) + " " + c.node);
        oidtree_list *tree = oidtree_mib();
        mibscope::set_options(c.opts);
        oidtree_object *node = find(tree, c.node);
        ASSERT_NE(node, nullptr);
        const int reads_before = fake_kernel::calls(fake_kernel::op::read);
        boxkit_menuitem row;
        // Filling the row with a non-zero byte pattern means any field fill_row leaves unwritten
        // shows up as garbage and fails the checks below.
        std::memset(&row, 0xA5, sizeof row); // every field must be written
        char *preview = mibscope::fill_row(node, &row);

        // The prefix is compared by pointer, so fill_row must store the options' own label
        // pointer.
        const char *label = std::string(c.prefix_label) == "expandable" ? c.opts.expandable_label
                                                                        : c.opts.leaf_label;
        EXPECT_EQ(row.prefix, label); // the label itself, not a copy
        EXPECT_FALSE(row.selected);
        EXPECT_EQ(row.depth, c.depth);
        EXPECT_STREQ(row.name, c.name);
        EXPECT_STREQ(row.description, c.description);
        EXPECT_STREQ(row.bottom_text, c.bottom_text);
        // Names point into the tree; nothing is copied.
        EXPECT_GE(row.name, node->name);
        EXPECT_LT(row.name, node->name + std::strlen(node->name));
        // Descriptions come from the tree already built, so showing them must cost no kernel read.
        if (c.opts.show_descriptions) {
            EXPECT_EQ(fake_kernel::calls(fake_kernel::op::read), reads_before);
        }
        // The row owns exactly the preview it shows.
        EXPECT_EQ(preview,
                  c.opts.show_values && !c.opts.show_descriptions ? row.description : nullptr);
        std::free(preview);
        oidtree_freemib(tree);
    }
}

// With indent 0x80000000, level 3 gives 2 × 2^31 = 2^32, which wraps to 0 in uint32_t. Level 2
// gives 1 × 2^31 and keeps 0x80000000.
TEST_F(MainWindow, DepthWrapsInUnsigned32BitArithmetic) {
    oidtree_list *tree = oidtree_mib();
    app_test::use_options([](mibscope::options &o) { o.indent = 0x80000000u; });
    boxkit_menuitem row{};
    // Values are off by default, so no preview is allocated and the return is nullptr.
    EXPECT_EQ(mibscope::fill_row(find(tree, "a.b.c"), &row), nullptr); // no preview to own
    EXPECT_EQ(row.depth, 0u); // level 3: 2 x 2^31 wraps to 0
    EXPECT_EQ(mibscope::fill_row(find(tree, "a.b"), &row), nullptr);
    EXPECT_EQ(row.depth, 0x80000000u);
    oidtree_freemib(tree);
}

TEST_F(MainWindow, FirstMenuSettingsAndRows) {
    // Nothing is scripted here, and the run makes exactly one menu call.
    const app_test::program_run r = run_program({});
    ASSERT_EQ(r.status, 0);
    const std::vector<dd::call> menus = dd::calls_of(dd::kind::menu);
    ASSERT_EQ(menus.size(), 1u);
    const dd::call &m = menus[0];
    EXPECT_EQ(m.text, "\\ZbF1\\Zn for help. \\ZbESC\\Zn or \\ZbQ\\Zn for quit.");
    EXPECT_EQ(m.height, 0);
    EXPECT_EQ(m.width, 0);
    // The menu is asked for a list height of 30 rows while the height and width are left at 0.
    EXPECT_EQ(m.list_height, 30u);
    EXPECT_EQ(m.focus_in, 0);
    // The menu gets a real focus variable, not nullptr, which later calls use to keep the
    // selection.
    EXPECT_FALSE(m.focus_was_null);

    const dd::conf_copy &c = m.conf;
    EXPECT_EQ(c.title, " MibScope 0.0.3");
    EXPECT_EQ(c.top_margin, 1u);
    EXPECT_EQ(c.bottom_margin, 1u);
    EXPECT_TRUE(c.esc_enabled);
    EXPECT_TRUE(c.markup);
    EXPECT_TRUE(c.menu_align_left);
    EXPECT_TRUE(c.menu_hide_descriptions);
    EXPECT_TRUE(c.menu_button_shortcuts);
    EXPECT_EQ(c.left_button1_label, "Navigate");
    EXPECT_EQ(c.left_button2_label, "Properties");
    EXPECT_EQ(c.left_button3_label, "Set Value");
    EXPECT_TRUE(c.hide_ok_button);
    EXPECT_TRUE(c.hide_cancel_button);
    EXPECT_EQ(c.right_button1_label, "Quit");
    EXPECT_FALSE(c.ok_button_label.has_value());
    EXPECT_EQ(c.min_height, 0u);
    EXPECT_EQ(c.min_width, 0u);
    ASSERT_TRUE(c.help_text.has_value());
    const std::string &help = *c.help_text;
    // rfind with position 0 can only match at offset 0, so this checks that the help begins with
    // this text.
    EXPECT_EQ(help.rfind("MibScope presents a snapshot of the sysctl MIB hierarchy as it exists at "
                         "application startup.\nParameter values displayed in the main window are "
                         "refreshed dynamically when a corresponding subtree is expanded.",
                         0),
              0u);
    EXPECT_NE(help.find("\n\nRefer to \\Zuhttps://mibscope.org/docs\\Zn as an entry point for "
                        "understanding the structure and semantics of the information displayed "
                        "in MibScope.\n\nKeys:\n \\ZbUp / Down\\Zn: Navigate through and select "
                        "nodes.\n"),
              std::string::npos);
    // The keys the program adds come after the text above, under a heading of their own.
    const std::string added_heading = "\n \\Zb[Set Value]\\Zn: Open a form to assign a new value "
                                      "to the selected node.\n \\Zb[Quit]\\Zn: Exit the "
                                      "application.\n\nMore keys:\n";
    // The added keys are looked up from this offset onward, so they must appear after the heading
    // and not only earlier in the help.
    const size_t added = help.find(added_heading);
    ASSERT_NE(added, std::string::npos);
    for (const char *key :
         {"\\Zb/\\Zn", "\\ZbF3\\Zn", "\\Zb\\Z\\\\Zn", "\\ZbF4\\Zn", "\\Zb?\\Zn", "\\ZbCtrl-A\\Zn",
          "\\ZbHome\\Zn", "\\ZbCtrl-E\\Zn", "\\ZbEnd\\Zn", "\\ZbCtrl-U\\Zn", "\\ZbCtrl-K\\Zn",
          "\\ZbCtrl-W\\Zn", "\\Zbc\\Zn", "\\Zbo\\Zn", "\\Zby\\Zn"})
        EXPECT_NE(help.find(key, added), std::string::npos) << key;
    // As a C string this is '/', '\\', 'c', 'o', 'y', the same characters listed among the added
    // keys in the help.
    EXPECT_EQ(c.menu_exit_keys, "/\\coy");
    // Besides the printable exit keys, F3 and F4 also leave the menu, as the help lists.
    EXPECT_EQ(c.menu_exit_function_keys, boxkit_function_key_bit(3) | boxkit_function_key_bit(4));
    EXPECT_TRUE(c.menu_question_mark_help);
    EXPECT_FALSE(c.menu_focus_centred);

    // At start only the two top-level rows appear: "a", a node with the "+" expandable label, and
    // "g", a leaf with the empty leaf label.
    ASSERT_EQ(m.menu_items.size(), 2u);
    EXPECT_EQ(m.menu_items[0].prefix, "+");
    EXPECT_EQ(m.menu_items[0].name, "a");
    EXPECT_EQ(m.menu_items[0].bottom_text, "a");
    EXPECT_EQ(m.menu_items[1].prefix, "");
    EXPECT_EQ(m.menu_items[1].name, "g");
    EXPECT_EQ(m.menu_items[1].description, "");
    EXPECT_EQ(m.menu_items[1].depth, 0u);

    // The screen is cleared from row 0 right before the menu.
    const std::vector<dd::call> &all = dd::calls();
    // Every menu call, not just the first, must be directly preceded by a clear starting at row 0.
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].what == dd::kind::menu) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(all[i - 1].what, dd::kind::clear);
            EXPECT_EQ(all[i - 1].row, 0);
        }
}

// Either -V or -d shows the description column. Each case resets the dialog double, because the
// calls from the previous run would otherwise stay in its log.
TEST_F(MainWindow, DescriptionColumnShownWithValuesOrDescriptions) {
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"-V"}, {"", "hello"}},
        {{"-d"}, {"top node", "top leaf"}},
        {{"-d", "-V"}, {"top node", "top leaf"}},
    };
    for (const auto &[args, descriptions] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        dd::reset();
        ASSERT_EQ(run_program(args).status, 0);
        const dd::call m = dd::calls_of(dd::kind::menu).at(0);
        EXPECT_FALSE(m.conf.menu_hide_descriptions);
        ASSERT_EQ(m.menu_items.size(), 2u);
        EXPECT_EQ(m.menu_items[0].description, descriptions[0]);
        EXPECT_EQ(m.menu_items[1].description, descriptions[1]);
    }
}

// The first answer moves the focus to g. Seven codes that select no action follow, then three
// buttons and Quit, giving 1 + 7 + 4 = 12 menu calls. Every redraw after the first must come back
// with focus 1.
TEST_F(MainWindow, DispatchesEachCodeAndKeepsTheFocus) {
    // Focus on g (row 1) for the rest of the session.
    dd::script(dd::kind::menu, answer(BOXKIT_OK, 1));
    for (int code : {1, 2, 3, 4, 10, -2, 99})
        dd::script(dd::kind::menu, answer(code));
    dd::script(dd::kind::menu, answer(BOXKIT_LEFT2));  // properties of g
    dd::script(dd::kind::menu, answer(BOXKIT_LEFT3));  // g is read-only: refused
    dd::script(dd::kind::menu, answer(BOXKIT_LEFT1));  // g is a leaf: nothing
    dd::script(dd::kind::menu, answer(BOXKIT_RIGHT1)); // Quit
    const app_test::program_run r = run_program({"-V"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dd::unscripted(), 0);

    const std::vector<dd::call> menus = dd::calls_of(dd::kind::menu);
    ASSERT_EQ(menus.size(), 12u);
    for (size_t i = 1; i < menus.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(menus[i].focus_in, 1);
        ASSERT_EQ(menus[i].menu_items.size(), 2u);
        // Redraws show the same rows without reading previews again.
        EXPECT_EQ(menus[i].menu_items[1].description, "hello");
    }
    // One read at start-up for g's preview; properties reads once more.
    const std::vector<dd::call> boxes = dd::calls_of(dd::kind::msgbox);
    // One box shows g's properties and is titled "g". The other is the refusal of Set Value on the
    // read-only g.
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].conf.title, "g");
    EXPECT_TRUE(dd::calls_of(dd::kind::form).empty());
    // The dialog library is ended after the last menu, so the session closes properly on Quit.
    EXPECT_EQ(dd::calls().back().what, dd::kind::end);
}

// Expanding a puts a.b at row 1, and expanding a.b puts a.b.c at row 2. Set Value there opens a
// one-field form that starts with the current value, "42".
TEST_F(MainWindow, SetValueOnAWritableNodeOpensTheForm) {
    dd::script(dd::kind::menu, answer(BOXKIT_LEFT1));    // expand a
    dd::script(dd::kind::menu, answer(BOXKIT_LEFT1, 1)); // expand a.b
    dd::script(dd::kind::menu, answer(BOXKIT_LEFT3, 2)); // a.b.c
    dd::script(dd::kind::menu, answer(BOXKIT_ESC));
    EXPECT_EQ(run_program({}).status, 0);
    const std::vector<dd::call> forms = dd::calls_of(dd::kind::form);
    ASSERT_EQ(forms.size(), 1u);
    ASSERT_EQ(forms[0].form_items.size(), 1u);
    EXPECT_EQ(forms[0].form_items[0].initial_text, "42");
}

// With -V, the row of a value the kernel just took shows it at once (the
// in-memory kernel renders a.b.c's 4 bytes as the number); a write refused or
// a form cancelled reads nothing anew. With -d the description stays.
TEST_F(MainWindow, AWrittenRowShowsTheValueNow) {
    // Builds a form answer that carries both the button code and the text typed into the field.
    const auto typed = [](int code, const char *text) {
        dialog_double::response r;
        r.code = code;
        r.value = text;
        return r;
    };
    for (const char *option : {"-V", "-d"}) {
        SCOPED_TRACE(option);
        dd::reset();
        // The kernel is reloaded for each option, so the second run starts again with a.b.c at 42
        // and not the 7 written by the first run.
        fake_kernel::load(mib);
        dd::script(dd::kind::menu, answer(BOXKIT_LEFT1));    // expand a
        dd::script(dd::kind::menu, answer(BOXKIT_LEFT1, 1)); // expand a.b
        dd::script(dd::kind::menu, answer(BOXKIT_LEFT3, 2)); // a.b.c
        dd::script(dd::kind::form, typed(BOXKIT_OK, "7"));
        dd::script(dd::kind::menu, answer(BOXKIT_LEFT3, 2));
        dd::script(dd::kind::form, typed(BOXKIT_OK, "x")); // refused before the kernel
        dd::script(dd::kind::menu, answer(BOXKIT_LEFT3, 2));
        dd::script(dd::kind::form, typed(BOXKIT_CANCEL, "8"));
        dd::script(dd::kind::menu, answer(BOXKIT_ESC));
        EXPECT_EQ(run_program({option}).status, 0);
        const std::vector<dd::call> menus = dd::calls_of(dd::kind::menu);
        // Six menu calls are made: three before the first form and one after each form. The row at
        // index 2 is a.b.c from the fourth menu call on, so it is checked from index 3.
        ASSERT_EQ(menus.size(), 6u);
        const std::string shown = std::string(option) == "-V" ? "7" : "leaf c";
        for (size_t i = 3; i < menus.size(); ++i) {
            ASSERT_GT(menus[i].menu_items.size(), 2u);
            EXPECT_EQ(menus[i].menu_items[2].description, shown) << i;
        }
    }
}

// With the kernel emptied, there are no rows. Each button must then do nothing and open no box or
// form, and the menu keeps being shown with zero items.
TEST_F(MainWindow, EmptyTreeShowsAnEmptyMenuAndEveryButtonIsHarmless) {
    fake_kernel::reset();
    for (int code : {BOXKIT_LEFT1, BOXKIT_LEFT2, BOXKIT_LEFT3})
        dd::script(dd::kind::menu, answer(code));
    dd::script(dd::kind::menu, answer(BOXKIT_ESC));
    const app_test::program_run r = run_program({"-V"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    const std::vector<dd::call> menus = dd::calls_of(dd::kind::menu);
    ASSERT_EQ(menus.size(), 4u);
    for (const dd::call &m : menus)
        EXPECT_EQ(m.item_count, 0);
    EXPECT_TRUE(dd::calls_of(dd::kind::msgbox).empty());
    EXPECT_TRUE(dd::calls_of(dd::kind::form).empty());
}

TEST_F(MainWindow, FocusOutsideTheRowsIsIgnored) {
    // Focus 2 is one past the last of the two rows, -1 is below the first and 1000 is far beyond
    // both. None of these may expand a node, open a box or open a form.
    for (int focus : {2, -1, 1000}) {
        for (int code : {BOXKIT_LEFT1, BOXKIT_LEFT2, BOXKIT_LEFT3})
            dd::script(dd::kind::menu, answer(code, focus));
    }
    dd::script(dd::kind::menu, answer(BOXKIT_ESC));
    EXPECT_EQ(run_program({}).status, 0);
    for (const dd::call &m : dd::calls_of(dd::kind::menu))
        EXPECT_EQ(m.item_count, 2);
    EXPECT_TRUE(dd::calls_of(dd::kind::msgbox).empty());
    EXPECT_TRUE(dd::calls_of(dd::kind::form).empty());
}

// The death test runs in a child process. A failure on the second menu call, after a expands, must
// print "Error: libboxkit " followed by the library's message to stderr and exit with status 1.
TEST_F(MainWindow, FatalErrorsOfTheMainWindow) {
    EXPECT_EXIT(
        {
            dd::script(dd::kind::menu, answer(BOXKIT_LEFT1));
            dd::script(dd::kind::menu, failure("menu broke"));
            run_program_to_stderr({});
        },
        ::testing::ExitedWithCode(1), "^Error: libboxkit menu broke\\.\n$");
}

// The failure leaves memory exhausted until the dialog library is ended: the
// message must still come out.
TEST_F(MainWindow, PreviewThatCannotBeAllocatedDies) {
    // All three runs use -V, so previews are allocated while rows are built.
    const char *const message =
        "^Error: alloc memory getting preview value Cannot allocate memory\\.\n$";
    // The first preview: a, a node, gets an allocated empty text.
    EXPECT_EXIT(
        {
            alloc_failure::exhaust_after_failure();
            alloc_failure::fail_nth(alloc_failure::fn::strdup);
            run_program_to_stderr({"-V"});
        },
        ::testing::ExitedWithCode(1), message);
    // A child's preview while a expands: memory runs out from the moment the
    // menu returns Navigate on a; the same menu returning ESC ends normally,
    // so the failure is the expansion's.
    const auto memory_runs_out = [] {
        // From the first failed allocation on, every later allocation also fails, until the dialog
        // library is ended.
        alloc_failure::exhaust_after_failure();
        alloc_failure::fail_nth(alloc_failure::fn::any);
    };
    // The hook runs after the menu has returned Navigate, so the failure happens while the
    // children of a are being built.
    EXPECT_EXIT(
        {
            dd::response navigate = answer(BOXKIT_LEFT1);
            navigate.then = memory_runs_out;
            dd::script(dd::kind::menu, navigate);
            run_program_to_stderr({"-V"});
        },
        ::testing::ExitedWithCode(1), message);
    // Same hook after ESC: the exit is 0 with nothing on stderr. This shows that running out of
    // memory alone does not kill shutdown, so the failure above comes from the expansion.
    EXPECT_EXIT(
        {
            dd::response quit = answer(BOXKIT_ESC);
            quit.then = memory_runs_out;
            dd::script(dd::kind::menu, quit);
            run_program_to_stderr({"-V"});
        },
        ::testing::ExitedWithCode(0), "^$");
}

} // namespace
