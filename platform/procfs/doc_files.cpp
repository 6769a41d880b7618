// The documentation tree on disk: choosing the version that fits the running
// kernel, and reading its documents, plain or gzip-compressed, through zlib.
#include "platform/procfs/doc_files.h"

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <glob.h>
#include <map>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <zlib.h>

namespace mibscope::procfs {
namespace {

using version = std::vector<std::uint32_t>;

// The leading dotted number of `text` after any non-digits: "-6.12" and
// "6.12.3-1-amd64" give 6.12 and 6.12.3; empty when there is none.
version parse_version(std::string_view text) {
    version v;
    std::size_t i = 0;
    while (i < text.size() && (text[i] < '0' || text[i] > '9'))
        ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        std::uint32_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            n = n < 100000000 ? n * 10 + static_cast<std::uint32_t>(text[i] - '0') : n;
            ++i;
        }
        v.push_back(n);
        if (i + 1 < text.size() && text[i] == '.' && text[i + 1] >= '0' && text[i + 1] <= '9')
            ++i;
        else
            break;
    }
    return v;
}

struct candidate {
    std::string path;
    version v;
};

// The names in directory `dir`, read once per search however many patterns
// look into it (several look into /usr/share/doc, which holds hundreds).
using listings = std::map<std::string, std::vector<std::string>>;
const std::vector<std::string> &names_in(const std::string &dir, listings &seen) {
    auto [it, fresh] = seen.try_emplace(dir);
    if (fresh) {
        if (DIR *d = opendir(dir.c_str())) {
            while (const dirent *e = readdir(d))
                if (e->d_name[0] != '.')
                    it->second.emplace_back(e->d_name);
            closedir(d);
        }
    }
    return it->second;
}

// Adds the directories that `pattern` names and that hold the sysctl
// documentation, each with the version its "*" matched.
void add_candidates(std::string pattern, std::string_view release, listings &seen,
                    std::vector<candidate> &out) {
    bool has_release = false;
    for (std::size_t at = pattern.find("%r"); at != std::string::npos;
         at = pattern.find("%r", at + release.size())) {
        pattern.replace(at, 2, release);
        has_release = true;
    }
    auto add = [&](std::string path, version v) {
        if (access((path + "/admin-guide/sysctl").c_str(), R_OK | X_OK) == 0)
            out.push_back({std::move(path), std::move(v)});
    };
    const std::size_t star = pattern.find('*');
    if (star == std::string::npos) {
        add(pattern, has_release ? parse_version(release) : version());
        return;
    }
    // The "*" stands in one component: list its directory, match the names.
    const std::size_t slash = pattern.rfind('/', star);
    const std::size_t next = pattern.find('/', star);
    const std::string dir = slash == std::string::npos ? "." : pattern.substr(0, slash);
    const std::size_t from = slash == std::string::npos ? 0 : slash + 1;
    const std::string component = pattern.substr(from, next - from);
    const std::string rest = next == std::string::npos ? "" : pattern.substr(next);
    // The literal start of the component, compared first: a directory such as
    // /usr/share/doc holds hundreds of names.
    const std::string_view literal =
        std::string_view(component).substr(0, component.find_first_of("*?[\\"));
    for (const std::string &name : names_in(dir, seen))
        if (name.starts_with(literal) && fnmatch(component.c_str(), name.c_str(), FNM_PERIOD) == 0)
            add(dir + '/' + name + rest,
                has_release ? parse_version(release)
                            : parse_version(std::string_view(name).substr(star - from)));
}

bool matches(const version &doc, const version &kernel) {
    return !doc.empty() && doc.size() <= kernel.size() &&
           std::equal(doc.begin(), doc.end(), kernel.begin());
}

} // namespace

std::string find_documentation(std::string_view roots, std::string_view release) {
    std::vector<candidate> found;
    listings seen;
    std::size_t start = 0;
    while (start < roots.size()) {
        std::size_t end = roots.find(':', start);
        if (end == std::string_view::npos)
            end = roots.size();
        if (end > start)
            add_candidates(std::string(roots.substr(start, end - start)), release, seen, found);
        start = end + 1;
    }
    const version kernel = parse_version(release);
    const candidate *exact = nullptr, *older = nullptr, *newest = nullptr, *other = nullptr;
    for (const candidate &c : found) {
        if (c.v.empty()) {
            other = other ? other : &c;
        } else if (matches(c.v, kernel)) {
            if (exact == nullptr || c.v.size() > exact->v.size())
                exact = &c;
        } else if (c.v < kernel) {
            if (older == nullptr || older->v < c.v)
                older = &c;
        }
        if (!c.v.empty() && (newest == nullptr || newest->v < c.v))
            newest = &c;
    }
    const candidate *chosen = exact ? exact : older ? older : newest ? newest : other;
    return chosen ? chosen->path : std::string();
}

