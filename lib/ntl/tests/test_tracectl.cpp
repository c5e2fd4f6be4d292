// tracectl: the facility's life as the operator sees it, the command line and
// the report texts.
#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"
#include "squatter.h"

using ntltest::tracectl;

namespace {

// Compared byte for byte with standard error, so the tabs, the blank before a newline and the
// doubled newline at the end all count. Most refused command lines print it before their error
// line, the refused -c prints it after, and some errors come without it.
const char kUsage[] =
    "usage\t:\ttracectl\t  [-st]\t\n\t\t\t  [-sp]\n\t\t\t  [-ss [level]]\n\t\t\t  [-l class -e subsystem "
    "[subsystem]...] [-m pack_size]\n\t\t\t  [-tn kind [kind...]  -c dev_name \n\t\t\t       -e subsystem "
    "[subsystem]...[-tm maxsize] \n\t\t\t       [-f tr_name ] [-s limit]]\n\t\t\t  [-tf -e subsystem "
    "[subsystem]...]\n\t\t\t  [-fm 0|1|2  -c dev_name ]\n\n";

// Adds the program's prefix and one more newline. The texts passed in end in a newline of their
// own, so a message closes with an empty line. As it returns a std::string, kUsage can be joined
// to it with a plain +.
std::string errorLine(const std::string& text) { return std::string("tracectl    :\t") + text + "\n"; }

// The subsystem's line in a status report, or "" when it has none.
std::string reportLine(const std::string& report, const std::string& name) {
    // The newline before and the blank after the name keep a short name from matching inside a
    // longer one or in the middle of a line. A name on the very first line of the report would not
    // be found, as no newline stands before it.
    size_t at = report.find("\n" + name + " ");
    if (at == std::string::npos) return "";
    // The match begins at the newline before the name, so the search for the line's end starts one
    // character later; from the match itself it would find that same newline again.
    size_t end = report.find('\n', at + 1);
    // For "\nSNMP x\n" the match is at 0 and the end at 7, which gives 6 characters from 1: "SNMP
    // x". Without a closing newline the end is npos and the count huge, and substr cuts it to what
    // is left.
    return report.substr(at + 1, end - at - 1);
}

}  // namespace

