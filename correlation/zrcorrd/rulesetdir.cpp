// The rule-set directory.
#include "rulesetdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
long nanos(const timespec& t) { return long(t.tv_sec) * 1000000000L + t.tv_nsec; }
}  // namespace

bool RuleSetDir::plainName(const std::string& name) {
    // Keeps the name inside the directory: "a/b.rs", "a..rs" and ".x.rs" all fail.
    return name.size() > 3 && name.compare(name.size() - 3, 3, ".rs") == 0 && name.find('/') == std::string::npos &&
           name.find("..") == std::string::npos && name[0] != '.';
}

RuleSetFile RuleSetDir::read(const std::string& name) const {
    RuleSetFile f;
    f.name = name;
    // O_NONBLOCK keeps the open from hanging on a FIFO with no writer; O_NOFOLLOW makes a link
    // fail with ELOOP.
    int fd = ::open(path(name).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        f.refusal = errno == ELOOP ? "is a symbolic link" : std::string("cannot be opened: ") + std::strerror(errno);
        return f;
    }
    // Examined through the descriptor, so the file checked is the one read even if the name is
    // replaced meanwhile.
    struct stat st {};
    // The file holds commands root runs: whoever may write it may run them.
    if (::fstat(fd, &st) != 0)
        f.refusal = std::string("cannot be examined: ") + std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        f.refusal = "is not a regular file";
    else if (st.st_uid != 0)
        f.refusal = "is not owned by root";
    else if (st.st_mode & (S_IWGRP | S_IWOTH))
        f.refusal = "is writable by others than root";
    if (f.refusal.empty()) {
        char buf[65536];
        ssize_t n;
        while ((n = ::read(fd, buf, sizeof buf)) > 0) f.text.append(buf, size_t(n));
        if (n < 0) f.refusal = std::string("cannot be read: ") + std::strerror(errno);
    }
    ::close(fd);
    // A read that fails midway leaves no partial text beside its refusal.
    if (!f.refusal.empty()) f.text.clear();
    return f;
}

RuleSetDir::Changes RuleSetDir::scan(bool force) {
    Changes c;
    std::map<std::string, Seen> now;
    // A directory that cannot be opened leaves `now` empty, so each file known before is told as
    // gone.
    if (DIR* d = ::opendir(dir_.c_str())) {
        while (dirent* e = ::readdir(d)) {
            std::string name = e->d_name;
            if (!plainName(name)) continue;
            struct stat st {};
            // Taken before read(), so a change made in between can still show at the next scan.
            if (::fstatat(dirfd(d), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            now[name] = Seen{st.st_dev, st.st_ino, st.st_size, nanos(st.st_mtim), nanos(st.st_ctim)};
        }
        ::closedir(d);
    }
    for (const auto& [name, seen] : now) {
        auto old = seen_.find(name);
        // Refused files stay in seen_ too: without force, a refusal is told again only after a
        // change, and a chmod counts, as it moves ctime.
        if (force || old == seen_.end() || old->second != seen) c.loaded.push_back(read(name));
    }
    for (const auto& [name, seen] : seen_)
        if (!now.count(name)) c.gone.push_back(name);
    seen_ = std::move(now);
    return c;
}
