// The slave's TCP download against a scripted master: the stream taken only
// from the master's address and only whole, the new file given this node as
// owner, synced and put in place, and every way a download can go wrong
// leaving the old database as it was.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "orsfrw.h"
#include "qztest.h"
#include "slave_download.h"

namespace {

uint32_t ip(const char* dotted) { return inet_addr(dotted); }

// A database file's text with n entries, as the master would stream it.
std::string masterFile(int n, const std::string& owner = "m1") {
    const std::string path = "/tmp/master.qzors";
    unlink(path.c_str());
    {
        ORSfrw db(path.c_str());
        for (int i = 0; i < n; i++) {
            QZsOrsEntry e;
            e.objectClass = "1.2.3";
            e.objectInstance = "i=" + std::to_string(i);
            e.operations = "YYYYYYYYNNY";
            e.stack = "QZs_ACMOT";
            e.qos = "QZs_CMOT_TCP";
            e.agent = "A";
            e.targetHost = e.hostName = "m1";
            EXPECT_EQ(0, db.CreateEntry(e, nullptr));
        }
        EXPECT_EQ(0, db.SetOwner(owner));
        EXPECT_EQ(0, db.SetGCTime("5f5e3000"));
    }
    return qztest::readFile(path);
}

// A connection to the slave's port from the given local address, the text
// sent; closed unless kept.
int connectFrom(const char* from, uint16_t port, const std::string& text, bool keep = false) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in me{};
    me.sin_family = AF_INET;
    me.sin_addr.s_addr = ip(from);
    EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr*>(&me), sizeof me)) << from;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = ip("127.0.0.1");
    EXPECT_EQ(0, connect(s, reinterpret_cast<sockaddr*>(&to), sizeof to));
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(s, text.data() + done, text.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (keep) return s;
    close(s);
    return -1;
}

uint16_t portOf(const std::string& callBack) {
    return static_cast<uint16_t>(std::strtoul(callBack.substr(0, callBack.find(':')).c_str(), nullptr, 16));
}

// Steps until the download is decided, waiting on its descriptor; later
// gives the clock a step past the longest silence once nothing arrives.
ORSdownload::Step drive(ORSdownload& d, bool later = false) {
    for (int i = 0; i < 100000; i++) {
        pollfd p{d.Fd(), POLLIN, 0};
        int r = poll(&p, 1, later ? 50 : 10000);
        time_t now = std::time(nullptr) + (later && r == 0 ? ORSdownload::IdleSeconds() + 1 : 0);
        ORSdownload::Step s = d.HandleDownloadFD(r == 1, "slave1", now);
        if (s != ORSdownload::kGoingOn) return s;
    }
    return ORSdownload::kGoingOn;
}

class SlaveDownload : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = qztest::makeTempDir("dnld");
        db_ = dir_ + "/qzors";
        old_ = masterFile(2, "slave1");
        qztest::writeFile(db_, old_, 0640);
        unsetenv("QZORS_DOWNLOAD_MAX");
    }
    bool oldKept() {
        return qztest::readFile(db_) == old_ && access((db_ + "DNLD").c_str(), F_OK) != 0;
    }
    std::string dir_, db_, old_;
};

