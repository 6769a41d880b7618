// Setting values: the refusals, the form, write_value's parsing and writing,
// the result box and the fatal paths.
#include "values/set_value.h"

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <tuple>

#include "platform/kernel.h"
#include "tests/values/mib_fixture.h"
#include "values/value_text.h"
#include "values/write_value.h"

namespace {

using namespace values_test;
using alloc_failure::fn;
using dialog_double::kind;
using fake_kernel::op;

const char *const fixture = R"(
s          | node   | RD
s.int      | int    | RW     | I  | 1
s.str      | string | RW     | A  | abc
s.wo       | u8     | WR     | CU | 9
s.tunable  | int    | RW+TUN | I  | 3
s.ro       | int    | RD     | I  | 1
s.tun      | int    | RD+TUN | I  | 1
s.node     | node   | RW
s.opaque   | opaque | RW     | S  | x:00
s.tunnode  | node   | RD+TUN
s.tunopq   | opaque | TUN    | S  | x:00
s.zero     | 0      | RW     | ~  | x:00
s.gone     | int    | RW     | I  | ~
)";

class SetValue : public values_fixture {
  protected:
    mib tree{fixture};

    void run(const char *name) {
        oidtree_object *nodes[3] = {nullptr, nullptr, tree[name]};
        mibscope::set_value(nodes, 2);
    }
    // Runs Set Value with `typed` accepted in the form; returns the result box text.
    std::string set(const char *name, const char *typed) {
        dialog_double::reset();
        dialog_double::script(kind::form, answer(BOXKIT_OK, typed));
        run(name);
        auto boxes = dialog_double::calls_of(kind::msgbox);
        return boxes.size() == 1 && boxes[0].text ? *boxes[0].text : "<no single box>";
    }
};

TEST_F(SetValue, RefusalsComeBeforeAnythingElse) {
    const struct {
        const char *name;
        const char *text;
    } cases[] = {
        {"s.tun", "This parameter has the TUN flag, set in /boot/loader.conf"},
        {"s.tunnode", "This parameter has the TUN flag, set in /boot/loader.conf"},
        {"s.tunopq", "This parameter has the TUN flag, set in /boot/loader.conf"},
        {"s.ro", "This parametes has not WR flag"},
        {"s", "This parametes has not WR flag"},
        {"s.node", "This is a NODE, not writable"},
        {"s.opaque", "Cannot set an OPAQUE parameter"},
    };
    for (const auto &c : cases) {
        dialog_double::reset();
        dialog_double::script(kind::msgbox, answer(BOXKIT_ESC));
        run(c.name);
        const auto &calls = dialog_double::calls();
        ASSERT_EQ(calls.size(), 2u) << c.name;
        EXPECT_EQ(calls[0].what, kind::initconf);
        const auto &box = calls[1];
        EXPECT_EQ(box.what, kind::msgbox);
        EXPECT_EQ(box.text, c.text) << c.name;
        EXPECT_TRUE(box.conf.esc_enabled);
        EXPECT_EQ(box.conf.ok_button_label, "Close");
        EXPECT_EQ(box.conf.title, std::nullopt);
        EXPECT_EQ(box.height, 0);
        EXPECT_EQ(box.width, 0);
    }
    EXPECT_EQ(fake_kernel::calls(op::probe), 0);
    EXPECT_TRUE(fake_kernel::writes().empty());

    // No node at the focus, or no focus: nothing at all.
    dialog_double::reset();
    oidtree_object *none[1] = {nullptr};
    mibscope::set_value(none, 0);
    mibscope::set_value(none, -1);
    EXPECT_TRUE(dialog_double::calls().empty());
}