TEST(TracectlLifecycle, StartCreatesTheFacilityAndItsLogReaderAndStopLeavesOnlyTheGenerationWord) {
    ASSERT_TRUE(ntltest::addQzGroup());
    // The counts further down are absolute, so the test has to begin with no segment at all: one
    // left from elsewhere would turn the 6 after the start and the 1 after the stop into wrong
    // numbers.
    EXPECT_EQ(0, ntltest::ipcsCounts().shm);

    auto st = tracectl({"-st"});
    ASSERT_EQ(0, st.exitCode()) << st.err;
    EXPECT_EQ("Initializing the Tracing and Logging...\nDone. \n", st.out);
    EXPECT_EQ("", st.err);

    // Control table and root's own settings, log port and root's own ring
    // beside it, tracectl's own segment and the table's generation word;
    // table and port semaphore sets.
    auto ipc = ntltest::ipcsCounts();
    EXPECT_EQ(6, ipc.shm);
    EXPECT_EQ(2, ipc.sem);

    // The facility's objects are for root and the group only.
    int shmid = qztest::recordedIpcId(NTL_TABLE_RECORD);
    ASSERT_NE(-1, shmid);
    struct shmid_ds ds {};
    ASSERT_EQ(0, shmctl(shmid, IPC_STAT, &ds));
    // The mode word can carry the kernel's state flags above the permission bits, such as the mark
    // of a segment to be destroyed, so only the low nine bits are compared.
    EXPECT_EQ(0660u, ds.shm_perm.mode & 0777u);
    EXPECT_EQ(ntltest::kQzGid, ds.shm_perm.gid);
    int semid = qztest::recordedIpcId(NTL_TABLE_SEM_RECORD);
    ASSERT_NE(-1, semid);
    struct semid_ds sds {};
    // IPC_STAT ignores the semaphore number; the 0 only fills the place.
    ASSERT_EQ(0, semctl(semid, 0, IPC_STAT, &sds));
    EXPECT_EQ(0660u, sds.sem_perm.mode & 0777u);
    EXPECT_EQ(ntltest::kQzGid, sds.sem_perm.gid);

    // The log reader runs with the arguments the library hands it.
    std::vector<pid_t> readers;
    // The condition stores the list it looked at, so the checks after the wait use the very list
    // that ended it and not a later one.
    ASSERT_TRUE(qztest::eventually([&] { return !(readers = ntltest::readerPids()).empty(); }, 5000));
    ASSERT_EQ(1u, readers.size());
    // The third argument is 1 for the log reader and 0 for a trace reader, the sixth is the size
    // limit that -tm sets, and the last is the file name without its ending: the file waited for
    // next is this name with .LOG00 added.
    EXPECT_EQ((std::vector<std::string>{"/usr/QZ/bin/ntl_reader", "0", "1", "1", "1", "1000",
                                        "/usr/QZ/log/tracectl"}),
              ntltest::cmdline(readers[0]));
    EXPECT_TRUE(qztest::eventually([] { return access("/usr/QZ/log/tracectl.LOG00", F_OK) == 0; }, 5000));

    // Tracing adds a trace port and its reader.
    auto tn = tracectl({"-tn", "PROC", "-e", "QZEXTERNAL", "-f", "/tmp/tr"});
    ASSERT_EQ(0, tn.exitCode()) << tn.err;
    ASSERT_TRUE(qztest::eventually([] { return ntltest::readerPids().size() == 2; }, 5000));
    bool traceReader = false;
    // No order of the two processes is assumed. The log reader's arguments differ from the wanted
    // ones, so the flag is set only by a process whose whole command line matches.
    for (pid_t pid : ntltest::readerPids())
        if (ntltest::cmdline(pid) == std::vector<std::string>{"/usr/QZ/bin/ntl_reader", "84", "0", "1", "0",
                                                              "1000", "/tmp/tr"})
            traceReader = true;
    EXPECT_TRUE(traceReader);

    auto sp = tracectl({"-sp"});
    EXPECT_EQ(0, sp.exitCode()) << sp.err;
    EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().empty(); }, 5000));
    // The generation word stays, for the processes that wait for a table:
    // for the group too, never for others.
    EXPECT_TRUE(qztest::eventually(
        [] {
            // Both numbers come from one look. It is repeated because a removed segment lives on
            // until the last process attached to it lets go, which may be after tracectl has
            // ended.
            auto c = ntltest::ipcsCounts();
            return c.shm == 1 && c.sem == 0;
        },
        5000));
    int genid = qztest::recordedIpcId(NTL_GEN_RECORD);
    ASSERT_NE(-1, genid);
    ASSERT_EQ(0, shmctl(genid, IPC_STAT, &ds));
    EXPECT_EQ(0660u, ds.shm_perm.mode & 0777u);
    EXPECT_EQ(ntltest::kQzGid, ds.shm_perm.gid);
}

