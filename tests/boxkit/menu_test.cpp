// The menu on the in-memory screen: buttons and their keys, columns, the
// bottom text, navigation and scrolling, the help box, resizes.
#include <functional>

#include "tests/boxkit/memory_dialog.h"

namespace {

using enum boxkit::function_key;

// Fixture for menu tests; input is queued with term::type and term::press before the dialog call,
// which then consumes it, and term::then checks run at that point in the queued input.
class Menu : public MemoryDialog {
  protected:
    // The main menu with `items`; returns its code and leaves the focus in `focus`.
    int main_menu(std::vector<boxkit_menuitem> &items, int initial_focus = 0) {
        const boxkit_conf conf = main_menu_conf();
        focus = initial_focus;
        // The row count is passed as int, so `items` must hold the rows the menu reads; `focus`
        // receives the row focused when the menu closes.
        return boxkit_menu(&conf, main_menu_text, 0, 0, main_menu_list_height,
                           static_cast<int>(items.size()), items.data(), &focus);
    }
    // The rows of a small tree: prefixes, an indented child, descriptions.
    std::vector<boxkit_menuitem> tree_rows() {
        // Fields by position: prefix, a flag, depth, name, description, and the text the menu
        // shows on its last row for the focused row.
        return {{"+", false, 0, "kern", "Kernel", "kern"},
                {"", false, 0, "vm", "Virtual memory", "vm"},
                {"-", false, 0, "net", "", "net"},
                {"", false, 1, ".inet", "Internet", "net.inet"}};
    }
    // Shared by every dialog call in a test, so each call overwrites it; cases that depend on it
    // set it just before calling.
    int focus = 0;
};

// A plain config shows OK and Cancel between the left buttons and Quit; main_menu hides both and
// adds Set Value.
TEST_F(Menu, ButtonsComeInOrderAndHide) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.left_button1_label = "Navigate";
    conf.left_button2_label = "Properties";
    conf.right_button1_label = "Quit";
    std::vector<boxkit_menuitem> items = rows(3);
    term::type("\r");
    // Three rows and no text: Enter on the first visible button, Navigate, returns BOXKIT_LEFT1.
    EXPECT_EQ(boxkit_menu(&conf, "", 0, 0, 0, 3, items.data(), &focus), BOXKIT_LEFT1);
    EXPECT_TRUE(shows("<Navigate>  <Properties>  <OK>  <Cancel>  <Quit>")) << term::text();

    std::vector<boxkit_menuitem> tree = tree_rows();
    term::type("q");
    EXPECT_EQ(main_menu(tree), BOXKIT_RIGHT1);
    EXPECT_TRUE(shows("<Navigate>  <Properties>  <Set Value>  <Quit>")) << term::text();
    EXPECT_FALSE(shows("<OK>"));
    EXPECT_FALSE(shows("<Cancel>"));
    EXPECT_TRUE(shows("F1 for help. ESC or Q for quit."));
}

// Each case queues keys, then opens the main menu on the tree and checks the code it returns.
TEST_F(Menu, KeysPressButtons) {
    struct {
        std::function<void()> keys;
        int rc;
    } const main_menu_keys[] = {
        {[] { term::type("\r"); }, BOXKIT_LEFT1}, // the first visible button has the focus
        {[] { term::press(enter); }, BOXKIT_LEFT1},
        {[] {
             term::press(right);
             term::type("\r");
         },
         BOXKIT_LEFT2},
        {[] { term::type("\t\t\r"); }, BOXKIT_LEFT3},
        {[] {
             term::press(left);
             term::type("\r");
         },
         BOXKIT_RIGHT1}, // wraps round to Quit
        {[] {
             term::press(back_tab);
             term::type("\r");
         },
         BOXKIT_RIGHT1},
        {[] {
             // Four buttons, starting on Navigate: five steps right wrap round once and land one
             // past it, on Properties.
             term::press(right, 5);
             term::type("\r");
         },
         BOXKIT_LEFT2}, // and the other way
        {[] { term::type("q"); }, BOXKIT_RIGHT1},
        {[] { term::type("Q"); }, BOXKIT_RIGHT1},
        {[] { term::type("n"); }, BOXKIT_LEFT1},
        {[] { term::type("P"); }, BOXKIT_LEFT2},
        {[] { term::type("s"); }, BOXKIT_LEFT3},
        {[] { term::type("x\x1b"); }, BOXKIT_ESC}, // a letter of no button does nothing
        {[] {
             // A function key the menu has no use for is dropped, and LF acts as Enter.
             term::press(other);
             term::type("\n");
         },
         BOXKIT_LEFT1},
    };
    for (size_t i = 0; i < std::size(main_menu_keys); ++i) {
        // Restarting clears the screen and any input left over, so one case cannot leak keys into
        // the next.
        restart(24, 80);
        std::vector<boxkit_menuitem> tree = tree_rows();
        main_menu_keys[i].keys();
        EXPECT_EQ(main_menu(tree), main_menu_keys[i].rc) << "case " << i;
    }
    struct {
        std::function<void()> keys;
        int rc;
    } const plain_keys[] = {
        {[] { term::type("\r"); }, BOXKIT_OK},
        {[] {
             term::press(right);
             term::type("\r");
         },
         BOXKIT_CANCEL},
        {[] { term::type("\x1bq\r"); }, BOXKIT_OK}, // ESC off, no shortcuts
    };
    for (size_t i = 0; i < std::size(plain_keys); ++i) {
        restart(24, 80);
        std::vector<boxkit_menuitem> items = rows(3);
        plain_keys[i].keys();
        EXPECT_EQ(boxkit_menu(nullptr, "", 0, 0, 0, 3, items.data(), &focus), plain_keys[i].rc)
            << "case " << i;
    }
}