TEST_F(SlaveDownload, TheMastersWholeStreamBecomesTheDatabase) {
    const std::string text = masterFile(500);
    ORSdownload d(db_, {ip("127.0.0.1")});
    ASSERT_TRUE(d.Start()) << d.Why();
    const std::string cb = d.CallBack("slave1");
    ASSERT_EQ(":slave1", cb.substr(cb.find(':')));
    ASSERT_GE(cb.find(':'), 4u);
    struct stat st{};
    ASSERT_EQ(0, stat((db_ + "DNLD").c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);

    connectFrom("127.0.0.1", portOf(cb), text);
    ASSERT_EQ(ORSdownload::kComplete, drive(d)) << d.Why();
    EXPECT_NE(0, access((db_ + "DNLD").c_str(), F_OK));
    ASSERT_EQ(0, stat(db_.c_str(), &st));
    EXPECT_EQ(0640u, st.st_mode & 07777);
    // The lines as the master had them; the header this node's.
    const std::string got = qztest::readFile(db_);
    EXPECT_EQ(text.substr(text.find('\n')), got.substr(got.find('\n')));
    ORSf db(db_.c_str());
    std::string sum, gc, owner;
    ASSERT_EQ(0, db.GetGlobalInfo(&sum, &gc, nullptr, &owner));
    EXPECT_EQ("slave1", owner);
    EXPECT_EQ("00000000", gc);
    EXPECT_EQ(db.CsumFile().str(), sum);
}

TEST_F(SlaveDownload, AConnectionFromAnotherAddressIsSentAway) {
    ORSdownload d(db_, {ip("127.0.0.1")});
    ASSERT_TRUE(d.Start());
    const uint16_t port = portOf(d.CallBack("slave1"));
    const std::string forged = masterFile(3, "liar");
    connectFrom("127.0.0.2", port, forged);
    // The stranger is turned away and the port still listens for the master.
    pollfd p{d.Fd(), POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, 10000));
    EXPECT_EQ(ORSdownload::kGoingOn, d.HandleDownloadFD(true, "slave1", std::time(nullptr)));
    const std::string text = masterFile(7);
    connectFrom("127.0.0.1", port, text);
    ASSERT_EQ(ORSdownload::kComplete, drive(d)) << d.Why();
    const std::string got = qztest::readFile(db_);
    EXPECT_EQ(text.substr(text.find('\n')), got.substr(got.find('\n')));
}

// Every stream that is not the master's whole file leaves the old database.
TEST_F(SlaveDownload, WhatIsNotWholeLeavesTheOldDatabase) {
    const std::string text = masterFile(20);
    const size_t lastLine = text.rfind('\n', text.size() - 2) + 1;
    struct Case {
        const char* what;
        std::string sent;
        bool connects;
        bool keepOpen;
        const char* maxBytes;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"closes at once", "", true, false, nullptr, "line end"},
        {"cut inside a line", text.substr(0, text.size() - 5), true, false, nullptr, "line end"},
        {"cut at a line end", text.substr(0, lastLine), true, false, nullptr, "does not agree"},
        {"only the header", text.substr(0, text.find('\n') + 1), true, false, nullptr, "does not agree"},
        {"no header", text.substr(text.find('\n') + 1), true, false, nullptr, "header"},
        {"stalls", text.substr(0, 100), true, true, nullptr, "too long"},
        {"never connects", "", false, false, nullptr, "too long"},
        {"larger than any database", text, true, false, "1000", "larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.maxBytes) setenv("QZORS_DOWNLOAD_MAX", c.maxBytes, 1);
        else unsetenv("QZORS_DOWNLOAD_MAX");
        ORSdownload d(db_, {ip("127.0.0.1")});
        ASSERT_TRUE(d.Start());
        int kept = -1;
        if (c.connects) kept = connectFrom("127.0.0.1", portOf(d.CallBack("slave1")), c.sent, c.keepOpen);
        EXPECT_EQ(ORSdownload::kFailed, drive(d, c.keepOpen || !c.connects));
        EXPECT_NE(std::string::npos, d.Why().find(c.why)) << d.Why();
        EXPECT_TRUE(oldKept());
        if (kept >= 0) close(kept);
    }
    unsetenv("QZORS_DOWNLOAD_MAX");
}

TEST_F(SlaveDownload, AnAbortRemovesTheFile) {
    ORSdownload d(db_, {ip("127.0.0.1")});
    ASSERT_TRUE(d.Start());
    connectFrom("127.0.0.1", portOf(d.CallBack("slave1")), masterFile(3), true);
    d.Abort();
    EXPECT_TRUE(oldKept());
    EXPECT_EQ(-1, d.Fd());
}

}  // namespace
