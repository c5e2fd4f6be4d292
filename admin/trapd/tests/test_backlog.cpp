// Readers that come back. trapd numbers the traps it passes on and keeps the
// latest in a backlog; a reader that names the last number it took (RESUME)
// gets the rest, in order, before the live stream, and is told how many had
// already left the backlog. A reader that never asks sees the stream exactly
// as before. The backlog outlives trapd itself, also a kill -9.
#include <sys/wait.h>

#include <cstdlib>

#include "qzsnmp_trapresume.h"
#include "resume_reader.h"
#include "qzwevent.h"
#include "trap_datagram.h"
#include "trapd_fixture.h"

namespace {

constexpr uid_t kNobody = 65534;

std::string trap(int n) { return v1TrapDatagram(4242, n, "backlog " + std::to_string(n)); }

std::string bytesOf(const StreamRecord& r) {
    return std::string(reinterpret_cast<const char*>(&r.header), sizeof r.header) + r.message;
}

using Answer = ResumeAnswer;

class TrapdBacklog : public TrapdTest {
protected:
    void TearDown() override {
        TrapdTest::TearDown();
        unsetenv("TRAPD_BACKLOG_RECORDS");
        unsetenv("TRAPD_FIRST_RECORD_MS");
    }
    std::string err() { return qztest::readFile(kErr); }
    // Sends traps first..last, each batch logged before the next goes.
    void send(int first, int last) {
        for (int n = first; n <= last; ++n) {
            sendDatagram(trap(n));
            if (n % 100 == 0 || n == last) {
                const size_t want = size_t(n) + logged0_;
                ASSERT_TRUE(qztest::eventually([&] { return logLines().size() >= want; }, 20000)) << n;
            }
        }
    }
    static void resume(StreamReader& r, uint64_t last) { sendResume(r, last); }
    static Answer answer(StreamReader& r) { return readResumeAnswer(r); }
    static std::vector<int> traps(StreamReader& r, int count) { return readTraps(r, size_t(count)); }
    static std::vector<int> range(int first, int last) {
        std::vector<int> v;
        for (int n = first; n <= last; ++n) v.push_back(n);
        return v;
    }
    static constexpr const char* kErr = "/usr/QZ/log/trapd.err";
    size_t logged0_ = 0;  // trap-log lines from before this trapd
};

TEST_F(TrapdBacklog, AReaderThatNeverAsksSeesTheStreamAsBefore) {
    startTrapd(kErr);
    StreamReader plain, resuming;
    ASSERT_TRUE(plain.connected() && resuming.connected());
    resume(resuming, 0);
    const Answer a = answer(resuming);
    ASSERT_TRUE(a.came);
    EXPECT_EQ(1u, a.next);
    EXPECT_EQ(0u, a.missed);
    send(1, 3);
    for (int n = 1; n <= 3; ++n) {
        StreamRecord p, r;
        ASSERT_TRUE(plain.next(&p));
        ASSERT_TRUE(resuming.next(&r));
        // The record of the stream as it always was: a trap record, the
        // datagram as it came, the sender's address, no process.
        EXPECT_EQ(QZ_TRAPSTREAM_TRAP, p.header.status);
        EXPECT_EQ(trap(n), p.message);
        EXPECT_EQ(int32_t(p.message.size()), p.header.len);
        EXPECT_EQ(htonl(INADDR_LOOPBACK), p.header.src);
        EXPECT_EQ(0, p.header.pid);
        // And a resuming reader's trap records are the very same bytes.
        EXPECT_EQ(bytesOf(p), bytesOf(r));
    }
    // Nothing else ever reaches the plain reader: no control record.
    StreamRecord extra;
    EXPECT_FALSE(plain.next(&extra, 300)) << "status " << extra.header.status;
    EXPECT_TRUE(trapdAlive());
}

TEST_F(TrapdBacklog, AReturningReaderGetsWhatCameWhileItWasAwayThenTheLiveStream) {
    startTrapd(kErr);
    {
        StreamReader r;
        ASSERT_TRUE(r.connected());
        resume(r, 0);
        ASSERT_EQ(1u, answer(r).next);
        send(1, 5);
        EXPECT_EQ(range(1, 5), traps(r, 5));
    }
    send(6, 10);
    StreamReader back;
    ASSERT_TRUE(back.connected());
    resume(back, 5);
    const Answer a = answer(back);
    ASSERT_TRUE(a.came);
    EXPECT_EQ(6u, a.next);
    EXPECT_EQ(0u, a.missed);
    EXPECT_EQ(range(6, 10), traps(back, 5));
    send(11, 11);
    EXPECT_EQ(range(11, 11), traps(back, 1));
    EXPECT_NE(std::string::npos, err().find("comes back after trap 5: 5 traps from the backlog")) << err();
    EXPECT_TRUE(trapdAlive());
}

// Traps that come between a reader's connect and trapd's reading of its
// RESUME (a loaded trapd takes the connection, then the traps, then the
// request) are not given live ahead of the answer, where the reader could
// not number them: they come after it, numbered, once each. The wait is
// made long here so that the request surely comes last.
TEST_F(TrapdBacklog, TrapsBeforeAReadersResumeComeAfterItsAnswerNumbered) {
    setenv("TRAPD_FIRST_RECORD_MS", "10000", 1);
    startTrapd(kErr);
    {
        StreamReader r;
        ASSERT_TRUE(r.connected());
        resume(r, 0);
        ASSERT_EQ(1u, answer(r).next);
        send(1, 5);
        EXPECT_EQ(range(1, 5), traps(r, 5));
    }
    StreamReader back, fresh;
    ASSERT_TRUE(back.connected() && fresh.connected());
    send(6, 10);
    // One that took up to 3 gets 4 on; one without a place gets what came
    // since it connected.
    resume(back, 3);
    resume(fresh, QZ_TRAPSTREAM_FROM_NOW);
    const struct {
        StreamReader* reader;
        uint64_t next;
        std::vector<int> traps;
    } cases[] = {{&back, 4, range(4, 10)}, {&fresh, 6, range(6, 10)}};
    for (const auto& c : cases) {
        const Answer a = answer(*c.reader);
        ASSERT_TRUE(a.came) << "a trap came before the answer";
        EXPECT_EQ(c.next, a.next);
        EXPECT_EQ(0u, a.missed);
        EXPECT_EQ(c.traps, traps(*c.reader, int(c.traps.size())));
    }
    send(11, 11);
    for (const auto& c : cases) EXPECT_EQ(range(11, 11), traps(*c.reader, 1));
    StreamRecord extra;
    EXPECT_FALSE(back.next(&extra, 300)) << "status " << extra.header.status;
    EXPECT_TRUE(trapdAlive()) << err();
}

// The table: what a reader that names a number gets, at the edges.
TEST_F(TrapdBacklog, WhatAReaderGetsForTheNumberItNames) {
    setenv("TRAPD_BACKLOG_RECORDS", "1000", 1);
    startTrapd(kErr);
    send(1, 1500);
    struct Case {
        uint64_t last;
        uint64_t next, missed;
        int first;  // the first trap it gets; 0: only the live one that follows
    } cases[] = {
        {QZ_TRAPSTREAM_FROM_NOW, 1501, 0, 0},  // a reader without a place: from now
        {0, 501, 500, 501},     // took none yet: all the backlog holds
        {1499, 1500, 0, 1500},  // one behind
        {1500, 1501, 0, 0},     // up to date
        {9999, 1501, 0, 0},     // beyond the latest (trapd lost its files): from now
        {500, 501, 0, 501},     // exactly the oldest kept
        {100, 501, 400, 501},   // overrun: 400 had left the backlog
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("last " + std::to_string(c.last));
        StreamReader r;
        ASSERT_TRUE(r.connected());
        resume(r, c.last);
        const Answer a = answer(r);
        ASSERT_TRUE(a.came);
        EXPECT_EQ(c.next, a.next);
        EXPECT_EQ(c.missed, a.missed);
        if (c.first) {
            EXPECT_EQ(range(c.first, 1500), traps(r, 1500 - c.first + 1));
        }
        // Then nothing more until a trap comes.
        StreamRecord extra;
        EXPECT_FALSE(r.next(&extra, 200)) << "status " << extra.header.status;
    }
    EXPECT_NE(std::string::npos, err().find("400 had left it")) << err();
    EXPECT_NE(std::string::npos, err().find("beyond the latest here")) << err();
    EXPECT_TRUE(trapdAlive());
}

TEST_F(TrapdBacklog, TheBacklogOutlivesTrapdKilled) {
    startTrapd(kErr);
    send(1, 5);
    kill(pid_, SIGKILL);
    qztest::waitExit(pid_, 20000);
    pid_ = -1;
    unlink(QZ_TRAPD_SOCKET);
    startTrapd(kErr);
    EXPECT_NE(std::string::npos, err().find("the backlog holds traps 1 to 5")) << err();
    StreamReader r;
    ASSERT_TRUE(r.connected());
    resume(r, 2);
    const Answer a = answer(r);
    EXPECT_EQ(3u, a.next);
    EXPECT_EQ(range(3, 5), traps(r, 3));
    // Numbering goes on from there.
    send(6, 6);
    EXPECT_EQ(range(6, 6), traps(r, 1));
    // Its files are trapd's own, nobody else's to read.
    struct stat st {};
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapd.backlog", &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_TRUE(trapdAlive());
}

// Only root or group qz gets the backlog: anyone else's RESUME reads on from
// now, as a plain reader does.
TEST_F(TrapdBacklog, AnotherUsersReaderGetsNoBacklog) {
    startTrapd(kErr);
    send(1, 3);
    int result[2];
    ASSERT_EQ(0, pipe(result));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(10);
        StreamReader r;
        if (!r.connected()) _exit(11);
        const std::string rec = QZtrapResumeRequest(1);
        if (write(r.fd(), rec.data(), rec.size()) != ssize_t(rec.size())) _exit(12);
        const Answer a = answer(r);
        uint64_t words[2] = {a.next, a.missed};
        (void)!write(result[1], words, sizeof words);
        _exit(a.came ? 0 : 13);
    }
    close(result[1]);
    uint64_t words[2] = {0, 0};
    EXPECT_EQ(ssize_t(sizeof words), read(result[0], words, sizeof words));
    close(result[0]);
    int st = qztest::waitExit(child, 20000);
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    EXPECT_EQ(4u, words[0]);
    EXPECT_EQ(0u, words[1]);
    EXPECT_NE(std::string::npos, err().find("only root or group qz on this station gets it")) << err();
    EXPECT_TRUE(trapdAlive());
}