TEST_F(SetValue, FormShowsTheCurrentValueInItsOneField) {
    const struct {
        const char *name;
        const char *text;
        const char *field;
    } cases[] = {
        {"s.int", "s.int,\nType: integer, Format: I, Current value: 1.\n\n", "1"},
        // A reason stands as the current value, but the field starts empty, so
        // that no reason is ever written as a value: a node writable without
        // CTLFLAG_RD (a write-only trigger), a value the kernel will not give,
        // a type that cannot be rendered.
        {"s.wo", "s.wo,\nType: uint8_t, Format: CU, Current value: No RD flag.\n\n", ""},
        {"s.gone",
         "s.gone,\nType: integer, Format: I, Current value: Cannot get value size via "
         "sysctl().\n\n",
         ""},
        // CTLFLAG_TUN matters only without CTLFLAG_WR; an absent format is empty.
        {"s.tunable", "s.tunable,\nType: integer, Format: I, Current value: 3.\n\n", "3"},
        {"s.zero", "s.zero,\nType: ZEROUNUSED, Format: , Current value: Unknown type.\n\n", ""},
    };
    for (const auto &c : cases) {
        dialog_double::reset();
        run(c.name); // the form is cancelled
        auto forms = dialog_double::calls_of(kind::form);
        ASSERT_EQ(forms.size(), 1u) << c.name;
        const auto &f = forms[0];
        EXPECT_EQ(f.text,
                  std::string(c.text) + "Write the new value in form. TAB to switch to buttons.\n");
        EXPECT_TRUE(f.conf.esc_enabled);
        EXPECT_EQ(f.conf.ok_button_label, "Set Value");
        EXPECT_EQ(f.conf.title, std::nullopt);
        EXPECT_EQ(f.height, 0);
        EXPECT_EQ(f.width, 0);
        EXPECT_EQ(f.list_height, 0u);
        EXPECT_TRUE(f.focus_was_null);
        ASSERT_EQ(f.item_count, 1);
        const auto &field = f.form_items[0];
        EXPECT_EQ(field.label, "");
        EXPECT_EQ(field.label_row, 0u);
        EXPECT_EQ(field.label_col, 0u);
        EXPECT_EQ(field.initial_text, c.field);
        EXPECT_EQ(field.field_row, 0u);
        EXPECT_EQ(field.field_col, 0u);
        EXPECT_EQ(field.field_width, 20u);
        // Any text one write takes, in bytes; the form refuses a longer one
        // instead of cutting it.
        EXPECT_EQ(field.max_length, mibscope::SYSCTL_MAX_WRITE);
        EXPECT_EQ(field.max_length, 4095u);
        EXPECT_TRUE(field.value_was_null);
        EXPECT_EQ(field.flags,
                  BOXKIT_FIELD_CURSOR_AT_END | BOXKIT_FIELD_EXTEND | BOXKIT_FIELD_MAX_BYTES);
        EXPECT_EQ(field.bottom_text, std::nullopt);
        // Cancelled: no result box, nothing written.
        EXPECT_TRUE(dialog_double::calls_of(kind::msgbox).empty());
    }
    EXPECT_TRUE(fake_kernel::writes().empty());
}

TEST_F(SetValue, EscAndCancelWriteNothing) {
    for (int code : {BOXKIT_ESC, BOXKIT_CANCEL}) {
        dialog_double::reset();
        dialog_double::script(kind::form, answer(code, "7"));
        run("s.int");
        EXPECT_TRUE(dialog_double::calls_of(kind::msgbox).empty());
    }
    EXPECT_TRUE(fake_kernel::writes().empty());
}

