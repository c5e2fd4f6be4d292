// zrGenColToSQL: moves collected-data files into varInfo, expInfo and
// colData from where they lie, each file in a transaction of its own; a
// file that fails is rolled back and the run goes on with the next.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "colformat.h"
#include "zrcolayer.h"
#include "nl_zrColUtl.h"

namespace {

zrDbHandle extcma;
const char* kModule = "snmpColappls/nl_zrGenColToSQL";

// Inside this helper __LINE__ is its own line, so the trace shows the same line number for all its
// callers; the text has to tell them apart.
void traceErr(const std::string& text) { zrTrace(&extcma, __LINE__, kModule, text, ZR_TRACE_ERROR); }

ColXferOptions o;

// The way out for failures from the opening of the database onwards. It frees the paths, so
// callers must finish their messages first, since path points into that memory.
[[noreturn]] void closeAndFail() {
    colFreeFiles(&o);
    zrCloseDb(&extcma);
    std::exit(1);
}

// Checks all data files first, then all description files. The first problem ends the check with
// false, and main then ends the run before anything is transferred, even if the other files are
// good. An empty list passes. The parameter hides the global of the same name; main passes that
// same record.
bool filesReady(ColXferOptions* o) {
    o->files.first();
    for (void* item = o->files.current(); item; o->files.next(), item = o->files.current()) {
        const char* path = static_cast<const char*>(item);
        ColFileProblem p = colFileProblem(path);
        if (p == COL_FILE_OK) continue;
        if (p == COL_FILE_MISSING) {
            traceErr(colfmt("ERROR:  %s does not exist.  Removed from list of files to be processed\n", path));
            zrLog(&extcma, colfmt("%s does not exist.  Removed from list of file to be processed.\n", path));
            std::fprintf(stderr, "ERROR:  %s does not exist.\n", path);
        } else {
            traceErr(colfmt("ERROR:  %s cannot be read.  It has been removed from list of files to be processed.\n", path));
            zrLog(&extcma, colfmt("%s cannot be read.  It has been removed from list of files to be processed.  Check "
                                  "permissions.\n",
                                  path));
            std::fprintf(stderr, "ERROR:  %s cannot be read.  Check permissions.\n", path);
        }
        // path is the same memory as item, so the messages come first, then the node is taken out,
        // and the text is freed last.
        o->files.remove(item);
        std::free(item);
        return false;
    }
    // The walk above ran the cursor off the end, so it has to go back to the head.
    o->files.first();
    for (void* item = o->files.current(); item; o->files.next(), item = o->files.current()) {
        const char* path = static_cast<const char*>(item);
        // The description file bears the data file's name with an exclamation mark added: /tmp/x
        // is described by /tmp/x!.
        std::string bang = std::string(path) + "!";
        ColFileProblem p = colFileProblem(bang.c_str());
        if (p == COL_FILE_OK) continue;
        if (p == COL_FILE_MISSING) {
            traceErr(colfmt("ERROR:  %s does not exist.  %s has been removed from list of files to be processed\n",
                            bang.c_str(), path));
            zrLog(&extcma, colfmt("%s does not exist.  %s has been removed from list of files to be processed.\n",
                                  bang.c_str(), path));
            // Unlike a bad data file, a bad description is named on the terminal only with -v;
            // without it the user sees just main's closing text, and the details are in the log
            // and trace.
            trace(o, "ERROR:  %s does not exist.\n", bang.c_str());
        } else {
            traceErr(colfmt("ERROR:  %s cannot be read.  %s has been removed from list of files to be processed.\n",
                            bang.c_str(), path));
            zrLog(&extcma, colfmt("%s cannot be read.  Check permissions.  %s has been removed from list of files to be "
                                  "processed.\n",
                                  bang.c_str(), path));
            trace(o, "ERROR:  %s cannot be read.  Check permissions.\n", bang.c_str());
        }
        o->files.remove(item);
        std::free(item);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (getuid() != 0) {
        std::fputs("Root authority is required to run zrGenColToSQL.\n", stderr);
        return 1;
    }
    // Set before the options are parsed so that -m can replace it.
    o.db.traceMask = -1;
    if (parseGenOptions(argc, argv, &o) != 0) {
        std::fputs("Unable to parse arguments.\n", stderr);
        return 1;
    }
    if (zrInitDb(&extcma, &o.db, "zrGenColToSQL") != 0) {
        std::fputs("Unable to initialize the database.\n", stderr);
        return 1;
    }
    trace(&o, "Database initialized.\n");
    // The loop below decides per file between commit and rollback, which needs the rows of a file
    // to stay uncommitted until zrCommitDb.
    if (zrSetCommit(&extcma, 0) != 0) {
        zrLog(&extcma, "Unable to set commit option.\n");
        traceErr("Unable to set commit option.\n");
        trace(&o, "ERROR:  Unable to set commit option.\n");
        return 1;
    }
    if (zrOpenDb(&extcma) == -1) {
        std::fprintf(stderr, "Unable to open database; see log file, %s, for additional details.\n", o.db.logFile.c_str());
        std::string text = colfmt("Unable to open database with DB type = %s, login ID = %s, Server name = %s.\n",
                                  extcma.databaseKind.c_str(), o.db.userId.c_str(), extcma.instanceName.c_str());
        zrLog(&extcma, text);
        traceErr(text);
        trace(&o, "ERROR:  Unable to open %s database.  Check log %s.\n", extcma.databaseKind.c_str(),
              o.db.logFile.c_str());
        closeAndFail();
    }
    if (colInsertsOneByOne(&extcma) != 0) closeAndFail();
    trace(&o, "Database opened.\n");
    // Points into the handle's own string, so databaseKind must not change while kind is in use.
    const char* kind = extcma.databaseKind.c_str();

    struct Check {
        int (*check)(zrDbHandle*);
        const char* table;
    } checks[] = {{zrCheckVarInfoTbl, "varInfo"}, {zrCheckExpInfoTbl, "expInfo"}, {zrCheckColDataTbl, "colData"}};
    // Counted instead of stopping at the first, so that one run names all missing tables; the
    // count also picks singular or plural in the advice.
    int missing = 0;
    for (const Check& c : checks) {
        if (c.check(&extcma) == 0) continue;
        ++missing;
        std::string text = colfmt("The %s table does not exist.  Create table before using this utility.\n", c.table);
        zrLog(&extcma, text);
        traceErr(text);
        std::fprintf(stderr, "ERROR:  The %s table does not exist.\n", c.table);
    }
    if (missing) {
        std::fputs(missing == 1 ? "        Create missing table, e.g., with \"qztoposchema\",\n"
                                : "        Create missing tables, e.g., with \"qztoposchema\",\n",
                   stderr);
        std::fputs("        before attempting to transfer data to the relational database.\n", stderr);
        closeAndFail();
    }

    if (!filesReady(&o)) {
        traceErr("ERROR:  One or more files required for the specified data transfer doest not exist or cannot be read "
                 "cannot be read.\n");
        zrLog(&extcma, "ERROR:  One or more files required for the specified data transfer does not exist or cannot be "
                       "read.\n");
        std::fputs("ERROR:  One or more files required for the specified data transfer does not exist or cannot be "
                   "read.  zrGenColToSQL terminating.\n",
                   stderr);
        closeAndFail();
    }

    // filesReady leaves the cursor past the end, so without this the loop would see no files.
    o.files.first();
    for (void* item = o.files.current(); item; o.files.next(), item = o.files.current()) {
        const char* path = static_cast<const char*>(item);
        bool committed = false;
        bool transferred = true;
        // Up to four tries, and only a failed commit leads to another. Each try transfers the file
        // anew, because the rollback has thrown its rows away. If commits 1 to 3 fail and the
        // fourth succeeds, the rows are stored once. A failed transfer leaves the loop at once
        // without a retry.
        for (int attempt = 0; attempt < 4 && !committed && transferred; ++attempt) {
            if (genXfrColData(&extcma, path, o.archive) != 0) {
                transferred = false;
                break;
            }
            if (zrCommitDb(&extcma) == 0) {
                committed = true;
                break;
            }
            zrRollbackDb(&extcma);
            // Follows each failed commit, the fourth included, so giving up on a file takes four
            // pauses: 80 seconds at the default of 20000 ms.
            colCommitPause();
        }
        if (!transferred) {
            // None of the failed file's rows may reach the next commit.
            zrRollbackDb(&extcma);
            traceErr(colfmt("ERROR:  Unable to transfer collected data from %s to the %s relational database.\n", path,
                            kind));
            zrLog(&extcma, colfmt("Unable to transfer collected data from %s to the %s relational database.\n", path, kind));
            trace(&o, "Transfer of data from %s to the %s database failed.\n", path, kind);
            trace(&o, "Utility proceeds.\n");
            // A file that cannot be transferred does not change the exit status; the run can still
            // end with 0, and the log names the file.
            continue;
        }
        if (!committed) {
            traceErr(colfmt("ERROR:  Error in committing transfer from %s.\n", path));
            zrLog(&extcma, colfmt("Error in committing transfer from %s.\n", path));
            trace(&o, "Error in committing %s.  Utility terminates.\n", path);
            // After four refused commits the run ends with status 1 and the remaining files are
            // not tried. Files committed earlier keep their rows.
            closeAndFail();
        }
        trace(&o, "Transfer of data from %s to the %s relational database completed.\n", path, kind);
    }
    colFreeFiles(&o);
    trace(&o, "Completed.\n");
    zrCloseDb(&extcma);
    return 0;
}