// A reader that reads even its replay too slowly is told, in the stream,
// how many went by, and goes on from the oldest still kept: never dropped
// without a word, and never given a number that is not the record's.
TEST_F(TrapdBacklog, AReaderTooSlowForItsReplayIsToldHowManyWentBy) {
    setenv("TRAPD_BACKLOG_RECORDS", "2000", 1);
    startTrapd(kErr);
    // Traps of about a kilobyte: the backlog is more than trapd queues at once.
    auto big = [](int n) { return v1TrapDatagram(4242, n, std::string(1000, 'b')); };
    auto sendBig = [&](int first, int last) {
        for (int n = first; n <= last; ++n) {
            sendDatagram(big(n));
            if (n % 100 == 0 || n == last) {
                ASSERT_TRUE(qztest::eventually([&] { return logLines().size() >= size_t(n); }, 20000)) << n;
            }
        }
    };
    sendBig(1, 2000);
    StreamReader r;
    ASSERT_TRUE(r.connected());
    int small = 4096;
    setsockopt(r.fd(), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    resume(r, 0);
    sendBig(2001, 5000);
    ASSERT_TRUE(qztest::eventually([&] { return err().find("during its replay") != std::string::npos; }, 20000))
        << err();
    // Now it reads: its numbers, by the answers and by counting.
    std::vector<std::pair<uint64_t, int>> got;  // (number, specific)
    std::vector<Answer> told;
    uint64_t seq = 0;
    size_t early = 0;
    StreamRecord rec;
    while ((got.empty() || got.back().second != 5000) && r.next(&rec, 20000)) {
        if (rec.header.status == QZ_TRAPSTREAM_RESUMED) {
            Answer a;
            a.came = true;
            QZtrapResumedFields(reinterpret_cast<const uint8_t*>(rec.message.data()), &a.next, &a.missed);
            told.push_back(a);
            seq = a.next - 1;
        } else if (!told.empty()) {
            got.emplace_back(++seq, specificOf(rec));
        } else {
            ++early;  // given before trapd read the request: not replayed
        }
    }
    // The answer to its RESUME, then a word each time the backlog went past it.
    // (trapd may read the request only once the first traps of the second
    // batch have pushed some out: then the answer already says so).
    ASSERT_GE(told.size(), 1u);
    EXPECT_EQ(1 + told[0].missed, told[0].next);
    uint64_t missed = told[0].missed;
    for (size_t i = 1; i < told.size(); ++i) missed += told[i].missed;
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(5000, got.back().second);
    // Every trap it got carries the number it counted, and what it did not
    // get is what it was told it missed.
    for (const auto& [number, specific] : got)
        if (uint64_t(specific) != number) {
            ADD_FAILURE() << "trap " << specific << " counted as " << number;
            break;
        }
    EXPECT_EQ(5000u, got.size() + missed + early);
    EXPECT_TRUE(trapdAlive()) << err();
}

// A thing at the name of one of trapd's files of its own state (the
// backlog, the informs taken, the highest number given) that is not trapd's
// own is never read nor followed: it is said once, and trapd's own file
// takes its place, so that the next start keeps its state on disk again
// rather than refusing it at every start.
TEST_F(TrapdBacklog, AThingAtAStateFilesNameIsSaidOnceAndReplacedByTrapdsOwn) {
    const std::string spool = "/usr/QZ/spool/";
    mkdir("/usr/QZ/spool", 0755);
    const struct Case {
        const char* file;
        const char* plant;  // "link", "open" (mode 0644) or "second name"
        const char* said;
    } cases[] = {
        {"trapd.informs", "link", "a link of uid 0"},
        {"trapd.informs", "open", "a file of mode 0644 of uid 0"},
        {"trapd.backlog", "link", "a link of uid 0"},
        {"trapd.backlog", "second name", "a file with 2 names of uid 0"},
        {"trapd.sequence", "link", "a link of uid 0"},
        {"trapd.sequence", "open", "a file of mode 0644 of uid 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.plant);
        for (const char* f : {"trapd.informs", "trapd.backlog", "trapd.backlog.old", "trapd.sequence", "target"})
            unlink((spool + f).c_str());
        unlink(kErr);
        qztest::writeFile(spool + "target", "keep", 0600);
        const std::string at = spool + c.file;
        if (std::string(c.plant) == "link") {
            ASSERT_EQ(0, symlink((spool + "target").c_str(), at.c_str()));
        } else if (std::string(c.plant) == "second name") {
            ASSERT_EQ(0, link((spool + "target").c_str(), at.c_str()));
        } else {
            qztest::writeFile(at, "planted", 0644);
        }
        startTrapd(kErr);
        send(1, 2);
        logged0_ += 2;
        ASSERT_EQ(0, qztest::stopProgram(pid_));
        pid_ = -1;
        const std::string first = err();
        EXPECT_NE(std::string::npos, first.find(at + ": " + c.said + " is there, not trapd's own: not read; trapd's "
                                                "own file takes its place"))
            << first;
        EXPECT_EQ(std::string::npos, first.find("memory only")) << first;
        EXPECT_EQ("keep", qztest::readFile(spool + "target"));
        struct stat st {};
        ASSERT_EQ(0, lstat(at.c_str(), &st));
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == 0 && (st.st_mode & 07777) == 0600)
            << std::oct << st.st_mode << " links " << st.st_nlink;
        // The next start takes its own file without a word.
        startTrapd(kErr);
        ASSERT_EQ(0, qztest::stopProgram(pid_));
        pid_ = -1;
        const std::string second = err().substr(first.size());
        EXPECT_EQ(std::string::npos, second.find("not trapd's own")) << second;
        EXPECT_EQ(std::string::npos, second.find("memory only")) << second;
        EXPECT_NE(std::string::npos, second.find("the backlog holds traps")) << second;
    }
}

TEST(TrapdBacklogSettings, AnUnusableSettingStopsTrapdWithAClearError) {
    for (const char* bad : {"TRAPD_BACKLOG_RECORDS=5", "TRAPD_BACKLOG_RECORDS=many", "TRAPD_BACKLOG_BYTES=12"}) {
        auto r = qztest::runProgram({qztest::binPath("trapd"), "-p", "0", "-t", "0"}, "", {bad});
        EXPECT_EQ(1, r.exitCode()) << bad;
        const std::string name(bad, strchr(bad, '=') - bad);
        EXPECT_NE(std::string::npos, r.err.find("trapd: " + name + " must be")) << r.err;
    }
}

}  // namespace