TEST_F(SetValue, ResultBoxReportsTheChangeOrWhyNot) {
    const std::string written = set("s.int", "0x10");
    EXPECT_EQ(written, "1 -> 0x10"); // the typed text, not the value read back
    EXPECT_EQ(fake_kernel::value_of("s.int"), bytes_of<int32_t>({16}));
    auto box = dialog_double::calls_of(kind::msgbox)[0];
    EXPECT_TRUE(box.conf.esc_enabled);
    EXPECT_EQ(box.conf.ok_button_label, "Close");
    EXPECT_EQ(box.height, 0);
    EXPECT_EQ(box.width, 0);

    EXPECT_EQ(set("s.wo", "7"), "No RD flag -> 7");
    EXPECT_EQ(set("s.str", "a,b"), "abc -> a,b");
    EXPECT_EQ(set("s.int", "12abc"), "Cannot set value: setting array value Invalid argument");
    EXPECT_EQ(set("s.wo", "256"),
              "Cannot set value: setting array value Numerical result out of range");
    EXPECT_EQ(set("s.int", "1,2,3"), "Cannot set value: error sysctl() Invalid argument");
    fake_kernel::fail(op::write, "s.int", EPERM);
    EXPECT_EQ(set("s.int", "5"), "Cannot set value: error sysctl() Operation not permitted");
    EXPECT_EQ(set("s.zero", "5"), "Cannot set value: Unknown type");

    // Enter in the empty field of a write-only node writes no reason text:
    // for a numeric node the empty text is refused before anything is sent.
    EXPECT_EQ(set("s.wo", ""), "Cannot set value: setting array value Invalid argument");
    EXPECT_EQ(fake_kernel::value_of("s.wo"), bytes{7}); // as the earlier write left it
    // The empty text for a string node sets the empty string.
    EXPECT_EQ(set("s.str", ""), "a,b -> ");
    EXPECT_EQ(fake_kernel::value_of("s.str"), bytes{0});

    // A typed text is written whole: the 53 characters that were cut to 50
    // (port 10 reserved instead of 10009), and one of 4095 bytes. A longer
    // one is refused by the kernel layer, never cut.
    const char ports[] = "10001,10002,10003,10004,10005,10006,10007,10008,10009";
    EXPECT_EQ(set("s.str", ports), std::string(" -> ") + ports);
    EXPECT_EQ(fake_kernel::value_of("s.str"), bytes(ports, ports + sizeof ports));
    const std::string most(mibscope::SYSCTL_MAX_WRITE, 'w');
    EXPECT_EQ(set("s.str", most.c_str()), std::string(ports) + " -> " + most);
    EXPECT_EQ(set("s.str", (most + "w").c_str()),
              "Cannot set value: error sysctl() Argument list too long");
    EXPECT_EQ(fake_kernel::value_of("s.str").size(), most.size() + 1);

    // A failed read just before leaves an error code behind; the typed text is
    // judged on its own.
    fake_kernel::fail(op::read, "s.int", ERANGE);
    EXPECT_EQ(set("s.int", "5"), "Cannot get value: Numerical result out of range -> 5");
    EXPECT_EQ(fake_kernel::value_of("s.int"), bytes_of<int32_t>({5}));
}

// A kernel that stores what it parsed and refuses the rest: neither success
// nor a plain failure, and the box says what the parameter holds now.
TEST_F(SetValue, APartialWriteSaysWhatTheParameterHoldsNow) {
    fake_kernel::take_part("s.str", 2);
    EXPECT_EQ(set("s.str", "10 20"), "Value set only in part: the kernel took only part of the "
                                     "text.\n\nBefore: abc\nTyped: 10 20\nNow: 10");
    EXPECT_EQ(fake_kernel::value_of("s.str"), (bytes{'1', '0', 0}));
}

