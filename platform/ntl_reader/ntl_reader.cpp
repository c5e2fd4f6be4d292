// ntl_reader: drains one port of the trace and log facility and writes every
// record as one readable line.
//
// usage: ntl_reader SUBSYSTEM TRACE_LOG FORCE_WRITE CONSOLE MAX_KB [OUTPUT]
//   SUBSYSTEM    the subsystem whose port is read (-1 for all)
//   TRACE_LOG    1 for the log port, 0 for the trace port
//   FORCE_WRITE  lines are written out at once (they always are)
//   CONSOLE      accepted and ignored
//   MAX_KB       the size, in KB, at which the output file is switched (0: never)
//   OUTPUT       the file's base name; the reader writes BASE.LOG00/BASE.LOG01
//                for the log and BASE.TRC0/BASE.TRC1 for the trace, switching
//                to the other (emptied) file when the size is reached.
//                Root's reader writes the records of root's own ring
//                (root's processes') also into BASE.root.LOG00/.LOG01 (or
//                BASE.root.TRC0/.TRC1), which switch at the same size.
//                Without it the lines go to standard output.
//
// On a full disk every line is whole or not there: what the disk cannot
// take is held and written once there is room, followed by a line saying
// how many lines were held and lost (output_files.h).
//
// A line: "YYYY-MM-DD HH:MM:SS.uuuuuu ss=N LOG CLASSES host program[pid]: text"
// (TRACE KINDS for trace records); the text is the catalogue's text for the
// record's message when the catalogue has it, else the record's default
// text, with the record's values filled in. The catalogue is one of the
// station's, found by its plain name in /usr/QZ/nls (record_line.h): the
// record is another user's, and the reader opens no path it gives. Records
// lost to a full ring are reported in a line of their own before the next
// record. Root's reader keeps a record of its own in /usr/QZ/pids
// (ntl_reader_run.h), which root's stop and status go by.
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "ntl.h"
#include "ntl_reader_run.h"
#include "output_files.h"
#include "qzsafefile.h"
#include "qztl.h"
#include "record_line.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void onStop(int) {
    g_stop = 1;
    ntl_read_wake();
}

int g_logfd = -1;  // our own error log

void report(const char* what, err_num st) {
    if (g_logfd < 0) return;
    dprintf(g_logfd, "ntl_reader[%d]: %s: ", static_cast<int>(getpid()), what);
    nerror_report(g_logfd, st);
    ssize_t r = write(g_logfd, "\n", 1);
    (void)r;
}

// The reader's own log in /tmp, its outputs wherever the operator said: root
// writes them, so none is opened through a link or taken over from another
// user.
int openOwnLog() { return QZopenNoFollow(NTL_READER_LOG, QZ_SAFE_APPEND, 0644); }

// While a disk holds no more lines the reader looks for new records without
// waiting, and at most this long apart writes what it holds.
constexpr long kHeldRetryNs = 100L * 1000 * 1000;

void waitForRoom() {
    struct timespec pause {0, kHeldRetryNs};
    nanosleep(&pause, nullptr);  // a stop's signal ends it at once
}

// What a stop leaves held is lost: said in our own log.
void sayLeft(const ReaderOutput& out) {
    if (g_logfd >= 0 && out.holding())
        dprintf(g_logfd, "ntl_reader[%d]: ends with %zu lines it could not write to %s\n", static_cast<int>(getpid()),
                out.heldLines(), out.name(0).c_str());
}

// Notes our process id where ntl_kill_daemon looks for the reader of a kind.
void recordPid(bool log, bool set) {
    err_num st = 0;
    if (ntl_note_reader(log ? 1 : 0, set ? 1 : 0, &st) != 0 && set) report("note the reader", st);
}

const char kUsage[] =
    "usage: ntl_reader SUBSYSTEM TRACE_LOG FORCE_WRITE CONSOLE MAX_KB [OUTPUT]\n"
    "  SUBSYSTEM    the subsystem whose port is read (-1 for all)\n"
    "  TRACE_LOG    1 for the log port, 0 for the trace port\n"
    "  FORCE_WRITE  0 or 1 (lines are always written out at once)\n"
    "  CONSOLE      0 or 1 (ignored)\n"
    "  MAX_KB       switch the output file at this size in KB (0: never)\n"
    "  OUTPUT       base name of the output files (BASE.LOG00/.LOG01 or\n"
    "               BASE.TRC0/.TRC1); without it, standard output\n"
    "tracectl starts the reader itself; see \"Tracing and logging\" in the\n"
    "administrator's guide.\n";

