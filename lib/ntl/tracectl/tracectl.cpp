// tracectl: the operator's command for the trace and log facility.
//
// -st creates the facility, its log port with every subsystem bound and
// enabled for logging, and starts the log reader; -sp removes it all; -tn and
// -tf switch tracing of subsystems on and off (the first -tn creates the trace
// port and its reader); -l sets log classes; -ss reports. What must outlive a
// run lives in the library's IPC objects and in a small segment of our own.
#include <locale.h>
#include <nl_types.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ntl.h"
#include "ntl_reader_run.h"
#include "qzownedipc.h"

namespace {

// Heads each error line, blanks included, and is also the name main hands to catopen, so a change
// here alters both the messages and the catalogue that is looked up.
const char kLabel[] = "tracectl    ";
// The name of root's record of tracectl's state segment.
const char kStateRecord[] = "tracectl.state";
// The fields defined further down take bytes 4 to 509, with 190 to 349 unused, which leaves two
// spare bytes at the end. The size is also part of what stateObject describes.
constexpr int kStateSize = 512;

// ---- messages ---------------------------------------------------------------

nl_catd g_cat = reinterpret_cast<nl_catd>(-1);
// Set when a message did not fit its buffer: the run then fails.
bool g_truncated = false;

// Returns def itself when no catalogue is open, and catgets returns def when set 1 has no such
// number, so a caller gets a usable text either way. The result often serves as a printf format: a
// translation must keep the conversions of def in the same order and type. The pointer may lie in
// the catalogue, so it must not be freed, nor used after catclose.
const char* catmsg(int num, const char* def) {
    if (g_cat == reinterpret_cast<nl_catd>(-1)) return def;
    return catgets(g_cat, 1, num, def);
}

// Formats message num into the 500-byte message buffer and writes it: plain
// to f, or as an error line on standard error. A message that does not fit is
// written cut and makes the run fail.
__attribute__((format(printf, 4, 0))) void vemit(bool errorLine, FILE* f, int num, const char* def, va_list ap) {
    char msg_buffer[500];
    int n = vsnprintf(msg_buffer, sizeof msg_buffer, catmsg(num, def), ap);
    // vsnprintf returns the length the whole text needs, so 500 or more means it was cut: 499
    // characters still fit beside the terminator. finish in main turns the flag into exit status 1
    // even when the action itself succeeded.
    if (n < 0 || static_cast<size_t>(n) >= sizeof msg_buffer) g_truncated = true;
    // After a formatting failure the content of the buffer cannot be relied on, so an empty text
    // is written in its place.
    if (n < 0) msg_buffer[0] = '\0';
    if (errorLine) {
        fprintf(stderr, "%s:\t%s\n", kLabel, msg_buffer);
        fflush(stderr);
    } else {
        fputs(msg_buffer, f);
        // Without the flush a redirected standard output would hold this text back while later
        // error lines already appear, and the order seen by the operator would change.
        fflush(f);
    }
}

// The format attribute makes the compiler check the arguments against def, so def should stay a
// string literal. The catalogue's replacement for it is not checked.
__attribute__((format(printf, 2, 3))) void errLine(int num, const char* def, ...) {
    va_list ap;
    va_start(ap, def);
    vemit(true, stderr, num, def, ap);
    va_end(ap);
}

// The counterpart of errLine for text without the label, on a stream the caller picks. The
// argument list is used up by vemit, so it is started and ended around that one call.
__attribute__((format(printf, 3, 4))) void plain(FILE* f, int num, const char* def, ...) {
    va_list ap;
    va_start(ap, def);
    vemit(false, f, num, def, ap);
    va_end(ap);
}

// The text is an argument of "%s", and a catalogue's message 5 takes the place of that "%s". The
// text has about 310 characters now; at 500 or more it would be cut and set g_truncated.
void usage() {
    plain(stderr, 5, "%s",
          "usage\t:\ttracectl\t  [-st]\t\n\t\t\t  [-sp]\n\t\t\t  [-ss [level]]\n\t\t\t  [-l class -e subsystem "
          "[subsystem]...] [-m pack_size]\n\t\t\t  [-tn kind [kind...]  -c dev_name \n\t\t\t       -e subsystem "
          "[subsystem]...[-tm maxsize] \n\t\t\t       [-f tr_name ] [-s limit]]\n\t\t\t  [-tf -e subsystem "
          "[subsystem]...]\n\t\t\t  [-fm 0|1|2  -c dev_name ]\n\n");
}

// As macros these texts reach errLine as literals, so their conversions are checked against the
// arguments. The catalogue number stands at the call, and calls that share a text, as those with
// M_NOTNUM do, must give the same number.
#define M_BADOPT "The option specified, %s, is not a valid option.\n\t\tRefer to the man page for tracectl for a description\n\t\tof the valid options.\n"
#define M_UNSUPP "The -%s option is not supported. Refer to the\n\t\tman page for tracectl for a description of the\n\t\tvalid options.\n"
#define M_TWICE "Only one -%s option is allowed on the command-line.\n\t\tRefer to the man page for tracectl for a description\n\t\tof this option.\n"
#define M_NEEDPARM "The -%s option requires a parameter. Refer\n\t\tto the man page of tracectl for a description of\n\t\tthis option.\n"
#define M_NOPARM "The -%s option does not expect a parameter.\n\t\tRefer to the man page for tracectl for a description\n\t\tof this option.\n"
#define M_MULTI "The -%s option does not accept multiple parameters.\n\t\tRefer to the man page for tracectl for a description\n\t\tof this option.\n"
#define M_MALLOC "An internal error occurred while processing this\n\t\trequest. The system might be temporarily out of memory.\n\t\tPlease retry this command. If the problem persists contact your\n\t\tsupport representative with the following information:\n\t\t\tMalloc failed to return buffer.\n"
#define M_NEEDINT "The -%s option requires an integer parameter.\n\t\tRefer to the man page for tracectl for a description\n\t\tof this option.\n"
// Takes the parameter first and the option second; both are strings, so the compiler cannot catch
// a swap.
#define M_BADPARM "The parameter %s is invalid for the option\n\t\t-%s. Refer to the man page for tracectl for\n\t\ta description of this option.\n"
#define M_UNKNOWN "An internal error occurred while processing this\n\t\trequest. Contact your support representative\n\t\twith the following information:\n\t\t\tUnknown error returned from TL:%d.\n"
#define M_NOTRACE "There is currently no tracing active. Run the following\n\t\tcommand to review tracing information:\n\t\t\ttracectl -ss TRACE\n"
#define M_NOPORT "An internal error occurred while processing this\n\t\trequest. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact \n\t\tyour support representative with the following information:\n\t\t\tAttempt to clean-up non-existent port.\n"
// Takes the name of the failing call and then errno, as accessState passes them.
#define M_STATESEG "An internal error occurred while processing this\n\t\trequest. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact your \n\t\tsupport representative with the following information:\n\t\t\tUnable to create or access tracectl shared\n\t\t\tmemory segment (%s, errno %d).\n"
#define M_SHORTENED "The trace/log file name specified is too long to append\n\t\tthe file suffixes. The file name has been truncated\n\t\tto the following: %s.\n"
#define M_TOOBIG "Warning: The size specified for switching the trace or \n\t\tlog files exceeded the system-imposed maximum value. The \n\t\tmaximum value of %d megabytes will be used instead.\n"
// Takes the short names of two options, which main gives in the order of its own list, not that of
// the command line.
#define M_CONFLICT "The -%s and -%s options cannot be specified at\n\t\tthe same time on the command-line. Issue a separate\n\t\tcommand for each of these options.\n"
#define M_NOTNUM "The parameter specified, %s, is not a valid\n\t\tnumeric parameter.\n"
#define M_NODIR "The directory of the trace file %s does not exist\n\t\tor is not a directory.\n"
#define M_TMNOF "The -tm option is not valid unless used with the\n\t\t-f option.\n"
#define M_SUPERUSER "This command requires superuser capabilities.\n\t\tContact your system administrator before proceeding.\n"
#define M_ALREADY "Warning: Tracing is already being output to %s.\n\t\tThe -f option is being ignored. In order to change\n\t\tthe destination of tracing output, tracing must first\n\t\tbe disabled using the -tf option.\n"
#define M_REQUIRES "The -%s option requires the additional option -%s.\n"
#define M_DEVIGNORED "Warning: The device_name specified in the command line doesn't\n\t\t  apply to the specified entity groups. Ignoring dev_name.\n"
#define M_NOCARD "The command line does not accept -c option\n\t\texcept for turning on tracing for X.25 subsystems. \n"
#define M_READERLEFT "The trace reader, process %d, did not end. End it by hand\n\t\tbefore starting the facility again.\n"
#define M_TOOSMALL "The size specified for the trace or log file\n\t\tis less than the system-imposed minimum value. The minimum\n\t\tvalue of %d Kbytes will be used instead.\n"

// ---- the library's errors, as the operator is told them ----------------------

struct TlErr {
    // The error number without type or errno. errorReport shifts it left by 16 before comparing,
    // so 0x402 matches a code whose masked part is 0x04020000.
    unsigned number;
    int msg;
    // The rows from 0x401 on hold one %d for errno, which is filled in just for codes of type
    // TLERR_SYSTEM. With another type the text is printed as it stands, %d included.
    const char* text;
};

// Searched from the top, and the first match wins. The rows share their indexes with g_errText,
// and a number without a row is reported through M_UNKNOWN.
const TlErr tl_err_tbl[] = {
    {0x001, 200, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tMaximum number of ports exceeded.\n"},
    {0x002, 201, "Invalid trace queue size specified. The valid range is\n\t\tfrom 1 to 512 Kbytes, and the default size is 32 Kbytes.\n"},
    {0x003, 202, "The subsystem name entered is not valid. Execute\n\t\tthe command \"tracectl -ss\" to get a list of the valid\n\t\tsubsystem names.\n"},
    {0x004, 203, "Enabling tracing for subsystem ALL requires that no\n\t\tsubsystems be currently enabled. Run the following\n\t\tcommand to determine which subsystems are currently\n\t\tenabled for tracing:\n\t\t\ttracectl -ss TRACE\n"},
    {0x005, 204, "This command requires superuser capabilities. Consult\n\t\tyour system administrator before proceeding.\n"},
    {0x006, 205, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tPort number received out of range.\n"},
    {0x00C, 208, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tInvalid control request.\n"},
    {0x00E, 209, "An internal error occurred in the tracing and logging\n\t\tfacilities. Please run the commands \"tracectl -stop\"\n\t\tand \"/etc/tracectl -start\". If the problem persists contact\n\t\tyour support representative with the following information:\n\t\t\tPort in bad state.\n"},
    {0x00F, 210, "The trace file for the card device specified has\n\t\talready been established by another user. Run the\n\t\tfollowing command to retrieve the the trace file name:\n\t\t\ttracectl -ss TRACE\n"},
    {0x011, 211, "No tracing has been enabled for the subsystem\n\t\tspecified. Run the following command to review which\n\t\tsubsystems are enabled for tracing:\n\t\t\ttracectl -ss TRACE\n"},
    {0x01A, 213, "Unable to start the daemon for reading trace (or log) data into\n\t\tthe output file. Ensure that the file /usr/QZ/bin/ntl_reader\n\t\tis executable by owner, group and others. If necessary, restore\n\t\tthis program from a backup or installation tape.\n"},
    {0x401, 220, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tCould not initialize semaphore (semctl, errno %d).\n"},
    {0x402, 221, "The tracing and logging facilities could not allocate\n\t\ta system semaphore. Contact your system administrator\n\t\tto remove any unneeded semaphores (if any) by running\n\t\tthe following commands:\n\t\t\tipcs -s\n\t\t\tipcrm -s sem_id\n\t\twhere sem_id is the value in the ID column after calling\n\t\tipcs. If the problem persists, contact your support\n\t\trepresentative with the following information:\n\t\t\t(semget, errno %d).\n"},
    {0x403, 222, "An internal error occurred in the tracing and logging\n\t\tfacilities. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact your \n\t\tsupport representative with the following information:\n\t\t\tPsem operation failed on semaphore (semop, errno %d).\n"},
    {0x404, 223, "An internal error occurred in the tracing and logging\n\t\tfacilities. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact your \n\t\tsupport representative with the following information:\n\t\t\tVsem operation failed on semaphore (semop, errno %d).\n"},
    {0x405, 224, "An internal error occurred in the tracing and logging\n\t\tfacilities. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact your \n\t\tsupport representative with the following information:\n\t\t\tCould not remove semaphore (semctl, errno %d).\n"},
    {0x406, 225, "An internal error occurred in the tracing and logging\n\t\tfacilities. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact your \n\t\tsupport representative with the following information:\n\t\t\tCould not access shared memory (shmat, errno %d).\n"},
    {0x408, 227, "An internal error occurred in the tracing and logging\n\t\tfacilities. Please execute the commands \"tracectl -stop\"\n\t\tand \"tracectl -start\". If the problem persists contact your \n\t\tsupport representative with the following information:\n\t\t\tCould not remove shared memory (shmctl, errno %d).\n"},
    {0x409, 228, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tCould not release shared memory (shmdt, errno %d).\n"},
    {0x40A, 229, "The tracing and logging facilities could not allocate\n\t\tshared memory. Contact your system administrator to\n\t\tremove any unneeded shared memory (if any) by running\n\t\tthe following commands:\n\t\t\tipcs -m\n\t\t\tipcrm -m shm_id\n\t\twhere shm_id is the value in the ID column after calling\n\t\tipcs. If the problem persists, contact your support\n\t\trepresentative with the following information:\n\t\t\t(shmget, errno %d).\n"},
    {0x40B, 230, "The tracing and logging facility has not yet been started\n\t\tTo start the facility, run the following command:\n\t\t\t\ttracectl -start\n\t\tIf the problem persists, contact your support representative with the \n\t\tfollowing information: \n\t\t\tShared memory tables removed. (shmget, errno %d).\n"},
    {0x452, 242, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tCould not open file (fopen, errno %d).\n"},
    {0x454, 244, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tCould not close file (fclose, errno %d).\n"},
    {0x455, 245, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tCould not unlink file (unlink, errno %d).\n"},
    {0x457, 247, "An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your support representative with\n\t\tthe following information:\n\t\t\tCould not create temporary file (mktemp, errno %d).\n"},
};
// Null until main has filled it through catmsg, so errorReport must not run before that loop.
const char* g_errText[sizeof tl_err_tbl / sizeof tl_err_tbl[0]];

// Takes a code apart in three: the number picks the row, the type decides whether the text is a
// format, and the low 16 bits hold errno. Number 0x402 of the system type with errno 28 gives a
// line that ends in "(semget, errno 28).".
void errorReport(err_num w) {
    unsigned masked = static_cast<unsigned>(w) & TLERR_NUM_MASK;
    for (size_t i = 0; i < sizeof tl_err_tbl / sizeof tl_err_tbl[0]; ++i) {
        if (tl_err_tbl[i].number << 16 != masked) continue;
        if ((static_cast<unsigned>(w) & TLERR_TYPE_MASK) == static_cast<unsigned>(TLERR_SYSTEM)) {
            char msg_buffer[500];
            // The format comes from the table or the catalogue at run time, so the compiler cannot
            // check it: one %d is the most it may hold.
            int n = snprintf(msg_buffer, sizeof msg_buffer, g_errText[i], w & 0xFFFF);
            if (n < 0 || static_cast<size_t>(n) >= sizeof msg_buffer) g_truncated = true;
            fprintf(stderr, "%s:\t%s\n", kLabel, n < 0 ? "" : msg_buffer);
        } else {
            // No argument is passed here, so the text goes through "%s" and a percent sign in it
            // is not read as a conversion.
            fprintf(stderr, "%s:\t%s\n", kLabel, g_errText[i]);
        }
        fflush(stderr);
        return;
    }
    errLine(412, M_UNKNOWN, static_cast<int>(masked));
}

// ---- tables -------------------------------------------------------------------

struct Parm {
    const char* name;
    // The meaning depends on the slice the row belongs to: a status level, a class bit, a trace
    // kind bit or a subsystem id. -1 stands for all subsystems and also fills the unused rows.
    long value;
};

// The entity option searches up to row 147, so the table cannot shrink below 148 rows unless
// mainarg changes with it.
constexpr int kParmRows = 149;
Parm parm_tbl[kParmRows];

// Copies the 38 fixed rows and fills the rest with "NULL" and -1. The row order is a contract, as
// mainarg names slices of the table: 0 to 2 for -ss, 3 to 10 for -l, 11 to 19 for -tn, 20 to 147
// for -e. That is how ERROR can be 4 under -l, at row 5, and 0x02000000 under -tn, at row 16, and
// ALL 3 under -ss but -1 under -e. A row put in the middle shifts the slices after it.
void fillParmTable() {
    static const Parm fixed[] = {
        {"ALL", 3}, {"TRACE", 2}, {"LOG", 1},
        {"INFORMATIVE", 1}, {"WARNING", 2}, {"ERROR", 4}, {"DISASTER", 8},
        {"I", 1}, {"W", 2}, {"E", 4}, {"D", 8},
        {"PDUIN", 0x20000000L}, {"PDUOUT", 0x10000000L}, {"HDRIN", 0x80000000L}, {"HDROUT", 0x40000000L},
        {"STATE", 0x04000000L}, {"ERROR", 0x02000000L}, {"PROC", 0x08000000L}, {"LOGGING", 0x01000000L},
        {"LOOPBACK", 0x00800000L},
        {"TEST_ID_1", 96}, {"TEST_ID_2", 97}, {"FORMATTER", 127}, {"SNMP", 76}, {"CMOT", 77}, {"QZE", 78},
        {"QZC", 79}, {"QZW", 80}, {"QZD", 81}, {"QZS", 82}, {"QZCAPI", 83}, {"QZEXTERNAL", 84}, {"QZWAPI", 85},
        {"ALL", -1}, {"NON_IP", 50}, {"DISTMAN", 51}, {"SECURITY", 52}, {"COLLECTION", 53},
    };
    const int nfixed = sizeof fixed / sizeof fixed[0];
    for (int i = 0; i < kParmRows; ++i) {
        Parm p = i < nfixed ? fixed[i] : Parm{"NULL", -1};
        p.name = catmsg(75 + i, p.name);
        parm_tbl[i] = p;
    }
}

// The ids that bindFlags marks with exclusive_subsys_bit. The leading -1 is the ALL of the entity
// slice, so binding all subsystems is marked too.
const int exclusive[] = {-1, 119, 98, 99, 100, 116, 121, 122, 123, 124};

bool isExclusive(long id) {
    for (int e : exclusive)
        if (e == id) return true;
    return false;
}

struct InitialClass {
    // Bits as in the -l slice: 1 informative, 2 warning, 4 error, 8 disaster.
    unsigned cls;
    int id;
};
// The classes setupLogging sets after enabling; ids not listed are left as enabling made them. 12
// is 8 + 4, disaster and error; 13 adds informative and 14 adds warning. The loop ends at id -1,
// so new rows go before the last one.
const InitialClass initial_log_class[] = {
    {8, 96}, {8, 97}, {8, 127}, {12, 76}, {12, 77}, {12, 78}, {12, 79}, {12, 80}, {12, 81}, {12, 83},
    {12, 84}, {12, 85}, {12, 50}, {13, 82}, {14, 51}, {14, 52}, {14, 53}, {0, -1},
};

const int logportsize = 8;
// Passed to ntl_start_reader in the place where a trace passes its limit from traceLimit, which
// counts in KB and also defaults to 1000.
const int logmaxspace = 1000;
const int logconsole = 1;
// A base name without suffix. Its last part has just the 8 characters setupLogging allows; a
// longer one would be cut, with a warning at each start.
const char logfilename[] = "/usr/QZ/log/tracectl";

// How many parameters an option takes; parse enforces it before it reads any of them.
enum Rule { NoParm, One, OneOrMore, NoneOrOne };
// How parse reads a parameter. KNames looks it up in the option's slice of parm_tbl, KNamesOrInt
// does so unless the word begins with a digit, and KText puts it in text instead of values.
enum Kind { KNone, KInt, KNames, KNamesOrInt, KText };
// The values index mainarg and, up to O_L, the actions array in main, and they give the catalogue
// numbers 10 + k and 35 + k of the option names. A change of order has to be made in all these
// places, and an option without an action of its own belongs after O_L.
enum Opt { O_E, O_FM, O_ST, O_SP, O_SS, O_TN, O_TF, O_L, O_C, O_TM, O_F, O_M, O_S, O_COUNT };

// The first fields say what parse accepts for an option; seen, values and text hold what it found.
// The actions read their input from here, not from argv.
struct mainarg_type {
    const char* lname;
    const char* sname;
    Rule rule;
    Kind kind;
    // First and last row of the option's slice of parm_tbl, both included. Just nameRule reads
    // them, so they mean nothing for options that take no names.
    int lo, hi;
    // Set as soon as the option is met, before its parameters are checked. It tells that -ss was
    // given even when its level was left out and values is empty.
    bool seen;
    std::vector<long> values;  // newest first
    std::string text;
};

// The rows stand in the order of Opt. Both names are defaults that main passes through the
// catalogue before parse compares with them.
mainarg_type mainarg[O_COUNT] = {
    {"entity", "e", OneOrMore, KNames, 20, 147, false, {}, {}},
    {"firmlog", "fm", One, KInt, 0, 0, false, {}, {}},
    {"start", "st", NoParm, KNone, 0, 0, false, {}, {}},
    {"stop", "sp", NoParm, KNone, 0, 0, false, {}, {}},
    {"status", "ss", NoneOrOne, KNames, 0, 2, false, {}, {}},
    {"traceon", "tn", OneOrMore, KNamesOrInt, 11, 19, false, {}, {}},
    {"traceoff", "tf", NoParm, KNone, 0, 0, false, {}, {}},
    {"log", "l", OneOrMore, KNamesOrInt, 3, 10, false, {}, {}},
    {"card", "c", One, KText, 0, 0, false, {}, {}},
    {"tracemax", "tm", One, KText, 0, 0, false, {}, {}},
    {"file", "f", One, KText, 0, 0, false, {}, {}},
    {"m", "m", One, KInt, 0, 0, false, {}, {}},
    {"size", "s", One, KInt, 0, 0, false, {}, {}},
};

// ---- command line ---------------------------------------------------------------

// hexadecimal after "0x", octal after a leading 0, else decimal
bool numberRule(const char* s, long* out) {
    // 0x1F gives 31, 010 gives 8 and 12 gives 12. *out is left alone when the text is refused.
    int base = 10;
    if (s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s += 2;
    } else if (s[0] == '0') {
        base = 8;
    }
    // Refuses "0x" with nothing after it and an empty text. A lone "0" still has its digit at this
    // point and is read by the loop as 0.
    if (!*s) return base == 8;  // "0" alone
    unsigned long v = 0;
    for (; *s; ++s) {
        int d;
        if (*s >= '0' && *s <= '9') d = *s - '0';
        else if (*s >= 'a' && *s <= 'f') d = *s - 'a' + 10;
        else if (*s >= 'A' && *s <= 'F') d = *s - 'A' + 10;
        else return false;
        // The base limits the digits: 08 is refused because 8 is not octal, and 12a because a
        // counts as 10 in base 10.
        if (d >= base) return false;
        v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // Tested after each digit, so v is at most 0xFFFFFFFF before the next multiplication and
        // cannot wrap in a 64-bit long. The largest number accepted fills a 32-bit mask.
        if (v > 0xFFFFFFFFul) return false;
    }
    *out = static_cast<long>(v);
    return true;
}

// Compares whole words within the option's slice. parse has turned the word to upper case by then,
// so a table name must be in upper case to be found. The first match wins, and *out stays
// untouched when there is none.
bool nameRule(mainarg_type& o, const char* parm, long* out) {
    for (int r = o.lo; r <= o.hi; ++r) {
        if (strcmp(parm_tbl[r].name, parm) == 0) {
            *out = parm_tbl[r].value;
            return true;
        }
    }
    return false;
}

// Walks argv once: an option word, then its parameters up to the next option, checked against the
// option's row and stored there. The first mistake prints the usage, then the reason, and ends the
// walk. Words are folded to one case inside argv itself, so a message can show the folded form.
// Whether the options fit together is left to main and the actions.
bool parse(int argc, char** argv) {
    const char* prefix = catmsg(1, "-");
    size_t plen = strlen(prefix);
    // An empty prefix would match any word, which the length test rules out. A negative number
    // cannot be a parameter: in "-s -5" the second word is taken as an option named 5.
    auto isOption = [&](const char* w) { return strncmp(w, prefix, plen) == 0 && plen > 0; };
    int i = 1;
    while (i < argc) {
        char* word = argv[i];
        if (!isOption(word)) {
            usage();
            errLine(400, M_BADOPT, word);
            return false;
        }
        // Steps over one character, so the catalogue's prefix must be one character long.
        char* name = word + 1;
        for (char* c = name; *c; ++c) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
        int which = -1;
        for (int k = 0; k < O_COUNT; ++k) {
            if (strcmp(name, mainarg[k].lname) == 0 || strcmp(name, mainarg[k].sname) == 0) {
                which = k;
                break;
            }
        }
        if (which < 0) {
            usage();
            errLine(401, M_UNSUPP, name);
            return false;
        }
        mainarg_type& o = mainarg[which];
        // The long and short names lead to the same row, so -st together with -start counts as a
        // repeat too.
        if (o.seen) {
            usage();
            errLine(402, M_TWICE, o.sname);
            return false;
        }
        o.seen = true;
        std::vector<char*> parms;
        // Leaves i at the next option word or at argc. The outer loop does not advance i itself,
        // so it goes on from there.
        for (++i; i < argc && !isOption(argv[i]); ++i) parms.push_back(argv[i]);
        if (parms.empty() && o.rule != NoParm && o.rule != NoneOrOne) {
            usage();
            errLine(403, M_NEEDPARM, o.sname);
            return false;
        }
        if (!parms.empty() && o.rule == NoParm) {
            usage();
            errLine(404, M_NOPARM, o.sname);
            return false;
        }
        // The count is settled before any value is read, so a surplus parameter is reported even
        // when the first one is bad as well.
        if (parms.size() > 1 && (o.rule == One || o.rule == NoneOrOne)) {
            usage();
            errLine(405, M_MULTI, o.sname);
            return false;
        }
        for (char* p : parms) {
            bool digit = isdigit(static_cast<unsigned char>(p[0])) != 0;
            // Device names, file names and paths keep their case, as their options begin with c or
            // f. A word that begins with a digit is also left as typed, which keeps the m or k of
            // a -tm limit in the lower case traceLimit looks for.
            if (name[0] != 'c' && name[0] != 'f' && !digit)
                for (char* c = p; *c; ++c) *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
            long v = 0;
            switch (o.kind) {
                case KInt:
                    // Tests the first character alone, so 12x passes here and is then refused by
                    // numberRule with the other message.
                    if (!digit) {
                        usage();
                        errLine(407, M_NEEDINT, o.sname);
                        return false;
                    }
                    if (!numberRule(p, &v)) {
                        usage();
                        errLine(431, M_NOTNUM, p);
                        return false;
                    }
                    o.values.insert(o.values.begin(), v);
                    break;
                case KNames:
                    if (!nameRule(o, p, &v)) {
                        usage();
                        errLine(408, M_BADPARM, p, o.sname);
                        return false;
                    }
                    // New values go in front, so the word typed last is handled first: -e SNMP
                    // CMOT is kept as 77, 76.
                    o.values.insert(o.values.begin(), v);
                    break;
                case KNamesOrInt:
                    // The first character decides how the word is read, so a name in these slices
                    // must not begin with a digit. -l 12 sets the same bits as -l ERROR DISASTER,
                    // 4 and 8.
                    if (digit ? !numberRule(p, &v) : !nameRule(o, p, &v)) {
                        usage();
                        if (digit)
                            errLine(431, M_NOTNUM, p);
                        else
                            errLine(408, M_BADPARM, p, o.sname);
                        return false;
                    }
                    o.values.insert(o.values.begin(), v);
                    break;
                case KText:
                    // The options of this kind take exactly one parameter, so no earlier text is
                    // overwritten.
                    o.text = p;
                    break;
                case KNone:
                    break;
            }
        }
    }
    return true;
}

// ---- the state segment ----------------------------------------------------------

char* g_state = nullptr;
// Byte offsets in the segment; the sizes stand at the putField calls, 26 bytes for the first and
// 80 for the others. The segment outlives the run that wrote it, so a changed layout would misread
// what an earlier run stored.
constexpr int kOffStart = 4, kOffCard24 = 30, kOffCard25 = 110, kOffLogName = 350, kOffTraceOut = 430;

// Longer texts are cut to the field.
void putField(int off, int size, const char* text) {
    // size counts the terminator: a field of 80 keeps 79 characters and its zero lands at off + 79
    // at the latest. g_state must be attached by now.
    const size_t n = strnlen(text, static_cast<size_t>(size) - 1);
    memcpy(g_state + off, text, n);
    g_state[off + static_cast<int>(n)] = '\0';
}

qzipc::Expect stateObject() {
    // Taking and removing the segment both go through this one description, so the kind, mode and
    // size they name cannot drift apart.
    qzipc::Expect e{qzipc::Kind::shm, 0600};
    e.size = kStateSize;
    return e;
}

// Attaches the segment once per run; later calls return at once. An action calls it before using
// g_state, because putField and the status texts use that pointer unchecked.
bool accessState() {
    if (g_state) return true;
    // Only the superuser runs tracectl: nobody else needs the segment, which
    // is found through root's record alone.
    int id = qzipc::takeOrMake(kStateRecord, stateObject());
    if (id == -1) {
        errLine(427, M_STATESEG, "shmget", errno);
        return false;
    }
    void* p = shmat(id, nullptr, 0);
    // shmat reports failure with the pointer value -1, not with null. The zero flags above ask for
    // reading and writing.
    if (p == reinterpret_cast<void*>(-1)) {
        errLine(427, M_STATESEG, "shmat", errno);
        return false;
    }
    g_state = static_cast<char*>(p);
    return true;
}

void removeState() {
    if (g_state) shmdt(g_state);
    // Keeps finish in main from detaching a second time.
    g_state = nullptr;
    qzipc::removeOwned(kStateRecord, stateObject());
}

// ---- library helpers ------------------------------------------------------------

tl_ctl_flag_type ctlFlags(bool log) {
    // The braces zero the other bits, so trace_log_bit alone tells the sides apart: 1 for log, 0
    // for trace.
    tl_ctl_flag_type f{};
    f.trace_log_bit = log ? 1 : 0;
    return f;
}

tl_bind_type bindFlags(long id) {
    tl_bind_type f{};
    // Bind and unbind both take their flags from here, so an id carries the same exclusive mark in
    // each call.
    f.exclusive_subsys_bit = isExclusive(id) ? 1 : 0;
    return f;
}

tl_status_type* newStatus() {
    // Zeroed, so the counts read 0 until the library fills them in. The caller frees it, and on
    // null need not report anything further.
    auto* s = static_cast<tl_status_type*>(calloc(1, sizeof(tl_status_type)));
    if (!s) errLine(406, M_MALLOC);
    return s;
}

// Finds the first port of a kind: 1 found, 0 none, -1 failure (reported).
int findPort(bool log, int* port, int* bind_ct) {
    // *port and *bind_ct are written just for a result of 1, so callers give them starting values.
    // Entry 0 is taken and further ports are not looked at.
    tl_status_type* s = newStatus();
    if (!s) return -1;
    err_num st = 0;
    if (ntl_control(-1, nullptr, get_status, s, ctlFlags(log), -1, &st) != 0) {
        errorReport(st);
        free(s);
        return -1;
    }
    int found = s->port_ct > 0 ? 1 : 0;
    if (found) {
        *port = s->tl_port_status[0].port_num;
        *bind_ct = s->tl_port_status[0].bind_ct;
    }
    free(s);
    return found;
}

// Takes the port's subsystems from its status entry, disables and unbinds each, then deletes the
// port. The delete is tried even when the status could not be had or did not list the port, but
// the result is then still false. Errors are reported here, so a caller need not report them.
bool deletePort(int port, bool log, const char* device) {
    bool ok = true;
    tl_status_type* s = newStatus();
    err_num st = 0;
    if (!s) {
        ok = false;
    } else if (ntl_control(-1, device, get_status, s, ctlFlags(log), -1, &st) != 0) {
        errorReport(st);
        ok = false;
    } else {
        const tl_port_status_type* ps = nullptr;
        // port_ct says how many entries are filled; the second bound keeps the index within the
        // limit for ports whatever that count says.
        for (int i = 0; i < s->port_ct && i < NTL_MAX_PORTS; ++i)
            if (s->tl_port_status[i].port_num == port) ps = &s->tl_port_status[i];
        if (!ps) {
            errLine(426, M_NOPORT);
            ok = false;
        } else {
            for (int k = 0; k < ps->bind_ct && k < NTL_MAX_SUBSYS; ++k) {
                int id = ps->tl_ss_status[k].ss_id;
                // The results are dropped: a subsystem that cannot be disabled or unbound must not
                // keep the others, or the port, from being removed.
                ntl_control(id, device, disable, nullptr, ctlFlags(log), -1, &st);
                ntl_unbind(port, id, bindFlags(id), &st);
            }
        }
    }
    // s is null here when newStatus failed, which free accepts.
    free(s);
    tl_delete_flag_type df{};
    df.trace_log_bit = log ? 1 : 0;
    if (ntl_delete(port, -1, df, &st) != 0) {
        errorReport(st);
        return false;
    }
    return ok;
}

// Cuts the last part of a path name to n characters.
std::string shorten(const std::string& name, size_t n) {
    // Cutting after the last slash leaves the directory as it was: /tmp/averylongname with n 9
    // becomes /tmp/averylong. The cut brings a warning, not a failure. Callers use 8 before
    // ".LOG0x" and 9 before ".TRCx", so the last part ends up with at most 14 characters either
    // way.
    size_t slash = name.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    if (name.size() - start <= n) return name;
    std::string cut = name.substr(0, start + n);
    errLine(428, M_SHORTENED, cut.c_str());
    return cut;
}

// The device text the trace actions pass to the library. main copies it from -c and actEntity may
// empty it before those actions read it.
std::string g_device;

bool traceDirectoryExists(const std::string& file) {
    size_t slash = file.rfind('/');
    // "trace" gives ".", "/trace" gives "/" and "/tmp/x/trace" gives "/tmp/x". Without the case
    // for slash 0, a file in the root directory would leave an empty path, which stat refuses.
    std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ---- actions ----------------------------------------------------------------------

bool actEntity() {
    // Without -fm the device is ignored: one warning per entity, and g_device is emptied. The
    // trace actions require -e, so they then pass an empty device. The warnings do not fail the
    // run.
    if (mainarg[O_C].seen && !mainarg[O_FM].seen) {
        for (size_t i = 0; i < mainarg[O_E].values.size(); ++i) errLine(441, M_DEVIGNORED);
        if (!mainarg[O_E].values.empty()) g_device.clear();
    }
    return true;
}

// Whether root's reader of port reads it: the installed reader maps the
// port's segment as root, and root's own record of the port's reader names
// a process that is that reader, neither stopped nor stuck on one record.
bool readerReads(int port) { return ntl_reader_runs(port) == 1 && ntlrun::look(port) == ntlrun::State::reads; }

// How long root's stop lets its readers drain what is queued and end
// before it ends them: a reader reads a record in a line's worth of work.
constexpr int kReaderGraceMs = 3000;

// Ends the readers root's records name that the stop did not end; false
// (and each named) when one could not be ended.
bool endReaders() {
    std::vector<pid_t> left;
    if (ntlrun::endReaders(kReaderGraceMs, nullptr, &left)) return true;
    for (pid_t pid : left) errLine(448, M_READERLEFT, static_cast<int>(pid));
    return false;
}

// Creates the port, binds and enables ids 0 to NTL_MAX_SUBSYS - 1, sets the classes and starts the
// reader. A step runs only while ok holds, so st still has the code of the first failure when it
// is reported at the end. The wait for the reader makes at most 500 looks 10 ms apart, about five
// seconds, and running out of looks is not a failure here.
bool setupLogging() {
    err_num st = 0;
    tl_create_type cf{};
    cf.trace_log_bit = 1;
    int port = -1;
    if (ntl_create(cf, logportsize, &port, &st) != 0) {
        errorReport(st);
        return false;
    }
    bool ok = true;
    for (int id = 0; id < NTL_MAX_SUBSYS && ok; ++id)
        if (ntl_bind(port, id, bindFlags(id), &st) != 0) ok = false;
    for (int id = 0; id < NTL_MAX_SUBSYS && ok; ++id)
        if (ntl_control(id, nullptr, enable, nullptr, ctlFlags(true), -1, &st) != 0) ok = false;
    for (const InitialClass* r = initial_log_class; ok && r->id != -1; ++r) {
        // Bit 8 is set whatever the row says, so disaster messages stay on; the row adds the lower
        // three bits, as 12 gives 8 | 4.
        set_of_32 mask = 8u | (r->cls & 7u);
        if (ntl_control(r->id, nullptr, set_class, &mask, ctlFlags(true), -1, &st) != 0) ok = false;
    }
    if (ok) {
        std::string base = shorten(logfilename, 8);
        // This text is for the status report. The reader is given the base name without the
        // suffix.
        putField(kOffLogName, 80, (base + ".LOG0x").c_str());
        tl_reader_type rf{};
        rf.trace_log_bit = 1;
        rf.force_write_bit = 1;
        rf.console_bit = logconsole != 0;
        if (ntl_start_reader(nullptr, 0, rf, base.c_str(), logmaxspace, &st) != 0) ok = false;
    }
    // The start ends once the reader reads its port, so that the status
    // taken next tells what runs (a reader that never comes is what that
    // status then says).
    for (int look = 0; ok && look < 500 && !readerReads(port); ++look) usleep(10000);
    if (!ok) {
        // Told before deletePort runs, since that may report errors of its own.
        errorReport(st);
        deletePort(port, true, nullptr);
        return false;
    }
    plain(stdout, 511, "Done. \n");
    return true;
}

bool actStart() {
    if (!accessState()) return false;
    plain(stdout, 516, "Initializing the Tracing and Logging...\n");
    err_num st = 0;
    if (ntl_init(nullptr, &st) != 0) {
        errorReport(st);
        return false;
    }
    // A code can come with a successful return. It is shown to the operator and the start goes on.
    if (st != 0) errorReport(st);
    // Cleared once ntl_init has succeeded, so a refused start leaves the stored texts alone, and
    // before setupLogging, which writes the log name here. Clearing later would lose that name.
    memset(g_state, 0, kStateSize);
    if (!setupLogging()) {
        // setupLogging has already reported its failure and tried to delete any port it made, so
        // the result of this clean-up is not looked at.
        tl_clean(&st);
        return false;
    }
    time_t now = time(nullptr);
    char tbuf[32];
    // The text of ctime_r takes 26 bytes with its newline and terminator, just the size of the
    // field. It returns null for a time it cannot convert, and the field is then left empty.
    putField(kOffStart, 26, ctime_r(&now, tbuf) ? tbuf : "");
    putField(kOffCard24, 80, "");
    putField(kOffCard25, 80, "");
    return true;
}

// Takes down the log port, the trace port, the library's objects, the readers and last the state
// segment. A port that does not exist is no error. After a failure the stop still goes on to
// tl_clean and endReaders, but it returns false and keeps the segment.
bool actStop() {
    if (!accessState()) return false;
    bool ok = true;
    int port = -1, bound = 0;
    int f = findPort(true, &port, &bound);
    if (f < 0) {
        ok = false;
    } else {
        // The trace port is tried even when the log port could not be deleted. A failed look for
        // the log port skips both.
        if (f == 1 && !deletePort(port, true, nullptr)) ok = false;
        f = findPort(false, &port, &bound);
        if (f < 0 || (f == 1 && !deletePort(port, false, nullptr))) ok = false;
    }
    err_num st = 0;
    if (!ok) {
        // The cause has been reported by now and the stop has failed, so these two calls clean up
        // what they can and their results change nothing.
        tl_clean(&st);
        endReaders();
        return false;
    }
    if (tl_clean(&st) != 0) {
        errorReport(st);
        endReaders();
        return false;
    }
    // A reader that has not ended by now (one busy for good on a record, or
    // stopped) is ended: the stop leaves nothing of the facility running.
    if (!endReaders()) return false;
    // Reached when each step before it has succeeded, so a failed stop can be repeated with the
    // stored texts still there.
    removeState();
    return true;
}

// With bit 8 set, the lower three bits index the table: 12 gives entry 4, ERROR DISASTER, and 11
// gives entry 3, INFORMATIVE WARNING DISASTER. The blanks keep each word in its own column. A mask
// outside 8 to 15 gives an empty text instead of an index outside the table.
const char* classText(set_of_32 m) {
    static const char* const texts[8] = {
        "                          DISASTER", "INFORMATIVE               DISASTER",
        "            WARNING       DISASTER", "INFORMATIVE WARNING       DISASTER",
        "                    ERROR DISASTER", "INFORMATIVE         ERROR DISASTER",
        "            WARNING ERROR DISASTER", "INFORMATIVE WARNING ERROR DISASTER",
    };
    return m >= 8 && m <= 15 ? texts[m - 8] : "";
}

// Serves both halves of the status. s must hold the get_status answer for the side that log names,
// because the flag picks the heading and which mask, class or kind, is printed.
void portReport(const tl_status_type* s, bool log) {
    if (s->port_ct <= 0) {
        plain(stdout, 503, "No Subsystems Active\n");
        return;
    }
    for (int i = 0; i < s->port_ct && i < NTL_MAX_PORTS; ++i) {
        const tl_port_status_type& ps = s->tl_port_status[i];
        plain(stdout, 506, "User's ID:\t\t%d", ps.uid);
        plain(stdout, 504, "\tBuffer Size:\t\t%d\n", ps.buf_size);
        plain(stdout, 505, "Messages Dropped:\t%d\tMessages Queued:\t%d\n\n", ps.msg_dropped, ps.msg_queued);
        if (log)
            plain(stdout, 507, "Subsystem Name:\t\t\tLog Class:\n");
        else
            plain(stdout, 508, "Subsystem Name:\t\t\tTrace Mask:\n");
        for (int k = 0; k < ps.bind_ct && k < NTL_MAX_SUBSYS; ++k) {
            const tl_ss_status_type& ss = ps.tl_ss_status[k];
            const char* name = nullptr;
            // Turns an id back into a name by searching the subsystem slice, so 76 finds SNMP at
            // row 23. Unused rows hold -1 and match no id from 0 up.
            for (int r = 20; r <= 146 && !name; ++r)
                if (parm_tbl[r].value == ss.ss_id) name = parm_tbl[r].name;
            // Ids without a name in the table are left out, although a start binds them as well,
            // so the list can be shorter than bind_ct.
            if (!name) continue;
            std::string line = name;
            // Pads to 39 characters to line up the second column. A longer name is kept whole and
            // shifts its own line.
            if (line.size() < 39) line.append(39 - line.size(), ' ');
            // The longest text of classText has 34 characters, so 64 bytes hold it with the
            // newline.
            char tail[64];
            if (log)
                snprintf(tail, sizeof tail, "%s\n", classText(ss.class_mask));
            else
                snprintf(tail, sizeof tail, "%x\n", ss.kind_mask);
            line += tail;
            fputs(line.c_str(), stdout);
        }
        // The rows went out through fputs, without the flush that plain does, so they are flushed
        // here before other messages follow.
        fflush(stdout);
    }
}

// Whether every port of the report has its reader (and, for the log, that
// there is a port at all): otherwise the port is in a bad state, and so the
// status says.
bool readersRun(const tl_status_type* s, bool portNeeded) {
    // On the log side a report without any port counts as a fault. On the trace side it just means
    // that nothing is being traced.
    bool all = s->port_ct > 0 || !portNeeded;
    for (int i = 0; i < s->port_ct && i < NTL_MAX_PORTS; ++i)
        if (!readerReads(s->tl_port_status[i].port_num)) all = false;
    // One error for the whole report, however many ports lack a reader.
    if (!all) errorReport(tlerr_encode(0, TLERR(TL_PORT_STATE), 0));
    return all;
}

// Level 1 shows the log side, 2 the trace side and 3 both; 3 is also used when -ss has no
// parameter. A missing reader does not cut the report short but makes the command fail at the end,
// while a failed status call for the log skips the trace side.
bool actStatus() {
    if (mainarg[O_C].seen) {
        errLine(445, M_NOCARD);
        usage();
        return false;
    }
    if (!accessState()) return false;
    tl_status_type* s = newStatus();
    if (!s) return false;
    long level = mainarg[O_SS].values.empty() ? 3 : mainarg[O_SS].values.front();
    err_num st = 0;
    bool ok = true;
    bool readers = true;
    if (level != 2) {
        if (ntl_control(-1, nullptr, get_status, s, ctlFlags(true), -1, &st) != 0) {
            errorReport(st);
            ok = false;
        } else {
            plain(stdout, 502, "\nLogging Information:\n");
            plain(stdout, 514, "Log Filename:\t\t\t%s\n", g_state + kOffLogName);
            portReport(s, true);
            // A started facility has its log port and its reader.
            if (!readersRun(s, true)) readers = false;
        }
    }
    if (ok && (level == 2 || level == 3)) {
        // The same structure is used for the trace side; clearing it keeps counts and entries of
        // the log report out of the second one.
        memset(s, 0, sizeof *s);
        if (ntl_control(-1, nullptr, get_status, s, ctlFlags(false), -1, &st) != 0) {
            errorReport(st);
            ok = false;
        } else {
            plain(stdout, 509, "\n\nTracing Information:\n\n");
            plain(stdout, 515, "Trace Filename:\t\t\t%s\n", g_state + kOffTraceOut);
            portReport(s, false);
            if (!readersRun(s, false)) readers = false;
        }
    }
    free(s);
    return ok && readers;
}

// -1 stands for no size given, the value the other ntl_control calls pass in this place.
int packetSize() { return mainarg[O_M].seen && !mainarg[O_M].values.empty() ? static_cast<int>(mainarg[O_M].values.front()) : -1; }

// The -tm limit in KB; false when its text is not digits followed by m, k or
// nothing.
bool traceLimit(int* limit) {
    // 5m gives 5120, while 200k and 200 both give 200. 200m comes to 204800 and is lowered to
    // 99999, and 50 is raised to 100; both changes bring a warning and the result is still true.
    if (!mainarg[O_TM].seen) {
        *limit = 1000;
        return true;
    }
    const char* p = mainarg[O_TM].text.c_str();
    long v = 0;
    bool any = false;
    while (isdigit(static_cast<unsigned char>(*p))) {
        any = true;
        // Once v has reached 100000000, further digits are read but not added. v then stays below
        // 1000000000, so with a 64-bit long the product by 1024 cannot overflow, and the result is
        // over the cap in any case.
        if (v < 100000000L) v = v * 10 + (*p - '0');
        ++p;
    }
    if (!any) return false;
    // Just the lower-case letter is known, and parse leaves a word that begins with a digit as
    // typed, so 5M is refused.
    if (*p == 'm') {
        v *= 1024;
        ++p;
    } else if (*p == 'k') {
        ++p;
    }
    // Anything after the one unit letter is refused, as in 5mb.
    if (*p) return false;
    if (v > 99999) {
        v = 99999;
        errLine(429, M_TOOBIG, 99999);
    } else if (v < 100) {
        v = 100;
        errLine(446, M_TOOSMALL, 100);
    }
    *limit = static_cast<int>(v);
    return true;
}

// The call that finds no trace port creates one and, once the named subsystems are bound and
// enabled, starts its reader. Later calls add subsystems to that port and leave its reader and
// file as they are. A failure deletes a port made by this call; on an older port the subsystems
// handled before the failing one stay enabled.
bool actTraceOn() {
    g_device = mainarg[O_C].seen ? g_device : "";
    if (!mainarg[O_E].seen) {
        usage();
        errLine(437, M_REQUIRES, "tn", "e");
        return false;
    }
    if (!accessState()) return false;
    int port = -1, bound = 0;
    int f = findPort(false, &port, &bound);
    if (f < 0) return false;
    // The reader opens the file only after this command has ended, where
    // nobody would see its failure: a directory that is not there is
    // refused here, before anything is created.
    if (f == 0 && mainarg[O_F].seen && !traceDirectoryExists(mainarg[O_F].text)) {
        errLine(447, M_NODIR, mainarg[O_F].text.c_str());
        return false;
    }
    bool created = false;
    err_num st = 0;
    if (f == 0) {
        tl_create_type cf{};
        int size = mainarg[O_S].values.empty() ? 0 : static_cast<int>(mainarg[O_S].values.front());
        if (ntl_create(cf, size, &port, &st) != 0) {
            errorReport(st);
            return false;
        }
        created = true;
    }
    set_of_32 mask = 0;
    // -tn PDUIN PDUOUT gives 0x20000000 | 0x10000000 = 0x30000000, and each named subsystem gets
    // this same mask.
    for (long v : mainarg[O_TN].values) mask |= static_cast<set_of_32>(v);
    // Points into g_device, which must not change while dev is in use. Without a device this is an
    // empty string, not null.
    const char* dev = g_device.c_str();
    long lastId = 0;
    bool loopOk = true;
    for (long id : mainarg[O_E].values) {
        lastId = id;
        // TL_EXCLUSIVE is tolerated for a single subsystem, which then goes on to be enabled. For
        // -1, all subsystems, it ends the request like any other failure.
        if (ntl_bind(port, static_cast<int>(id), bindFlags(id), &st) != 0 &&
            !(TLERR_NUMBER(st) == TL_EXCLUSIVE && id >= 0)) {
            loopOk = false;
            break;
        }
        if (ntl_control(static_cast<int>(id), dev, enable, &mask, ctlFlags(false), packetSize(), &st) != 0) {
            loopOk = false;
            break;
        }
        if (ntl_control(static_cast<int>(id), dev, set_kind, &mask, ctlFlags(false), packetSize(), &st) != 0) {
            if (created) deletePort(port, false, dev);
            errorReport(st);
            // The codes of the undoing go here and are not read, since the failure of set_kind is
            // what the operator has been told.
            err_num ig = 0;
            ntl_control(static_cast<int>(id), dev, disable, nullptr, ctlFlags(false), packetSize(), &ig);
            ntl_unbind(port, static_cast<int>(id), bindFlags(id), &ig);
            return false;
        }
    }
    if (!loopOk) {
        err_num failed = st;
        if (created) deletePort(port, false, dev);
        errorReport(failed);
        return false;
    }
    // The reader comes last, when the port is fully set up. -f and -tm take effect just here: on a
    // port that was already there, -f brings a warning and -tm is not read.
    if (created) {
        std::string out;
        int limit = 0;
        bool toFile = mainarg[O_F].seen;
        if (toFile) {
            std::string name = mainarg[O_F].text.substr(0, 80);
            name = shorten(name, 9);
            if (!traceLimit(&limit)) {
                usage();
                // The port has to go again on each failure from here on. Left without a reader, it
                // would be found by the next -tn, which would then not start one.
                deletePort(port, false, dev);
                return false;
            }
            putField(kOffTraceOut, 80, (name + ".TRCx").c_str());
            out = name;
        } else {
            if (mainarg[O_TM].seen) {
                errLine(432, M_TMNOF);
                deletePort(port, false, dev);
                return false;
            }
            // The status shows this word as the trace file name when there is no -f.
            putField(kOffTraceOut, 80, "stdout");
        }
        tl_reader_type rf{};
        rf.force_write_bit = 1;
        // lastId is the subsystem typed first, as the values are kept newest first: for -e SNMP
        // CMOT it is 76. Without -f the file name is null and limit stays 0.
        if (ntl_start_reader(nullptr, static_cast<int>(lastId), rf, toFile ? out.c_str() : nullptr, limit, &st) != 0) {
            err_num failed = st;
            deletePort(port, false, dev);
            errorReport(failed);
            // The name was stored before the reader was tried, so it is taken back, or the status
            // would name a file nothing writes.
            putField(kOffTraceOut, 80, "");
            return false;
        }
        return true;
    }
    if (mainarg[O_F].seen) errLine(436, M_ALREADY, g_state + kOffTraceOut);
    return true;
}

// Turns the named subsystems off one by one and deletes the port with the last of them. With three
// bound, -tf -e SNMP CMOT takes bound from 3 to 1 and the port stays; turning off the third takes
// it to 0 and the port goes. A failure ends the loop, and those already turned off stay off.
bool actTraceOff() {
    g_device = mainarg[O_C].seen ? g_device : "";
    if (!mainarg[O_E].seen) {
        usage();
        errLine(437, M_REQUIRES, "tf", "e");
        return false;
    }
    if (!accessState()) return false;
    int port = -1, bound = 0;
    int f = findPort(false, &port, &bound);
    if (f < 0) return false;
    if (f == 0) {
        errLine(423, M_NOTRACE);
        return false;
    }
    const char* dev = g_device.c_str();
    bool all = false;
    for (long id : mainarg[O_E].values) {
        // ALL needs no calls of its own, because deletePort disables and unbinds whatever is still
        // bound.
        if (id == -1) {
            all = true;
            break;
        }
        err_num st = 0;
        if (ntl_control(static_cast<int>(id), dev, disable, nullptr, ctlFlags(false), -1, &st) != 0 ||
            ntl_unbind(port, static_cast<int>(id), bindFlags(id), &st) != 0) {
            errorReport(st);
            return false;
        }
        --bound;
    }
    if (!all && bound > 0) return true;
    if (!deletePort(port, false, dev)) return false;
    // Done once the port is gone, so that the status does not go on naming its file.
    putField(kOffTraceOut, 80, "");
    return true;
}

bool actLog() {
    if (mainarg[O_C].seen) {
        errLine(445, M_NOCARD);
        usage();
        return false;
    }
    if (!mainarg[O_E].seen) {
        usage();
        errLine(437, M_REQUIRES, "l", "e");
        return false;
    }
    if (!accessState()) return false;
    // Starts from 8, so disaster messages stay on whatever -l names: -l WARNING gives 8 | 2 = 10.
    set_of_32 mask = 8;
    for (long v : mainarg[O_L].values) mask |= static_cast<set_of_32>(v);
    err_num st = 0;
    for (long id : mainarg[O_E].values) {
        // ALL is spread over the ids here, one call each, instead of being passed on as -1. A
        // failure part way leaves the ids before it with the new class.
        if (id == -1) {
            for (int i = 0; i < NTL_MAX_SUBSYS; ++i) {
                if (ntl_control(i, "", set_class, &mask, ctlFlags(true), -1, &st) != 0) {
                    errorReport(st);
                    return false;
                }
            }
        } else if (ntl_control(static_cast<int>(id), "", set_class, &mask, ctlFlags(true), -1, &st) != 0) {
            errorReport(st);
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before the tables are built, because they take their texts through catmsg. If the
    // locale cannot be set, g_cat stays -1 and the built-in texts are used.
    if (setlocale(LC_ALL, "")) g_cat = catopen(kLabel, 0);
    fillParmTable();
    for (int k = 0; k < O_COUNT; ++k) {
        // Done before parse, which compares against these names. The pointers may lie in the
        // catalogue, so they hold until finish closes it.
        mainarg[k].lname = catmsg(10 + k, mainarg[k].lname);
        mainarg[k].sname = catmsg(35 + k, mainarg[k].sname);
    }
    for (size_t i = 0; i < sizeof tl_err_tbl / sizeof tl_err_tbl[0]; ++i)
        g_errText[i] = catmsg(tl_err_tbl[i].msg, tl_err_tbl[i].text);

    // The way out for each return of main. It detaches the segment, which goes on existing, closes
    // the catalogue and gives status 1 for a message that was cut, even when rc is 0. No message
    // may be written after it.
    auto finish = [&](int rc) {
        if (g_state) shmdt(g_state);
        if (g_cat != reinterpret_cast<nl_catd>(-1)) catclose(g_cat);
        return rc != 0 || g_truncated ? 1 : 0;
    };

    // Refused when neither the real nor the effective user is root. This comes before the command
    // line is read, so other users get this answer whatever they typed.
    if (getuid() != 0 && geteuid() != 0) {
        errLine(433, M_SUPERUSER);
        return finish(1);
    }
    if (!parse(argc, argv)) return finish(1);
    if (mainarg[O_C].seen) g_device = mainarg[O_C].text;

    // At most one of these may be given. -e, -fm and the options after O_L are not in the list, as
    // they can go with an action.
    const Opt exclusiveActions[] = {O_ST, O_SP, O_SS, O_TN, O_TF, O_L};
    const char* firstTwo[2] = {nullptr, nullptr};
    int present = 0;
    for (Opt o : exclusiveActions) {
        if (!mainarg[o].seen) continue;
        if (present < 2) firstTwo[present] = mainarg[o].sname;
        ++present;
    }
    if (present >= 2) {
        usage();
        errLine(430, M_CONFLICT, firstTwo[0], firstTwo[1]);
        return finish(1);
    }
    // Indexed by Opt from O_E to O_L, so the order must match. -e comes first, and actEntity thus
    // settles g_device before a trace action uses it.
    bool (*const actions[])() = {actEntity, [] { return true; }, actStart, actStop, actStatus,
                                 actTraceOn, actTraceOff, actLog};
    bool any = false;
    for (int k = O_E; k <= O_L; ++k) {
        if (!mainarg[k].seen) continue;
        any = true;
        if (!actions[k]()) return finish(1);
    }
    // An option that has no action, such as -c alone, ends here with the usage and status 1.
    if (!any) {
        usage();
        return finish(1);
    }
    return finish(0);
}
