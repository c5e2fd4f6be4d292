// A trap session that loses nothing across its program's restart: it names
// to our trapd the number its state file keeps, gets what came meanwhile,
// and keeps the number of what it took. The state file is the reader's own:
// written through a fresh file and a rename, never through a link, and a file
// it cannot trust is refused.
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

#include "qzsnmp_api.h"
#include "qzsnmp_trapresume.h"
#include "qzwevent.h"
#include "trap_datagram.h"
#include "trapd_fixture.h"

namespace {

const char kState[] = "/usr/QZ/spool/trapseq/reader";

std::vector<int> specifics;

void keep(int reason, QZsnmpSession*, QZsnmpPdu* pdu, void*) {
    if (reason == QZSNMP_TRAP && pdu) specifics.push_back(pdu->specific_type);
    if (pdu) QZsnmpFreePdu(pdu);
}

void dispatchOnce(int waitMs) {
    fd_set fds;
    FD_ZERO(&fds);
    timeval tv;
    int n = QZsnmpGetRetryInfo(&fds, &tv);
    tv.tv_sec = 0;
    tv.tv_usec = waitMs * 1000;
    if (select(n, &fds, nullptr, nullptr, &tv) > 0) QZsnmpRead(&fds);
}

bool dispatchUntil(size_t count) {
    return qztest::eventually(
        [&] {
            dispatchOnce(20);
            return specifics.size() >= count;
        },
        20000);
}

class TrapResume : public TrapdTest {
protected:
    void SetUp() override {
        TrapdTest::SetUp();
        specifics.clear();
    }
    void send(int first, int last) {
        for (int n = first; n <= last; ++n) sendDatagram(v1TrapDatagram(4242, n, "r"));
        ASSERT_TRUE(qztest::eventually([&] { return logLines().size() >= size_t(last); }, 20000));
    }
    uint64_t stateNow() {
        uint64_t v = 0;
        std::string why;
        EXPECT_TRUE(QZtrapResumeLoad(kState, &v, &why)) << why;
        return v;
    }
};

TEST_F(TrapResume, ASessionThatComesBackGetsWhatCameMeanwhileAndNothingTwice) {
    startTrapd();
    QZsnmpSession* s = QZsnmpTrapOpen(keep, nullptr);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(0, QZsnmpTrapResume(s, kState));
    ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 20000));
    send(1, 3);
    ASSERT_TRUE(dispatchUntil(3));
    EXPECT_EQ(3u, QZsnmpTrapSequence(s));
    // Nothing more waits: what it took is in the file.
    EXPECT_EQ(0, QZsnmpTrapResumeSave(s));
    EXPECT_EQ(3u, stateNow());
    EXPECT_EQ(0, QZsnmpClose(s));

    send(4, 6);
    s = QZsnmpTrapOpen(keep, nullptr);
    ASSERT_NE(nullptr, s);
    ASSERT_EQ(0, QZsnmpTrapResume(s, kState));
    ASSERT_TRUE(dispatchUntil(6));
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6}), specifics);
    EXPECT_EQ(0u, QZsnmpTrapMissed(s));
    EXPECT_EQ(6u, QZsnmpTrapSequence(s));
    EXPECT_EQ(0, QZsnmpClose(s));
    EXPECT_EQ(6u, stateNow());
    struct stat st {};
    ASSERT_EQ(0, lstat(kState, &st));
    EXPECT_EQ(0600u, st.st_mode & 07777);
    EXPECT_TRUE(trapdAlive());
}

TEST(TrapResumeCalls, OnlyATrapSessionResumes) {
    QZsnmpSession* s = QZsnmpOpen(nullptr, "127.0.0.1", 0, 0, 0, 0, keep, nullptr);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(-1, QZsnmpTrapResume(s, kState));
    EXPECT_EQ(9, QZsnmpErrno);
    EXPECT_EQ(0u, QZsnmpTrapMissed(s));
    EXPECT_EQ(-1, QZsnmpTrapResume(nullptr, kState));
    EXPECT_EQ(0, QZsnmpClose(s));
}

// The state file: what is read back and what is refused.
TEST(TrapResumeState, WhatIsReadBackAndWhatIsRefused) {
    mkdir("/usr/QZ/spool", 0755);
    std::string why;
    uint64_t v = 99;
    // None yet: from now.
    ASSERT_TRUE(QZtrapResumeLoad("/usr/QZ/spool/trapseq/none", &v, &why)) << why;
    EXPECT_EQ(QZ_TRAPSTREAM_FROM_NOW, v);
    ASSERT_TRUE(QZtrapResumeSave(kState, 123456789012345ull, &why)) << why;
    ASSERT_TRUE(QZtrapResumeLoad(kState, &v, &why)) << why;
    EXPECT_EQ(123456789012345ull, v);
    EXPECT_EQ("123456789012345\n", qztest::readFile(kState));
    struct stat st {};
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapseq", &st));
    EXPECT_EQ(0700u, st.st_mode & 07777);

    struct Case {
        const char* what;
        std::function<void(const char*)> make;
        const char* said;
    } cases[] = {
        {"a link", [](const char* p) { symlink("/tmp/elsewhere-seq", p); }, "Too many levels"},
        {"another owner's", [](const char* p) { qztest::writeFile(p, "5\n", 0600); (void)!chown(p, 65534, 65534); },
         "not a file of this reader's own"},
        {"writable by others", [](const char* p) { qztest::writeFile(p, "5\n", 0666); chmod(p, 0666); },
         "not a file of this reader's own"},
        {"no number", [](const char* p) { qztest::writeFile(p, "five\n", 0600); }, "holds no trap number"},
        {"a torn number", [](const char* p) { qztest::writeFile(p, "12x", 0600); }, "holds no trap number"},
    };
    qztest::writeFile("/tmp/elsewhere-seq", "7\n", 0600);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = std::string("/usr/QZ/spool/trapseq/") + c.what;
        c.make(path.c_str());
        why.clear();
        EXPECT_FALSE(QZtrapResumeLoad(path.c_str(), &v, &why));
        EXPECT_NE(std::string::npos, why.find(c.said)) << why;
    }
    // Writing where a link stands replaces the link; where it pointed is untouched.
    ASSERT_TRUE(QZtrapResumeSave("/usr/QZ/spool/trapseq/a link", 8, &why)) << why;
    EXPECT_EQ("7\n", qztest::readFile("/tmp/elsewhere-seq"));
    ASSERT_EQ(0, lstat("/usr/QZ/spool/trapseq/a link", &st));
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // A link on the way to the file is refused too.
    mkdir("/tmp/otherdir", 0700);
    ASSERT_EQ(0, symlink("/tmp/otherdir", "/usr/QZ/spool/linked"));
    EXPECT_FALSE(QZtrapResumeSave("/usr/QZ/spool/linked/reader", 1, &why));
    EXPECT_EQ("", qztest::runProgram({"/bin/ls", "-A", "/tmp/otherdir"}).out);
}

}  // namespace
