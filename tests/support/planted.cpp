#include "planted.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qztest.h"

namespace qztest {

const char kRootOnly[] = "/tmp/planted-root-only";
// Both texts are trap-log lines (time, category, date, then the host at its
// column), of the hosts "rootonly" and "planted": a reader of the trap log
// asked for them would give them out.
const char kRootOnlyText[] = "1766000000  1 Thu Jan 01 00:00:00 2026 rootonly a Root-only line\n";
const char kNowhere[] = "/tmp/planted-nowhere";

std::string plantedText() { return "1766000000  1 Thu Jan 01 00:00:00 2026 planted a Planted line\n"; }

const std::vector<PlantedThing>& plantedThings() {
    static const std::vector<PlantedThing> things = {
        {"a link to a root-only file", S_IFLNK, [](const std::string& p) { return symlink(kRootOnly, p.c_str()); }},
        {"a link to an absent path", S_IFLNK, [](const std::string& p) { return symlink(kNowhere, p.c_str()); }},
        {"a FIFO", S_IFIFO, [](const std::string& p) { return mkfifo(p.c_str(), 0666); }},
        {"a file of its own", S_IFREG,
         [](const std::string& p) {
             int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
             const std::string text = plantedText();
             if (fd < 0) return 1;
             bool ok = write(fd, text.data(), text.size()) == ssize_t(text.size()) && fchmod(fd, 0666) == 0;
             return close(fd) == 0 && ok ? 0 : 1;
         }},
        {"a directory", S_IFDIR, [](const std::string& p) { return mkdir(p.c_str(), 0777); }},
    };
    return things;
}

bool plantableDirectory(const std::string& dir) {
    unlink(kNowhere);
    writeFile(kRootOnly, kRootOnlyText, 0600);
    if (chmod(kRootOnly, 0600) != 0) return false;
    mkdir(dir.c_str(), 0755);
    return overlayGroup("qz", kPlantingGroup) && chown(dir.c_str(), 0, kPlantingGroup) == 0 &&
           chmod(dir.c_str(), 01775) == 0;
}

int plantAsMember(const PlantedThing& c, const std::string& path) {
    return asMemberOf(kPlantingGroup, [&] { return c.plant(path); });
}

pid_t loopAsMember(const std::function<void()>& step) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return -1;
    const int started = asMemberOf(kPlantingGroup, [&] {
        const pid_t loop = fork();
        if (loop < 0) return 1;
        if (loop == 0) {
            close(pipefd[0]);
            close(pipefd[1]);
            for (;;) step();
        }
        return write(pipefd[1], &loop, sizeof loop) == sizeof loop ? 0 : 1;
    });
    pid_t loop = -1;
    if (started != 0 || read(pipefd[0], &loop, sizeof loop) != sizeof loop) loop = -1;
    close(pipefd[0]);
    close(pipefd[1]);
    return loop;
}

mode_t typeAt(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

std::string readRegular(const std::string& path) { return typeAt(path) == S_IFREG ? readFile(path) : ""; }

bool linkTargetsUntouched() { return readFile(kRootOnly) == kRootOnlyText && typeAt(kNowhere) == 0; }

std::string movedAside(const std::string& path) { return path + ".planted-by-" + std::to_string(kPlanter); }

}  // namespace qztest