// A kernel that cuts a string at the parameter's own length and reports the
// whole write (Linux: kernel.domainname keeps 64 bytes): the value read back
// tells, and the box says so as for a write taken in part. A text the kernel
// only writes another way (a trailing blank, a number with more zeros) is
// no cut.
TEST_F(SetValue, AStringTheKernelCutsIsReportedAsSetInPart) {
    const struct {
        size_t kept;
        const char *typed;
        const char *box;
    } cases[] = {
        {4, "abcdefgh",
         "Value set only in part: the kernel kept only 4 of the 8 bytes.\n\nBefore: abc\n"
         "Typed: abcdefgh\nNow: abcd"},
        {3, "12345",
         "Value set only in part: the kernel kept only 3 of the 5 bytes.\n\nBefore: abc\n"
         "Typed: 12345\nNow: 123"},
        {4, "abcd", "abc -> abcd"},
        {2, "ab  ", "abc -> ab  "},
        {1, "00", "abc -> 00"},
        {1, "0x0", "abc -> 0x0"},
        {0, "", "abc -> "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        fake_kernel::set_value_of("s.str", {'a', 'b', 'c', 0});
        fake_kernel::keep_at_most("s.str", c.kept);
        EXPECT_EQ(set("s.str", c.typed), c.box);
    }
}

// What set_value tells its caller: whether the kernel took the value, wholly
// or in part, so that whatever shows it is read anew.
TEST_F(SetValue, TellsWhetherTheKernelTookTheValue) {
    oidtree_object *nodes[1] = {tree["s.str"]};
    const auto outcome = [&](int code, const char *typed) {
        dialog_double::reset();
        dialog_double::script(kind::form, answer(code, typed));
        return mibscope::set_value(nodes, 0);
    };
    EXPECT_TRUE(outcome(BOXKIT_OK, "x"));
    fake_kernel::take_part("s.str", 1);
    EXPECT_TRUE(outcome(BOXKIT_OK, "yz"));
    EXPECT_FALSE(outcome(BOXKIT_CANCEL, "x"));
    fake_kernel::fail(op::write, "s.str", EPERM);
    EXPECT_FALSE(outcome(BOXKIT_OK, "x"));
    nodes[0] = tree["s.ro"];
    EXPECT_FALSE(outcome(BOXKIT_OK, "x"));
}

// Names hold any byte: a control character is shown visibly, so that the
// form's first line stays one line. The form has no markup, so a backslash
// is written as it is.
TEST_F(SetValue, NamesAndValuesAreShownAsTheyAre) {
    fake_kernel::set_value_of("s.str", {'\\', 'Z', 'b', 0});
    oidtree_object *node = tree["s.str"];
    char name[] = "s.a\nb\\Zu\x7f";
    char *const saved = node->name;
    node->name = name;
    dialog_double::script(kind::form, answer(BOXKIT_OK, "\\Zn"));
    run("s.str");
    node->name = saved;
    auto forms = dialog_double::calls_of(kind::form);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0].text, "s.a^Jb\\Zu^?,\nType: string, Format: A, Current value: \\Zb.\n\n"
                             "Write the new value in form. TAB to switch to buttons.\n");
    EXPECT_EQ(forms[0].form_items[0].initial_text, "\\Zb");
    auto boxes = dialog_double::calls_of(kind::msgbox);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "\\Zb -> \\Zn");
    EXPECT_FALSE(boxes[0].conf.markup);
    EXPECT_FALSE(forms[0].conf.markup);
}

// write_value on its own: the exact bytes each text sends, or that it sends none.
struct write_case {
    const char *type;
    const char *text;
    std::vector<uint64_t> elements; // each stored in the type's element size
    int err;                        // 0, or the parse error: nothing is written
};

class WriteValue : public values_fixture {};

