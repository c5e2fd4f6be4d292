/*
 * Moves one collected data file and its "!" description into database rows. The description
 * decides whether the rows belong to a variable or an expression; then a forked dump program
 * prints the data, and each line read from the pipe becomes one inserted record. One route works
 * on stamped copies in the archive directory and keeps its state in a ColTransfer, so that a retry
 * reuses the copies; the other reads the pair in place. Failures are traced where they happen and
 * come back as -1, while the commit stays with the caller.
 */
#include "nl_dbUtl.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "colformat.h"
#include "colreaders.h"
#include "qzlookup.h"
#include "qzmib.h"

const char* const kSnmpColDump = "/usr/QZ/bin/snmpColDump";

namespace {

const char* kModule = "snmpColappls/nl_dbUtl";

void traceLine(zrDbHandle* h, int line, const std::string& text, int mask = ZR_TRACE_ERROR) {
    zrTrace(h, line, kModule, text, mask);
}

// Ties the exit trace to scope, so each return path of a function writes it without a call of its
// own.
struct EntryExit {
    EntryExit(zrDbHandle* h, const char* name) : h_(h), name_(name) {
        traceLine(h_, __LINE__, std::string("FUNCTION ENTRY: ") + name_ + "()", ZR_TRACE_ENTRY);
    }
    ~EntryExit() { traceLine(h_, __LINE__, std::string("FUNCTION EXIT:  ") + name_ + "()", ZR_TRACE_ENTRY); }
    zrDbHandle* h_;
    const char* name_;
};

void lowerDepth(zrDbHandle* h) {
    if (h->state && h->state->callDepth > 0) --h->state->callDepth;
}

// What a file pair's description says, ready for the rows.
struct Described {
    bool expression = false;
    VarInfoRec var{};
    ExpInfoRec exp{};
    std::string instance;
};

// Steps of the description file; false after its messages.
bool describe(zrDbHandle* h, const char* path, Described* d) {
    std::string bang = std::string(path) + "!";
    FILE* f = std::fopen(bang.c_str(), "r");
    if (!f) {
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to open file, %s, containing description of collected data.\n",
                                      bang.c_str()));
        return false;
    }
    BangFile b;
    readBangFile(f, &b);
    std::fclose(f);
    // The fields are taken by position: units, type, identifier, instance. With fewer than four
    // lines the last ones would be empty, so nothing is filled in.
    if (b.lines < 4) {
        errorBangFile(h, bang.c_str());
        return false;
    }
    // The second line selects the kind. "EXPRESSION" makes the third line an expression name;
    // other text is itself the variable's type and the third line its object identifier.
    if (b.line[1] != "EXPRESSION") {
        zrColSet(d->var.varUnits, b.line[0].c_str());
        zrColSet(d->var.varType, b.line[1].c_str());
        zrColSet(d->var.varID, b.line[2].c_str());
        // A variable without a known name is still transferred, with varName empty. An expression
        // is treated more strictly: if its lookup returns an error, the description fails.
        if (getASN1Name(h, &d->var) != 0) d->var.varName[0] = '\0';
    } else {
        d->expression = true;
        zrColSet(d->exp.expUnits, b.line[0].c_str());
        zrColSet(d->exp.expName, b.line[2].c_str());
        zrColSet(d->exp.expLabel, b.line[2].c_str());
        if (getExpression(h, &d->exp) != 0) {
            d->exp.expression[0] = '\0';
            return false;
        }
    }
    d->instance = b.line[3];
    return true;
}

struct FirstLineText {
    const char* text;
    int kind;
};
// Texts searched for in the first line of the dump. The number picks the trace message below. Kind
// 0 matches what the child itself writes when execl fails, so the two wordings must stay in step.
const FirstLineText kFailureTexts[] = {
    {"Unable to dump SNMP data", 0}, {"Could not load program snmpColDump", 1}, {"snmpColDump: read() of ", 2},
    {"Unable to open a pipe", 3},    {"Unable to fork", 4},
};

