/*
 * Handles the files around a transfer: it puts a data file and its description into the archive
 * directory under a time-stamped name, removes them again, and deletes the copies if the user
 * interrupts. prepFilesForXrf builds the name and hands it back; fileRemove later uses that name
 * as a prefix to find both files. The interrupt handler works from paths that colArmByeBye fills
 * from tempFileName, so that global must be set before arming.
 */
#include "nl_fUtl.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "colformat.h"
#include "qzlookup.h"

// Full path of the current data copy. It is read only when the handler is armed, so a later change
// has no effect until colArmByeBye runs again.
char tempFileName[COL_NAME_MAX];

namespace {

const char* kModule = "snmpColappls/nl_fUtl";

void traceLine(zrDbHandle* h, int line, const std::string& text, int mask = ZR_TRACE_ERROR) {
    zrTrace(h, line, kModule, text, mask);
}

struct EntryExit {
    // With entry false only the exit line is traced, as prepFilesForXrf asks for.
    EntryExit(zrDbHandle* h, const char* name, bool entry = true) : h_(h), name_(name) {
        if (entry) traceLine(h_, __LINE__, std::string("FUNCTION ENTRY: ") + name_ + "()", ZR_TRACE_ENTRY);
    }
    ~EntryExit() { traceLine(h_, __LINE__, std::string("FUNCTION EXIT:  ") + name_ + "()", ZR_TRACE_ENTRY); }
    zrDbHandle* h_;
    const char* name_;
};

// Creates the directory unless it can be read and written already.
int prepareDir(zrDbHandle* h, const char* directory) {
    // The parent directory must already exist, since mkdir creates one level only.
    if (access(directory, R_OK | W_OK) == 0) return 0;
    if (mkdir(directory, 0777) == 0) return 0;
    traceLine(h, __LINE__, colfmt("ERROR:  Unable to access directory, %s.", directory));
    zrLog(h, colfmt("Unable to access directory, %s.\n", directory));
    return -1;
}

std::string joined(const char* directory, const char* name) { return std::string(directory) + "/" + name; }

// Copies the contents, never through a link at the target.
bool copyContents(const char* source, const std::string& target) {
    int in = open(source, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    // Removing the old name first lets O_EXCL succeed over a leftover file. If something takes the
    // name in between, the open fails instead of writing into it.
    unlink(target.c_str());
    int out = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0640);
    if (out < 0) {
        close(in);
        return false;
    }
    char buffer[65536];
    bool ok = true;
    for (;;) {
        ssize_t n = read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A read of 0 is end of file and success; a negative result, other than an
            // interruption, is an error.
            ok = n == 0;
            break;
        }
        // write may accept fewer bytes than offered. If 65536 were read and 40000 written, the
        // next round sends the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok) break;
    }
    close(in);
    // close is called first, so the descriptor is released even after a failure. Its result counts
    // because some file systems report a write error only then.
    return close(out) == 0 && ok;
}

}  // namespace

const char* colArchiveDir() {
    // The result points at one static buffer that the next call rewrites, so callers must neither
    // free nor alter it.
    static char dir[COL_NAME_MAX];
    std::snprintf(dir, sizeof dir, "%s/archive", _QZsnmpCollectDirName());
    return dir;
}

int fileCopy(zrDbHandle* h, const char* source, const char* name, const char* directory) {
    EntryExit frame(h, "fileCopy");
    if (prepareDir(h, directory)) return -1;
    struct stat st {};
    // Measured up front only for the space message below; a failed stat shows 0 and does not stop
    // the copy.
    long size = stat(source, &st) == 0 ? long(st.st_size) : 0;
    std::string target = joined(directory, name);
    if (copyContents(source, target)) return 0;
    traceLine(h, __LINE__, colfmt("ERROR:  Unable to copy file %s to %s/%s.\n", source, directory, name));
    zrLog(h, colfmt("ERROR:  Unable to copy %s to %s/%s.\n", source, directory, name));
    zrLog(h, colfmt("ERROR:  Unable to copy %s to %s/%s.  Check space in %s.\n", source, directory, name, directory));
    zrLog(h, colfmt("Minimum space required in %s for %s is %ld bytes.", directory, name, size));
    unlink(target.c_str());
    return -1;
}

int fileMove(zrDbHandle* h, const char* source, const char* name, const char* directory) {
    EntryExit frame(h, "fileMove");
    if (prepareDir(h, directory)) return -1;
    std::string target = joined(directory, name);
    bool ok = rename(source, target.c_str()) == 0;
    // rename cannot cross file systems and reports EXDEV. Only then is the file copied, and the
    // source is unlinked only after the copy is complete.
    if (!ok && errno == EXDEV) ok = copyContents(source, target) && unlink(source) == 0;
    if (ok) return 0;
    traceLine(h, __LINE__, colfmt("ERROR:  Unable to move file %s to %s/%s.\n", source, directory, name));
    zrLog(h, colfmt("ERROR:  Unable to move %s to %s/%s.\n", source, directory, name));
    return -1;
}

