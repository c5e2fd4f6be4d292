// sqltrapload: the trap daemon's log into the table trapdlog, in one
// transaction per run. The log is copied first into a file of the run's own,
// so the trap daemon may go on appending while the copy is read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "qzsafefile.h"
#include "toolframe.h"
#include "traplinereader.h"
#include "zrdbapi.h"

using namespace sqltool;

namespace {

zrDbHandle g_db;
bool g_dbReady = false;
std::string g_copy;  // the run's own copy of the log; empty until made

const Usage kUsage = {
    toStderr, joinLines({{"Usage: %1$s [-v][-h][-l logfile][-t tracefile][-m tracemask]   [-I trapdlog]\n"},
                         commonBlock1(),
                         {"\t-I trapdlog\tComplete file name of the trapd log.\n"}})};

const ToolOptions kOptions = {":vhl:t:m:I:", "Not a Valid option.\n", &kUsage};

const RunTexts kTexts = {"SQLTRAPLOAD", "Executing sqltrapload utility.", "Connecting to Database Server.\n",
                         "Could not open database. Please check database log.\n", " %1$s\n"};

void dbLog(const std::string& text) { zrLog(&g_db, text.c_str()); }

// The clean-up after a signal (signal > 0) or a fatal error (-1): nothing of
// the run is committed, the run's copy goes, the connection is closed.
[[noreturn]] void cleanUp(int signal) {
    if (signal > 0) fprintf(stderr, "\n\nReceived signal %s: doing cleanup\n", signalName(signal));
    if (g_dbReady) releaseSelection(&g_db);
    fputs("Removing temporary files, if existing\n", stderr);
    if (!g_copy.empty()) unlink(g_copy.c_str());
    if (g_dbReady) disconnect(&g_db);
    exit(1);
}

void checkSignal() {
    if (int s = pendingSignal()) cleanUp(s);
}

// Copies the log (open on in) byte for byte into a new file of this run's own (0600,
// created exclusively in the temporary directory, so no other run's copy and
// no file planted there is ever written). False when the log cannot be read
// or the copy not written whole.
// The trap log the runner named, read-only: -1 when it cannot be read or is
// not a regular file (then *why says what is there; a missing or unreadable
// file is told by the copy's failure alone).
int openNamedLog(const std::string& path, std::string* why) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ELOOP) *why = path + ": a link is there: not read";
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = path + ": " + (S_ISFIFO(st.st_mode) ? "a FIFO" : S_ISDIR(st.st_mode) ? "a directory" : "not a regular file") +
               " is there: not read";
        close(fd);
        return -1;
    }
    int fl = fcntl(fd, F_GETFL);
    if (fl != -1) fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);
    return fd;
}

