// The security daemon for the tools' tests: the tools ask it before they
// run, so each test starts one with the settings it needs.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "qztest.h"
#include "secpeer.h"

class SecurityDaemon {
public:
    ~SecurityDaemon() { stop(); }
    // Listens on a fresh loopback port named in /etc/services, which holds
    // the other services' lines too.
    void start(const std::string& conf, const std::string& otherServices = "") {
        stop();
        if (!port_) {
            port_ = qztest::freeLoopbackPort();
            ASSERT_TRUE(qztest::overlayFile("/etc/services",
                                            "zrsecd " + std::to_string(port_) + "/tcp\n" + otherServices));
            setenv("ZRSERVER", "127.0.0.1", 1);
            secpeer::installEngine();
        }
        ASSERT_EQ(0, system("mkdir -p /usr/QZ/security/conf && install -d -m 0700 /usr/QZ/security/Daemons && "
                            "head -c 32 /dev/urandom > /usr/QZ/security/conf/zrsecd.seed && "
                            "head -c 32 /dev/urandom > /usr/QZ/security/conf/zrsecltd.seed && "
                            "chmod 0600 /usr/QZ/security/conf/*.seed"));
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", conf, 0644);
        pid_ = qztest::startProgram({qztest::binPath("zrsecd")});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/ZRSEC.s", 20000));
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    void stop() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        pid_ = -1;
        unlink("/usr/QZ/sockets/ZRSEC.s");
    }

private:
    uint16_t port_ = 0;
    pid_t pid_ = -1;
};
