/*
 * Makes uniquely named temporary directories and files from mkdtemp and mkstemp patterns, removes
 * them in the destructors, and writes, reads and lays out fixture trees. Failed system calls throw
 * std::runtime_error through fail, and fresh_tree checks the root's parent with own_directory
 * before removing and rewriting the root.
 */
#include "tests/support/temp_files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace test_support {
namespace {

namespace fs = std::filesystem;

// Reads errno, so it must come straight after the failing call; own_directory sets EPERM itself
// before calling it.
[[noreturn]] void fail(const std::string &what) {
    throw std::runtime_error(what + ": " + std::strerror(errno));
}

// "<base, else $TMPDIR, else /tmp>/<prefix>-XXXXXX", for mkdtemp and mkstemp.
std::string pattern(const std::string &prefix, const char *base = nullptr) {
    // For prefix "mibscope-test" with TMPDIR unset or empty, the pattern is
    // "/tmp/mibscope-test-XXXXXX".
    const char *tmp = base != nullptr ? base : std::getenv("TMPDIR");
    return std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
}

// Gives the owner full access to `dir` and every directory below it, so that
// the tree can be removed whatever modes a test left.
void open_up(const fs::path &dir) {
    ::chmod(dir.c_str(), 0700);
    std::error_code ec;
    // Errors are ignored, and linked directories are not entered, so only modes inside the tree
    // change.
    for (const auto &e : fs::directory_iterator(dir, ec))
        if (e.is_directory(ec) && !e.is_symlink(ec))
            open_up(e.path());
}

} // namespace

temp_dir::temp_dir(const std::string &prefix, const char *base) : path_(pattern(prefix, base)) {
    // mkdtemp replaces the XXXXXX in path_'s own buffer, so path_ then names the created
    // directory.
    if (mkdtemp(path_.data()) == nullptr)
        fail("mkdtemp " + path_);
}

temp_dir::~temp_dir() {
    // Restoring modes first lets remove_all enter directories a test closed; errors are swallowed
    // so the destructor never throws.
    open_up(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
}

temp_file::temp_file(const std::string &prefix) : path_(pattern(prefix)) {
    const int fd = mkstemp(path_.data());
    if (fd < 0)
        fail("mkstemp " + path_);
    close(fd);
}

temp_file::~temp_file() {
    unlink(path_.c_str());
}

void write_file(const std::string &path, const std::string &content, std::optional<mode_t> mode) {
    const fs::path parent = fs::path(path).parent_path();
    std::error_code ec;
    if (!parent.empty())
        fs::create_directories(parent, ec);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << content;
        // Flushing before checking good() catches write errors; the block closes the file before
        // chmod.
        out.flush();
        if (!out.good())
            fail("write " + path);
    }
    if (mode && ::chmod(path.c_str(), *mode) != 0)
        fail("chmod " + path);
}

void own_directory(const std::string &path) {
    // An existing entry is accepted, and lstat does not follow links, so a link fails the S_ISDIR
    // check.
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        fail("mkdir " + path);
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        fail("lstat " + path);
    if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
        errno = EPERM;
        fail(path + " is not a directory of this user's alone");
    }
    if (::chmod(path.c_str(), 0755) != 0)
        fail("chmod " + path);
}

void fresh_tree(const std::string &root, const std::vector<fixture_file> &files) {
    const std::filesystem::path tree = root;
    own_directory(tree.parent_path().string());
    std::filesystem::remove_all(tree);
    for (const fixture_file &f : files)
        write_file((tree / f.path).string(), f.content, f.mode);
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

} // namespace test_support
