// The documentation parser: any text, read as an admin-guide/sysctl document
// and as a networking sysctl document, and cleaned as reStructuredText.
//
// Invariants: nothing crashes or reads out of bounds; a cleaned text has no
// blank line at its start or end and never two in a row; every description in
// the index is non-empty plain text of the same shape; a name is found only
// under a key the document could have produced (a full name below its top).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/procfs/doc_index.h"
#include "platform/procfs/rst_text.h"
#include "tests/fuzz/fuzz_check.h"

using fuzz::require;

namespace {

void check_shape(const std::string &text) {
    require(!text.starts_with('\n') && !text.ends_with('\n'), "no blank line at either end");
    require(text.find("\n\n\n") == std::string::npos, "never two blank lines in a row");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view rst(reinterpret_cast<const char *>(data), size);
    check_shape(mibscope::procfs::rst_to_text(rst));

    mibscope::procfs::doc_index index;
    mibscope::procfs::index_sysctl_guide(index, "kernel", rst);
    mibscope::procfs::index_networking(index, rst);
    for (const char *name :
         {"kernel.panic", "kernel.hostname", "net.ipv4.ip_forward", "net.ipv4.conf.eth0.forwarding",
          "net.ipv6.conf.all.forwarding", "net.mptcp.enabled", "kernel", "", "."}) {
        const std::string *text = index.lookup(name);
        if (text == nullptr)
            continue;
        require(!text->empty(), "a description is never empty");
        check_shape(*text);
        const std::string_view n(name);
        require(n.starts_with("kernel.") || n.starts_with("net."),
                "only names below a documented top level are described");
    }
    return 0;
}