bool copyLog(int in) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/sqltrapload.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int out = mkostemp(name.data(), O_CLOEXEC);
    if (out < 0) {
        if (in >= 0) close(in);
        return false;
    }
    g_copy = name.data();
    bool ok = in >= 0;
    // The kernel copies between the files itself where it can (a log of
    // megabytes is not passed through this process twice); where it cannot
    // (another kind of file system, an older kernel), the copy goes on
    // through a buffer from where both files' offsets stand.
    bool through = false;
    while (ok && !through) {
        checkSignal();
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, size_t(1) << 20, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) break;
        if (n < 0) {
            if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP && errno != EPERM)
                ok = false;
            through = true;
        }
    }
    char buf[65536];
    while (ok && through) {
        checkSignal();
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) {
                checkSignal();
                continue;
            }
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
    }
    if (in >= 0) close(in);
    if (close(out) != 0) ok = false;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    recordSignals();
    std::string fileName = "/usr/QZ/log/trapd.log";
    bool named = false;
    zrDbSettings settings{};
    settings.traceMask = -1;
    parseOptions(argc, argv, kOptions, &settings, [&](int c, const char* arg) {
        if (c == 'I') {
            fileName = arg;
            named = true;
        }
    });

    initDatabase(&g_db, &settings, kTexts);
    g_dbReady = true;
    checkSignal();
    if (zrSetCommit(&g_db, 0) != 0) {
        reportError(&g_db, " %1$s\n", " %1$s\n");
        trace("Could not set commit value. \n");
        exit(1);
    }
    openDatabase(&g_db, kTexts);
    checkSignal();

    g_db.rowCount = 0;
    trace("Opening trapd log file.\n");
    // The default name is the trap daemon's own log alone (root's): the log
    // directory is one the station's group may make names in, and a link,
    // FIFO or file put at the name is said and never read. A file the runner
    // names is theirs to choose: read whoever owns it and whatever its links
    // and mode, when it is a regular file the runner can read; a link at the
    // name is not followed and a FIFO is refused, never waited on.
    std::string found;
    int log = named ? openNamedLog(fileName, &found) : QZopenNoFollow(fileName.c_str(), QZ_SAFE_READ, 0, 0, &found);
    if (log < 0 && !found.empty()) fprintf(stderr, "%s\n", found.c_str());
    struct stat st {};
    if (log < 0 || fstat(log, &st) != 0) st.st_size = 0;
    printf("Minimum space required in /tmp directory is %d bytes.\n", int(st.st_size));
    fflush(stdout);
    if (!copyLog(log)) {
        char text[128];
        snprintf(text, sizeof text, "Minimum space required in /tmp directory is %d bytes.", int(st.st_size));
        dbLog(text);
        if (!g_copy.empty()) unlink(g_copy.c_str());
        g_copy.clear();
        fputs("Could not open log file.\n", stderr);
        cleanUp(-1);
    }
    FILE* in = fopen(g_copy.c_str(), "re");
    if (!in) {
        fputs("Could not open log file.\n", stderr);
        cleanUp(-1);
    }
    // The copy is read once from end to end: in large reads, not a page
    // at a time.
    static char readBuffer[1 << 16];
    setvbuf(in, readBuffer, _IOFBF, sizeof readBuffer);

    trace("Inserting trapd records into the SQL database.\n");
    static const char kDuplicates[] =
        "If sqltrapload utility is being executed from command line and some trapd records exist, then duplicate "
        "records may be inserted in the SQL database.";
    fprintf(stderr, "%s\n", kDuplicates);
    dbLog(kDuplicates);

    // PostgreSQL keeps its text in UTF-8 and fails the whole transaction on
    // one byte that is not; trap senders choose their host names and texts,
    // so such a line is refused alone, by its number, and the rest loads.
    // SQLite keeps the bytes as they are.
    const bool utf8Only = g_db.vendorName.find("PostgreSQL") != std::string::npos;
    std::string line;
    bool blank = false;
    long lineNumber = 0;
    while (true) {
        checkSignal();
        if (!sqltrap::readTrapLogLine(in, &line, &blank)) break;
        ++lineNumber;
        if (blank) continue;
        sqltrap::TrapLine t = sqltrap::parseTrapLine(line);
        if (!t.usable) {
            fputs("Invalid trapd record discarded. \n", stderr);
            dbLog("Invalid trapd record discarded.");
            dbLog(line);
            continue;
        }
        if (t.descriptionCut) {
            fputs("A trapd record has been truncated to 250 bytes in the database.  See dblog for the entire "
                  "record \n",
                  stderr);
            dbLog("The following trapd record has been truncated to 250 bytes in the database.");
            dbLog(line);
        }
        if (utf8Only && !(sqltrap::isUtf8(t.hostName) && sqltrap::isUtf8(t.trapSource) &&
                          sqltrap::isUtf8(t.description))) {
            fprintf(stderr, "Line %ld of the trapd log is not UTF-8 text, which the database cannot store: "
                            "trapd record not loaded.\n", lineNumber);
            char text[128];
            snprintf(text, sizeof text, "Line %ld of the trapd log is not UTF-8 text: trapd record not loaded.",
                     lineNumber);
            dbLog(text);
            dbLog(line);
            continue;
        }
        zrTrapRow row{};
        row.epochtime = int(t.epochtime);
        row.trapCategory = int(t.trapCategory);
        row.hostName = std::move(t.hostName);
        row.trapSource = std::move(t.trapSource);
        row.description = std::move(t.description);
        if (zrInsertTrapDb(&g_db, &row) != 0) {
            checkSignal();  // an interrupt ended the insert: clean up as for any signal
            if (g_db.errorNumber == 51)
                fputs(" Database Server is not present; or not enough disk space for log files, temp files and "
                      "rollback segment; or table does not exist in the database.\n",
                      stderr);
            reportError(&g_db, " %1$s.\n", " %1$s\n");
            trace("Could not insert record in the database.\n");
            if (g_db.errorNumber == 28) {
                fputs("Invalid trapd record discarded. \n", stderr);
                dbLog("Invalid trapd record discarded.");
                dbLog(line);
                continue;
            }
            fclose(in);
            // The open transaction is rolled back by the close; the copy
            // goes too, as it is of no use to anyone else.
            zrCloseDb(&g_db);
            unlink(g_copy.c_str());
            exit(1);
        }
        if (g_db.status == 0) ++g_db.rowCount;
    }
    fclose(in);
    checkSignal();

    if (zrCommitDb(&g_db) != 0) {
        checkSignal();
        reportError(&g_db, " %1$s\n", " %1$s\n");
        trace("Could not commit transaction. \n");
        cleanUp(-1);
    }
    int inserted = g_db.rowCount;
    trace(" Total number of records inserted into database = %d.\n", inserted);
    char total[96];
    snprintf(total, sizeof total, "Total number of records inserted into database = %d.", inserted);
    zrTrace(&g_db, 0, "", total, 16);
    dbLog(total);

    if (unlink(g_copy.c_str()) != 0) fputs("Could not remove temp file.\n", stderr);
    g_copy.clear();

    if (zrCloseDb(&g_db) != 0) {
        reportError(&g_db, " %1$s.\n", " %1$s\n");
        trace("Could not close database.\n");
        exit(1);
    }
    trace("Sqltrapload utility complete.\n");
    return 0;
}