TEST_F(WriteValue, ParsesEveryNumericType) {
    const uint64_t u64max = std::numeric_limits<uint64_t>::max();
    const auto neg = [](int64_t v) { return static_cast<uint64_t>(v); };
    const std::string digits21 = "123456789012345678901";
    const write_case cases[] = {
        // Bases, signs, blanks, lists.
        {"int", "5", {5}, 0},
        {"int", "0x10", {16}, 0},
        {"int", "0X1f", {31}, 0},
        {"int", "010", {8}, 0},
        {"int", "-7", {neg(-7)}, 0},
        {"int", "+7", {7}, 0},
        {"int", " 7", {7}, 0},
        {"int", "\t7 ", {7}, 0},
        {"int", "1,2,3", {1, 2, 3}, 0},
        {"int", "-1, 2 ,0x3", {neg(-1), 2, 3}, 0},
        // Pieces without a number, or with something after it.
        {"int", "", {}, EINVAL},
        {"int", " ", {}, EINVAL},
        {"int", "1,,2", {}, EINVAL},
        {"int", "1,", {}, EINVAL},
        {"int", ",1", {}, EINVAL},
        {"int", "abc", {}, EINVAL},
        {"int", "12abc", {}, EINVAL},
        {"int", "1,abc", {}, EINVAL},
        {"int", "0x", {}, EINVAL},
        {"int", "08", {}, EINVAL},
        {"int", "--1", {}, EINVAL},
        {"int", "1 2", {}, EINVAL},
        // Widths.
        {"int", "2147483647", {2147483647}, 0},
        {"int", "-2147483648", {neg(INT32_MIN)}, 0},
        {"int", "2147483648", {0x80000000}, 0},
        {"int", "-2147483649", {}, ERANGE},
        {"int", digits21.c_str(), {}, ERANGE},
        {"s32", "-1", {neg(-1)}, 0},
        {"uint", "-1", {0xffffffff}, 0},
        {"uint", "4294967295", {0xffffffff}, 0},
        {"uint", "-2147483648", {0x80000000}, 0},
        {"uint", "4294967296", {}, ERANGE},
        {"uint", "-2147483649", {}, ERANGE},
        {"u32", "-1", {0xffffffff}, 0},
        {"u8", "-1", {255}, 0},
        {"u8", "0xff,0", {255, 0}, 0},
        {"u8", "-128", {128}, 0},
        {"u8", "256", {}, ERANGE},
        {"u8", "-129", {}, ERANGE},
        {"s8", "127", {127}, 0},
        {"s8", "-128", {neg(-128)}, 0},
        {"s8", "128", {128}, 0},
        {"s8", "-129", {}, ERANGE},
        {"u16", "65535", {65535}, 0},
        {"u16", "-1", {65535}, 0},
        {"u16", "65536", {}, ERANGE},
        {"s16", "-32768", {neg(-32768)}, 0},
        {"s16", "32768", {32768}, 0},
        {"long", "-9223372036854775808", {neg(INT64_MIN)}, 0},
        {"long", "9223372036854775808", {0x8000000000000000}, 0},
        {"long", digits21.c_str(), {}, ERANGE},
        {"s64", "0x7fffffffffffffff", {0x7fffffffffffffff}, 0},
        {"s64", "-9223372036854775809", {}, ERANGE},
        {"ulong", "18446744073709551615", {u64max}, 0},
        {"ulong", "-1", {u64max}, 0},
        {"ulong", "-9223372036854775808", {0x8000000000000000}, 0},
        {"ulong", "-9223372036854775809", {}, ERANGE},
        {"ulong", "18446744073709551616", {}, ERANGE},
        {"u64", "01777777777777777777777", {u64max}, 0},
        {"u64", digits21.c_str(), {}, ERANGE},
    };
    const std::map<std::string, size_t> sizes = {{"int", 4},  {"s32", 4}, {"uint", 4},  {"u32", 4},
                                                 {"u8", 1},   {"s8", 1},  {"u16", 2},   {"s16", 2},
                                                 {"long", 8}, {"s64", 8}, {"ulong", 8}, {"u64", 8}};
    for (const auto &c : cases) {
        const size_t size = sizes.at(c.type);
        bytes expected;
        for (uint64_t e : c.elements) {
            bytes one(size);
            std::memcpy(one.data(), &e, size); // the low bytes on this little-endian machine
            expected.insert(expected.end(), one.begin(), one.end());
        }
        // The node holds as many elements as the text, so the kernel takes it.
        mib tree(std::string("n | ") + c.type +
                 " | RW | | x:" + std::string(expected.size() * 2, '0'));
        char *reason = nullptr;
        errno = 0;
        const int rc = mibscope::write_value(tree["n"], c.text, &reason);
        const std::string what = std::string(c.type) + " '" + c.text + "'";
        if (c.err == 0) {
            EXPECT_EQ(rc, 0) << what << ": " << (reason ? reason : "");
            ASSERT_EQ(fake_kernel::writes().size(), 1u) << what;
            EXPECT_EQ(fake_kernel::writes()[0].bytes, expected) << what;
        } else {
            EXPECT_EQ(rc, 1) << what;
            EXPECT_EQ(reason ? std::string(reason) : "",
                      std::string("setting array value ") + std::strerror(c.err))
                << what;
            EXPECT_TRUE(fake_kernel::writes().empty()) << what;
        }
        std::free(reason);
    }
}