TEST_F(Menu, AlignsColumnsAndShowsTheBottomText) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.menu_align_left = true;
    std::vector<boxkit_menuitem> tree = tree_rows();
    term::then([&] {
        // Names line up whatever their prefix; a child is indented by its depth.
        EXPECT_EQ(column_of("+ kern"), column_of("  vm"));
        EXPECT_EQ(column_of("kern"), column_of("net"));
        // A child at depth 1 starts one column right of its parent level.
        EXPECT_EQ(column_of(".inet"), column_of("kern") + 1);
        // Descriptions form one column.
        EXPECT_EQ(column_of("Kernel"), column_of("Virtual memory"));
        EXPECT_EQ(column_of("Kernel"), column_of("Internet"));
        // The last row shows the focused row's sixth field after a blank.
        EXPECT_EQ(last_row(), " kern");
        EXPECT_TRUE(
            term::looks({row_of("kern"), column_of("+ kern")}, 6, boxkit::role::item_active))
            << "the focused row is highlighted";
    });
    // Down three times from row 0 reaches ".inet", row 3, whose bottom text is " net.inet".
    term::press(down, 3);
    term::type("\r");
    EXPECT_EQ(boxkit_menu(&conf, "", 0, 0, 0, 4, tree.data(), &focus), BOXKIT_OK);
    EXPECT_EQ(focus, 3);
    EXPECT_EQ(last_row(), " net.inet");
    EXPECT_TRUE(term::looks(term::find(".inet"), 5, boxkit::role::item_active));
    EXPECT_TRUE(term::looks(term::find("+ kern"), 6, boxkit::role::item));

    restart(24, 80);
    term::type("q");
    main_menu(tree);
    // main_menu_conf hides descriptions, so "Kernel" never appears.
    EXPECT_FALSE(shows("Kernel")) << "descriptions hidden";
}

// Markup applies only to the menu's own text; prefixes, names, descriptions and bottom texts are
// drawn as given.
TEST_F(Menu, RowsAreDrawnLiterallyWithMarkupOn) {
    boxkit_conf conf = main_menu_conf();
    conf.menu_hide_descriptions = false;
    std::vector<boxkit_menuitem> items = {
        {"\\Zu+", false, 0, "a\\Zbb", "d\\Znesc", "bottom\\Zb\\Z\\"}};
    term::then([] {
        EXPECT_TRUE(shows("\\Zu+ a\\Zbb")) << term::text();
        EXPECT_TRUE(shows("d\\Znesc"));
        EXPECT_EQ(last_row(), " bottom\\Zb\\Z\\");
        EXPECT_TRUE(term::looks(term::find("a\\Zbb"), 6, boxkit::role::item_active, 0));
        EXPECT_TRUE(shows("ESC")) << "the menu's own text still has its markup";
        EXPECT_FALSE(shows("\\ZbESC"));
    });
    term::type("q");
    EXPECT_EQ(boxkit_menu(&conf, main_menu_text, 0, 0, 0, 1, items.data(), &focus), BOXKIT_RIGHT1);
}

