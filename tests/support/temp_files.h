// Temporary files and directories for tests, removed when the object goes,
// and whole-file reading and writing.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace test_support {

// A fresh directory below `base` (by default $TMPDIR, or /tmp), removed with
// everything below it, whatever modes a test left on it, when the object goes.
class temp_dir {
  public:
    explicit temp_dir(const std::string &prefix = "mibscope-test", const char *base = nullptr);
    ~temp_dir();
    temp_dir(const temp_dir &) = delete;
    temp_dir &operator=(const temp_dir &) = delete;

    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// A fresh empty file below $TMPDIR (or /tmp), removed when the object goes.
class temp_file {
  public:
    explicit temp_file(const std::string &prefix = "mibscope-test");
    ~temp_file();
    temp_file(const temp_file &) = delete;
    temp_file &operator=(const temp_file &) = delete;

    const std::string &path() const { return path_; }

  private:
    std::string path_;
};

// Writes `content` byte for byte as the whole file at `path`, creating the
// directories above it that are missing, and then sets `mode` when one is
// given. Throws std::runtime_error when the file cannot be written.
void write_file(const std::string &path, const std::string &content,
                std::optional<mode_t> mode = std::nullopt);

// Makes `path` a directory that this user owns, that only it may write and
// that everyone may enter (created 0755 when missing), so that files a test
// writes below it stay the test's own. Throws std::runtime_error when `path`
// is anything else: a link, another user's directory, one others may write.
void own_directory(const std::string &path);

// One file of a fixture tree: its path below the root, its content, its mode.
struct fixture_file {
    std::string path;
    std::string content;
    mode_t mode = 0644;
};

// Makes `root` a tree of `files` alone: its parent directory made this user's
// own (own_directory), whatever `root` held removed, then each file written.
void fresh_tree(const std::string &root, const std::vector<fixture_file> &files);

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string read_file(const std::string &path);

} // namespace test_support