// Every numeric type of width w takes the numbers from -2^(w-1) to 2^w-1 as
// the bit pattern typed, whatever its signedness, and refuses one past either
// end without writing.
TEST_F(WriteValue, TakesEveryBitPatternOfTheWidth) {
    static_assert(std::endian::native == std::endian::little, "the bytes below are little-endian");
    const bytes ones1(1, 0xff), ones2(2, 0xff), ones4(4, 0xff), ones8(8, 0xff);
    const bytes min1 = {0x80}, min2 = {0, 0x80}, min4 = {0, 0, 0, 0x80};
    const bytes min8 = {0, 0, 0, 0, 0, 0, 0, 0x80};
    const char *const below64 = "-9223372036854775809", *const above64 = "18446744073709551616";
    const struct {
        const char *type;
        const char *lowest;
        bytes lowest_bytes;
        const char *highest;
        bytes highest_bytes;
        const char *below, *above; // refused
    } cases[] = {
        {"s8", "-128", min1, "0xff", ones1, "-129", "0x100"},
        {"u8", "-0x80", min1, "255", ones1, "-129", "256"},
        {"s16", "-32768", min2, "0xffff", ones2, "-32769", "65536"},
        {"u16", "-32768", min2, "65535", ones2, "-32769", "0x10000"},
        {"int", "-2147483648", min4, "0xffffffff", ones4, "-2147483649", "4294967296"},
        {"s32", "-0x80000000", min4, "4294967295", ones4, "-0x80000001", "0x100000000"},
        {"uint", "-2147483648", min4, "4294967295", ones4, "-2147483649", "4294967296"},
        {"u32", "-2147483648", min4, "0xffffffff", ones4, "-2147483649", "4294967296"},
        {"long", "-9223372036854775808", min8, "18446744073709551615", ones8, below64, above64},
        {"s64", "-0x8000000000000000", min8, "0xffffffffffffffff", ones8, below64, above64},
        {"ulong", "-9223372036854775808", min8, "18446744073709551615", ones8, below64, above64},
        {"u64", "-9223372036854775808", min8, "01777777777777777777777", ones8, below64,
         "02000000000000000000000"},
    };
    for (const auto &c : cases) {
        mib tree(std::string("n | ") + c.type +
                 " | RW | | x:" + std::string(c.lowest_bytes.size() * 2, '1'));
        for (const auto &[text, expected] :
             {std::pair{c.lowest, c.lowest_bytes}, std::pair{c.highest, c.highest_bytes}}) {
            char *reason = nullptr;
            EXPECT_EQ(mibscope::write_value(tree["n"], text, &reason), 0)
                << c.type << " '" << text << "': " << (reason ? reason : "");
            EXPECT_EQ(fake_kernel::value_of("n"), expected) << c.type << " '" << text << "'";
            std::free(reason);
        }
        const size_t writes = fake_kernel::writes().size();
        for (const char *text : {c.below, c.above}) {
            char *reason = nullptr;
            EXPECT_EQ(mibscope::write_value(tree["n"], text, &reason), 1) << c.type << " " << text;
            EXPECT_STREQ(reason, "setting array value Numerical result out of range")
                << c.type << " '" << text << "'";
            std::free(reason);
        }
        EXPECT_EQ(fake_kernel::writes().size(), writes) << c.type;
    }
}