TEST_F(Menu, ScrollsToTheLastOfTenThousandRows) {
    std::vector<boxkit_menuitem> items = rows(10000);
    term::then([&] { EXPECT_TRUE(shows("1/10000")); });
    // End jumps to row 9999 and scrolls the list so it is shown.
    term::press(end);
    term::then([&] {
        EXPECT_TRUE(shows("10000/10000"));
        EXPECT_TRUE(shows("row 9999"));
        EXPECT_EQ(last_row(), " bottom 9999");
    });
    // 80x24 less the margins leaves 15 rows for the list: a page.
    term::press(page_up);
    // PgUp moves 15 rows, 9999 to 9984; Up to 9983 scrolls one row, putting it at the top of the
    // list.
    term::press(up);
    term::then([&] {
        EXPECT_EQ(last_row(), " bottom 9983");
        EXPECT_TRUE(shows("row 9983")) << "the focused row is the first shown";
        EXPECT_FALSE(shows("row 9982"));
    });
    term::press(home);
    term::press(page_down);
    // Home, PgDn (0 to 15), Down: focus 16; the 15-row list then shows rows 2 to 16 and the
    // counter reads 17/10000.
    term::press(down);
    term::type("q");
    EXPECT_EQ(main_menu(items), BOXKIT_RIGHT1);
    EXPECT_EQ(focus, 16);
    EXPECT_EQ(last_row(), " bottom 16");
    EXPECT_TRUE(shows("17/10000"));
    EXPECT_TRUE(shows("row 2 ")) << term::text(); // rows 2 to 16 fill the list
    EXPECT_FALSE(shows("row 1 "));
    EXPECT_TRUE(term::looks(term::find("row 16"), 6, boxkit::role::item_active));
}

// An initial focus past the end clamps to the last row (500 to 9), a negative one to 0, and an
// empty menu returns focus 0.
TEST_F(Menu, FocusIsClampedAndEmptyMenusWork) {
    struct {
        int rows;
        int focus_in;
        int focus_out;
    } const cases[] = {{10, 500, 9}, {10, -7, 0}, {0, 3, 0}, {10, 4, 4}};
    for (const auto &c : cases) {
        restart(24, 80);
        std::vector<boxkit_menuitem> items = rows(c.rows);
        focus = c.focus_in;
        term::type("\r");
        EXPECT_EQ(boxkit_menu(nullptr, "Pick", 0, 0, 0, c.rows, items.data(), &focus), BOXKIT_OK);
        EXPECT_EQ(focus, c.focus_out) << c.rows << " rows, focus " << c.focus_in;
    }
    restart(24, 80);
    // A depth of 4294967295 does not stop the menu: the row after it is reached with Down and
    // drawn.
    std::vector<boxkit_menuitem> deep = {{"+", false, 4294967295u, "deep", "far", "b"},
                                         {"", false, 0, "shallow", "near", "b"}};
    term::press(down);
    term::type("\r");
    EXPECT_EQ(boxkit_menu(nullptr, "Pick", 0, 0, 0, 2, deep.data(), &focus), BOXKIT_OK);
    EXPECT_EQ(focus, 1);
    EXPECT_TRUE(shows("shallow"));
}

// Caller keys return boxkit_key_code of the key and keep the focus set by the keys before it, here
// row 2.
TEST_F(Menu, CallersKeysCloseTheMenuWithACodeOfTheirOwn) {
    boxkit_conf conf = main_menu_conf();
    conf.menu_exit_keys = "/n";
    struct {
        const char *keys;
        int rc;
        int focus;
    } const cases[] = {
        {"/", boxkit_key_code('/'), 2},
        {"n", boxkit_key_code('n'), 2}, // ahead of the Navigate shortcut
        {"x?/", boxkit_key_code('/'), 2},
        {"N", BOXKIT_LEFT1, 2}, // the keys are told apart by case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        restart(24, 80);
        std::vector<boxkit_menuitem> tree = tree_rows();
        term::press(down, 2);
        term::type(c.keys);
        focus = 0;
        EXPECT_EQ(boxkit_menu(&conf, main_menu_text, 0, 0, main_menu_list_height,
                              static_cast<int>(tree.size()), tree.data(), &focus),
                  c.rc);
        EXPECT_EQ(focus, c.focus);
    }
    // Without the setting the key is ignored.
    restart(24, 80);
    std::vector<boxkit_menuitem> items = rows(3);
    term::type("/\r");
    EXPECT_EQ(boxkit_menu(nullptr, "", 0, 0, 0, 3, items.data(), &focus), BOXKIT_OK);
}