// A record of the log port that cannot be written (here a directory stands
// where the record goes) fails the start with the reason: the port would
// otherwise be none that root's stop finds, and without the record of
// root's ring root's records would go where the group writes. Nothing of
// the failed start is left behind.
TEST(TracectlLifecycle, AStartThatCannotRecordTheLogPortFailsAndSaysWhy) {
    ASSERT_TRUE(ntltest::addQzGroup());
    // One round for each of the three records, since each is a separate place where the start can
    // fail, with a different amount already made that has to be undone.
    for (const char* record : {"ntl.port.0.own.shm", "ntl.port.0.shm", "ntl.port.0.sem"}) {
        SCOPED_TRACE(record);
        const std::string in = std::string("/usr/QZ/pids/ipc.") + record;
        ASSERT_EQ(0, mkdir(in.c_str(), 0700));
        // A directory with a file in it can be removed neither by rmdir nor by remove, so the
        // obstacle stays in place even when an old record is cleared before the new one is
        // written.
        qztest::writeFile(in + "/kept", "x");
        auto st = tracectl({"-st"});
        EXPECT_EQ(1, st.exitCode());
        // The first line is out before the failure; "Done." must be absent.
        EXPECT_EQ("Initializing the Tracing and Logging...\n", st.out);
        // Errno 21 is EISDIR on Linux, what fopen gives for writing to a directory.
        EXPECT_EQ(errorLine("An internal error occurred in the tracing and logging\n\t\tfacilities. Contact your "
                            "support representative with\n\t\tthe following information:\n\t\t\tCould not open "
                            "file (fopen, errno 21).\n"),
                  st.err);
        EXPECT_TRUE(ntltest::readerPids().empty());
        // With no table the status report exits with 1, so this shows that the failed start left
        // no facility that could be reported on.
        EXPECT_EQ(1, tracectl({"-ss"}).exitCode());
        ASSERT_EQ(0, unlink((in + "/kept").c_str()));
        ASSERT_EQ(0, rmdir(in.c_str()));
        // The same command now has to succeed with nothing else cleaned up in between. Anything
        // the failed start had left would show in the counts below as more than 6 segments or 2
        // sets.
        auto again = tracectl({"-st"});
        EXPECT_EQ(0, again.exitCode()) << again.err;
        // Besides the started facility's six segments and two sets, none.
        const auto ipc = ntltest::ipcsCounts();
        EXPECT_EQ(6, ipc.shm);
        EXPECT_EQ(2, ipc.sem);
        // The next record's round needs a stopped facility, as it tests a fresh start again.
        ASSERT_EQ(0, tracectl({"-sp"}).exitCode());
    }
}

// Two subsystems share one trace port. Switching off the first must leave the port and the other
// subsystem alone; switching off the second takes the port away, which shows as an empty file name
// in the report and one reader fewer.
TEST(TracectlLifecycle, TraceOffDeletesThePortWithTheLastSubsystemAndItsReaderEnds) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    ASSERT_EQ(0, tracectl({"-tn", "PDUIN", "HDRIN", "-e", "SNMP", "QZEXTERNAL", "-f", "/tmp/t"}).exitCode());
    auto ss = tracectl({"-ss", "TRACE"});
    // The mask is in hexadecimal: a0000000 is 80000000 and 20000000 together, two bits for the two
    // kinds given to -tn. Both subsystems get the same mask.
    EXPECT_EQ("QZEXTERNAL                             a0000000", reportLine(ss.out, "QZEXTERNAL"));
    EXPECT_EQ("SNMP                                   a0000000", reportLine(ss.out, "SNMP"));

    ASSERT_EQ(0, tracectl({"-tf", "-e", "SNMP"}).exitCode());
    ss = tracectl({"-ss", "TRACE"});
    EXPECT_EQ("", reportLine(ss.out, "SNMP"));
    EXPECT_NE("", reportLine(ss.out, "QZEXTERNAL"));

    ASSERT_EQ(0, tracectl({"-tf", "-e", "QZEXTERNAL"}).exitCode());
    ss = tracectl({"-ss", "TRACE"});
    EXPECT_NE(std::string::npos, ss.out.find("Trace Filename:\t\t\t\nNo Subsystems Active\n")) << ss.out;
    // The reader left over is the log's. The trace reader ends by itself once its port is gone, so
    // its end is waited for.
    EXPECT_TRUE(qztest::eventually([] { return ntltest::readerPids().size() == 1; }, 5000));

    // With no trace port left, -tf is an error with exit status 1, not a command without effect,
    // and it prints no usage text.
    auto off = tracectl({"-tf", "-e", "SNMP"});
    EXPECT_EQ(1, off.exitCode());
    EXPECT_EQ(errorLine("There is currently no tracing active. Run the following\n\t\tcommand to review tracing "
                        "information:\n\t\t\ttracectl -ss TRACE\n"),
              off.err);
}

