// Every way a caller may name the directory of a store: from the root,
// relative to the working directory, a bare name, ".", "..", "<dir>/.",
// through a link to it (of root's, as the walk of the store's files
// follows). Each is a working directory to be in and the directory the
// store's open is given.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

namespace dbmnames {

struct Naming {
    const char* what;
    std::string cwd;  // the working directory of the handles
    std::string dir;  // the directory they open the store in
};

// The namings of the directory at (an absolute name, its parent's name
// without a link): a directory "in" inside it and a link beside it, "<at>
// link", are made here.
inline std::vector<Naming> namingsOf(const std::string& at) {
    const size_t slash = at.rfind('/');
    const std::string parent = slash == 0 ? "/" : at.substr(0, slash), base = at.substr(slash + 1);
    const std::string link = at + " link";
    (void)!mkdir((at + "/in").c_str(), 0755);
    (void)!symlink(at.c_str(), link.c_str());
    return {{"an absolute name", "/", at},
            {"a relative name", parent, base},
            {"a bare name", at, ""},
            {"\".\"", at, "."},
            {"\"..\"", at + "/in", ".."},
            {"\"<dir>/.\"", parent, base + "/."},
            {"a link to the directory", "/", link},
            {"a relative name through a link", parent, base + " link"}};
}

// In a working directory for as long as it lives.
class InDirectory {
public:
    explicit InDirectory(const std::string& to) {
        char here[PATH_MAX];
        if (getcwd(here, sizeof here)) back_ = here;
        ok_ = chdir(to.c_str()) == 0;
    }
    ~InDirectory() {
        if (!back_.empty()) (void)!chdir(back_.c_str());
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;
    bool ok() const { return ok_; }

private:
    std::string back_;
    bool ok_ = false;
};

}  // namespace dbmnames