int fileRemove(zrDbHandle* h, const char* name, const char* directory) {
    EntryExit frame(h, "fileRemove");
    DIR* d = opendir(directory);
    if (!d) {
        traceLine(h, __LINE__,
                  colfmt("ERROR:  Unable to access directory, %s.  Check permissions or existence of directory.\n",
                         directory));
        zrLog(h, colfmt("Unable to access directory, %s.  Check permissions or existence of directory.\n", directory));
    } else {
        size_t n = std::strlen(name);
        int matched = 0;
        bool failed = false;
        while (struct dirent* e = readdir(d)) {
            // Compares just the first n characters, so "load.0306" also matches "load.0306!".
            // Callers therefore pass the full stamped name.
            if (std::strncmp(e->d_name, name, n) != 0) continue;
            ++matched;
            if (unlinkat(dirfd(d), e->d_name, 0) != 0) failed = true;
        }
        closedir(d);
        // No match at all counts as failure, as does one entry that could not be unlinked; the
        // remaining matches are still tried.
        if (matched && !failed) return 0;
    }
    std::string text = colfmt("ERROR:  Unable to remove files matching %s/%s.*.\n", directory, name);
    traceLine(h, __LINE__, text);
    zrLog(h, text);
    return -1;
}

int prepFilesForXrf(zrDbHandle* h, const char* path, int archive, char* nameOut) {
    EntryExit frame(h, "prepFilesForXrf", false);
    const char* dir = colArchiveDir();
    time_t now = time(nullptr);
    struct tm t {};
    localtime_r(&now, &t);
    const char* slash = std::strrchr(path, '/');
    const char* base = slash ? slash + 1 : path;
    char stamp[64];
    // Month, day of year, year, then the time, zero-padded: 5 March 2024 at 14:07:09 gives
    // ".030652024140709". The stamp has a resolution of one second.
    std::snprintf(stamp, sizeof stamp, ".%02d%03d%04d%02d%02d%02d", t.tm_mon + 1, t.tm_yday + 1,
                  t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
    std::string name = std::string(base) + stamp;
    // Leaves room for the slash, the "!" and the terminator, so that neither nameOut nor the full
    // paths built from it are cut short.
    bool fits = name.size() + 2 < COL_NAME_MAX && std::strlen(dir) + name.size() + 3 < COL_NAME_MAX;
    int rc = -1;
    if (fits) {
        std::snprintf(nameOut, COL_NAME_MAX, "%s", name.c_str());
        rc = archive == 1 ? fileMove(h, path, nameOut, dir) : fileCopy(h, path, nameOut, dir);
        // The description is copied in both modes, so the original "!" file stays beside the
        // source path even when the data file is moved.
        if (rc == 0) rc = fileCopy(h, (std::string(path) + "!").c_str(), (name + "!").c_str(), dir);
    }
    if (rc != 0) {
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to prepare files for transfer of %s to the relational database.\n", path));
        zrLog(h, colfmt("Unable to prepare files for the transfer of %s to the relational database.\n", path));
        return -1;
    }
    return 0;
}

void errorArchive(zrDbHandle* h, const char* name, const char* directory) {
    if (fileRemove(h, name, directory) == 0) return;
    traceLine(h, __LINE__, colfmt("ERROR:  Unable to remove temporary file %s/%s.\n", directory, name));
    zrLog(h, colfmt("Unable to remove temporary file %s/%s.\n", directory, name));
}

namespace {
// The two paths byeBye removes, made before the signals reach it.
char byeData[COL_NAME_MAX];
// One byte longer than the data path, for the added "!".
char byeBang[COL_NAME_MAX + 1];
}  // namespace

extern "C" void byeBye(int) {
    // unlink and _exit may be called from a signal handler; formatting a path there may not, which
    // is why both are ready beforehand.
    unlink(byeData);
    unlink(byeBang);
    _exit(1);
}

void colArmByeBye() {
    // The paths are written before sigaction installs the handler, so it cannot run on half-filled
    // buffers.
    std::snprintf(byeData, sizeof byeData, "%s", tempFileName);
    std::snprintf(byeBang, sizeof byeBang, "%s!", tempFileName);
    struct sigaction sa {};
    sa.sa_handler = byeBye;
    sigemptyset(&sa.sa_mask);
    // Each of the two signals blocks the other while the handler runs, so the removal is not
    // entered twice.
    sigaddset(&sa.sa_mask, SIGINT);
    sigaddset(&sa.sa_mask, SIGQUIT);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
}

void colDisarmByeBye() {
    // Restores the default action, not whatever handler was installed before arming.
    signal(SIGINT, SIG_DFL);
    signal(SIGQUIT, SIG_DFL);
}