TEST(TracectlStatus, ReportTextsAfterStartAndAfterChangingClasses) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    auto ss = tracectl({"-ss"});
    ASSERT_EQ(0, ss.exitCode()) << ss.err;
    const std::string head =
        "\nLogging Information:\nLog Filename:\t\t\t/usr/QZ/log/tracectl.LOG0x\nUser's ID:\t\t0\tBuffer "
        "Size:\t\t8192\nMessages Dropped:\t0\tMessages Queued:\t0\n\nSubsystem Name:\t\t\tLog Class:\n";
    // Position 0 means that the report begins with this text, not merely that it contains it.
    EXPECT_EQ(0u, ss.out.find(head)) << ss.out;
    // The initial classes; QZEXTERNAL (84) has only error and disaster.
    struct {
        const char* name;
        // Each class has its fixed column and an absent one leaves it blank, so the blanks are
        // part of the check. In the line of QZS the 9 blanks between INFORMATIVE and ERROR are the
        // 7 letters of WARNING and a blank on either side.
        const char* line;
    } rows[] = {
        {"QZEXTERNAL", "QZEXTERNAL                                                 ERROR DISASTER"},
        {"QZS", "QZS                                    INFORMATIVE         ERROR DISASTER"},
        {"SECURITY", "SECURITY                                           WARNING ERROR DISASTER"},
        {"FORMATTER", "FORMATTER                                                        DISASTER"},
    };
    for (const auto& r : rows) EXPECT_EQ(r.line, reportLine(ss.out, r.name)) << r.name;
    EXPECT_NE(std::string::npos,
              ss.out.find("\n\nTracing Information:\n\nTrace Filename:\t\t\t\nNo Subsystems Active\n"));

    // The order of the three commands matters, because -l replaces the classes instead of adding
    // to them. SNMP gets WARNING, then INFORMATIVE and ERROR through ALL, then 0x2, which is
    // WARNING again, and ends without the two from ALL. DISASTER stays on though no command names
    // it. The subsystem's name is taken in small letters too.
    ASSERT_EQ(0, tracectl({"-l", "WARNING", "-e", "snmp"}).exitCode());
    ASSERT_EQ(0, tracectl({"-l", "I", "E", "-e", "ALL"}).exitCode());
    ASSERT_EQ(0, tracectl({"-l", "0x2", "-e", "SNMP"}).exitCode());
    ss = tracectl({"-ss", "LOG"});
    EXPECT_EQ("SNMP                                               WARNING       DISASTER", reportLine(ss.out, "SNMP"));
    EXPECT_EQ("QZEXTERNAL                             INFORMATIVE         ERROR DISASTER",
              reportLine(ss.out, "QZEXTERNAL"));
    EXPECT_EQ(std::string::npos, ss.out.find("Tracing Information"));
}

