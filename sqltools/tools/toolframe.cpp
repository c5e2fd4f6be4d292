/*
 * Carries a command line tool from its arguments to an open database and back: options fill the
 * settings record, the settings initialise the handle, and the handle is opened, reported on and
 * closed. The calls build on each other in that order: parseOptions, initDatabase, openDatabase,
 * the tool's own work, closeDatabase. Bad options and failed opens end the process here with
 * status 1, so callers need no error path for them; a failed close is returned instead. Two pieces
 * of state are shared by the whole process: the verbose flag, and the last signal, which the
 * handler only records for the tool to poll.
 */
#include "toolframe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "qdl.h"

namespace sqltool {

namespace {

bool g_verbose = false;
// 0 means no signal yet. The type is one a handler may write while the main code reads it; a later
// signal replaces an earlier one.
volatile sig_atomic_t g_signal = 0;

// The statement the tool is in, or its wait for another's lock, ends too:
// the tool comes back to its loop and cleans up at once.
void onSignal(int signal) {
    // Recorded before the interrupt, so that when the broken-off statement returns,
    // pendingSignal() already tells the tool why. Code added here runs inside a signal handler and
    // is limited to async-signal-safe calls.
    g_signal = signal;
    QDL_interrupt_all();
}

// The widths of the settings record's text fields, terminator included: an
// option must leave room for it.
constexpr size_t kKindWidth = 30;
constexpr size_t kUserWidth = 30;
constexpr size_t kPasswordWidth = 30;
constexpr size_t kInstanceWidth = 100;
constexpr size_t kPathWidth = 100;

// An argument as long as the width is refused, as the terminator needs the last place: with a
// width of 30, 29 characters fit and 30 do not. usage() does not return, so the field is never cut
// short or half set.
void setField(std::string* field, const char* argument, size_t width, const ToolOptions& tool,
              const char* program) {
    if (strlen(argument) >= width) usage(*tool.usageText, program);
    *field = argument;
}

}  // namespace

void setVerbose(bool on) { g_verbose = on; }
bool verbose() { return g_verbose; }

// Messages use the same stream as records sent to the screen, so the two keep their order; the
// flush makes each message visible before a step that may take long.
void trace(const char* format, ...) {
    if (!g_verbose) return;
    va_list ap;
    va_start(ap, format);
    vfprintf(stdout, format, ap);
    va_end(ap);
    fflush(stdout);
}

// The three blocks differ in spacing and capitals. Each tool prints its block as written, so
// merging them would change visible usage texts.
const std::vector<const char*>& commonBlock1() {
    static const std::vector<const char*> lines = {
    "\t-v\t\tVerbose mode.\n",
    "\t-h\t\tHelp.\n",
    "\t-l logfile\tChange log file name.\n",
    "\t-m tracemask\tTrace mask values. Options are: 0 Tracing off, \n",
    "\t\t\t1  Insert trace, 2  Select trace, 4 Update trace,\n",
    "\t\t\t8  Delete trace, 16  Misc trace, 32 Entry trace,\n",
    "\t\t\t64 Error trace, 127 All traces.\n",
    "\t-t tracefile\tChange trace file name.\n",
    };
    return lines;
}
const std::vector<const char*>& commonBlock2() {
    static const std::vector<const char*> lines = {
    "\t-v\tVerbose mode.\n",
    "\t-h\tHelp.\n",
    "\t-l logfile\tChange log file name.\n",
    "\t-m tracemask\tTrace mask values.  Options are: 0 Tracing off,\n",
    "\t\t\t1  Insert Trace, 2  Select Trace, 4  Update Trace,\n",
    "\t\t\t8  Delete Trace, 16  Misc Trace, 32  Entry Trace,\n",
    "\t\t\t64  Error Trace, 127  All Traces.\n",
    "\t-t tracefile\tChange trace file name.\n",
    };
    return lines;
}
const std::vector<const char*>& commonBlock3() {
    static const std::vector<const char*> lines = {
    "\t-v \t\tVerbose mode.\n",
    "\t-h \t\tHelp.\n",
    "\t-l logfile\tChange log file name.\n",
    "\t-m tracemask\tTrace mask values. Options are: 0 Tracing off,\n",
    "\t\t\t1  Insert Trace, 2  Select Trace, 4  Update Trace,\n",
    "\t\t\t8  Delete Trace, 16  Misc Trace, 32  Entry Trace,\n",
    "\t\t\t64  Error Trace,  127  All Traces.\n",
    "\t-t tracefile\tChange trace file name.\n",
    };
    return lines;
}

// Copies the pointers and not the characters, so the strings must outlive the result, as literals
// do.
std::vector<const char*> joinLines(std::initializer_list<std::vector<const char*>> blocks) {
    std::vector<const char*> all;
    for (const auto& b : blocks) all.insert(all.end(), b.begin(), b.end());
    return all;
}

FILE* toStdout() { return stdout; }
FILE* toStderr() { return stderr; }

void usage(const Usage& u, const char* program) {
    FILE* out = u.stream();
    for (size_t i = 0; i < u.lines.size(); ++i) {
        // Only the first line is a format. The others go through fputs, so a percent sign in them
        // is printed as it is.
        if (i == 0)
            fprintf(out, u.lines[0], program);
        else
            fputs(u.lines[i], out);
    }
    fflush(out);
    exit(1);
}

int numberArgument(const char* argument, const char* invalidText) {
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long value = zrIsNumeric(argument) == 0 ? strtol(argument, nullptr, 10) : -1;
    // Two overflow tests are needed: where long has 64 bits, 3000000000 converts without ERANGE
    // but is above INT_MAX, while a number of thirty digits gives ERANGE.
    if (zrIsNumeric(argument) != 0 || errno == ERANGE || value > INT_MAX) {
        fprintf(stderr, invalidText, argument);
        exit(1);
    }
    return static_cast<int>(value);
}

int criterionArgument(const char* argument, const char* invalidText, int last) {
    int criterion = numberArgument(argument, invalidText);
    // Anything that is not a number has already ended in numberArgument with its own text. With
    // last 5, this refuses 0 and 6 and accepts 1 to 5.
    if (criterion < 1 || criterion > last) {
        fprintf(stderr, "%d is not a valid value of criterion\n", criterion);
        exit(1);
    }
    return criterion;
}

// Keeps the text because a time such as 010120260130 would lose its leading zero and overflow an
// int. The returned pointer is the argument itself, not a copy.
const char* digitsArgument(const char* argument, const char* invalidText) {
    if (zrIsNumeric(argument) != 0) {
        fprintf(stderr, invalidText, argument);
        exit(1);
    }
    return argument;
}

// These letters need a colon in the option string: setField measures the argument, so it must not
// be null.
bool settingsOption(int option, const char* argument, zrDbSettings* settings, const ToolOptions& tool,
                    const char* program) {
    switch (option) {
    case 'Z': setField(&settings->databaseKind, argument, kKindWidth, tool, program); return true;
    case 'U': setField(&settings->userId, argument, kUserWidth, tool, program); return true;
    case 'P': setField(&settings->password, argument, kPasswordWidth, tool, program); return true;
    case 'S': setField(&settings->instanceName, argument, kInstanceWidth, tool, program); return true;
    default: return false;
    }
}

void parseOptions(int argc, char** argv, const ToolOptions& tool, zrDbSettings* settings,
                  const std::function<void(int option, const char* argument)>& own) {
    const char* program = argv[0];
    // Silences getopt's own messages, so that only the tool's texts reach standard error.
    opterr = 0;
    int c;
    while ((c = getopt(argc, argv, tool.optionString)) != -1) {
        // getopt returns ':' for a missing argument only when the option string begins with a
        // colon; otherwise this case would also arrive as '?'.
        if (c == ':') {
            fprintf(stderr, "A flag requires a parameter: %c\n", optopt);
            usage(*tool.usageText, program);
        }
        if (c == '?') {
            fputs(tool.notAccepted, stderr);
            usage(*tool.usageText, program);
        }
        // No option value may begin with a dash, so none can be negative.
        if (optarg && optarg[0] == '-') usage(*tool.usageText, program);
        switch (c) {
        case 'v': setVerbose(true); break;
        // Needs no break, because usage() ends the process.
        case 'h': usage(*tool.usageText, program);
        case 'l': setField(&settings->logFile, optarg, kPathWidth, tool, program); break;
        case 't': setField(&settings->traceFile, optarg, kPathWidth, tool, program); break;
        case 'm':
            settings->traceMask = numberArgument(optarg, "%s is not a valid value of the mask.\n");
            break;
        default: own(c, optarg); break;
        }
    }
    if (argc == 1 && tool.sayDefaultOptions) fputs("Using default options.\n", stderr);
    // One operand is let through and ignored here; two are refused, as in "one two", where argc 3
    // less optind 1 gives 2.
    if (argc - optind > 1) usage(*tool.usageText, program);
}

const char kLongServerText[] =
    " Database Server is not present or not enough disk space for log files, temp files and rollback segment or "
    "table does not exists in the database.\n";

// Each format must take exactly one string. The database's own message uses textFormat, whichever
// branch was taken before it.
void reportError(const zrDbHandle* h, const char* serverFormat, const char* textFormat) {
    if (h->errorNumber == 51)
        fprintf(stderr, serverFormat, h->serverMessage.c_str());
    else
        fprintf(stderr, textFormat, h->errorText.c_str());
    // The server message is the last line of the report in the database
    // log, often a return code alone: the database's own words say why.
    if (!h->databaseMessage.empty()) fprintf(stderr, textFormat, h->databaseMessage.c_str());
}

void initDatabase(zrDbHandle* h, zrDbSettings* settings, const RunTexts& t) {
    if (zrInitDb(h, settings, t.applicationId) != 0) {
        // A status of -1 adds the handle's text; the general line follows for every failure.
        if (h->status == -1) fprintf(stderr, " %1$s\n", h->errorText.c_str());
        fputs("Could not initialize database.\n", stderr);
        exit(1);
    }
    // 16 is the miscellaneous trace bit, so the start line appears under masks 16 and 48 but not
    // under 0.
    zrTrace(h, 0, "", t.startText, 16);
}

void openDatabase(zrDbHandle* h, const RunTexts& t) {
    trace("%s", t.connecting);
    if (zrOpenDb(h) != 0) {
        // Reported before the close, while the handle still holds the error of the failed open.
        reportError(h, t.errorLine, t.errorLine);
        trace("%s", t.openFailure);
        if (t.closeAfterOpenFailure) zrCloseDb(h);
        exit(1);
    }
}

// Returns the result instead of exiting, which leaves the exit status to the tool.
int closeDatabase(zrDbHandle* h, const char* serverFormat, const char* textFormat) {
    int rc = zrCloseDb(h);
    if (rc != 0) {
        reportError(h, serverFormat, textFormat);
        trace("Could not close database.\n");
    }
    return rc;
}

FILE* openOutputFile(zrDbHandle* h, const char* path, const char* screenText, const char* existsText) {
    if (!path) {
        trace("%s", screenText);
        return stdout;
    }
    trace("Opening output log file.\n");
    // Made new in one step, so an existing file (or a link planted under the
    // name) is never written to.
    int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0644);
    // Only an existing name gets existsText. Other failures, such as a missing directory, fall
    // through to the general message below.
    if (fd < 0 && errno == EEXIST) {
        fprintf(stderr, existsText, path);
        zrCloseDb(h);
        exit(1);
    }
    FILE* f = fd < 0 ? nullptr : fdopen(fd, "a");
    if (!f) {
        // When fdopen fails, the descriptor stays open and still belongs to this function.
        if (fd >= 0) close(fd);
        fputs("Could not open output file.\n", stderr);
        zrCloseDb(h);
        exit(1);
    }
    return f;
}

bool releaseSelection(zrDbHandle* h) {
    if (zrCancelSelect(h) == 0) return true;
    zrLog(h, "Could not release linked list");
    trace("Could not release linked list");
    return false;
}

void disconnect(zrDbHandle* h) {
    // Makes the call harmless at any stage of a clean-up, even before the database was opened or
    // after it was closed.
    if (!zrIsDbOpen(h)) return;
    trace("Disconnecting from database server\n");
    zrLog(h, "Disconnecting from database server");
    if (zrCloseDb(h) != 0) {
        trace("Could not close database.\n");
        zrLog(h, "Could not close database.\n");
    }
}

void recordSignals() {
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a write or read that blocks returns, so the tool comes
    // back to its loop and sees the signal.
    sa.sa_flags = 0;
    // The handlers stay installed after the first signal, so a second Ctrl-C is again only
    // recorded and does not end the tool.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGQUIT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Nothing here sets the value back to 0, so once a signal has come, every later check sees it.
int pendingSignal() { return g_signal; }

const char* signalName(int signal) {
    switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGQUIT: return "SIGQUIT";
    case SIGTERM: return "SIGTERM";
    default: return "<null>";
    }
}

}  // namespace sqltool
