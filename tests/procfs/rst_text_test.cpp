// reStructuredText as the kernel's sysctl documents write it, to plain text.
#include "platform/procfs/rst_text.h"

#include "platform/procfs/doc_index.h"

#include <gtest/gtest.h>

namespace {

using mibscope::procfs::rst_to_text;

struct rst_case {
    const char *what;
    const char *rst;
    const char *text;
};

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
     "Before.\n\n.. note::\n   :class: x\n\n   Be careful.\n", "Before.\n\n   Be careful."},
    {"nothing but markup", "\n\n.. contents:: :local:\n\n", ""},
};

TEST(RstText, CleansMarkupToPlainText) {
    for (const rst_case &c : cases)
        EXPECT_EQ(rst_to_text(c.rst), c.text) << c.what;
}

} // namespace

namespace {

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
    const std::string runs[] = {
        std::string(1000000, ':'),  repeated("*a ", 330000), repeated("**a ", 250000),
        repeated(":a:b ", 200000),  repeated(" `a", 330000), repeated(" ``a", 250000),
        repeated(" :a:`b", 160000),
    };
    for (const std::string &run : runs) {
        const std::string line = "a " + run + " z";
        const std::string what = run.substr(0, 12);
        EXPECT_TRUE(mibscope::procfs::rst_inline_text(line) == line) << what;
        EXPECT_TRUE(rst_to_text(line) == line) << what;

        mibscope::procfs::doc_index index;
        mibscope::procfs::index_sysctl_guide(index, "kernel",
                                             "panic\n=====\n\n" + line + "\n\n" + line + "\n===\n");
        mibscope::procfs::index_networking(index, "/proc/sys/net/ipv4/ x\n===\n\n" + line + "\n" +
                                                      line + "\n===\n\nip_forward - BOOLEAN\n\t" +
                                                      line);
        const std::string *panic = index.lookup("kernel.panic");
        const std::string *forward = index.lookup("net.ipv4.ip_forward");
        EXPECT_TRUE(panic != nullptr && *panic == line) << what;
        EXPECT_TRUE(forward != nullptr && *forward == "BOOLEAN: " + line) << what;
    }
}

} // namespace
