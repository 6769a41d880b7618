// Finding and reading the kernel's documentation tree (the Documentation
// directory of a linux-doc / kernel-doc package or of a kernel source tree).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mibscope::procfs {

// The Documentation directory to read, chosen among the candidates: `roots`
// lists patterns separated by ':', each a directory in which "%r" stands for
// the running kernel's release and one "*" for a version (e.g.
// "/usr/share/doc/linux-doc-*/Documentation"). Among the directories present
// (those holding admin-guide/sysctl), the one whose version matches `release`
// wins (6.1 matches 6.1.0-28-amd64), else the nearest older version, else the
// newest; a directory without a version comes last. Empty when none is present.
std::string find_documentation(std::string_view roots, std::string_view release);

// The running kernel's release, as uname(2) gives it.
std::string kernel_release();

// The most text one document may hold, and all the documents read for one
// index together: the kernel's largest sysctl document is about 150 KiB, so a
// larger one is no documentation (a compressed file can stand for gigabytes).
constexpr std::size_t max_document_bytes = std::size_t{4} << 20;
constexpr std::size_t max_documentation_bytes = std::size_t{16} << 20;

// The content of the document `path` + ".rst", or of `path` + ".rst.gz"
// uncompressed. False when neither can be read whole (missing, unreadable,
// not a regular file, a damaged or truncated compressed file) or when its
// text exceeds max_document_bytes or the bytes `budget` has left; the text
// read is taken from `budget`.
bool read_document(const std::string &path, std::string &out, std::size_t *budget = nullptr);

// The networking/*sysctl*.rst documents below `documentation`, as paths
// without the ".rst" / ".rst.gz" ending, sorted and each listed once.
std::vector<std::string> networking_documents(const std::string &documentation);

} // namespace mibscope::procfs
