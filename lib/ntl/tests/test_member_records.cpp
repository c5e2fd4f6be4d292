// What a member of qz reaches of root's reader through an ordinary record:
// the widths and precisions the reader formats, and the catalogue it looks
// up. Neither costs the reader more than the record's line, nor opens a
// file of the member's choosing; and root's stop and status go by root's own
// record of its reader, never by a word of the group's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "ntl_fixture.h"
#include "qztl.h"

using ntltest::tracectl;

namespace {

const char kLogFile[] = "/usr/QZ/log/tracectl.LOG00";
const std::vector<gid_t> kMember = {ntltest::kQzGid};
// Long enough for a loaded machine's reader to drain a few records, far
// too short for the records of the attacks as they were (minutes each).
constexpr int kLineMs = 30000;

// A log record through the trace call's own packer, with a format the
// compiler does not check.
int logRaw(const char* cat, int set, int num, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    const int rc = dotl(1, QZTL_QZEXTERNAL, QZTL_ERROR, cat, set, num, fmt, ap);
    va_end(ap);
    return rc;
}

// Runs fn as a member of qz; its exit code.
int asMember(const std::function<int()>& fn) {
    return ntltest::runAs(ntltest::kNobody, ntltest::kNobody, kMember, fn);
}

// Records queued in the log port, root's ring's and the group's, or -1.
int queuedRecords() {
    tl_status_type* s = new tl_status_type();
    tl_ctl_flag_type ctl{};
    ctl.trace_log_bit = 1;
    err_num st = 0;
    const int n = ntl_control(QZTL_QZEXTERNAL, nullptr, get_status, s, ctl, -1, &st) == 0 && s->port_ct == 1
                      ? s->tl_port_status[0].msg_queued
                      : -1;
    delete s;
    return n;
}

// A record of root's written after the member's: its line in the log tells
// that the reader got past the member's records. It is written once the
// reader has taken the member's records out of the port (root's are read
// first, whatever came before them).
bool rootsLineFollows(const std::string& text) {
    if (!qztest::eventually([] { return queuedRecords() == 0; }, kLineMs)) return false;
    const int rc = ntltest::runAs(0, 0, {}, [&] { return logRaw("", 0, 0, "%s", text.c_str()) == 1 ? 0 : 1; });
    return rc == 0 && ntltest::waitForText(kLogFile, text, kLineMs);
}

// The log's line that holds needle, or "".
std::string lineWith(const std::string& needle) {
    const std::string log = qztest::readFile(kLogFile);
    const size_t at = log.find(needle);
    if (at == std::string::npos) return "";
    const size_t begin = log.rfind('\n', at);
    const size_t end = log.find('\n', at);
    return log.substr(begin == std::string::npos ? 0 : begin + 1, end == std::string::npos ? std::string::npos
                                                                                          : end - (begin + 1));
}

std::string repeated(const std::string& conv, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += conv;
    return out;
}

}  // namespace

