// mibload: compiles SMI module texts into the MIB file the SNMP tools map.
//
// usage: mibload [-v] [-o file] [module-file-or-directory ...]
// Without arguments it loads every file of /usr/QZ/mibs, then of
// /usr/share/snmp/mibs. A module that cannot be read ends the run with its
// file and line, and the file in place is left as it was. While it works
// it holds /usr/QZ/pids/mibload.pid, which tells the SNMP tools to wait.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "qzwholefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "mib_compile.h"
#include "mib_file.h"
#include "mib_module.h"
#include "qzfd.h"
#include "qzmib.h"

namespace {

const char* g_lock = QZMIB_LOCK_FILE;

// Leaves by exit, which skips the unlink at the end of main; it is called while options are read,
// before the lock is taken, so no lock file stays behind.
void usage() {
    fprintf(stderr, "usage: mibload [-v] [-o file] [module-file-or-directory ...]\n");
    exit(2);
}

bool readFile(const std::string& path, std::string* out) {
    QZfd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return false;
    struct stat st;
    // Opening a directory for reading succeeds, so the type is checked on the open descriptor.
    // errno is set by hand because a good fstat leaves none for run to print.
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    out->clear();
    char buf[65536];
    ssize_t n;
    while ((n = read(fd.get(), buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
    // read gives 0 at the end of the file and -1 on an error, so text read up to a failure is not
    // passed off as the whole file.
    return n == 0;
}

// A path named on the command line goes into the list even when it does not exist, so that run
// fails on it; a missing default directory adds nothing. A directory gives its own regular files,
// not those of directories below it.
void addPath(const std::string& path, bool mustExist, std::vector<std::string>* files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        if (mustExist) files->push_back(path);  // reported when read
        return;
    }
    if (!S_ISDIR(st.st_mode)) {
        files->push_back(path);
        return;
    }
    std::vector<std::string> names;
    if (DIR* d = opendir(path.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(path + "/" + e->d_name);
        closedir(d);
    }
    // readdir has no fixed order, and the order of the files decides which of two equal names
    // wins; sorting keeps the result the same from run to run.
    std::sort(names.begin(), names.end());
    for (auto& n : names)
        if (stat(n.c_str(), &st) == 0 && S_ISREG(st.st_mode)) files->push_back(n);
}

// Takes the lock file; a lock left by a process that is gone is taken over.
bool takeLock() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_EXCL makes test and creation one step: of two loads started together, one gets the
        // file and the other sees EEXIST.
        int fd = open(g_lock, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) {
            std::string pid = std::to_string(getpid()) + "\n";
            ssize_t w = write(fd, pid.data(), pid.size());
            close(fd);
            return w == static_cast<ssize_t>(pid.size());
        }
        if (errno != EEXIST) {
            fprintf(stderr, "mibload: cannot create %s: %s\n", g_lock, strerror(errno));
            return false;
        }
        std::string text;
        long pid = 0;
        if (readFile(g_lock, &text)) pid = strtol(text.c_str(), nullptr, 10);
        // Signal 0 sends nothing and tests whether the process exists; EPERM means it exists under
        // another user, so it counts as running too.
        if (pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM)) {
            fprintf(stderr, "mibload: another load is running (process %ld)\n", pid);
            return false;
        }
        unlink(g_lock);
    }
    fprintf(stderr, "mibload: cannot take %s\n", g_lock);
    return false;
}

bool writeAside(const std::string& target, const std::vector<uint8_t>& bytes) {
    if (!QZreplaceWholeText(target, std::string(bytes.begin(), bytes.end()), 0644)) {
        fprintf(stderr, "mibload: cannot write %s: %s\n", target.c_str(), strerror(errno));
        return false;
    }
    return true;
}

// The output is written after the last file has parsed, so an error in one of them returns 1
// before the old file is touched. Results come back as return codes, not by exit, because main
// still has to remove the lock.
int run(const std::vector<std::string>& files, const std::string& output, bool verbose) {
    qzmib::ModuleContents contents;
    for (const std::string& f : files) {
        std::string text;
        if (!readFile(f, &text)) {
            fprintf(stderr, "mibload: %s: %s\n", f.c_str(), strerror(errno));
            return 1;
        }
        qzmib::ModuleError err;
        if (!qzmib::parseModuleText(text, f, &contents, &err)) {
            fprintf(stderr, "mibload: %s:%d: %s\n", err.file.c_str(), err.line, err.message.c_str());
            return 1;
        }
    }
    std::vector<std::string> skipped;
    std::vector<qzmib::BuildNode> tree = qzmib::buildTree(contents, &skipped);
    if (verbose)
        for (const std::string& s : skipped) fprintf(stderr, "mibload: %s: parent not loaded, left out\n", s.c_str());
    if (!writeAside(output, qzmib::serializeTree(tree))) return 1;
    // tree.size() counts the root and the three arcs that buildTree adds by itself, so modules
    // without definitions give 4 nodes.
    printf("mibload: %zu nodes from %zu files written to %s (%zu definitions left out)\n", tree.size(),
           files.size(), output.c_str(), skipped.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string output = QZMIB_COMPILED_FILE;
    bool verbose = false;
    int c;
    while ((c = getopt(argc, argv, "vo:")) != -1) {
        if (c == 'v')
            verbose = true;
        else if (c == 'o')
            output = optarg;
        else
            usage();
    }
    std::vector<std::string> files;
    if (optind == argc) {
        addPath(QZMIB_MODULE_DIR, false, &files);
        addPath("/usr/share/snmp/mibs", false, &files);
    }
    for (int i = optind; i < argc; ++i) addPath(argv[i], true, &files);
    if (!takeLock()) return 1;
    int rc = run(files, output, verbose);
    unlink(g_lock);
    return rc;
}