std::string kernel_release() {
    utsname u{};
    return uname(&u) == 0 ? std::string(u.release) : std::string();
}

namespace {

// The whole content of `file`, or false. Only a regular file is read, and
// only one of at most `limit` bytes: opening never waits (a FIFO or a device
// in the documentation tree must not hang start-up) and never follows a
// symbolic link in the last component.
bool read_whole(const std::string &file, std::size_t limit, std::string &out) {
    // A device is not even opened (opening one can act on it); what is
    // opened is checked again, as the name may have changed in between.
    struct stat st;
    if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return false;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
              static_cast<std::uint64_t>(st.st_size) <= limit;
    if (ok) {
        out.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (ok && done < out.size()) {
            const ssize_t n = read(fd, out.data() + done, out.size() - done);
            ok = n > 0;
            done += ok ? static_cast<std::size_t>(n) : 0;
        }
    }
    close(fd);
    return ok;
}

// Uncompresses the gzip data `packed` (one or more members) into `out`. False
// when it is damaged or cut short, or when it would grow beyond `limit` bytes
// (a compressed file can stand for any amount of text).
bool gunzip(const std::string &packed, std::size_t limit, std::string &out) {
    out.clear();
    // The last member's trailer gives its size modulo 2^32: a first guess.
    if (packed.size() >= 18)
        out.reserve(std::min<std::size_t>(
            limit, static_cast<unsigned char>(packed[packed.size() - 4]) |
                       static_cast<unsigned char>(packed[packed.size() - 3]) << 8 |
                       static_cast<unsigned char>(packed[packed.size() - 2]) << 16));
    z_stream z{};
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.data()));
    z.avail_in = static_cast<uInt>(packed.size());
    int status = Z_OK;
    bool too_big = false;
    while (status == Z_OK || (status == Z_STREAM_END && z.avail_in > 0)) {
        if (status == Z_STREAM_END && inflateReset(&z) != Z_OK)
            break; // another member follows
        if (out.size() == out.capacity()) {
            if (out.size() > limit) {
                too_big = true;
                break;
            }
            // One byte beyond the limit tells a text that exceeds it.
            out.reserve(std::min(out.capacity() * 2 + 65536, limit + 1));
        }
        const std::size_t have = out.size();
        out.resize(out.capacity());
        z.next_out = reinterpret_cast<Bytef *>(out.data() + have);
        z.avail_out = static_cast<uInt>(out.size() - have);
        status = inflate(&z, Z_NO_FLUSH);
        out.resize(out.size() - z.avail_out);
        if (status == Z_BUF_ERROR && z.avail_in == 0)
            break; // cut short
    }
    inflateEnd(&z);
    return !too_big && out.size() <= limit && status == Z_STREAM_END && z.avail_in == 0;
}

} // namespace

bool read_document(const std::string &path, std::string &out, std::size_t *budget) {
    const std::size_t limit =
        std::min(max_document_bytes, budget != nullptr ? *budget : max_document_bytes);
    const std::string plain = path + ".rst";
    bool ok = false;
    if (access(plain.c_str(), F_OK) == 0) {
        ok = read_whole(plain, limit, out);
    } else {
        std::string packed;
        ok = read_whole(plain + ".gz", limit, packed) && gunzip(packed, limit, out);
    }
    if (ok && budget != nullptr)
        *budget -= out.size();
    return ok;
}

std::vector<std::string> networking_documents(const std::string &documentation) {
    std::vector<std::string> out;
    glob_t found{};
    if (glob((documentation + "/networking/*sysctl*.rst*").c_str(), 0, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            std::string_view path = found.gl_pathv[i];
            if (path.ends_with(".rst.gz"))
                path.remove_suffix(7);
            else if (path.ends_with(".rst"))
                path.remove_suffix(4);
            else
                continue;
            if (out.empty() || out.back() != path)
                out.emplace_back(path);
        }
    }
    globfree(&found);
    return out;
}

} // namespace mibscope::procfs
