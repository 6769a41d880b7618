// The sysctl.d directories as the boot reads them: *.conf files, one per
// name across the directories (the highest directory's), a link to
// /dev/null masking its name, all applied in the order of their names.
#include "platform/sysctl_d/config_files.h"

#include "platform/bootconf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mibscope::sysctl_d {
namespace {

struct file_identity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool known = false;
    bool operator==(const file_identity &o) const {
        return known && o.known && dev == o.dev && ino == o.ino;
    }
};

// A *.conf entry of one directory.
struct entry {
    std::string name;
    std::size_t rank; // the directory's place in precedence order
    std::string path;
};

// What reading a file gave.
struct file_read {
    std::string content;
    std::string error; // empty on success
    bool capped = false;
    file_identity id;
};

std::string reason(int err) {
    return std::strerror(err);
}

// The content of `path`, following links (a sysctl.d file may link to the
// file it stands for), but opened only when it is a regular file, never
// blocking, and read up to max_file_size bytes.
file_read read_regular(const std::string &path) {
    file_read r;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        r.error = reason(errno);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
        return r;
    }
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        r.error = reason(errno);
        return r;
    }
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
        close(fd);
        return r;
    }
    r.id = {st.st_dev, st.st_ino, true};
    std::size_t size = static_cast<std::size_t>(std::max<off_t>(st.st_size, 0));
    r.content.resize(std::min(size, max_file_size) + 4096);
    std::size_t have = 0;
    for (;;) {
        if (have == r.content.size()) {
            if (have > max_file_size)
                break;
            r.content.resize(std::min(have * 2, max_file_size + 1));
        }
        const ssize_t n = read(fd, r.content.data() + have, r.content.size() - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            r.error = reason(errno);
            break;
        }
        if (n == 0)
            break;
        have += static_cast<std::size_t>(n);
    }
    close(fd);
    if (have > max_file_size) {
        r.capped = true;
        have = max_file_size;
    }
    r.content.resize(have);
    return r;
}

file_identity identity_of(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    return {st.st_dev, st.st_ino, true};
}

bool ends_with_conf(const char *name) {
    const std::size_t n = std::strlen(name);
    return n > 5 && std::strcmp(name + n - 5, ".conf") == 0;
}

// The *.conf entries of every directory (regular files and links), and a
// source for each directory that cannot be read and each entry that is
// neither (the boot skips those: they mask nothing).
void list_directories(const config_roots &roots, std::vector<entry> &entries,
                      std::vector<config_source> &problems) {
    std::vector<file_identity> seen;
    for (std::size_t rank = 0; rank < roots.directories.size(); ++rank) {
        const std::string &dir = roots.directories[rank];
        const file_identity id = identity_of(dir);
        if (!id.known && errno == ENOENT)
            continue;
        if (std::find(seen.begin(), seen.end(), id) != seen.end())
            continue; // the same directory under another name (/lib and /usr/lib)
        seen.push_back(id);
        const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR *d = dfd < 0 ? nullptr : fdopendir(dfd);
        if (d == nullptr) {
            problems.push_back({dir, BOOTCONF_UNREADABLE, reason(errno), false, {}});
            if (dfd >= 0)
                close(dfd);
            continue;
        }
        while (const dirent *e = readdir(d)) {
            if (e->d_name[0] == '.' || !ends_with_conf(e->d_name))
                continue;
            unsigned char type = e->d_type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                    type = S_ISREG(st.st_mode) ? DT_REG : S_ISLNK(st.st_mode) ? DT_LNK : DT_FIFO;
            }
            const std::string path = dir + "/" + e->d_name;
            if (type == DT_REG || type == DT_LNK)
                entries.push_back({e->d_name, rank, path});
            else
                problems.push_back({path,
                                    BOOTCONF_UNREADABLE,
                                    "not a regular file: the boot skips it",
                                    false,
                                    {}});
        }
        closedir(d);
    }
}

// Fills a source from what reading its file gave.
void take_content(config_source &s, file_read &&r) {
    s.capped = r.capped;
    if (r.capped)
        s.note += std::string(s.note.empty() ? "" : "; ") + "only its first " +
                  std::to_string(max_file_size >> 20) + " MiB read";
    s.lines = parse_config(r.content);
}

} // namespace

std::vector<config_source> read_sources(const config_roots &roots) {
    std::vector<config_source> sources;

    config_source cmdline{"kernel command line", BOOTCONF_APPLIED, "", false, {}};
    file_read c;
    if (!roots.cmdline.empty())
        c = read_regular(roots.cmdline);
    if (!c.error.empty()) {
        cmdline.state = BOOTCONF_UNREADABLE;
        cmdline.note = roots.cmdline + ": " + c.error;
    } else {
        cmdline.lines = parse_cmdline(c.content.substr(0, c.content.find('\n')));
    }
    sources.push_back(std::move(cmdline));

    std::vector<entry> entries;
    std::vector<config_source> problems;
    list_directories(roots, entries, problems);
    std::sort(entries.begin(), entries.end(), [](const entry &a, const entry &b) {
        return a.name != b.name ? a.name < b.name : a.rank < b.rank;
    });

    const file_identity sysctl_conf = identity_of(roots.sysctl_conf);
    bool sysctl_conf_listed = false;
    std::string top; // the path of the file that stands for the current name
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const entry &e = entries[i];
        config_source s{e.path, BOOTCONF_APPLIED, "", false, {}};
        const bool first_of_name = i == 0 || entries[i - 1].name != e.name;
        if (first_of_name)
            top = e.path;
        else {
            s.state = BOOTCONF_MASKED;
            s.note = "masked by " + top;
        }
        struct stat lst, st;
        const bool is_link = lstat(e.path.c_str(), &lst) == 0 && S_ISLNK(lst.st_mode);
        std::string target;
        if (is_link) {
            char buf[4096];
            const ssize_t n = readlink(e.path.c_str(), buf, sizeof buf);
            if (n > 0)
                target.assign(buf, static_cast<std::size_t>(n));
        }
        if (stat(e.path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))) {
            // A link to /dev/null: the name is masked, nothing is read.
            if (first_of_name) {
                s.state = BOOTCONF_MASKED;
                s.note = "a link to " + target + ": masks every file of its name";
            }
            sources.push_back(std::move(s));
            continue;
        }
        file_read r = read_regular(e.path);
        if (!r.error.empty()) {
            if (first_of_name) {
                s.state = BOOTCONF_UNREADABLE;
                s.note = r.error;
            } else {
                s.note += " (and cannot be read: " + r.error + ")";
            }
            sources.push_back(std::move(s));
            continue;
        }
        if (r.id == sysctl_conf) {
            sysctl_conf_listed = true;
            if (first_of_name)
                s.note = "links to " + roots.sysctl_conf;
        }
        take_content(s, std::move(r));
        sources.push_back(std::move(s));
    }

    if (!sysctl_conf_listed && sysctl_conf.known) {
        config_source s{roots.sysctl_conf,
                        BOOTCONF_NOT_APPLIED,
                        "no file of the sysctl.d directories links to it",
                        false,
                        {}};
        file_read r = read_regular(roots.sysctl_conf);
        if (!r.error.empty()) {
            s.state = BOOTCONF_UNREADABLE;
            s.note = r.error;
        } else {
            take_content(s, std::move(r));
        }
        sources.push_back(std::move(s));
    }
    for (config_source &p : problems)
        sources.push_back(std::move(p));
    return sources;
}

} // namespace mibscope::sysctl_d