TEST_F(Menu, CallersFunctionKeysCloseTheMenuOthersAreIgnored) {
    boxkit_conf conf = main_menu_conf();
    // Only F3 and F4 are set in the mask; each returns boxkit_function_key_code of its number.
    conf.menu_exit_function_keys = boxkit_function_key_bit(3) | boxkit_function_key_bit(4);
    std::vector<boxkit_menuitem> tree = tree_rows();
    struct {
        boxkit::function_key key;
        int rc;
    } const cases[] = {{f3, boxkit_function_key_code(3)},
                       {f4, boxkit_function_key_code(4)},
                       {f10, BOXKIT_LEFT1}}; // F10 is not the caller's: Enter presses Navigate
    for (const auto &c : cases) {
        restart(24, 80);
        term::press(down);
        term::press(c.key);
        // F10 is dropped, so an Enter is queued after it to close the menu on Navigate.
        if (c.rc == BOXKIT_LEFT1)
            term::type("\r");
        focus = 0;
        EXPECT_EQ(boxkit_menu(&conf, main_menu_text, 0, 0, main_menu_list_height,
                              static_cast<int>(tree.size()), tree.data(), &focus),
                  c.rc);
        EXPECT_EQ(focus, 1);
    }
    // Function key codes must not collide with the code of any byte key, 0xff included.
    EXPECT_NE(boxkit_function_key_code(3), boxkit_key_code('\xff'));
}

// With a centred focus the focused row opens in the middle of the list of ten: 100 gives top row
// 95; near the ends the list stops at the first or last page, 2 gives 0 and 199 gives 190.
TEST_F(Menu, ACentredFocusOpensInTheMiddleOfTheListAsNearAsTheEndsAllow) {
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.menu_focus_centred = true;
    std::vector<boxkit_menuitem> items = rows(200);
    auto row_y = [](int i) { return row_of("row " + std::to_string(i) + " "); };
    struct {
        int focus;
        int top; // the first row shown in the list of ten
    } const cases[] = {{100, 95}, {2, 0}, {199, 190}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.focus);
        restart(24, 80);
        int top_y = -1;
        term::then([&] {
            top_y = row_y(c.top);
            EXPECT_GE(top_y, 0) << term::text();
            // row_y returns -1 for a row not on screen, so this checks nothing above `top` is
            // shown.
            EXPECT_EQ(row_y(c.top - 1), -1);
            EXPECT_EQ(row_y(c.focus) - top_y, c.focus - c.top);
        });
        // Moving keeps the list where it is while the focus stays in it.
        term::press(down);
        term::then([&] { EXPECT_EQ(row_y(c.top), top_y); });
        term::type("\r");
        // Set after queuing the keys but before the call, as the menu reads it only when it opens.
        focus = c.focus;
        EXPECT_EQ(boxkit_menu(&conf, "", 0, 0, 10, 200, items.data(), &focus), BOXKIT_OK);
    }
}

TEST_F(Menu, QuestionMarkOpensTheHelpWhenAsked) {
    boxkit_conf conf = main_menu_conf();
    conf.menu_question_mark_help = true;
    std::vector<boxkit_menuitem> items = rows(5);
    term::type("?");
    term::then([&] { EXPECT_TRUE(shows(" Help ")); });
    // The first Enter closes the help box, the second presses Navigate.
    term::type("\r\r");
    EXPECT_EQ(boxkit_menu(&conf, "", 0, 0, 0, 5, items.data(), &focus), BOXKIT_LEFT1);
    // Without the setting '?' is no key.
    restart(24, 80);
    conf.menu_question_mark_help = false;
    term::type("?");
    term::then([&] { EXPECT_FALSE(shows(" Help ")); });
    term::type("\r");
    EXPECT_EQ(boxkit_menu(&conf, "", 0, 0, 0, 5, items.data(), &focus), BOXKIT_LEFT1);
}

