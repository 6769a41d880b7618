// The documentation tree on disk: choosing the version that fits the running
// kernel, and reading its documents, plain or gzip-compressed, through zlib.
#include "platform/procfs/doc_files.h"

#include <algorithm>
#include <cstdint>
#include <glob.h>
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

// Adds the directories that `pattern` names and that hold the sysctl
// documentation, each with the version its "*" matched.
void add_candidates(std::string pattern, std::string_view release, std::vector<candidate> &out) {
    bool has_release = false;
    for (std::size_t at = pattern.find("%r"); at != std::string::npos;
         at = pattern.find("%r", at + release.size())) {
        pattern.replace(at, 2, release);
        has_release = true;
    }
    const std::size_t star = pattern.find('*');
    glob_t found{};
    if (glob(pattern.c_str(), GLOB_NOSORT, nullptr, &found) == 0) {
        for (std::size_t i = 0; i < found.gl_pathc; ++i) {
            std::string path = found.gl_pathv[i];
            if (access((path + "/admin-guide/sysctl").c_str(), R_OK | X_OK) != 0)
                continue;
            version v;
            if (has_release)
                v = parse_version(release);
            else if (star != std::string::npos && star <= path.size())
                v = parse_version(std::string_view(path).substr(star, path.find('/', star) - star));
            out.push_back({std::move(path), std::move(v)});
        }
    }
    globfree(&found);
}

bool matches(const version &doc, const version &kernel) {
    return !doc.empty() && doc.size() <= kernel.size() &&
           std::equal(doc.begin(), doc.end(), kernel.begin());
}

} // namespace

std::string find_documentation(std::string_view roots, std::string_view release) {
    std::vector<candidate> found;
    std::size_t start = 0;
    while (start < roots.size()) {
        std::size_t end = roots.find(':', start);
        if (end == std::string_view::npos)
            end = roots.size();
        if (end > start)
            add_candidates(std::string(roots.substr(start, end - start)), release, found);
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

// Reads a whole file through zlib, which passes a file that is not
// compressed through as it is.
bool read_through_zlib(const std::string &file, std::string &out) {
    gzFile in = gzopen(file.c_str(), "rb");
    if (in == nullptr)
        return false;
    out.clear();
    char buffer[65536];
    int n;
    while ((n = gzread(in, buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(n));
    int error = Z_OK;
    gzerror(in, &error);
    gzclose(in);
    return n == 0 && error == Z_OK;
}

} // namespace

bool read_document(const std::string &path, std::string &out) {
    const std::string plain = path + ".rst";
    if (access(plain.c_str(), F_OK) == 0)
        return read_through_zlib(plain, out);
    return read_through_zlib(plain + ".gz", out);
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