// A whole decimal number within [low, high].
bool number(const char* text, long low, long high, long* out) {
    char* end = nullptr;
    errno = 0;
    long v = strtol(text, &end, 10);
    if (errno || end == text || *end || v < low || v > high) return false;
    *out = v;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    if (argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0)) {
        fputs(kUsage, stdout);
        return 0;
    }
    g_logfd = openOwnLog();
    long subsysArg = 0, logArg = 0, flag = 0, maxKb = 0;
    if (argc < 6 || !number(argv[1], -1, NTL_MAX_SUBSYS - 1, &subsysArg) || !number(argv[2], 0, 1, &logArg) ||
        !number(argv[3], 0, 1, &flag) || !number(argv[4], 0, 1, &flag) || !number(argv[5], 0, 0x7fffffff, &maxKb)) {
        // Started by hand it says so on the terminal; started by tracectl,
        // whose output nobody reads, in its own log.
        fputs(kUsage, stderr);
        if (g_logfd >= 0) dprintf(g_logfd, "%s", kUsage);
        return 2;
    }
    int subsys = static_cast<int>(subsysArg);
    bool log = logArg != 0;
    const std::string base = argc > 6 ? argv[6] : "";
    ReaderOutput out(base, log, maxKb * 1024L);
    if (!out.start()) {
        if (g_logfd >= 0) dprintf(g_logfd, "ntl_reader: cannot open %s: %s\n", out.name(0).c_str(), strerror(errno));
        return 1;
    }

    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = onStop;  // no SA_RESTART: a waiting read returns
    sigaction(SIGUSR1, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);

    tl_attach_flag_type af{};
    af.trace_log_bit = log ? 1 : 0;
    int port = -1;
    err_num st = 0;
    if (ntl_attach(subsys, af, &port, &st) != 0) {
        report("attach", st);
        return 1;
    }
    // Root's records (those of root's own ring beside the port) go into a
    // pair of files of their own as well, which turn over at the same size
    // but by root's lines alone: whatever the group's members write, root's
    // records stay there for as long as root alone keeps them.
    std::unique_ptr<ReaderOutput> roots;
    if (!base.empty() && ntl_read_has_roots()) {
        roots.reset(new ReaderOutput(base + ".root", log, maxKb * 1024L));
        if (!roots->start()) {
            if (g_logfd >= 0)
                dprintf(g_logfd, "ntl_reader: cannot open %s: %s\n", roots->name(0).c_str(), strerror(errno));
            tl_detach_flag_type df{};
            ntl_detach(port, df, &st);
            return 1;
        }
    }
    recordPid(log, true);
    // Root's own record of this reader, which root's stop and status go by.
    if (geteuid() == 0 && !ntlrun::publish(port) && g_logfd >= 0)
        dprintf(g_logfd, "ntl_reader[%d]: cannot record the reader in /usr/QZ/pids: %s\n", static_cast<int>(getpid()),
                strerror(errno));

    std::vector<char> buf(8192);
    int rc = 0;
    bool detach = true;
    while (!g_stop) {
        int buflen = static_cast<int>(buf.size());
        int nbytes = 0;
        tlread_flag_type rf{};
        const bool holding = out.holding() || (roots && roots->holding());
        rf.no_wait_bit = holding ? 1 : 0;
        if (ntl_read(port, buf.data(), &buflen, rf, &nbytes, &st) == 0) {
            if (nbytes >= NTL_MSG_HDR_SIZE) {
                ntlrun::busy();
                const std::string line = ntlreader::recordLine(buf.data(), nbytes);
                out.put(line);
                if (roots && ntl_read_roots()) roots->put(line);
                ntlrun::idle();
            }
            continue;
        }
        unsigned num = TLERR_NUMBER(st);
        if (num == TL_NO_DATA && holding) {
            bool written = out.flush();
            if (roots && !roots->flush()) written = false;
            if (!written) waitForRoom();
            continue;
        }
        if (num == TL_BUF_TOO_SMALL && buflen > static_cast<int>(buf.size())) {
            buf.resize(static_cast<size_t>(buflen));
            continue;
        }
        if (num == TL_READ_STOPPED) break;  // the port was deleted: let go of it
        if (num == TL_READ_ABORTED) {       // the facility is gone; the read let go already
            detach = false;
            break;
        }
        if (num == TL_SEM_P_NOUNDO && (st & 0xFFFF) == EINTR) continue;
        report("read", st);
        rc = 1;
        break;
    }
    out.flush();
    sayLeft(out);
    if (roots) {
        roots->flush();
        sayLeft(*roots);
    }
    recordPid(log, false);
    ntlrun::withdraw();
    if (detach) {
        tl_detach_flag_type df{};
        ntl_detach(port, df, &st);
    }
    return rc;
}