// A member logs records whose conversions take widths and precisions far
// beyond any line, by the record's own values (*) and literally, at every
// conversion the reader formats. Each record costs the reader no more than
// its line: root's record written next reaches the log, and the member's
// line is there, no longer than a line.
TEST(MemberRecord, WidthsAndPrecisionsCostTheReaderNoMoreThanTheLine) {
    ASSERT_TRUE(ntltest::addQzGroup());
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    constexpr int kHuge = 2147483000;
    static const char kText[] = "text";
    const struct {
        const char* what;
        std::string fmt;  // after the case's marker
        std::function<int(const char*)> log;
    } cases[] = {
        {"int widths", repeated("%1$*2$d", 100), [](const char* f) { return logRaw("", 0, 0, f, 7, kHuge); }},
        {"negative int widths", repeated("%1$*2$d", 100), [](const char* f) { return logRaw("", 0, 0, f, 7, -kHuge); }},
        {"zero-padded widths", repeated("%1$0*2$d", 100), [](const char* f) { return logRaw("", 0, 0, f, -7, kHuge); }},
        {"int precisions", repeated("%1$.*2$d", 100), [](const char* f) { return logRaw("", 0, 0, f, 7, kHuge); }},
        {"unsigned and hex", repeated("%1$*2$u%1$*2$x%1$*2$o", 40),
         [](const char* f) { return logRaw("", 0, 0, f, 7u, kHuge); }},
        {"short", repeated("%1$*2$hd%1$*2$hhx", 50), [](const char* f) { return logRaw("", 0, 0, f, 7, kHuge); }},
        {"long", repeated("%1$*2$ld%1$.*2$lld", 50), [](const char* f) { return logRaw("", 0, 0, f, 7L, kHuge); }},
        {"double widths and precisions", repeated("%1$*2$.*2$f", 100),
         [](const char* f) { return logRaw("", 0, 0, f, 1e300, kHuge); }},
        {"exponent and shortest", repeated("%1$*2$.*2$e%1$*2$.*2$g%1$*2$.*2$a", 30),
         [](const char* f) { return logRaw("", 0, 0, f, 2.5, kHuge); }},
        {"long double", repeated("%1$*2$.*2$Lf", 100), [](const char* f) { return logRaw("", 0, 0, f, 2.5L, kHuge); }},
        {"char", repeated("%1$*2$c", 100), [](const char* f) { return logRaw("", 0, 0, f, 'x', kHuge); }},
        {"string", repeated("%1$*2$s%1$.*2$s", 50), [](const char* f) { return logRaw("", 0, 0, f, kText, kHuge); }},
        {"pointer", repeated("%1$*2$p", 100),
         [](const char* f) { return logRaw("", 0, 0, f, reinterpret_cast<void*>(0x1234), kHuge); }},
        {"literal widths", repeated("%1$999999d", 500), [](const char* f) { return logRaw("", 0, 0, f, 7); }},
        {"literal precisions", repeated("%1$.999999f%1$99999.99999e", 250),
         [](const char* f) { return logRaw("", 0, 0, f, 1.5); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string marker = "width case " + std::to_string(++n) + ":";
        const std::string fmt = marker + c.fmt;
        ASSERT_EQ(0, asMember([&] { return c.log(fmt.c_str()) == 1 ? 0 : 1; }));
        EXPECT_TRUE(rootsLineFollows("root after " + marker)) << "the member's record held root's reader";
        const std::string line = lineWith(marker);
        EXPECT_NE("", line);
        EXPECT_LT(line.size(), static_cast<size_t>(3 * QZTL_RECORD_SIZE));
    }
    EXPECT_EQ(0, tracectl({"-ss"}).exitCode());
}

namespace {

// A catalogue made by gencat from "$set 1" and message 1 text.
bool makeCatalogue(const std::string& path, const std::string& text) {
    const std::string src = path + ".msg";
    qztest::writeFile(src, "$set 1\n1 " + text + "\n");
    const bool made = qztest::runProgram({"/usr/bin/gencat", path, src}).exitCode() == 0;
    unlink(src.c_str());
    return made && chmod(path.c_str(), 0644) == 0;
}

}  // namespace

// A member's record names its catalogue by every kind of path and file: root's
// reader takes only a catalogue of the station's, a regular file of root's in
// the station's catalogue directory found by a plain name; anything else
// is formatted with the record's default text, and nothing is waited on.
TEST(MemberRecord, TheReaderOpensOnlyTheStationsCatalogues) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const std::string nls = "/usr/QZ/nls";
    ASSERT_TRUE(mkdir(nls.c_str(), 0755) == 0 || errno == EEXIST);
    ASSERT_TRUE(makeCatalogue(nls + "/station.cat", "station says %d"));
    ASSERT_TRUE(mkdir((nls + "/C").c_str(), 0755) == 0 || errno == EEXIST);
    ASSERT_TRUE(makeCatalogue(nls + "/C/bylang", "language says %d"));
    // The member's own things in /tmp, and what root's directory might hold
    // that is no catalogue of root's.
    ASSERT_TRUE(makeCatalogue("/tmp/planted.cat", "PLANTED %d"));
    ASSERT_EQ(0, chown("/tmp/planted.cat", ntltest::kNobody, ntltest::kNobody));
    ASSERT_EQ(0, asMember([] { return mkfifo("/tmp/fifo", 0666) == 0 ? 0 : 1; }));
    ASSERT_EQ(0, symlink("/tmp/planted.cat", (nls + "/linked.cat").c_str()));
    ASSERT_EQ(0, mkfifo((nls + "/fifo.cat").c_str(), 0644));
    ASSERT_EQ(0, mkdir((nls + "/dir.cat").c_str(), 0755));
    ASSERT_TRUE(makeCatalogue(nls + "/twice.cat", "PLANTED %d"));
    ASSERT_EQ(0, link((nls + "/twice.cat").c_str(), (nls + "/second.cat").c_str()));
    ASSERT_TRUE(makeCatalogue(nls + "/open.cat", "PLANTED %d"));
    ASSERT_EQ(0, chmod((nls + "/open.cat").c_str(), 0666));
    ASSERT_TRUE(makeCatalogue(nls + "/theirs.cat", "PLANTED %d"));
    ASSERT_EQ(0, chown((nls + "/theirs.cat").c_str(), ntltest::kNobody, ntltest::kNobody));
    ASSERT_TRUE(makeCatalogue(nls + "/.hidden.cat", "PLANTED %d"));
    ASSERT_EQ(0, tracectl({"-st"}).exitCode());
    const struct {
        const char* name;
        const char* text;  // the line's text for the value 1
    } cases[] = {
        {"station", "station says 1"},
        {"station.cat", "station says 1"},
        {"bylang", "language says 1"},
        {"/tmp/planted.cat", nullptr},
        {"/tmp/fifo", nullptr},
        {"../../../../tmp/planted.cat", nullptr},
        {"../nls/station.cat", nullptr},
        {"./station.cat", nullptr},
        {"C/bylang", nullptr},
        {"/usr/QZ/nls/station.cat", nullptr},
        {"/dev/zero", nullptr},
        {"/dev/tty", nullptr},
        {"linked", nullptr},
        {"fifo", nullptr},
        {"dir", nullptr},
        {"second", nullptr},
        {"twice", nullptr},
        {"open", nullptr},
        {"theirs", nullptr},
        {".hidden", nullptr},
        {".", nullptr},
        {"..", nullptr},
        {"station\n", nullptr},
        {"station ", nullptr},
        {"missing", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string def = "catalogue case " + std::to_string(++n) + " default %d";
        ASSERT_EQ(0, asMember([&] { return logRaw(c.name, 1, 1, def.c_str(), 1) == 1 ? 0 : 1; }));
        const std::string marker = "root after catalogue case " + std::to_string(n);
        ASSERT_TRUE(rootsLineFollows(marker)) << "the member's catalogue name held root's reader";
        const std::string want = c.text ? c.text : "catalogue case " + std::to_string(n) + " default 1";
        const std::string log = qztest::readFile(kLogFile);
        // The member's line comes just before root's.
        const size_t rootAt = log.find(marker);
        const size_t lineEnd = log.rfind('\n', rootAt);
        const size_t lineBegin = lineEnd == std::string::npos ? 0 : log.rfind('\n', lineEnd - 1);
        const std::string line = log.substr(lineBegin + 1, lineEnd - lineBegin - 1);
        EXPECT_NE(std::string::npos, line.find(": " + want)) << line;
    }
    EXPECT_EQ(std::string::npos, qztest::readFile(kLogFile).find("PLANTED"));
    EXPECT_EQ(0, tracectl({"-ss"}).exitCode());
}

namespace {

bool stopped(pid_t pid) {
    const std::string stat = qztest::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t paren = stat.rfind(')');
    return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'T';
}

// A reader that has ended may stay a zombie of whoever took it over: it
// runs while it is among the running readers.
bool alive(pid_t pid) {
    for (pid_t p : ntltest::readerPids())
        if (p == pid) return true;
    return false;
}

// The slot of the log port's reader: the one root's record names.
std::string recordOf(pid_t pid) {
    for (int slot = 0; slot < NTL_MAX_PORTS; ++slot) {
        const std::string path = "/usr/QZ/pids/ntl_reader.port" + std::to_string(slot);
        const std::string text = qztest::readFile(path);
        int32_t recorded = 0;
        if (text.size() >= 12) memcpy(&recorded, text.data() + 8, 4);
        if (recorded == pid) return path;
    }
    return "";
}

// A process of root's that is no reader, until killed.
struct RootSleeper {
    pid_t pid = -1;
    RootSleeper() {
        pid = fork();
        if (pid == 0) {
            execl("/bin/sleep", "sleep", "600", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~RootSleeper() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
};

// Writes the 8-byte word at off of a record file in place.
bool poke(const std::string& path, size_t off, int64_t value, size_t width) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = pwrite(fd, &value, width, static_cast<off_t>(off)) == static_cast<ssize_t>(width);
    close(fd);
    return ok;
}

int64_t bootNs(int64_t secondsAgo) {
    struct timespec ts {};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return (static_cast<int64_t>(ts.tv_sec) - secondsAgo) * 1000000000LL + ts.tv_nsec;
}

}  // namespace

// Root's status says its reader runs only while the reader reads: alive,
// root's (the process root's own record names, the installed reader started
// when recorded), neither stopped nor stuck on one record. Root's stop ends
// such a reader that has not ended within its bound, and signals no process
// that root's record does not name, nor one the group's table names.
TEST(ReaderRecord, StatusAndStopGoByRootsOwnRecordOfTheReader) {
    ASSERT_TRUE(ntltest::addQzGroup());
    RootSleeper bystander;
    const struct {
        const char* what;
        std::function<bool(pid_t reader, const std::string& record)> make;
        bool reads;          // what -ss then says
        bool stopEndsIt;     // whether -sp must end the reader itself
    } cases[] = {
        {"a reader that reads", [](pid_t, const std::string&) { return true; }, true, false},
        {"a stopped reader",
         [](pid_t reader, const std::string&) {
             return kill(reader, SIGSTOP) == 0 && qztest::eventually([&] { return stopped(reader); }, 10000);
         },
         false, true},
        {"a reader on one record for longer than a record takes",
         [](pid_t, const std::string& record) { return poke(record, 64, bootNs(60), 8); }, false, false},
        {"root's record taken away", [](pid_t, const std::string& record) { return unlink(record.c_str()) == 0; },
         false, false},
        {"root's record naming another process of root's",
         [&](pid_t, const std::string& record) { return poke(record, 8, bystander.pid, 4); }, false, false},
        {"root's record naming the reader as started at another time",
         [](pid_t, const std::string& record) { return poke(record, 16, 12345, 8); }, false, false},
        {"root's record from before a reboot",
         [](pid_t, const std::string& record) { return poke(record, 24, 0x7878787878787878LL, 8); }, false, false},
        {"root's record of another port's reader", [](pid_t, const std::string& record) { return poke(record, 12, 7, 4); },
         false, false},
        {"the group's table naming a process of root's as the reader",
         [&](pid_t, const std::string&) {
             return asMember([&] {
                        tl_ctl_tbl_type* t = nullptr;
                        err_num st = 0;
                        if (get_tbl_addr(&t, &st) != 0) return 1;
                        t->log_pid = bystander.pid;
                        t->trace_pid = bystander.pid;
                        return 0;
                    }) == 0;
         },
         true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(0, tracectl({"-st"}).exitCode());
        const std::vector<pid_t> readers = ntltest::readerPids();
        ASSERT_EQ(1u, readers.size());
        const pid_t reader = readers[0];
        const std::string record = recordOf(reader);
        ASSERT_NE("", record) << "no record of root's names the reader";
        ASSERT_TRUE(c.make(reader, record));
        auto ss = tracectl({"-ss"});
        EXPECT_EQ(c.reads ? 0 : 1, ss.exitCode()) << ss.out << ss.err;
        auto sp = tracectl({"-sp"});
        EXPECT_EQ(0, sp.exitCode()) << sp.out << sp.err;
        if (c.stopEndsIt) {
            EXPECT_FALSE(alive(reader)) << "root's stop left the reader running";
        }
        // A reader that was not ended by the stop ends by itself.
        EXPECT_TRUE(qztest::eventually([&] { return !alive(reader); }, kLineMs));
        EXPECT_EQ(0, kill(bystander.pid, 0)) << "root's stop signalled a process that is no reader of root's";
        EXPECT_TRUE(qztest::eventually([&] { return recordOf(reader).empty(); }, 10000))
            << "root's record of an ended reader stays";
    }
}