// Runs the dump program over `dumped` and inserts what it prints. general:
// genXfrColData's reading. 0 transferred, -1 failed; count: rows inserted.
int dumpAndInsert(zrDbHandle* h, const char* path, const char* dumped, const Described& d, bool general, int* count) {
    *count = 0;
    // Children are waited for; a hang-up does not end the transfer.
    signal(SIGCHLD, SIG_DFL);
    // An ignored signal stays ignored across fork and exec, so the dump program also runs on
    // through a hang-up.
    signal(SIGHUP, SIG_IGN);
    int fds[2];
    // Close-on-exec drops both original pipe ends in the dump program. The duplicates made by dup2
    // on descriptors 1 and 2 don't carry the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to open pipe to transfer data from %s\n", path));
        zrLog(h, colfmt("Unable to open pipe to transfer data from %s\n", path));
        return -1;
    }
    // Pending stdio output is written before the fork, so the child does not inherit a copy of it
    // in its buffers.
    std::fflush(nullptr);
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        std::fprintf(stderr, "Unable to fork off a new process.\n");
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to fork a new process to transfer data from %s.\n", path));
        return -1;
    }
    if (child == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        execl(kSnmpColDump, "snmpColDump", "-TtI", dumped, static_cast<char*>(nullptr));
        // Reached only when execl has failed. The message goes through the pipe, where the parent
        // recognises it in the first line.
        std::string text = colfmt("Unable to dump SNMP data from %s.\n", path);
        ssize_t ignored = write(2, text.data(), text.size());
        (void)ignored;
        // _exit leaves without running the parent's exit handlers in the child. Status 127 also
        // makes the status check after waitpid fail the transfer.
        _exit(127);
    }
    // The parent must give up its own write end, or fgets would never see end of file once the
    // child is gone.
    close(fds[1]);
    FILE* in = fdopen(fds[0], "r");
    bool ok = in != nullptr;
    if (!in) close(fds[0]);
    DumpLineMode mode;
    // Only a variable can be of type IPADDRESS; for an expression varType was never filled, so it
    // isn't consulted.
    mode.ipAddress = !d.expression && std::strcmp(d.var.varType, "IPADDRESS") == 0;
    mode.general = general;
    char line[COL_LINE_MAX + 1];
    bool first = true;
    int lines = 0;
    // The loop runs to end of file even after a failure. Leaving early would close the pipe under
    // a child that is still writing, and its exit status would then reflect that instead of the
    // dump.
    while (in && std::fgets(line, sizeof line, in)) {
        ++lines;
        // The first line does double duty: it is checked for failure texts, and its arrival
        // triggers the description row, so that row goes in before the data rows. An empty dump
        // therefore inserts no description.
        if (first) {
            first = false;
            for (const FirstLineText& f : kFailureTexts) {
                if (!std::strstr(line, f.text)) continue;
                ok = false;
                switch (f.kind) {
                case 0:
                    traceLine(h, __LINE__,
                              colfmt("ERROR:  execl failed while attempt to execute \"/usr/QZ/bin/snmpColDump -TtI %s\"\n",
                                     path));
                    break;
                case 1:
                    traceLine(h, __LINE__, "ERROR:  Unable to load /usr/QZ/bin/snmpColDump.\n");
                    break;
                case 2:
                    traceLine(h, __LINE__, colfmt("ERROR:  Unable to read %s.  %s! may not exist.\n", dumped, dumped));
                    break;
                case 3:
                    traceLine(h, __LINE__,
                              colfmt("ERROR:  Failed to open a pipe between process executing zrColToSQL and that "
                                     "executing snmpColDump on %s.\n",
                                     path));
                    break;
                default:
                    traceLine(h, __LINE__,
                              colfmt("ERROR:  Unable to fork a new process to execute snmpColDump on %s.\n", path));
                    zrLog(h,
                          "execution error rerun with trace options on for detailed information in English about the "
                          "error.\n");
                    break;
                }
            }
            // The description row's refusal (a variable transferred before)
            // does not decide the transfer.
            if (d.expression)
                zrInsertExpInfoSQL(h, d.exp);
            else
                zrInsertVarInfoSQL(h, d.var);
        }
        // Once something has failed, later lines are read but no longer inserted. Rows inserted
        // before that point remain in the caller's transaction, so -1 does not mean that nothing
        // was written.
        if (!ok) continue;
        ColDataRec rec{};
        if (!parseDumpLine(line, mode, &rec)) {
            std::string shown = line;
            if (!shown.empty() && shown.back() == '\n') shown.pop_back();
            traceLine(h, __LINE__, colfmt("ERROR:  The dump of %s printed a line that holds no collected data: %s\n",
                                          path, shown.c_str()));
            ok = false;
            continue;
        }
        // A dump line carries neither instance nor identity; both come from the description and
        // are the same for each row of the file.
        zrColSet(rec.instance, d.instance.c_str());
        if (d.expression)
            zrColSet(rec.expName, d.exp.expName);
        else
            zrColSet(rec.varID, d.var.varID);
        // count rises only for accepted rows, so the total in the success message is that of real
        // inserts.
        if (zrInsertColDataSQL(h, rec) == 0) {
            ++*count;
            continue;
        }
        ok = false;
        if (!general)
            traceLine(h, __LINE__,
                      colfmt("ERROR:  Failed to insert the following record in the colData table: \n        varID = "
                             "%s\n        collectTime = %s\n        startTime = %d\n        stopTime = %d\n       "
                             " hostName = %s\n        ipAddr = %s\n        instance = %s\n        stringValue = %s\n "
                             "       floatVal = %f\n",
                             rec.varID, rec.collectTime, rec.startTicks, rec.stopTicks, rec.hostName, rec.ipAddr,
                             rec.instance, rec.stringValue, rec.floatValue));
    }
    if (in) std::fclose(in);
    int status = 0;
    // waitpid is repeated when a signal interrupts it. Otherwise the child would stay unreaped and
    // status would keep its initial 0, which reads as a clean exit.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) {
        traceLine(h, __LINE__, colfmt("ERROR:  %s was ended by signal %d while it dumped %s.\n", kSnmpColDump,
                                      WTERMSIG(status), dumped));
        ok = false;
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        traceLine(h, __LINE__, colfmt("ERROR:  %s ended with status %d while it dumped %s.\n", kSnmpColDump,
                                      WIFEXITED(status) ? WEXITSTATUS(status) : -1, dumped));
        ok = false;
    }
    struct stat st {};
    // A data file of zero bytes may print nothing and still succeed with 0 records. Silence over a
    // file with content is a failure, even with exit status 0.
    if (ok && lines == 0 && stat(dumped, &st) == 0 && st.st_size > 0) {
        traceLine(h, __LINE__, colfmt("ERROR:  %s printed nothing for %s, which is not empty.\n", kSnmpColDump, dumped));
        ok = false;
    }
    return ok ? 0 : -1;
}

