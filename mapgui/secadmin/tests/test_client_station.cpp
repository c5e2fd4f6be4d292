// zrsec_admin started on a client station: the program hands itself to the
// remote launcher, which with security off makes the outside starter (a
// recording /usr/QZ/bin/rsam of the station) run it on the security
// server; with the server out of reach the launcher returns and the
// program's own authorization check refuses it, before any window. With
// security on the server refuses a station user nobody logged on, and the
// launcher's box says so before the program ends.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "qzguitest.h"
#include "qztest.h"
#include "require.h"
#include "secdaemon.h"
#include "station.h"

namespace secpeer {
void installEngine();   // secpeer.h's, whose security types are not needed here
}

namespace {

const uint16_t kSecPort = 1663;
const char* kRefusal = "zrs_isClientAuthorized(): permission denied for \"zrsec_admin\".\n";

std::string hostName() {
    char name[256] = "";
    gethostname(name, sizeof name - 1);
    return name;
}

class ClientStation : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        secpeer::installEngine();
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrsecd " + std::to_string(kSecPort) + "/tcp\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.99.1.1 " + hostName() +
                                                          "\n10.99.1.2 clientst\n"));
        station_.reset(new qztest::Station(1, "clientst"));
        QZTEST_REQUIRE(station_->ok(), "a second station", station_->error());
        station_->writeFile("/etc/hosts", "127.0.0.1 localhost\n10.99.1.2 clientst\n10.99.1.1 " + hostName() + "\n");
        ASSERT_EQ(station_->run({"/bin/sh", "-c", "chmod 1777 /tmp && mkdir -p /usr/QZ/security/conf"}).exitCode(), 0);
        // An answer of security off over the network is believed only where
        // the station's own settings, root's, say so too.
        station_->writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
        station_->writeFile("/usr/QZ/bin/rsam",
                            "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > /tmp/rsam.args\n", 0755);
        ASSERT_EQ(system("mkdir -p /usr/QZ/security/conf /usr/QZ/security/audit/old && "
                         "install -d -m 0700 /usr/QZ/security/Daemons && "
                         "install -d -m 01733 /usr/QZ/security/cache"),
                  0);
        secpeer::writeSeeds();
        // The server serves the network only for the stations it lists.
        ASSERT_EQ(system("mkdir -p /usr/QZ/conf"), 0);
        qztest::writeFile("/usr/QZ/conf/zrsecd.clients", "10.99.1.2\n", 0644);
        chmod("/usr/QZ/sockets", 0755);
        qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = OFF\n", 0644);
    }
    void TearDown() override {
        if (program_ > 0) qztest::stopProgram(program_);
        if (server_ > 0) qztest::stopProgram(server_);
        if (display_ > 0) qztest::stopProgram(display_);
    }
    // The station's own X server: the launcher hands its display to the
    // starter.
    void startDisplay() {
        const std::string xvfb = qzgui::Xvfb::findBinary();
        QZTEST_REQUIRE(!xvfb.empty(), "Xvfb", "not found");
        display_ = station_->start({xvfb, ":7", "-nolisten", "tcp", "-screen", "0", "640x480x24"});
        ASSERT_GT(display_, 0);
        ASSERT_TRUE(qztest::eventually([&] {
            struct stat st;
            return stat(station_->path("/tmp/.X11-unix/X7").c_str(), &st) == 0;
        }, 20000));
    }
    void startServer() {
        ASSERT_TRUE(secpeer::startZrsecd(&server_));
        ASSERT_TRUE(qztest::waitForTcpAddress("10.99.1.1", kSecPort, 20000)) << qztest::readFile(secpeer::kDaemonErr);
    }
    qztest::RunResult runThere(const std::vector<std::string>& args = {}) {
        std::vector<std::string> argv = {qztest::binPath("zrsec_admin")};
        argv.insert(argv.end(), args.begin(), args.end());
        return station_->run(argv, "", {"ZRSERVER=" + hostName(), "NLSPATH=/nonexistent/%N", "DISPLAY=:7"});
    }

    std::unique_ptr<qztest::Station> station_;
    pid_t server_ = -1, display_ = -1, program_ = -1;
};

TEST_F(ClientStation, WithSecurityOffTheStarterRunsItOnTheServer) {
    startServer();
    startDisplay();
    const qztest::RunResult r = runThere({"-geometry", "+10+10"});
    EXPECT_EQ(r.exitCode(), 0) << r.out << r.err;
    EXPECT_EQ(station_->readFile("/tmp/rsam.args"),
              "[-P /usr/QZ/bin/zrsec_admin]\n"
              "[-C /usr/QZ/bin/zrsec_admin -geometry +10+10  -display %s -title %s]\n"
              "[-T \"QZ Security Administration for " + hostName() + "\"]\n"
              "[" + hostName() + "]\n");
}

TEST_F(ClientStation, WithTheServerOutOfReachItsOwnCheckRefuses) {
    const qztest::RunResult r = runThere();
    EXPECT_EQ(r.exitCode(), 1) << r.out << r.err;
    EXPECT_EQ(r.err.find(kRefusal), 0u) << r.err;
    EXPECT_EQ(station_->readFile("/tmp/rsam.args"), "");
}

// With security on the launcher asks the security server to start the
// program for the station's logged-on user; nobody is logged on, so the
// server refuses: the station's display shows why, under the title the
// launcher gives it for the server, and once that is answered the program
// ends with status 1, the starter never ran and no window of the program
// came.
TEST_F(ClientStation, WithSecurityOnARefusedStartShowsWhyAndEnds) {
    station_->writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
    qztest::writeFile("/usr/QZ/security/conf/sec.conf", "SECURITY_LEVEL_FLAG = ON\n", 0644);
    startServer();
    startDisplay();
    program_ = station_->start({qztest::binPath("zrsec_admin")},
                                          {"ZRSERVER=" + hostName(), "NLSPATH=/nonexistent/%N", "DISPLAY=:7"});
    ASSERT_GT(program_, 0);
    const std::vector<std::string> display = {"DISPLAY=:7"};
    const qztest::RunResult box = station_->run(
        {"xdotool", "search", "--sync", "--onlyvisible", "--name",
         "^QZ Security Administration for " + hostName() + "$"},
        "", display);
    ASSERT_EQ(box.exitCode(), 0) << box.err << qztest::readFile(secpeer::kDaemonErr);
    const std::string id = box.out.substr(0, box.out.find('\n'));
    // The program's own class is not the box's: the box is the launcher's.
    const qztest::RunResult cls = station_->run({"xdotool", "search", "--onlyvisible", "--class", "^XRd$"}, "", display);
    EXPECT_NE(cls.out.find(id + "\n"), std::string::npos) << cls.out << cls.err;
    EXPECT_EQ(station_->run({"xdotool", "windowfocus", "--sync", id, "key", "Return"}, "", display).exitCode(), 0);
    const int status = qztest::waitExit(program_, 20000);
    ASSERT_NE(status, -1);
    program_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(station_->readFile("/tmp/rsam.args"), "");
    EXPECT_NE(station_->run({"xdotool", "search", "--onlyvisible", "--name", "Security Administration"}, "", display)
                  .exitCode(),
              0);
}

}  // namespace
