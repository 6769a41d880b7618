// reStructuredText as the kernel's sysctl documents write it, to plain text.
#include "platform/procfs/rst_text.h"

#include "platform/procfs/doc_index.h"

#include <gtest/gtest.h>

namespace {

using mibscope::procfs::rst_to_text;

// what names the case in a failure message, rst is the input, and text is the expected plain text.
struct rst_case {
    const char *what;
    const char *rst;
    const char *text;
};

// The cases cover blocks (paragraphs, literal blocks, lists, tables, comments, directives,
// admonitions, footnotes) and inline markup, including stars, backquotes and dashes that only look
// like markup and must pass through unchanged.
const rst_case cases[] = {
    {"paragraphs reflowed, one blank line between", "Line one\nline  two.\n\n\n\nSecond.\n",
     "Line one line  two.\n\nSecond."},
    {"body indented by a tab", "\tFirst line\n\tsecond\n\n\tDefault: 1\n",
     "First line second\n\nDefault: 1"},
    {"inline markers dropped", "``literal`` and *emph* and **strong** and `title`",
     "literal and emph and strong and title"},
    {"references and roles", "see `msgmni`_, `the guide <x/y.rst>`_ and :doc:`/admin/z`",
     "see msgmni, the guide and /admin/z"},
    {"escaped space after a literal", "below ``lowwater``\\ % accounting",
     "below lowwater% accounting"},
    {"stars and backquotes that are no markup", "tcp_* settings, 2*3 and it's a `",
     "tcp_* settings, 2*3 and it's a `"},
    {"literal block after a lone ::", "Default:\n\n::\n\n    4 2 30\n\nThat is all.",
     "Default:\n\n4 2 30\n\nThat is all."},
    {"literal block after text::, blank lines inside kept, one for several",
     "For example::\n\n    $ cat x\n\n\n    1 ``not markup``\n\nAfter.",
     "For example:\n\n$ cat x\n\n1 ``not markup``\n\nAfter."},
    {"list items keep their lines", "Values:\n\n- 0 - off\n- 1 - on\n\n* a\n  more of a",
     "Values:\n\n- 0 - off\n- 1 - on\n\n* a\n  more of a"},
    {"list right below a paragraph line", "Possible values:\n- 0 - off\n- 1 - on",
     "Possible values:\n- 0 - off\n- 1 - on"},
    {"simple table without its borders", "= =======\n1 s3_bios\n2 s3_mode\n= =======\n",
     "1 s3_bios\n2 s3_mode"},
    {"comments and labels dropped with what they hide",
     ".. _core_pattern:\n\n.. See scripts/check-sysctl-docs\n   to keep this up to date\n\nText.",
     "Text."},
    {"a directive's line and options dropped, its content kept",
     "Before.\n\n.. code-block:: sh\n   :class: x\n\n   Be careful.\n",
     "Before.\n\n   Be careful."},
    {"an admonition's label kept before its content, its options dropped",
     "Before.\n\n.. note::\n   :class: x\n\n   Be careful.\n", "Before.\n\nNote: Be careful."},
    {"an admonition of several paragraphs, and one with its text on its line",
     "\t.. warning::\n\n\t   First\n\t   part.\n\n\t   Second.\n\n.. tip:: Use it.\n",
     "Warning:\nFirst part.\n\nSecond.\n\nTip: Use it."},
    {"a simple table whose borders hold tabs: rows aligned, never reflowed",
     "Values:\n\n=\t====\n1\tZone reclaim on\n22\tWrites out\n=\t====\n\nAfter.",
     "Values:\n\n1       Zone reclaim on\n22      Writes out\n\nAfter."},
    {"an indented table in a list: borders dropped, columns aligned",
     "* specifiers\n\n\t====\t\t=====\n\t%p\t\tpid\n\t%<OTHER>\tdropped\n\t====\t\t=====\n",
     "* specifiers\n\n        %p              pid\n        %<OTHER>        dropped"},
    {"a grid table kept as its rows",
     "+---+-----+\n| a | b c |\n+===+=====+\n| 1 | 2   |\n+---+-----+\n",
     "| a | b c |\n| 1 | 2   |"},
    {"footnotes kept at the end with their markers",
     "Unreachable [1]_ and quench [1]_\n\n.. [1] These are rate\n   limited.\n\nMore text.",
     "Unreachable [1] and quench [1]\n\nMore text.\n\n[1] These are rate limited."},
    {"an inline literal across a line break",
     "copy for (``attr.sample_type &\nPERF_SAMPLE_CALLCHAIN``) events",
     "copy for (attr.sample_type & PERF_SAMPLE_CALLCHAIN) events"},
    {"a line that only looks like a list item continues its paragraph",
     "shows the total (active\n+ unused). Then\nmore.\n\n- a list\n- of two\n\nValues:\n1. one",
     "shows the total (active + unused). Then more.\n\n- a list\n- of two\n\nValues:\n1. one"},
    {"items of one kind inside a paragraph are a list, their lines kept",
     "There are 2 possibilities\n(a) value = 0; created\nin every namespace.\n(b) value = 1; "
     "not created.\n\n- one\n+ unused\n- two",
     "There are 2 possibilities\n(a) value = 0; created\nin every namespace.\n(b) value = 1; "
     "not created.\n\n- one\n+ unused\n- two"},
    {"a word hyphenated at a line's end joined, a dash kept apart",
     "the number of file-\nhandles and the -\nflag, IPv4-\nMapped",
     "the number of file-handles and the - flag, IPv4- Mapped"},
    {"tabs in a paragraph are one blank, in a literal block they align",
     "A\ttabbed\tline.\n\n::\n\n\tab\tcd\n\tabcdefghij\tk\n",
     "A tabbed line.\n\nab      cd\nabcdefghij      k"},
    {"an empty comment", "Text.\n\n..\n", "Text."},
    {"nothing but markup", "\n\n.. contents:: :local:\n\n", ""},
};

// Each input is converted on its own, and c.what labels the case that fails.
TEST(RstText, CleansMarkupToPlainText) {
    for (const rst_case &c : cases)
        EXPECT_EQ(rst_to_text(c.rst), c.text) << c.what;
}

} // namespace

