// qzrmtree: the removal of the station's tree that the uninstall and its
// purge make under the prefix, by descriptors: see treeremoval.h. The
// uninstall never walks a tree by names printed and read back, where a name
// holding a newline is two paths.
//
//   qzrmtree [-k NAME]... [-o NAME]... DIR
//                               empties DIR but for the names given with
//                               -k, which stay with what they hold; DIR
//                               itself stays. A mount point in the tree
//                               stays as it is, but one directly under DIR
//                               named with -o (a station directory on a
//                               disk of its own), which is emptied
//   qzrmtree -m DIR             where DIR is a mount point ("in this mount
//                               namespace", "in the mount namespace of
//                               process N"), status 1 when it is none
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <sys/stat.h>

#include "mountedelsewhere.h"
#include "treeremoval.h"

namespace {

const char kUsage[] = "usage: qzrmtree [-k NAME]... [-o NAME]... DIR\n       qzrmtree -m DIR\n";

// A word of the command line that is not one the program knows: the usage,
// before anything is removed.
[[noreturn]] void usage() {
    fflush(stdout);
    fputs(kUsage, stderr);
    exit(2);
}

int openDirectory(int at, const char* path) {
    return openat(at, path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
}

int whereMounted(const char* path) {
    std::string parent, name;
    if (!splitPath(path, parent, name)) usage();
    const int up = openDirectory(AT_FDCWD, parent.c_str());
    const int fd = up < 0 ? -1 : openDirectory(up, name.c_str());
    if (fd < 0) {
        fprintf(stderr, "qzrmtree: cannot open %s: %s\n", shownPath(path).c_str(), strerror(errno));
        return 2;
    }
    struct stat above {}, here {};
    if (fstat(up, &above) == 0 && fstat(fd, &here) == 0 &&
        (above.st_dev != here.st_dev || mountIdOf(up) != mountIdOf(fd))) {
        printf("in this mount namespace\n");
        return 0;
    }
    std::vector<pid_t> pids = mountedElsewhere(up, name);
    if (pids.empty()) return 1;
    std::sort(pids.begin(), pids.end());
    if (pids.size() == 1) {
        printf("in the mount namespace of process %d\n", static_cast<int>(pids[0]));
    } else {
        printf("in the mount namespaces of processes");
        for (pid_t p : pids) printf(" %d", static_cast<int>(p));
        printf("\n");
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::set<std::string> kept, own;
    int i = 1;
    if (argc == 3 && strcmp(argv[1], "-m") == 0) return whereMounted(argv[2]);
    for (; i < argc && (strcmp(argv[i], "-k") == 0 || strcmp(argv[i], "-o") == 0); i += 2) {
        if (i + 1 >= argc || !*argv[i + 1] || strchr(argv[i + 1], '/')) usage();
        (argv[i][1] == 'k' ? kept : own).insert(argv[i + 1]);
    }
    if (i < argc && strcmp(argv[i], "--") == 0) ++i;
    if (argc - i != 1 || (argv[i][0] == '-' && strcmp(argv[i - 1], "--") != 0)) usage();
    // The walk holds a bounded number of descriptors, and one for the mount
    // table of each other mount namespace: as many as the limit allows.
    struct rlimit files {};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    const int top = openDirectory(AT_FDCWD, argv[i]);
    if (top < 0) {
        fprintf(stderr, "qzrmtree: cannot open %s: %s\n", shownPath(argv[i]).c_str(), strerror(errno));
        return 2;
    }
    TreeRemoval removal(kept, own);
    const bool ok = removal.empty(top, argv[i]);
    close(top);
    return ok ? 0 : 1;
}
