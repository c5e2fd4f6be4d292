// qzevlogd's tests with trapd running beside it (the station's trapd.conf,
// a port of its own), whose stream the daemon reads.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qzevlogd_fixture.h"
#include "qzsnmp_trapstream.h"

namespace qzevlogtest {

class QzevlogdWithTrapd : public Qzevlogd {
protected:
    void beforePmd() override {
        Qzevlogd::beforePmd();
        mkdir("/usr/QZ/conf/C", 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(std::string(TRAPD_SOURCE_DIR) + "/trapd.conf"));
    }
    void SetUp() override {
        Qzevlogd::SetUp();
        if (HasFatalFailure()) return;
        trapPort_ = qztest::freeLoopbackPort();
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(trapPort_), "-t", "0"});
        ASSERT_TRUE(qztest::waitForUnixSocket(QZ_TRAPD_SOCKET, 30000));
    }
    void TearDown() override {
        Qzevlogd::TearDown();
        if (trapd_ > 0) qztest::stopProgram(trapd_);
    }
    // The daemon started and reading trapd's stream.
    void startReading(const std::vector<std::string>& args, const std::vector<std::string>& env = {}, int binds = 1) {
        start(args, binds, env, true);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::waitForUnixAccepted(QZ_TRAPD_SOCKET, 30000));
    }
    // Sends a datagram to trapd at one of this station's addresses, from
    // this station (the address is its source too).
    void fromHere(const std::string& to, const std::string& datagram) {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(trapPort_);
        sa.sin_addr.s_addr = inet_addr(to.c_str());
        ASSERT_EQ(sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa),
                  ssize_t(datagram.size()));
        close(fd);
    }
    uint16_t trapPort_ = 0;
    pid_t trapd_ = -1;
};

}  // namespace qzevlogtest