TEST_F(Menu, HelpOpensOnF1AndReturnsToTheSameMenuState) {
    std::vector<boxkit_menuitem> items = rows(50);
    std::vector<term::cell> before;
    term::press(down, 3);
    term::press(right);
    // The screen with row 3 focused and Properties chosen, compared with the screen after the help
    // box closes.
    term::then([&] { before = term::cells(); });
    term::press(f1);
    term::then([&] {
        EXPECT_TRUE(shows(" Help "));
        EXPECT_TRUE(shows("Up / Down: Navigate"));
        EXPECT_TRUE(shows("Jump to the last node"));
        EXPECT_TRUE(shows("<Close>"));
        EXPECT_FALSE(shows("\\Z"));
    });
    // The help box takes its own keys: Down scrolls nothing here, Tab stays on Close.
    term::press(down);
    term::type("\t\x1b");
    // ESC closes the help, and the menu is redrawn cell for cell as before F1.
    term::then([&] { EXPECT_TRUE(term::cells() == before) << term::text(); });
    term::type("\r"); // same row, same button (Properties)
    EXPECT_EQ(main_menu(items), BOXKIT_LEFT2);
    EXPECT_EQ(focus, 3);

    // What stood beside the menu before F1 comes back too: here the ends of
    // a wide box drawn earlier, which the help box covers.
    restart(24, 80);
    // An info box wider than the help box, left on screen, so the cells the help box covers can be
    // checked after it closes.
    EXPECT_EQ(boxkit_infobox(nullptr, "LEFT-END ---------------------------------------- RIGHT-END",
                             7, 0),
              BOXKIT_OK);
    boxkit_conf conf;
    boxkit_initconf(&conf);
    conf.help_text = main_menu_help;
    std::vector<boxkit_menuitem> three = rows(3);
    term::then([&] { before = term::cells(); });
    term::press(f1);
    term::then([&] { EXPECT_FALSE(shows("LEFT-END")) << term::text(); });
    term::type("\r");
    term::then([&] {
        EXPECT_TRUE(shows("LEFT-END"));
        EXPECT_TRUE(term::cells() == before);
    });
    term::type("\r");
    EXPECT_EQ(boxkit_menu(&conf, "", 0, 0, 0, 3, three.data(), &focus), BOXKIT_OK);

    // Without a help text F1 does nothing.
    restart(24, 80);
    // With a null config there is no help text, so F1 leaves every cell as it was.
    term::then([&] { before = term::cells(); });
    term::press(f1);
    term::then([&] { EXPECT_TRUE(term::cells() == before); });
    term::type("\r");
    EXPECT_EQ(boxkit_menu(nullptr, "", 0, 0, 0, 50, items.data(), &focus), BOXKIT_OK);
}

TEST_F(Menu, ResizeRedrawsAtTheNewSizeAndKeepsTheFocusInView) {
    std::vector<boxkit_menuitem> items = rows(100);
    term::press(end);
    // Shrinking to 15 by 60 keeps row 99 focused and in view, with the buttons and bottom text
    // still drawn within the width.
    term::resize(15, 60);
    term::then([&] {
        EXPECT_EQ(term::lines(), 15);
        EXPECT_TRUE(fits_width(60));
        EXPECT_TRUE(shows("row 99"));
        EXPECT_TRUE(shows("<Quit>"));
        EXPECT_EQ(last_row(), " bottom 99");
    });
    // A resize while the help box is open: the menu comes back drawn anew
    // at the size the screen has then.
    term::press(f1);
    // The resize comes while the help box is open; the menu, when shown again, is laid out for 24
    // by 80, with Quit on row 21.
    term::resize(24, 80);
    term::then([&] { EXPECT_TRUE(shows(" Help ")); });
    term::type("\x1b");
    term::then([&] {
        EXPECT_FALSE(shows(" Help "));
        EXPECT_TRUE(shows("row 99"));
        EXPECT_TRUE(shows("100/100"));
        EXPECT_EQ(row_of("<Quit>"), 21);
    });
    term::type("q");
    EXPECT_EQ(main_menu(items), BOXKIT_RIGHT1);
    EXPECT_EQ(focus, 99);
}

TEST_F(Menu, ClicksAndTheWheel) {
    std::vector<boxkit_menuitem> items = rows(50);
    // Clicks are queued from inside a check, at the point the menu is drawn, since their positions
    // come from the screen.
    term::then([] { term::click(row_of("row 3"), column_of("row 3")); });
    term::then([&] {
        EXPECT_EQ(last_row(), " bottom 3");
        // The wheel scrolls the list without moving the focus from row 3.
        term::wheel_down(row_of("row 3"), column_of("row 3"));
    });
    term::then([&] {
        EXPECT_FALSE(shows("row 2 "));
        EXPECT_TRUE(shows("row 17"));
        EXPECT_EQ(last_row(), " bottom 3") << "the focus stays in view";
        // A click in the gap between buttons does nothing; only the second, on Quit, closes the
        // menu.
        term::click(row_of("<Quit>"), column_of("<Quit>") - 2); // between two buttons
        term::click(row_of("<Quit>"), column_of("<Quit>") + 1);
    });
    EXPECT_EQ(main_menu(items), BOXKIT_RIGHT1);
    EXPECT_EQ(focus, 3);
}

} // namespace