// Step 2 and 3: both files can be opened.
bool readable(zrDbHandle* h, const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f) {
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to open file, %s, containing collected data.\n", path));
        return false;
    }
    std::fclose(f);
    std::string bang = std::string(path) + "!";
    f = std::fopen(bang.c_str(), "r");
    if (!f) {
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to open file, %s, containing description of collected data.\n",
                                      bang.c_str()));
        return false;
    }
    std::fclose(f);
    return true;
}

// One fileRemove call takes both copies, since the name of the description copy begins with that
// of the data copy. A failure is only reported and does not change the transfer's result.
void removeCopies(zrDbHandle* h, ColTransfer* t) {
    const char* dir = colArchiveDir();
    if (fileRemove(h, t->name, dir) != 0) {
        traceLine(h, __LINE__, colfmt("ERROR:  Unable to remove temporary file /%s/%s.\n", dir, t->name));
        zrLog(h, colfmt("Unable to remove temporary file /%s/%s.\n", dir, t->name));
    }
}

}  // namespace

int colTransfer(zrDbHandle* h, ColTransfer* t) {
    EntryExit frame(h, "xfrColData");
    const char* path = t->path.c_str();
    bool ok = true;
    // On a later try with the same ColTransfer this block is skipped: the copies exist and, in
    // archive mode, the source has already been moved away.
    if (!t->prepared) {
        ok = readable(h, path);
        if (ok && prepFilesForXrf(h, path, t->archive, t->name) != 0) ok = false;
        if (ok) {
            t->prepared = true;
            // prepFilesForXrf has made sure the path fits.
            std::string full = std::string(colArchiveDir()) + "/" + t->name;
            std::snprintf(tempFileName, sizeof tempFileName, "%s", full.c_str());
            // Armed only in snapshot mode, where the originals still exist and the copies can be
            // thrown away. In archive mode the moved file is the data itself, so an interrupt must
            // not delete it.
            if (t->archive == 0) colArmByeBye();
        }
    }
    Described d;
    // The description is read from the copy, which lies beside the dumped file.
    std::string copy = std::string(colArchiveDir()) + "/" + t->name;
    if (ok && !describe(h, copy.c_str(), &d)) ok = false;
    int count = 0;
    // Messages name the original path, while the dump reads the copy.
    if (ok && dumpAndInsert(h, path, copy.c_str(), d, false, &count) != 0) ok = false;
    if (ok) {
        zrLog(h, colfmt("%d record(s) inserted in the colData table.\n", count));
        zrLog(h, colfmt("Successfully transferred data from %s.\n", path));
        // Success leaves the copies in place and prepared set. The caller must still finish with
        // colTransferDone after its commit or with colTransferAbandon.
        return 0;
    }
    if (t->prepared) colTransferAbandon(h, t);
    zrLog(h, colfmt("Unable to transfer data from %s to the relational database.  Additional diagnostic information "
                    "can be obtained by running this utility with trace options turned on.\n",
                    path));
    return -1;
}

