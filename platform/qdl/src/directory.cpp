// dir_lookup_instance over /usr/QZ/conf/qdl.conf. The file names databases
// and may hold a PostgreSQL password, so it is opened without following a
// link and refused when others may write it.
#include "directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <vector>

#include "frames.h"

namespace qdl {

namespace {

// Turns a database name into a small instance number and keeps the entry behind it.
// dir_lookup_instance reads the whole configuration file anew, scans it line by line for the name
// and stores the parsed entry in a process-wide table, whose position gives the number.
// instanceInfo and the type-name call then answer from that table without touching the file, so a
// number has to come from a lookup first. Failures are thrown inside qdl::guarded, which turns
// them into a 0 or null return when an exception frame is waiting.
constexpr size_t kMaxFile = 1 << 20;

std::mutex lock;
// Entries are overwritten or appended but never removed or reordered, because numbers already
// handed out are positions in this vector.
std::vector<InstanceInfo> instances;  // instance n is instances[n - 1]

std::string readDirectory() {
    const char* path = directoryPath();
    int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw wqx::OBJ_ADAPTER(std::string("cannot open ") + path + ": " + std::strerror(errno));
    struct stat st {};
    // The checks go through the open descriptor, not the path, so they hold for the very file that
    // is read below even if the path is replaced meanwhile.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IWOTH) || st.st_size > off_t(kMaxFile)) {
        close(fd);
        throw wqx::OBJ_ADAPTER(std::string(path) + " is not a regular file that only its owner and group may write");
    }
    std::string text;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved first because close may change errno before the message is built.
            int e = errno;
            close(fd);
            throw wqx::OBJ_ADAPTER(std::string("cannot read ") + path + ": " + std::strerror(e));
        }
        if (n == 0 || text.size() + size_t(n) > kMaxFile) break;
        text.append(buf, size_t(n));
    }
    close(fd);
    return text;
}

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The same two forms findEntry accepts. "sqlite:" fills indexes 0 to 6, so index 7 must be the
// slash and something must follow it: "sqlite:/a" passes, "sqlite:/" and "sqlite:a" do not.
bool wellFormed(const std::string& value) {
    return (value.compare(0, 7, "sqlite:") == 0 && value.size() > 8 && value[7] == '/') ||
           value.compare(0, 11, "postgresql:") == 0;
}

// A malformed line of another name is no error of this lookup, but it is
// named once per process on standard error (the log of a daemon), so that
// an entry nobody can use does not go unnoticed.
void reportSkipped(size_t lineNo, const std::string& line) {
    static std::mutex reportedLock;
    static std::set<std::string> reported;
    // Keyed by number and text, so a line edited in place is reported again while repeated lookups
    // of an unchanged file stay quiet.
    std::string key = std::to_string(lineNo) + "\n" + line;
    std::lock_guard<std::mutex> g(reportedLock);
    if (!reported.insert(key).second) return;
    std::fprintf(stderr, "%s line %zu: expected <name> sqlite:<absolute path> or <name> postgresql:<conninfo>; skipped\n",
                 directoryPath(), lineNo);
}

// The entry for `name`, or false. A malformed entry of that name raises.
bool findEntry(const std::string& text, const std::string& name, InstanceInfo& out) {
    size_t pos = 0, lineNo = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        // For a last line without a line feed this lands one past the size, which ends the loop.
        pos = end + 1;
        ++lineNo;
        size_t i = 0;
        while (i < line.size() && blank(line[i])) ++i;
        // Skipped after the line was counted, so reported numbers match the file. A # later in a
        // line is part of the value.
        if (i == line.size() || line[i] == '#') continue;
        size_t nameEnd = i;
        while (nameEnd < line.size() && !blank(line[nameEnd])) ++nameEnd;
        size_t v = nameEnd;
        while (v < line.size() && blank(line[v])) ++v;
        size_t last = line.size();
        while (last > v && blank(line[last - 1])) --last;
        std::string value = line.substr(v, last - v);
        // The first line with the name decides; later duplicates are not reached.
        if (line.compare(i, nameEnd - i, name) != 0 || nameEnd - i != name.size()) {
            if (!wellFormed(value)) reportSkipped(lineNo, line);
            continue;
        }
        std::string where = std::string(directoryPath()) + " line " + std::to_string(lineNo);
        if (value.compare(0, 7, "sqlite:") == 0 && value.size() > 8 && value[7] == '/') {
            out = InstanceInfo{name, Engine::SQLite, value.substr(7)};
            return true;
        }
        if (value.compare(0, 11, "postgresql:") == 0) {
            out = InstanceInfo{name, Engine::PostgreSQL, value.substr(11)};
            return true;
        }
        throw wqx::OBJ_ADAPTER(where + ": expected sqlite:<absolute path> or postgresql:<conninfo>");
    }
    return false;
}

}  // namespace

const char* directoryPath() { return "/usr/QZ/conf/qdl.conf"; }

bool instanceInfo(QDL_Instance instance, InstanceInfo& info) {
    std::lock_guard<std::mutex> g(lock);
    if (instance == 0 || instance > instances.size()) return false;
    // Copied under the lock, so the caller's entry stays valid when another lookup overwrites or
    // reallocates the table.
    info = instances[instance - 1];
    return true;
}

}  // namespace qdl

extern "C" {

QDL_Instance dir_lookup_instance(const char* kind, const char* name) {
    return qdl::guarded<QDL_Instance>(0, [&]() -> QDL_Instance {
        if (!kind || !name || std::strcmp(kind, "QDL") != 0 || !*name) return 0;
        qdl::InstanceInfo found;
        // A name no longer in the file gives 0, yet a number handed out for it earlier still
        // resolves to its last stored entry.
        if (!qdl::findEntry(qdl::readDirectory(), name, found)) return 0;
        // Held over both search and append, so two threads looking up one new name cannot give it
        // two numbers.
        std::lock_guard<std::mutex> g(qdl::lock);
        for (size_t i = 0; i < qdl::instances.size(); ++i) {
            if (qdl::instances[i].name == found.name) {
                qdl::instances[i] = found;  // the file may have changed since
                return static_cast<QDL_Instance>(i + 1);
            }
        }
        qdl::instances.push_back(found);
        return static_cast<QDL_Instance>(qdl::instances.size());
    });
}

const char* t_SysAdmin_Instance_get_type_name(QDL_Instance instance, wqx_Environment* env, int32_t flags) {
    (void)env;
    (void)flags;
    return qdl::guarded<const char*>(nullptr, [&]() -> const char* {
        qdl::InstanceInfo info;
        if (!qdl::instanceInfo(instance, info))
            throw QDL::ExQDLCLIUsage("unknown instance " + std::to_string(instance), "get_type_name");
        // String literals: the caller may keep the pointer and must not free it.
        return info.engine == qdl::Engine::SQLite ? "QDL_objects::QDL_SQLite" : "QDL_objects::QDL_PostgreSQL";
    });
}

}  // extern "C"