// However often a subsystem is switched on, for one kind or for ALL, each
// section of the report names it once.
TEST(TracectlStatus, EachSubsystemIsListedOncePerSection) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    // Only the first -tn names a file; the later ones join the output it opened. SNMP is switched
    // on again for another kind, beside a second subsystem, through ALL and by its own name, the
    // ways in which a second entry could come about.
    for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
             {"-tn", "PROC", "-e", "SNMP", "-f", "/tmp/tr"},
             {"-tn", "STATE", "-e", "SNMP"},
             {"-tn", "PROC", "-e", "QZW", "SNMP"},
             {"-l", "I", "-e", "ALL"},
             {"-l", "W", "-e", "SNMP"}}) {
        SCOPED_TRACE(args[0]);
        auto r = tracectl(args);
        EXPECT_EQ(0, r.exitCode()) << r.err;
    }
    auto ss = tracectl({"-ss"});
    ASSERT_EQ(0, ss.exitCode()) << ss.err;
    size_t tracing = ss.out.find("Tracing Information:");
    // Must stop the test when the heading is missing: substr would throw for a start at npos.
    ASSERT_NE(std::string::npos, tracing);
    for (const std::string& section : {ss.out.substr(0, tracing), ss.out.substr(tracing)}) {
        std::map<std::string, int> seen;
        size_t at = section.find("Subsystem Name:");
        ASSERT_NE(std::string::npos, at) << section;
        at = section.find('\n', at);
        // At each turn the position is the newline before the next line. The list ends at an empty
        // line or at the end of the section; a last line without a newline sets the position to
        // npos and ends the loop as well.
        while (at != std::string::npos && at + 1 < section.size() && section[at + 1] != '\n') {
            size_t end = section.find('\n', at + 1);
            std::string line = section.substr(at + 1, end - at - 1);
            // The name is what stands before the first blank, so lines of one subsystem with
            // different classes or masks still count as the same name.
            ++seen[line.substr(0, line.find(' '))];
            at = end;
        }
        // Without this a section that lists nothing would pass, as the loop after it would have
        // nothing to check.
        EXPECT_FALSE(seen.empty()) << section;
        for (const auto& [name, n] : seen) EXPECT_EQ(1, n) << name << " in\n" << section;
    }
}

TEST(TracectlStatus, BeforeStartTheMissingTableIsReported) {
    auto ss = tracectl({"-ss"});
    EXPECT_EQ(1, ss.exitCode());
    // Errno 2 is ENOENT: shmget found no segment for the key.
    EXPECT_EQ(errorLine("The tracing and logging facility has not yet been started\n\t\tTo start the facility, run "
                        "the following command:\n\t\t\t\ttracectl -start\n\t\tIf the problem persists, contact your "
                        "support representative with the \n\t\tfollowing information: \n\t\t\tShared memory tables "
                        "removed. (shmget, errno 2).\n"),
              ss.err);
}

