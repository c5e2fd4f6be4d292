// A real trapd for the servmon tests, on a loopback UDP port of the test's
// own network, started and stopped on demand.
#pragma once

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "qztest.h"
#include "trapd_receiver.h"

class TrapdProcess {
public:
    ~TrapdProcess() { stop(); }

    // Lays out trapd's directories and configuration and starts it; fails the
    // test when its socket does not appear.
    void start() {
        for (const char* d : {"/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/pids", "/usr/QZ/log", "/usr/QZ/sockets"})
            mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf", qztest::readFile(TRAPD_CONF_FILE));
        if (udpPort == 0) {
            int fd = qztest::bindLoopback(SOCK_DGRAM, &udpPort);
            ASSERT_GE(fd, 0);
            close(fd);
        }
        pid_ = qztest::startProgram(
            {qztest::binPath("trapd"), "-p", std::to_string(udpPort), "-b", "127.0.0.1", "-t", "0"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(servmon::kTrapdSocket, 30000));
    }
    void stop() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        pid_ = -1;
    }

    uint16_t udpPort = 0;

private:
    pid_t pid_ = -1;
};