TEST_F(WriteValue, StringsAreWrittenWholeWithTheirNul) {
    mib tree("n | string | RW | A | old");
    for (const char *text : {"a,b", "", " 12abc "}) {
        char *reason = nullptr;
        ASSERT_EQ(mibscope::write_value(tree["n"], text, &reason), 0) << text;
        const bytes sent = fake_kernel::writes().back().bytes;
        EXPECT_EQ(sent, bytes(text, text + std::strlen(text) + 1)) << text;
    }
    EXPECT_EQ(fake_kernel::writes().size(), 3u);
}

TEST_F(WriteValue, RefusalsAndLeftoverErrors) {
    mib tree(R"(
n       | int | RW | I | 1
unknown | 0   | RW | ~ | x:00000000
beyond  | 16  | RW | ~ | x:00000000
)");
    char *reason = nullptr;
    for (const char *name : {"unknown", "beyond"}) {
        EXPECT_EQ(mibscope::write_value(tree[name], "5", &reason), 1);
        EXPECT_STREQ(reason, "Unknown type");
        std::free(reason);
    }
    EXPECT_TRUE(fake_kernel::writes().empty());

    fake_kernel::fail(op::write, "n", EBUSY);
    EXPECT_EQ(mibscope::write_value(tree["n"], "5", &reason), 1);
    EXPECT_STREQ(reason, "error sysctl() Device or resource busy");
    std::free(reason);

    // An error code from an earlier call never fails a valid text.
    for (int leftover : {EINVAL, ERANGE}) {
        errno = leftover;
        reason = nullptr;
        EXPECT_EQ(mibscope::write_value(tree["n"], "6", &reason), 0);
        EXPECT_EQ(reason, nullptr);
    }
    EXPECT_EQ(fake_kernel::value_of("n"), bytes_of<int32_t>({6}));

    // The caller's text stays as it was.
    char text[] = "7,8";
    EXPECT_EQ(mibscope::write_value(tree["n"], text, &reason), 1); // two elements refused
    std::free(reason);
    EXPECT_STREQ(text, "7,8");
}