// The command line: each case is run on a started facility.
TEST(TracectlCommandLine, MessagesAndExitStatus) {
    // One start serves all the cases, so none of them may stop the facility or leave tracing on;
    // the report after the loop depends on that.
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    struct Case {
        std::vector<std::string> args;
        int exit;
        std::string err;  // exact standard error
    } cases[] = {
        {{}, 1, kUsage},
        {{"-st", "-sp"}, 1,
         kUsage + errorLine("The -st and -sp options cannot be specified at\n\t\tthe same time on the command-line. "
                            "Issue a separate\n\t\tcommand for each of these options.\n")},
        {{"-e", "SNMP"}, 0, ""},
        {{"stop"}, 1,
         kUsage + errorLine("The option specified, stop, is not a valid option.\n\t\tRefer to the man page for "
                            "tracectl for a description\n\t\tof the valid options.\n")},
        {{"-bogus"}, 1,
         kUsage + errorLine("The -bogus option is not supported. Refer to the\n\t\tman page for tracectl for a "
                            "description of the\n\t\tvalid options.\n")},
        {{"-e", "24"}, 1,
         kUsage + errorLine("The parameter 24 is invalid for the option\n\t\t-e. Refer to the man page for tracectl "
                            "for\n\t\ta description of this option.\n")},
        {{"-l", "-e", "SNMP"}, 1,
         kUsage + errorLine("The -l option requires a parameter. Refer\n\t\tto the man page of tracectl for a "
                            "description of\n\t\tthis option.\n")},
        {{"-SP", "now"}, 1,
         kUsage + errorLine("The -sp option does not expect a parameter.\n\t\tRefer to the man page for tracectl "
                            "for a description\n\t\tof this option.\n")},
        {{"-m", "x"}, 1,
         kUsage + errorLine("The -m option requires an integer parameter.\n\t\tRefer to the man page for "
                            "tracectl for a description\n\t\tof this option.\n")},
        {{"-m", "09"}, 1,
         kUsage + errorLine("The parameter specified, 09, is not a valid\n\t\tnumeric parameter.\n")},
        {{"-e", "SNMP", "-E", "QZW"}, 1,
         kUsage + errorLine("Only one -e option is allowed on the command-line.\n\t\tRefer to the man page for "
                            "tracectl for a description\n\t\tof this option.\n")},
        {{"-tn", "PROC"}, 1, kUsage + errorLine("The -tn option requires the additional option -e.\n")},
        {{"-tm", "50", "-tn", "PROC", "-e", "SNMP"}, 1,
         errorLine("The -tm option is not valid unless used with the\n\t\t-f option.\n")},
        {{"-ss", "-c", "lan0"}, 1,
         errorLine("The command line does not accept -c option\n\t\texcept for turning on tracing for X.25 "
                   "subsystems. \n") + kUsage},
        {{"-tm", "5g", "-f", "/tmp/x", "-tn", "PROC", "-e", "SNMP"}, 1, kUsage},
        // A long parameter does not overflow the message buffer; the cut
        // message fails the run.
        {{"-e", std::string(600, 'X')}, 1, ""},
    };
    for (const auto& c : cases) {
        std::string shown;
        // Cuts each argument to 20 characters for the failure text, or the parameter of 600
        // letters would fill it.
        for (const auto& a : c.args) shown += a.substr(0, 20) + " ";
        auto r = tracectl(c.args);
        EXPECT_EQ(c.exit, r.exitCode()) << shown << r.err;
        // An empty text has two meanings. With exit status 0, as for a lone -e SNMP, it is
        // compared and nothing may be printed; with status 1, as for the 600 letters, the wording
        // is left open and only its length is held below 1200.
        if (!c.err.empty() || c.exit == 0)
            EXPECT_EQ(c.err, r.err) << shown;
        else
            EXPECT_GT(1200u, r.err.size()) << shown;
    }
    // The trace port of the refused -tm 5g and -tm without -f was removed again.
    auto ss = tracectl({"-ss", "TRACE"});
    EXPECT_NE(std::string::npos, ss.out.find("No Subsystems Active")) << ss.out;
}

// The reader opens the trace file after tracectl has ended; a directory
// that is not there is refused at once, and nothing is switched on.
TEST(TracectlCommandLine, ATraceFileInAMissingDirectoryIsRefused) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    // A plain file, so that the second path has a parent that exists but is no directory; the
    // parent of the first does not exist. Both get the same message.
    qztest::writeFile("/tmp/plain", "");
    for (const char* file : {"/tmp/nosuch/trace", "/tmp/plain/trace"}) {
        SCOPED_TRACE(file);
        auto r = tracectl({"-tn", "PROC", "-e", "SNMP", "-f", file});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(errorLine(std::string("The directory of the trace file ") + file +
                            " does not exist\n\t\tor is not a directory.\n"),
                  r.err);
        auto ss = tracectl({"-ss", "TRACE"});
        EXPECT_NE(std::string::npos, ss.out.find("Trace Filename:\t\t\t\nNo Subsystems Active\n")) << ss.out;
    }
    // The one reader is the log's: the refused commands started none for tracing.
    EXPECT_EQ(1u, ntltest::readerPids().size());
}

