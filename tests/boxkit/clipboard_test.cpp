// The clipboard call: the OSC 52 sequence it sends, its base64 payload, and
// that no byte of the text reaches the terminal as itself.
#include "tests/boxkit/memory_dialog.h"

namespace {

using Clipboard = MemoryDialog;

TEST_F(Clipboard, SendsTheTextBase64EncodedInOneOsc52Sequence) {
    struct copy_case {
        std::string text;
        std::string payload;
    };
    // RFC 4648's test vectors, then bytes a kernel text may hold.
    const copy_case cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x1b]52;c;?\a\0\xff", 11), "G101MjtjOz8HAP8="},
        {"kernel.domainname = example.com\n", "a2VybmVsLmRvbWFpbm5hbWUgPSBleGFtcGxlLmNvbQo="},
    };
    for (const copy_case &c : cases)
        EXPECT_EQ(boxkit_clipboard(c.text.data(), c.text.size()), BOXKIT_OK);
    const std::vector<std::string> &sent = term::controls_sent();
    ASSERT_EQ(sent.size(), std::size(cases));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i], "\x1b]52;c;" + cases[i].payload + "\a") << i;
}

TEST_F(Clipboard, FailsWhenTheTerminalIsNotTakenOver) {
    boxkit_end();
    EXPECT_EQ(boxkit_clipboard("x", 1), BOXKIT_ERROR);
    EXPECT_STREQ(boxkit_geterror(), "the terminal is not taken over");
    EXPECT_TRUE(term::controls_sent().empty());
}

} // namespace
