// A pseudo-terminal line for zrpagerd: socat makes the pair, the test
// queues pages, modem_peer.py plays the modem and the carrier on the far end
// and writes its transcript.
#pragma once

#include <gtest/gtest.h>
#include <sys/ipc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <string>
#include <vector>

#include "page_q.h"
#include "qztest.h"

namespace pagertest {

const std::string kFixtures = std::string(PAGER_TEST_DIR) + "/fixtures/";

inline std::string fixture(const std::string& name) { return qztest::readFile(kFixtures + name); }

struct Page {
    const char* person;
    const char* direct;
    const char* pagerId;
    const char* carrier;
    const char* message;
    int queuedAgo = 0;  // first_queued this many seconds back (0: never re-queued)
    int tries = 0;
};

template <class Base>
class LineFixture : public Base {
protected:
    void SetUp() override {
        for (const char* d : {"/usr/QZ/conf", "/usr/QZ/log", "/usr/QZ/databases"}) mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/zr.carriers", fixture("zr.carriers"), 0640);
        qztest::writeFile("/usr/QZ/conf/zrpaging.protocols", fixture("zrpaging.protocols"));
        qztest::writeFile("/usr/QZ/conf/zrpager.config", fixture("zrpager.config"));
        qztest::writeFile("/usr/QZ/conf/test.modem", fixture("test.modem"));
        qztest::writeFile("/usr/QZ/conf/echo.modem", fixture("echo.modem"));
        dir_ = qztest::makeTempDir("line");
        socat_ = qztest::startProgram({"/usr/bin/socat", "pty,raw,echo=0,link=" + dir_ + "/a",
                                       "pty,raw,echo=0,link=" + dir_ + "/b"});
        ASSERT_GT(socat_, 0);
        ASSERT_TRUE(qztest::eventually(
            [&] { return access((dir_ + "/a").c_str(), F_OK) == 0 && access((dir_ + "/b").c_str(), F_OK) == 0; },
            20000))
            << "socat made no pseudo-terminal pair";
        char target[PATH_MAX] = {};
        ASSERT_GT(readlink((dir_ + "/a").c_str(), target, sizeof target - 1), 5);
        device_ = std::string(target).substr(5);  // under /dev
    }
    void TearDown() override {
        if (peer_ > 0) qztest::stopProgram(peer_);
        if (socat_ > 0) qztest::stopProgram(socat_);
    }
    void startPeer(const std::string& script) {
        peer_ = qztest::startProgram({"/usr/bin/python3", std::string(PAGER_TEST_DIR) + "/modem_peer.py",
                                      dir_ + "/b", dir_ + "/transcript", script});
        ASSERT_GT(peer_, 0);
    }
    std::string transcript() const { return qztest::readFile(dir_ + "/transcript"); }
    std::string log() const { return qztest::readFile(dir_ + "/delivery.log"); }
    // The daemon on the line, its log appended to the test's delivery log.
    pid_t startDaemon(const std::string& scale) {
        return qztest::startProgram({qztest::binPath("zrpagerd"), "-d", device_, "-o", dir_ + "/delivery.log"},
                                    {"ZRPAGER_TIME_SCALE=" + scale});
    }
    std::string dir_, device_;
    pid_t socat_ = -1, peer_ = -1;
};

inline void queue(const std::vector<Page>& pages) {
    PAGE_Q* q = page_q_create(PAGE_Q_RECORD);
    ASSERT_NE(nullptr, q);
    for (const Page& p : pages) {
        PAGE_Q_PERSON who{};
        snprintf(who.person, sizeof who.person, "%s", p.person);
        snprintf(who.direct_number, sizeof who.direct_number, "%s", p.direct);
        snprintf(who.pager_id, sizeof who.pager_id, "%s", p.pagerId);
        snprintf(who.carrier, sizeof who.carrier, "%s", p.carrier);
        const int first = p.queuedAgo != 0 ? static_cast<int>(time(nullptr)) - p.queuedAgo : 0;
        ASSERT_GT(page_q_enq(__LINE__, "test", q, &who, p.message, 3, "tester", first, p.tries), 0);
    }
    page_q_detach(q);
}


}  // namespace pagertest
