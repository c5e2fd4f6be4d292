// qzsufreg: registers a daemon in the process manager's start-up file, as the
// install steps do. A name that has a live line already is left as it is.
// The new file is written aside, read back with the manager's own reader and
// renamed into place only when it holds what it held before and the new
// registration, so a step can never leave a file the manager misreads.
//
// usage: qzsufreg [-f start-up-file] line
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qzfdio.h"
#include "qzwholefile.h"
#include "startup_file.h"

namespace {

[[noreturn]] void usage(const char* prog) {
    std::fprintf(stderr,
                 "usage: %s [-f start-up-file] state:name:path:flag:F2:F3:F4:F5:F6:F7:\n"
                 "  -f  the start-up file (default /usr/QZ/conf/qzsuf)\n",
                 prog);
    std::exit(1);
}

[[noreturn]] void fail(const std::string& text) {
    std::fprintf(stderr, "qzsufreg: %s\n", text.c_str());
    std::exit(1);
}

// The file as it is, without following a link; empty when there is none.
std::string readExisting(const std::string& path, mode_t* mode) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::string();
        fail("cannot open " + path + ": " + std::strerror(errno));
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        fail(path + " is not a regular file");
    }
    *mode = st.st_mode & 07777;
    std::string text;
    char buf[8192];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, size_t(n));
    int e = errno;
    close(fd);
    if (n < 0) fail("cannot read " + path + ": " + std::strerror(e));
    return text;
}

bool sameEntries(const std::vector<StartupEntry>& a, const std::vector<StartupEntry>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].path != b[i].path || a[i].flag != b[i].flag) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string file = "/usr/QZ/conf/qzsuf";
    int opt;
    while ((opt = getopt(argc, argv, "f:")) != -1) {
        if (opt != 'f') usage(argv[0]);
        file = optarg;
    }
    if (optind + 1 != argc) usage(argv[0]);
    const std::string line = argv[optind];
    StartupEntry entry;
    if (line.find('\n') != std::string::npos || !parseStartupLine(line, &entry))
        fail("not a live registration line: " + line);
    if (const char* why = startupLineProblem(line)) fail(line + ": " + why);

    mode_t mode = 0644;
    std::string text = readExisting(file, &mode);
    std::vector<std::string> notesBefore;
    std::vector<StartupEntry> before = readStartupFile(file, nullptr, &notesBefore);
    for (const StartupEntry& e : before)
        if (e.name == entry.name) return 0;  // registered already

    if (!text.empty() && text.back() != '\n') text += '\n';
    text += line + "\n";
    QZwholeFile aside;
    if (!aside.begin(file, mode)) fail("cannot write beside " + file + ": " + std::strerror(errno));
    // fail ends the program at once: the new file goes first.
    if (!QZwriteFull(aside.fd(), text.data(), text.size())) {
        const int e = errno;
        aside.abandon();
        fail("cannot write beside " + file + ": " + std::strerror(e));
    }
    // The manager must find every registration it had, the new one last, and
    // nothing more to complain of.
    bool readable = false;
    std::vector<std::string> notesAfter;
    std::vector<StartupEntry> after = readStartupFile(aside.pending(), &readable, &notesAfter);
    std::vector<StartupEntry> wanted = before;
    wanted.push_back(entry);
    if (!readable || !sameEntries(after, wanted) || notesAfter.size() != notesBefore.size()) {
        aside.abandon();
        fail(file + " with " + line + " would not read back as meant; left as it was");
    }
    if (!aside.commit()) fail("cannot put " + file + " in place: " + std::strerror(errno));
    return 0;
}