TEST(TracectlCommandLine, TraceFileSizeLimits) {
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    struct Case {
        const char* tm;
        // The limit as the trace reader gets it, in Kbytes: 5m becomes 5 * 1024 = 5120 and 300k
        // stays 300. A bare 50 is raised to 100 and 200000 is cut to 99999, each with a message
        // but still with exit status 0.
        const char* limit;
        std::string err;
    } cases[] = {
        {"5m", "5120", ""},
        {"50", "100",
         errorLine("The size specified for the trace or log file\n\t\tis less than the system-imposed minimum "
                   "value. The minimum\n\t\tvalue of 100 Kbytes will be used instead.\n")},
        {"200000", "99999",
         errorLine("Warning: The size specified for switching the trace or \n\t\tlog files exceeded the "
                   "system-imposed maximum value. The \n\t\tmaximum value of 99999 megabytes will be used "
                   "instead.\n")},
        {"300k", "300", ""},
    };
    for (const auto& c : cases) {
        auto r = tracectl({"-tm", c.tm, "-f", "/tmp/trfile", "-tn", "PROC", "-e", "SNMP"});
        ASSERT_EQ(0, r.exitCode()) << c.tm << r.err;
        EXPECT_EQ(c.err, r.err) << c.tm;
        std::vector<std::string> args;
        ASSERT_TRUE(qztest::eventually(
            [&] {
                for (pid_t pid : ntltest::readerPids()) {
                    auto a = ntltest::cmdline(pid);
                    // A 0 in the third place picks the trace reader out from the log's. The length
                    // is checked first, as a process that has just ended may give a shorter
                    // command line or none.
                    if (a.size() > 2 && a[2] == "0") args = a;
                }
                return !args.empty();
            },
            5000));
        EXPECT_EQ(c.limit, args.at(5)) << c.tm;
        // A second -tn with -f keeps the first output.
        auto again = tracectl({"-tn", "STATE", "-e", "QZW", "-f", "/tmp/other"});
        EXPECT_EQ(0, again.exitCode());
        EXPECT_EQ(errorLine("Warning: Tracing is already being output to /tmp/trfile.TRCx.\n\t\tThe -f option is "
                            "being ignored. In order to change\n\t\tthe destination of tracing output, tracing must "
                            "first\n\t\tbe disabled using the -tf option.\n"),
                  again.err);
        // ALL is needed here, since QZW was switched on as well by the second -tn. If either
        // subsystem stayed on, the port would remain and the next row's -f and -tm would meet an
        // output already open.
        ASSERT_EQ(0, tracectl({"-tf", "-e", "ALL"}).exitCode());
        // Waits until the old trace reader is gone; otherwise the next row could find it and
        // compare the previous limit.
        ASSERT_TRUE(qztest::eventually([] { return ntltest::readerPids().size() == 1; }, 5000));
    }
}

TEST(TracectlCommandLine, OnlyTheSuperuserRunsIt) {
    std::string err;
    int rc = ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {}, [] {
        // On success execl does not return, so the 1 expected below is tracectl's own exit status;
        // 127 would mean that the program could not be run.
        execl("/usr/QZ/bin/tracectl", "/usr/QZ/bin/tracectl", "-st", static_cast<char*>(nullptr));
        return 127;
    }, &err);
    EXPECT_EQ(1, rc);
    EXPECT_EQ(errorLine("This command requires superuser capabilities.\n\t\tContact your system administrator "
                        "before proceeding.\n"),
              err);
}

namespace {

// A log record of QZEXTERNAL from this process: 1 logged, -1 not.
int logLine(const char* text) { return QZuLogS(NTL_QZEXTERNAL, QZTL_ERROR, "", 0, 0, "%s", text); }

}  // namespace

// A member's process that called before any process of root's made the
// generation word takes root's first start at its very next call, not at
// its next look a second later.
TEST(TracectlGenerationWord, AMembersCallBeforeRootsFirstStartSeesTheStartAtTheNextCall) {
    ASSERT_TRUE(ntltest::addQzGroup());
    // The precondition of the whole test: if the word existed already, the member's first call
    // would find it and the case in question would not arise.
    ASSERT_EQ(-1, qztest::recordedIpcId(NTL_GEN_RECORD)) << "the word is there before the test";
    // No -st is given in this test itself; the helper has the start take place between the
    // member's calls, which are made through logLine.
    EXPECT_EQ(0, ntltest::memberLogsAcrossStart(logLine));
    EXPECT_EQ(0, tracectl({"-sp"}).exitCode());
}
