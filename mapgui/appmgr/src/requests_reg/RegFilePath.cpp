// Registration files named by applications. A request may name any text, and
// the save later writes or removes the file it names, so the name is held to
// the registration directory: checked once every link, "." and ".." of the
// part that exists is resolved, and refused outright when it holds a ".."
// step (a part that does not exist yet cannot be resolved, so it may not
// climb either).
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <wchar.h>

#include <string>

#include "RegRequestSupport.h"
#include "appmgr/PathManager.h"
#include "qzwdb.h"

namespace regreq {

namespace {

bool startsWithSlash(const char* name) {
    mbstate_t state{};
    wchar_t first = 0;
    size_t n = mbrtowc(&first, name, strlen(name), &state);
    return n != static_cast<size_t>(-1) && n != static_cast<size_t>(-2) && n > 0 && first == L'/';
}

bool hasDotDotStep(const std::string& path) {
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(at, end - at, "..") == 0 && end - at == 2)
            return true;
        at = end + 1;
    }
    return false;
}

// The canonical form of a path whose tail may not exist yet: the longest
// existing head resolved, the rest appended as it is ("." steps dropped).
bool canonical(const std::string& path, std::string& out) {
    std::string head = path;
    std::string tail;
    while (!head.empty()) {
        char resolved[PATH_MAX];
        if (realpath(head.c_str(), resolved) != nullptr) {
            out = resolved;
            size_t at = 0;
            while (at < tail.size()) {
                size_t end = tail.find('/', at);
                if (end == std::string::npos)
                    end = tail.size();
                std::string step = tail.substr(at, end - at);
                if (!step.empty() && step != ".") {
                    if (out.empty() || out.back() != '/')
                        out += '/';
                    out += step;
                }
                at = end + 1;
            }
            return true;
        }
        // Only a name that is not there at all may stay unresolved; one that
        // is there but does not resolve is a link to nowhere, which a write
        // would follow out of the directory.
        struct stat entry;
        if (errno != ENOENT || lstat(head.c_str(), &entry) == 0)
            return false;
        size_t slash = head.find_last_of('/');
        if (slash == std::string::npos)
            return false;
        tail = head.substr(slash + 1) + (tail.empty() ? "" : "/" + tail);
        head = head.substr(0, slash);
        if (head.empty())
            head = "/";
    }
    return false;
}

}  // namespace

char* regFilePath(const char* name) {
    const char* directory = pathmgr != nullptr ? pathmgr->directory(registrationPath) : nullptr;
    if (name == nullptr || *name == '\0' || directory == nullptr || *directory == '\0') {
        _QZwError = errRegFileOutside;
        return nullptr;
    }
    std::string path;
    if (startsWithSlash(name)) {
        path = name;
    } else {
        const char* joined = pathmgr->path(registrationPath, name);
        if (joined == nullptr) {
            _QZwError = errRegFileOutside;
            return nullptr;
        }
        path = joined;
    }
    std::string where, top;
    char resolvedTop[PATH_MAX];
    if (hasDotDotStep(path) || realpath(directory, resolvedTop) == nullptr || !canonical(path, where)) {
        _QZwError = errRegFileOutside;
        return nullptr;
    }
    top = resolvedTop;
    if (top.back() != '/')
        top += '/';
    if (where.size() <= top.size() || where.compare(0, top.size(), top) != 0) {
        _QZwError = errRegFileOutside;
        return nullptr;
    }
    char* kept = copyText(path.c_str());
    if (kept == nullptr)
        _QZwError = errNoMemory;
    return kept;
}

}  // namespace regreq
