#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "qztest.h"
#include "recorded_words.h"

namespace qztest {

std::string readFile(const std::string& path) {
    // Plain read(2): files under /proc can vanish between open and read, and a
    // missing file simply reads as empty.
    std::string out;
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char buf[8192];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return out;
}

void writeFile(const std::string& path, const std::string& content, unsigned mode) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << content;
    out.close();
    chmod(path.c_str(), mode);
}

bool fillDisk(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Large pieces first, then pages, so that no whole page is left.
    for (size_t piece : {size_t(1) << 20, size_t(4096)}) {
        const std::string block(piece, 'x');
        while (write(fd, block.data(), block.size()) > 0) {
        }
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

std::string makeTempDir(const std::string& prefix) {
    std::string templ = "/tmp/" + prefix + ".XXXXXX";
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    return templ;
}

bool overlayFile(const std::string& target, const std::string& content) {
    if (getenv("QZ_ISOLATED") == nullptr) {
        fprintf(stderr, "overlayFile: %s left alone: the test runs outside tools/qz-isolate\n", target.c_str());
        return false;
    }
    std::string dir = makeTempDir("overlay");
    std::string copy = dir + "/file";
    writeFile(copy, content, 0644);
    return mount(copy.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) == 0;
}

bool overlayGroup(const std::string& name, unsigned gid, const std::string& members) {
    std::istringstream in(readFile("/etc/group"));
    std::string kept, line;
    const std::string prefix = name + ":";
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) continue;
        kept += line + "\n";
    }
    kept += prefix + "x:" + std::to_string(gid) + ":" + members + "\n";
    return overlayFile("/etc/group", kept);
}

std::vector<std::string> recordedWords(const std::string& line) {
    std::vector<std::string> out;
    for (size_t at = line.find('['); at != std::string::npos; at = line.find('[', at)) {
        // A word ends at "] [" or at the line's last "]".
        size_t end = line.find("] [", at);
        if (end == std::string::npos) end = line.rfind(']');
        if (end == std::string::npos || end < at) break;
        out.push_back(line.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

std::map<std::string, long long> fileSizes(const std::string& dir, const std::vector<std::string>& more) {
    std::vector<std::string> names = more;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(dir + "/" + e->d_name);
        closedir(d);
    }
    std::map<std::string, long long> sizes;
    for (const std::string& n : names) {
        struct stat st;
        if (stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode)) sizes[n] = st.st_size;
    }
    return sizes;
}

long long bytesAdded(const std::map<std::string, long long>& before, const std::map<std::string, long long>& after,
                     std::string* which) {
    long long total = 0;
    for (const auto& [name, size] : after) {
        const auto was = before.find(name);
        const long long more = size - (was == before.end() ? 0 : was->second);
        if (more <= 0) continue;
        total += more;
        if (which) *which += name + " +" + std::to_string(more) + "\n";
    }
    return total;
}

}  // namespace qztest
