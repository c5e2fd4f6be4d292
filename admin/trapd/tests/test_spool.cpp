// Readers that stop reading. A local root reader is never dropped while its
// spool on disk has room: it gets every record, in order, once it reads
// again. Past the spool's cap it is dropped, and trapd says how many records
// it lost, which is exactly what it never received. Another user's reader
// gets no spool: it is dropped at the memory cap, its loss said the same way.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <regex>

#include "trap_datagram.h"
#include "qzwevent.h"
#include "trapd_fixture.h"

namespace {

constexpr uid_t kNobody = 65534;

// An SNMPv1 trap of about a kilobyte whose specific number is n.
std::string trap(int n) { return v1TrapDatagram(4242, n, std::string(1000, 'p')); }

class TrapdSpool : public TrapdTest {
protected:
    void SetUp() override {
        TrapdTest::SetUp();
        unlink(kErr);
    }
    void TearDown() override {
        TrapdTest::TearDown();
        unsetenv("TRAPD_SPOOL_BYTES");
    }
    // A reader whose socket holds little: what it does not read stays in trapd.
    static void holdLittle(StreamReader& reader) {
        int small = 4096;
        setsockopt(reader.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    void start(const char* spoolBytes) {
        setenv("TRAPD_SPOOL_BYTES", spoolBytes, 1);
        startTrapd(kErr);
    }
    std::string err() { return qztest::readFile(kErr); }
    // Sends traps first..last, a hundred at a time, each hundred logged by
    // trapd before the next goes (so that none is lost on the way in); stops
    // after the hundred during which until() came true.
    int sendUntil(int first, int last, const std::function<bool()>& until) {
        int n = first;
        while (n <= last) {
            int end = std::min(last, n + 99);
            for (; n <= end; ++n) sendDatagram(trap(n));
            const size_t want = size_t(n - 1);
            EXPECT_TRUE(qztest::eventually([&] { return logLines().size() >= want; }, 20000));
            if (until()) break;
        }
        return n - 1;
    }
    // Every whole record the reader gets before the stream ends or waits.
    std::vector<int> readAll(StreamReader& reader, int timeoutMs) {
        std::vector<int> got;
        StreamRecord r;
        while (reader.next(&r, timeoutMs)) got.push_back(specificOf(r));
        return got;
    }
    static constexpr const char* kErr = "/usr/QZ/log/trapd.err";
};

TEST_F(TrapdSpool, ARootReaderThatStopsReadingGetsEveryRecordFromTheSpool) {
    start("67108864");
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    holdLittle(reader);
    // Well past what trapd keeps in memory for a reader (4 MiB).
    const int sent = sendUntil(1, 10000, [] { return false; });
    ASSERT_EQ(10000, sent);
    EXPECT_NE(std::string::npos, err().find("its records wait in a spool on disk")) << err();
    EXPECT_EQ(std::string::npos, err().find("disconnected")) << err();
    // The spool has no name anybody could open or link.
    struct stat st {};
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapd", &st));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(0u, st.st_uid);
    EXPECT_EQ(0700u, st.st_mode & 07777);
    EXPECT_EQ("", qztest::runProgram({"/bin/ls", "-A", "/usr/QZ/spool/trapd"}).out);

    std::vector<int> got;
    StreamRecord r;
    while (got.size() < size_t(sent) && reader.next(&r, 20000)) got.push_back(specificOf(r));
    ASSERT_EQ(size_t(sent), got.size());
    for (int i = 0; i < sent; ++i)
        if (got[size_t(i)] != i + 1) {
            ADD_FAILURE() << "record " << i << " is trap " << got[size_t(i)] << ", not " << i + 1;
            break;
        }
    EXPECT_TRUE(qztest::eventually([&] { return err().find("caught up") != std::string::npos; }, 20000)) << err();
    // Reading again, it is an ordinary reader.
    sendDatagram(trap(sent + 1));
    ASSERT_TRUE(reader.next(&r));
    EXPECT_EQ(sent + 1, specificOf(r));
    EXPECT_TRUE(trapdAlive());
}

// What trapd says the dropped reader lost, and what it received: together
// all it had been given, up to the trap that found the spool full.
struct Drop {
    size_t behind = 0;
    int lost = -1;
};

Drop dropIn(const std::string& log) {
    std::smatch m;
    Drop d;
    static const std::regex re("a reader fell ([0-9]+) bytes behind; disconnected it[^\n]*: it lost ([0-9]+) records");
    if (std::regex_search(log, m, re)) {
        d.behind = size_t(std::stoull(m[1]));
        d.lost = std::stoi(m[2]);
    }
    return d;
}

TEST_F(TrapdSpool, PastTheSpoolCapTheReaderIsDroppedWithWhatItLost) {
    start("1048576");
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    holdLittle(reader);
    int before = 0;
    // The log's lines are counted before trapd's words are looked at: a
    // count taken after them could take in traps logged after the drop.
    const int sent = sendUntil(1, 20000, [&] {
        const int lines = int(logLines().size());
        if (dropIn(err()).lost >= 0) return true;
        before = lines;
        return false;
    });
    const Drop d = dropIn(err());
    ASSERT_GE(d.lost, 0) << err();
    EXPECT_NE(std::string::npos, err().find("its spool is full")) << err();
    EXPECT_GT(d.behind, size_t(2u << 20));
    std::vector<int> got = readAll(reader, 5000);
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != int(i) + 1) {
            ADD_FAILURE() << "record " << i << " is trap " << got[i];
            break;
        }
    // The trap that found the spool full was one of the last hundred sent.
    const int given = int(got.size()) + d.lost;
    // (The trap logged last before that count may be the one that found it
    // full, which the reader was not given.)
    EXPECT_GE(given + 1, before) << got.size() << " received, " << d.lost << " lost";
    EXPECT_LE(given, sent) << got.size() << " received, " << d.lost << " lost";
    EXPECT_TRUE(trapdAlive());
}

// A link planted at the spool's place is never followed: the reader is not
// spooled (and says why), nothing is written where the link points, and it
// is dropped at the memory cap like any other.
TEST_F(TrapdSpool, ALinkAtTheSpoolsPlaceIsRefused) {
    mkdir("/usr/QZ/spool", 0755);
    mkdir("/tmp/elsewhere", 0700);
    ASSERT_EQ(0, symlink("/tmp/elsewhere", "/usr/QZ/spool/trapd"));
    start("67108864");
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    holdLittle(reader);
    sendUntil(1, 20000, [&] { return dropIn(err()).lost >= 0; });
    const std::string log = err();
    const size_t said = log.find("cannot be spooled: /usr/QZ/spool/trapd");
    EXPECT_NE(std::string::npos, said) << log;
    EXPECT_EQ(std::string::npos, log.find("cannot be spooled", said + 1)) << "said more than once";
    EXPECT_GE(dropIn(err()).lost, 1) << err();
    struct stat st {};
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapd", &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("", qztest::runProgram({"/bin/ls", "-A", "/tmp/elsewhere"}).out);
    EXPECT_TRUE(trapdAlive());
}

TEST_F(TrapdSpool, AnotherUsersReaderIsDroppedAtTheMemoryCapWithWhatItLost) {
    start("67108864");
    // The reader, as nobody: connects, waits for the word, then reads all.
    int ready[2], go[2], result[2];
    ASSERT_EQ(0, pipe(ready));
    ASSERT_EQ(0, pipe(go));
    ASSERT_EQ(0, pipe(result));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
        StreamReader reader;
        if (!reader.connected()) _exit(11);
        holdLittle(reader);
        (void)!write(ready[1], "r", 1);
        char c;
        if (read(go[0], &c, 1) != 1) _exit(12);
        int n = 0, expect = 1;
        StreamRecord r;
        while (reader.next(&r, 5000)) {
            if (specificOf(r) != expect++) _exit(13);
            ++n;
        }
        (void)!write(result[1], &n, sizeof n);
        _exit(0);
    }
    char c;
    ASSERT_EQ(1, read(ready[0], &c, 1));
    const int sent = sendUntil(1, 20000, [&] { return dropIn(err()).lost >= 0; });
    const Drop d = dropIn(err());
    ASSERT_GE(d.lost, 0) << err();
    EXPECT_EQ(std::string::npos, err().find("spool")) << err();
    ASSERT_EQ(1, write(go[1], "g", 1));
    int got = -1;
    ASSERT_EQ(ssize_t(sizeof got), read(result[0], &got, sizeof got));
    int st = 0;
    ASSERT_EQ(child, waitpid(child, &st, 0));
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_LE(got + d.lost, sent);
    EXPECT_GT(got + d.lost, sent - 100) << got << " received, " << d.lost << " lost";
    // Far less than the root reader's spool would have held.
    EXPECT_LT(size_t(got + d.lost), size_t(8000));
    for (int* p : {ready, go, result}) {
        close(p[0]);
        close(p[1]);
    }
    EXPECT_TRUE(trapdAlive());
}

}  // namespace