// Does nothing unless copies are outstanding, so a second call is harmless. The handler is
// disarmed last, which keeps an interrupt during the removal covered.
void colTransferDone(zrDbHandle* h, ColTransfer* t) {
    if (!t->prepared) return;
    removeCopies(h, t);
    t->prepared = false;
    colDisarmByeBye();
}

// Clearing prepared makes a following colTransferDone do nothing, so the archived file survives
// it.
void colTransferAbandon(zrDbHandle* h, ColTransfer* t) {
    if (!t->prepared) return;
    if (t->archive == 1)
        zrLog(h, colfmt("File containing data for which transfer to the relational database failed is archived in "
                        "%s/%s.\n",
                        colArchiveDir(), t->name));
    else
        removeCopies(h, t);
    t->prepared = false;
    colDisarmByeBye();
}

int xfrColData(zrDbHandle* h, const char* path, int archive) {
    ColTransfer t;
    t.path = path;
    t.archive = archive;
    if (colTransfer(h, &t) != 0) return -1;
    colTransferDone(h, &t);
    return 0;
}

int genXfrColData(zrDbHandle* h, const char* path, int) {
    EntryExit frame(h, "genXfrColData");
    Described d;
    int count = 0;
    // The steps stop at the first failure. The same path serves as the name shown and the file
    // dumped, and no signal handler is armed because there are no copies to clean up.
    bool ok = readable(h, path) && describe(h, path, &d) && dumpAndInsert(h, path, path, d, true, &count) == 0;
    if (ok) {
        zrLog(h, colfmt("%d record(s) inserted in the colData table.\n", count));
        zrLog(h, colfmt("Successfully transferred data from %s.\n", path));
        return 0;
    }
    zrLog(h, colfmt("Unable to transfer data from %s to the relational database.  Additional diagnostic information "
                    "can be obtained by running this utility with trace options turned on.\n",
                    path));
    return -1;
}

int colInsertsOneByOne(zrDbHandle* h) {
    try {
        // A batch size of 0 turns batching off for this connection. An exception from the layer is
        // reported here and becomes -1.
        QDL_batch_inserts(h->qdlInstance, h->qdlConnection, 0);
        return 0;
    } catch (const wqx::Exception& e) {
        QDL_error(h, __LINE__, kModule, &e.record());
        return -1;
    }
}

// Only an unopenable mibExpr.conf gives -1. A name that has no entry there still returns 0, so the
// caller cannot tell the two successes apart by the result.
int getExpression(zrDbHandle* h, ExpInfoRec* rec) {
    traceLine(h, __LINE__, "FUNCTION ENTRY: getExpression()", ZR_TRACE_ENTRY);
    char path[COL_NAME_MAX + 32];
    std::snprintf(path, sizeof path, "%s", _QZconfDirName());
    _QZConcatPath(path, "mibExpr.conf");
    FILE* f = std::fopen(path, "r");
    int rc = 0;
    if (!f) {
        traceLine(h, __LINE__, colfmt("Unable to open %s file", path));
        zrLog(h, colfmt("Unable to open %s file", path));
        rc = -1;
    } else {
        MibExpression e;
        readMibExpression(f, rec->expName, &e);
        std::fclose(f);
        if (e.found) rec->expDesc[0] = '\0';
        zrColSet(rec->expDesc, e.description.c_str());
        zrColSet(rec->expression, e.expression.c_str());
    }
    lowerDepth(h);
    traceLine(h, __LINE__, "FUNCTION EXIT:  getExpression()", ZR_TRACE_ENTRY);
    return rc;
}

int getASN1Name(zrDbHandle* h, VarInfoRec* rec) {
    EntryExit frame(h, "getASN1Name");
    ObjectID oid[512];
    // count goes in as the capacity of oid, and is then used as the number of parts to look up.
    int count = 512;
    if (QZmib_read_objid(rec->varID, oid, &count) != 0) return -1;
    zrColSet(rec->varName, QZmib_get_objid_name(oid, count));
    return 0;
}

void errorBangFile(zrDbHandle* h, const char* bangPath) {
    EntryExit frame(h, "errorBangFile");
    traceLine(h, __LINE__,
              colfmt("ERROR:  Unable to process file, %s, containing description of variable or expression.\n",
                     bangPath));
}