namespace {

// The output size is reserved up front, since the runs below reach about a million bytes.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t k = 0; k < times; ++k)
        out += piece;
    return out;
}

// Lines of a million bytes that open markup everywhere and close it nowhere,
// as text, as a title and as an entry: each is read in one pass (a pass per
// opener would take hours; ctest's timeout for this executable ends it). None
// of it is markup, so the text is the line itself.
TEST(RstText, MarkupThatNeverClosesIsReadInOnePass) {
    // Each run repeats one way of opening inline markup, so that nothing ever closes it; the
    // counts keep each run near a million bytes, e.g. "*a " is 3 bytes times 330000, giving
    // 990000.
    const std::string runs[] = {
        std::string(1000000, ':'),  repeated("*a ", 330000), repeated("**a ", 250000),
        repeated(":a:b ", 200000),  repeated(" `a", 330000), repeated(" ``a", 250000),
        repeated(" :a:`b", 160000),
    };
    for (const std::string &run : runs) {
        // "a " and " z" border the run, so the line starts and ends with plain words.
        const std::string line = "a " + run + " z";
        // The first 12 bytes name the run in a failure message.
        const std::string what = run.substr(0, 12);
        // EXPECT_TRUE on a comparison is used instead of EXPECT_EQ, so a failure does not print
        // two strings of a million bytes.
        EXPECT_TRUE(mibscope::procfs::rst_inline_text(line) == line) << what;
        EXPECT_TRUE(rst_to_text(line) == line) << what;

        mibscope::procfs::doc_index index;
        // The line appears as the body of the panic section and again as a title underlined by
        // "===", so kernel.panic must hold only the first copy.
        mibscope::procfs::index_sysctl_guide(index, "kernel",
                                             "panic\n=====\n\n" + line + "\n\n" + line + "\n===\n");
        // Under a networking heading, the line appears as a paragraph and as a title, then as the
        // tab-indented body of the ip_forward entry.
        mibscope::procfs::index_networking(index, "/proc/sys/net/ipv4/ x\n===\n\n" + line + "\n" +
                                                      line + "\n===\n\nip_forward - BOOLEAN\n\t" +
                                                      line);
        const std::string *panic = index.lookup("kernel.panic");
        const std::string *forward = index.lookup("net.ipv4.ip_forward");
        EXPECT_TRUE(panic != nullptr && *panic == line) << what;
        // The entry's type and a colon lead its text, as in "BOOLEAN: " followed by the line.
        EXPECT_TRUE(forward != nullptr && *forward == "BOOLEAN: " + line) << what;
    }
}

} // namespace
