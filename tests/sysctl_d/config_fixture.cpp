/*
 * Builds a machine's boot configuration under a temporary directory and renders the resolved
 * result as short texts that tests compare with expected lists. Tests first write configuration
 * files, links and parameter files. They then call read(), which takes a snapshot of sys/ and
 * resolves the configuration against it. where, at, param_named, winner, story and names all read
 * the result of the last read(), so they need one to have run. Each read() releases the previous
 * configuration and tree before building new ones.
 */
#include "tests/sysctl_d/config_fixture.h"

#include "platform/oidtree.h"
#include "platform/procfs/snapshot.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace sysctl_d_test {

// The sys directory is made up front, so a snapshot has a root to read even when a test adds no
// parameters.
config_fixture::config_fixture() : dir_("sysctl-d-fixture") {
    std::filesystem::create_directories(path("sys"));
}

config_fixture::~config_fixture() {
    bootconf_free(config_);
    oidtree_freemib(tree_);
}

void config_fixture::file(const std::string &relative, const std::string &content) const {
    test_support::write_file(path(relative), content);
}

void config_fixture::link(const std::string &relative, const std::string &target) const {
    // symlink() does not create parent directories, so they are made here first. The target is
    // stored exactly as given, so a relative target such as "../sysctl.conf" resolves from the
    // link's own directory.
    std::filesystem::create_directories(std::filesystem::path(path(relative)).parent_path());
    if (symlink(target.c_str(), path(relative).c_str()) != 0)
        throw std::runtime_error("symlink " + relative + ": " + std::strerror(errno));
}

void config_fixture::param(const std::string &relative, const std::string &value) const {
    // A parameter is a file below sys/ holding its value plus a newline. With the default value,
    // that is "0\n".
    file("sys/" + relative, value + "\n");
}

mibscope::sysctl_d::config_roots config_fixture::roots() const {
    // The sysctl.d directories are listed in this order: etc, run, usr/local/lib, usr/lib and
    // finally lib, followed by sysctl.conf and the command line file.
    return {{path("etc/sysctl.d"), path("run/sysctl.d"), path("usr/local/lib/sysctl.d"),
             path("usr/lib/sysctl.d"), path("lib/sysctl.d")},
            path("etc/sysctl.conf"),
            path("proc/cmdline")};
}

const bootconf &config_fixture::read() {
    // The old configuration is freed and nulled before the tree is replaced. A throw below then
    // leaves no stale pointer for the destructor.
    bootconf_free(config_);
    config_ = nullptr;
    oidtree_freemib(tree_);
    tree_ = mibscope::procfs::take_snapshot(path("sys").c_str(), 1u);
    if (tree_ == nullptr)
        throw std::runtime_error("no snapshot of the fixture tree");
    config_ = mibscope::sysctl_d::read_boot_config(roots(), tree_);
    if (config_ == nullptr)
        throw std::runtime_error("bootconf_read failed");
    return *config_;
}

std::string config_fixture::where(std::size_t source) const {
    const std::string p = config_->sources[source].path;
    // Only paths that begin with the root plus '/' are shortened. For example,
    // "<root>/etc/sysctl.d/10-a.conf" becomes "etc/sysctl.d/10-a.conf", while "kernel command
    // line" comes back unchanged.
    return p.rfind(root() + "/", 0) == 0 ? p.substr(root().size() + 1) : p;
}

std::string config_fixture::at(std::size_t line) const {
    return where(config_->lines[line].source) + ":" + std::to_string(config_->lines[line].line);
}

const bootconf_param *config_fixture::param_named(const std::string &name) const {
    for (std::size_t i = 0; i < config_->param_count; ++i)
        if (config_->params[i].name == name)
            return &config_->params[i];
    return nullptr;
}

std::string config_fixture::winner(const std::string &name) const {
    const bootconf_param *p = param_named(name);
    if (p == nullptr)
        return "(not listed)";
    // "(not listed)" means no parameter has that name. "none" means the parameter exists but no
    // line won, for example because it was masked or excluded.
    if (p->winner == BOOTCONF_NONE)
        return "none";
    return at(p->winner) + " = " + config_->lines[p->winner].value;
}

std::vector<std::string> config_fixture::story(const std::string &name) const {
    // The texts are taken by position with r.state as the index, so their order has to follow the
    // numbering of the reach states.
    static const char *const states[] = {"wins",     "overridden", "glob beaten",
                                         "excludes", "masked",     "not applied"};
    std::vector<std::string> out;
    const bootconf_param *p = param_named(name);
    if (p == nullptr)
        return {"(not listed)"};
    for (std::size_t i = 0; i < p->reach_count; ++i) {
        const bootconf_reach &r = p->reaches[i];
        std::string s = at(r.line) + " " + states[r.state];
        // Only states that point at another line (overridden, glob beaten, masked by a file) carry
        // a `by` line. For those, the other line's place is appended.
        if (r.by != BOOTCONF_NONE)
            s += " " + at(r.by);
        out.push_back(s);
    }
    return out;
}

std::vector<std::string> config_fixture::names() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < config_->param_count; ++i)
        out.push_back(config_->params[i].name);
    return out;
}

} // namespace sysctl_d_test
