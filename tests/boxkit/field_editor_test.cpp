// Editing a form field's text, without a terminal.
#include "platform/boxkit/field_editor.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace boxkit {
namespace {

// Each text comes back as given, invalid UTF-8 bytes and an escape sequence included. With true
// the cursor starts after the last character; with false it starts at 0.
TEST(FieldEditor, UneditedTextComesBackByteForByte) {
    const std::string texts[] = {"",
                                 "plain",
                                 "h\xc3\xa9llo",
                                 "bad\xff\xc0\xaf",
                                 "tab\tesc\x1b[1m",
                                 std::string(100000, 'x')};
    for (const std::string &text : texts) {
        const field_editor e = make_editor(text, true, 50);
        EXPECT_EQ(editor_text(e), text);
        EXPECT_EQ(e.cursor, e.chars.size());
    }
    EXPECT_EQ(make_editor("h\xc3\xa9llo", false, 0).chars.size(), 5u); // characters, not bytes
    EXPECT_EQ(make_editor("h\xc3\xa9llo", false, 0).cursor, 0u);
}

TEST(FieldEditor, EditingKeysWorkOnCharacters) {
    field_editor e = make_editor("h\xc3\xa9llo", true, 0);
    editor_backspace(e); // hél l
    editor_left(e);
    editor_left(e);      // h é | l l
    editor_backspace(e); // h | l l
    EXPECT_EQ(editor_text(e), "hll");
    // The euro sign goes in at cursor 1 as one character, which leaves the cursor at 2, just after
    // it.
    EXPECT_TRUE(editor_insert(e, "\xe2\x82\xac"));
    EXPECT_EQ(editor_text(e), "h\xe2\x82\xac"
                              "ll");
    editor_home(e);
    editor_delete(e);
    editor_backspace(e); // nothing before the cursor
    EXPECT_EQ(editor_text(e), "\xe2\x82\xac"
                              "ll");
    editor_end(e);
    editor_delete(e); // nothing after it
    // Right at the end leaves the cursor at 3, the character count of the three-character text, so
    // the cursor never passes the end.
    editor_right(e);
    EXPECT_EQ(e.cursor, 3u);
    EXPECT_TRUE(editor_insert(e, "!"));
    EXPECT_EQ(editor_text(e), "\xe2\x82\xac"
                              "ll!");
}

TEST(FieldEditor, TheLimitStopsTypingButKeepsALongerText) {
    // The limit of 4 counts characters: "abc" plus "d" fills it, and the refused "e" returns false
    // and leaves the text as it was.
    field_editor e = make_editor("abc", true, 4);
    EXPECT_TRUE(editor_insert(e, "d"));
    EXPECT_FALSE(editor_insert(e, "e"));
    EXPECT_EQ(editor_text(e), "abcd");

    const std::string long_text(60, 'v');
    // A 60-character text over the limit of 50 is kept whole. Only new insertions are refused,
    // until deleting brings it under 50.
    field_editor over = make_editor(long_text, true, 50);
    EXPECT_FALSE(editor_insert(over, "x"));
    EXPECT_EQ(editor_text(over), long_text);
    for (int i = 0; i < 10; ++i)
        editor_backspace(over);
    EXPECT_FALSE(editor_insert(over, "x")); // 50 characters: still full
    editor_backspace(over);
    EXPECT_TRUE(editor_insert(over, "x"));
    EXPECT_EQ(over.chars.size(), 50u);

    // A limit of 0 sets no limit.
    field_editor unlimited = make_editor(long_text, true, 0);
    EXPECT_TRUE(editor_insert(unlimited, "x"));
}

TEST(FieldEditor, ReadlineKeysDeleteToEitherEndAndTheWordBeforeTheCursor) {
    using edit = void (*)(field_editor &);
    // Each case places the cursor, runs one key and checks both text and cursor. For example,
    // "4096 87380 6291456" at 10 loses only "87380", leaving two blanks and the cursor at 5.
    const struct {
        const char *text;
        size_t cursor;
        edit key;
        const char *after;
        size_t cursor_after;
    } cases[] = {
        {"net.ipv4 tcp_rmem", 9, editor_delete_to_start, "tcp_rmem", 0},
        {"net.ipv4 tcp_rmem", 9, editor_delete_to_end, "net.ipv4 ", 9},
        {"net.ipv4 tcp_rmem", 17, editor_delete_word, "net.ipv4 ", 9},
        // The blanks before the cursor go with the word before them.
        {"4096 87380  ", 12, editor_delete_word, "4096 ", 5},
        {"4096 87380 6291456", 10, editor_delete_word, "4096  6291456", 5},
        {"word", 0, editor_delete_word, "word", 0},
        {"\xc3\xa9t\xc3\xa9 x", 3, editor_delete_word, " x", 0},
        {"", 0, editor_delete_to_start, "", 0},
        {"abc", 3, editor_delete_to_end, "abc", 3},
    };
    for (const auto &c : cases) {
        field_editor e = make_editor(c.text, false, 0);
        // The cursor is a character index, so in the accented case 3 stands after the third
        // character and not after the third byte.
        e.cursor = c.cursor;
        c.key(e);
        EXPECT_EQ(editor_text(e), c.after) << c.text << " at " << c.cursor;
        EXPECT_EQ(e.cursor, c.cursor_after) << c.text << " at " << c.cursor;
    }
}

TEST(FieldEditor, ASelectedTextIsReplacedByInsertionAndDeletedByErasing) {
    field_editor e = make_editor("tcp_congestion", true, 0);
    e.selected = true;
    EXPECT_TRUE(editor_insert(e, "d"));
    EXPECT_FALSE(e.selected);
    EXPECT_TRUE(editor_insert(e, "i"));
    EXPECT_EQ(editor_text(e), "di");

    // A paste replaces it whole; an empty one changes nothing.
    e = make_editor("old", true, 0);
    e.selected = true;
    // The empty paste returns true and leaves the selection standing, so the next paste still
    // replaces all of "old".
    EXPECT_TRUE(editor_insert_all(e, {}));
    EXPECT_EQ(editor_text(e), "old");
    EXPECT_TRUE(editor_insert_all(e, {"n", "e", "w"}));
    EXPECT_EQ(editor_text(e), "new");
    EXPECT_EQ(e.cursor, 3u);

    // With a selection, either erase key empties the whole text rather than one character.
    for (auto erase : {editor_backspace, editor_delete}) {
        e = make_editor("old", false, 0);
        e.selected = true;
        erase(e);
        EXPECT_EQ(editor_text(e), "");
        EXPECT_FALSE(e.selected);
    }
    // A movement key ends the selection and moves; the text stays.
    for (auto move : {editor_left, editor_right, editor_home, editor_end}) {
        e = make_editor("old", true, 0);
        e.selected = true;
        move(e);
        EXPECT_FALSE(e.selected);
        EXPECT_TRUE(editor_insert(e, "!"));
        // A size of 4 shows that "!" was added to "old" instead of replacing it.
        EXPECT_EQ(editor_text(e).size(), 4u);
    }
    // Replacing a text longer than the limit is allowed.
    e = make_editor(std::string(60, 'v'), true, 50);
    e.selected = true;
    EXPECT_TRUE(editor_insert(e, "x"));
    EXPECT_EQ(editor_text(e), "x");
}

TEST(FieldEditor, AByteLimitCountsUtf8BytesAndRefusesAnInsertionWhole) {
    field_editor e = make_editor("ab", true, 0);
    // With a character limit of 0, only the byte limit of 5 applies, and it counts UTF-8 bytes.
    e.byte_limit = 5;
    EXPECT_TRUE(editor_insert(e, "\xc3\xa9"));  // 4 bytes
    EXPECT_FALSE(editor_insert(e, "\xc3\xa9")); // 6: refused
    EXPECT_TRUE(editor_insert(e, "c"));
    EXPECT_EQ(editor_text(e), "ab\xc3\xa9"
                              "c");
    // Nothing of an insertion too long is kept.
    field_editor p = make_editor("ab", true, 0);
    p.byte_limit = 5;
    // The 2 bytes already there plus 4 would make 6, so none of the four characters is kept.
    EXPECT_FALSE(editor_insert_all(p, {"c", "d", "e", "f"}));
    EXPECT_EQ(editor_text(p), "ab");
    EXPECT_TRUE(editor_insert_all(p, {"c", "d", "e"}));
    EXPECT_EQ(editor_text(p), "abcde");
}

TEST(FieldEditor, ScrollingKeepsTheCursorInTheField) {
    // The widths of characters come from the locale, so the test is skipped where C.UTF-8 is
    // missing.
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no C.UTF-8 locale";
    field_editor e = make_editor(std::string(30, 'a'), true, 0);
    editor_scroll(e, 20, true);
    EXPECT_EQ(e.scroll, 11u); // 19 characters and the cursor's cell
    editor_home(e);
    editor_scroll(e, 20, true);
    EXPECT_EQ(e.scroll, 0u);

    // Wide characters take two columns each.
    field_editor wide = make_editor("\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5\xe6\x97\xa5", true, 0);
    // Four wide characters with the cursor after them: in 5 columns, characters 2 and 3 fill 4
    // columns and the cursor's cell takes the fifth.
    editor_scroll(wide, 5, true);
    EXPECT_EQ(wide.scroll, 2u);
    // In 1 column only the cursor's cell fits, so the scroll reaches 4, past every character.
    editor_scroll(wide, 1, true);
    EXPECT_EQ(wide.scroll, 4u);
}

TEST(FieldEditor, EncodesTypedCharacters) {
    EXPECT_EQ(encode_utf8('a'), "a");
    EXPECT_EQ(encode_utf8(0xE9), "\xc3\xa9");
    EXPECT_EQ(encode_utf8(0x65E5), "\xe6\x97\xa5");
    EXPECT_EQ(encode_utf8(0x1F600), "\xf0\x9f\x98\x80");
    // 0xD800 is a UTF-16 surrogate and 0x110000 lies past the last code point, so neither has a
    // UTF-8 form and each gives an empty string.
    EXPECT_EQ(encode_utf8(0xD800), "");
    EXPECT_EQ(encode_utf8(0x110000), "");
}

} // namespace
} // namespace boxkit