// Whichever of its allocations fails, write_value reports its own failure
// and writes nothing; without a failure it ends as it would have. (Failures
// inside the in-memory kernel's own bookkeeping, once the write reached it,
// say nothing of write_value.)
TEST_F(WriteValue, AllocationFailuresWriteNothing) {
    mib tree("n | int | RW | I | 1\ns | string | RW | A | x");
    const struct {
        const char *name;
        const char *text;
        int result; // without a failure
    } cases[] = {
        {"n", "100,200,300,400,500", 1}, // the kernel takes one element only
        {"s", "a text longer than a short one", 0},
        {"n", "x", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto runs = alloc_failure::each_allocation_failing([&] {
            char *reason = nullptr;
            const int calls_before = fake_kernel::calls(fake_kernel::op::write);
            const int result = mibscope::write_value(tree[c.name], c.text, &reason);
            return std::tuple(result, reason,
                              fake_kernel::calls(fake_kernel::op::write) != calls_before);
        });
        int failed_before_the_kernel = 0;
        for (size_t i = 0; i < runs.size(); ++i) {
            const auto [result, reason, reached_kernel] = runs[i];
            if (i + 1 == runs.size()) {
                EXPECT_EQ(result, c.result);
            } else if (!reached_kernel) {
                ++failed_before_the_kernel;
                EXPECT_EQ(result, -1) << i;
                EXPECT_EQ(reason, nullptr) << i;
            }
            std::free(reason);
        }
        EXPECT_GT(failed_before_the_kernel, 0);
    }
}

class SetValueDeath : public SetValue {
  protected:
    void run_in_child(const char *name, const char *typed = nullptr) {
        stdout_to_stderr();
        if (typed != nullptr)
            dialog_double::script(kind::form, answer(BOXKIT_OK, typed));
        run(name);
    }

    // Runs Set Value on `name` with memory running out from the nth
    // allocation on: counted from the start (the node is looked up first),
    // or, with `typed`, from the moment the form returns it.
    void run_out_of_memory(const char *name, int nth, const char *typed = nullptr) {
        stdout_to_stderr();
        oidtree_object *nodes[3] = {nullptr, nullptr, tree[name]};
        failing = nth;
        if (typed == nullptr) {
            memory_runs_out();
        } else {
            dialog_double::response r = answer(BOXKIT_OK, typed);
            r.then = memory_runs_out;
            dialog_double::script(kind::form, r);
        }
        mibscope::set_value(nodes, 2);
    }

    // The allocations of Set Value on `name` from the moment the form returns
    // `typed` to the end (the double's recording left out), counted in a
    // second run, once the doubles have made their first-time allocations.
    int allocations_after_the_form(const char *name, const char *typed) {
        int count = 0;
        for (int run_number = 0; run_number < 2; ++run_number) {
            dialog_double::response r = answer(BOXKIT_OK, typed);
            r.then = [] { form_returned = alloc_failure::allocations_so_far(); };
            dialog_double::script(kind::form, r);
            run(name);
            count = alloc_failure::allocations_so_far() - form_returned;
        }
        return count;
    }

  private:
    static inline int failing = 0;
    static inline int form_returned = 0;
    static void memory_runs_out() {
        alloc_failure::exhaust_after_failure();
        alloc_failure::fail_nth(fn::any, failing);
    }
};

// An allocation failure leaves memory exhausted until the dialog library is
// ended: the message must still come out.
TEST_F(SetValueDeath, FatalPaths) {
    const dialog_double::response broken = answer(BOXKIT_ERROR, {}, "terminal lost");
    EXPECT_EXIT(
        {
            dialog_double::script(kind::msgbox, broken);
            run_in_child("s.ro");
        },
        testing::ExitedWithCode(1), "^Error: libboxkit terminal lost\\.\n$");
    // Memory runs out while the current value is read.
    EXPECT_EXIT(run_out_of_memory("s.int", 1), testing::ExitedWithCode(1),
                "^Error: alloc memory getting value Cannot allocate memory\\.\n$");
    // Memory runs out once the current value has been read.
    oidtree_object *node = tree["s.int"];
    const auto read = [node] { (void)mibscope::value_or_reason(node); };
    read();
    EXPECT_EXIT(run_out_of_memory("s.int", alloc_failure::allocations_of(read) + 1),
                testing::ExitedWithCode(1),
                "^Error: asprint\\(\\) text setvalue-1 window Cannot allocate memory\\.\n$");
    EXPECT_EXIT(
        {
            dialog_double::script(kind::form, broken);
            run_in_child("s.int");
        },
        testing::ExitedWithCode(1), "^Error: libboxkit terminal lost\\.\n$");
    // Memory runs out as soon as the form has returned its text: the text
    // cannot be parsed for the write.
    EXPECT_EXIT(run_out_of_memory("s.int", 1, "not a number, and long"), testing::ExitedWithCode(1),
                "^Error: Fatal error sysctl_getvalue\\(\\) Cannot allocate memory\\.\n$");
    // Memory runs out at the flow's last allocation: the result text.
    const int after_the_form = allocations_after_the_form("s.int", "not a number, and long");
    EXPECT_EXIT(run_out_of_memory("s.int", after_the_form, "not a number, and long"),
                testing::ExitedWithCode(1),
                "^Error: asprint\\(\\) text setvalue-2 window Cannot allocate memory\\.\n$");
    EXPECT_EXIT(
        {
            dialog_double::script(kind::msgbox, broken);
            run_in_child("s.int", "5");
        },
        testing::ExitedWithCode(1), "^Error: libboxkit terminal lost\\.\n$");
}

} // namespace
