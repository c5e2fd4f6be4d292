// The station that the XX Map end-to-end tests run: the real map program
// under Xvfb with the installed XX Map registration, the real zrlockd,
// dadi and its proxy xxmd, and the probe map application
// (xxmap_queue_probe) that lists what XX Map shows. The topology is built
// through the graph API.
#pragma once

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "station/map_app.h"
#include "station/qzw_station.h"
#include "vado.h"

namespace xxmapstation {

using namespace qzwstation;

const std::string kDir = "/tmp/xxmap";
const std::string kReport = "Initialization complete, opened map 'default' as Read-Write.\n";
const char* const kDadiSocket = "/usr/QZ/sockets/gtm.socket";
const char* const kXxmdSocket = "/usr/QZ/sockets/xxmd.socket";
const char* const kLockSocket = "/usr/QZ/sockets/zrlockd.socket";
const char* const kNet = "1.3.6.1.4.1.99.13.2";      // "IP Network"
const char* const kSegment = "1.3.6.1.4.1.99.13.3";  // "IP Segment"
const char* const kBox = "1.3.6.1.4.1.99.13.5";      // "Box"
const int kEthernet = 6;                             // ethernet-csmacd

inline bool has(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class XxmapStation : public Operator {
protected:
    void SetUp() override {
        Operator::SetUp();
        if (HasFatalFailure()) return;
        for (const char* step : {"47-xxmap-fields.sh", "48-xxmap.sh"}) {
            qztest::RunResult r = qztest::runProgram(
                {"/bin/sh", std::string(QZ_SOURCE_DIR) + "/tools/install.d/" + step}, "", {"PREFIX=/usr/QZ"}, 120000);
            ASSERT_EQ(0, r.exitCode()) << step << r.out << r.err;
        }
        ASSERT_EQ(0, mkdir(kDir.c_str(), 0755)) << strerror(errno);
        // The installed registration, its command run by a wrapper that
        // keeps how the real program ended.
        qztest::writeFile(kDir + "/run-xxmap",
                          "#!/bin/sh\n/usr/QZ/bin/xxmap 2>" + kDir + "/xxmap.err\necho $? >" + kDir + "/status\n",
                          0755);
        std::string reg = qztest::readFile("/usr/QZ/registration/C/xxmap");
        const std::string command = "\"/usr/QZ/bin/xxmap\"";
        ASSERT_NE(std::string::npos, reg.find(command));
        reg.replace(reg.find(command), command.size(), "\"" + kDir + "/run-xxmap\"");
        qztest::writeFile("/usr/QZ/registration/C/xxmap", reg);
        qztest::writeFile("/usr/QZ/registration/C/xxq_probe.reg",
                          qztest::readFile(std::string(MAPGUI_TEST_DIR) + "/xxmap/xxq_probe.reg"));
        qztest::writeFile("/usr/QZ/conf/oid_to_protocol",
                          qztest::readFile(std::string(QZ_SOURCE_DIR) + "/topology/graphapi/conf/oid_to_protocol"));
        const char* path = getenv("PATH");
        savedPath_ = path != nullptr ? path : "/usr/bin:/bin";
        setenv("PATH", (std::string(QZW_TEST_MAPAPP_DIR) + ":" + savedPath_).c_str(), 1);
        unsetenv("ZRSERVER");
        lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
        ASSERT_GT(lockd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kLockSocket, 20000));
        dadi_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=600000"});
        ASSERT_GT(dadi_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kDadiSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
        xxmd_ = qztest::startProgram({qztest::binPath("xxmd")}, {"XXMD_REPLY_TIMEOUT_MS=3000"});
        ASSERT_GT(xxmd_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kXxmdSocket, 20000)) << qztest::readFile("/usr/QZ/log/xxmd.log");
    }
    void TearDown() override {
        // A sanitizer's report would also end the program with status 1.
        const std::string xxmapErr = qztest::readFile(kDir + "/xxmap.err");
        EXPECT_EQ(std::string::npos, xxmapErr.find("Sanitizer")) << xxmapErr;
        EXPECT_EQ(std::string::npos, xxmapErr.find("runtime error")) << xxmapErr;
        if (HasFailure()) {
            std::fprintf(stderr, "--- probe\n%s--- xxmd\n%s--- xxmap (status %s)\n%s", report().c_str(),
                         qztest::readFile("/usr/QZ/log/xxmd.log").c_str(), qztest::readFile(kDir + "/status").c_str(),
                         qztest::readFile(kDir + "/xxmap.err").c_str());
        }
        setenv("PATH", savedPath_.c_str(), 1);
        Operator::TearDown();
        for (pid_t* p : {&xxmd_, &dadi_, &lockd_})
            if (*p > 0) qztest::stopProgram(*p);
    }

    // The map program with both applications running (env: more of the
    // program's environment).
    void openMap(const std::vector<std::string>& env = {}) {
        ASSERT_TRUE(startAndLogIn({}, "alice,ops", kPassword, env));
        ASSERT_TRUE(errEventually(kReport)) << err();
        ASSERT_TRUE(qztest::eventually([] { return report().find("ready app=XXQ Probe") != std::string::npos; },
                                       60000))
            << report();
    }

    // The map program started again. The XX Map of the run before ends
    // with its map program first, so that a status written later is the new
    // one's.
    void reopenMap() {
        endRun();
        ASSERT_TRUE(qztest::eventually([] { return qztest::readFile(kDir + "/status") == "0\n"; }, 30000))
            << "the earlier XX Map ended with its map program";
        unlink((kDir + "/status").c_str());
        openMap();
    }

    static std::string report() { return qztest::readFile(kDir + "/probe.log"); }

    // The lines of one probe step, its "done" line left out, sorted.
    static std::vector<std::string> probe(const std::string& step) {
        std::vector<std::string> out = mapapp::MapApp("probe", kDir).step(step);
        if (!out.empty()) out.pop_back();
        std::sort(out.begin(), out.end());
        return out;
    }

    // What XX Map shows from the root submap down.
    static std::vector<std::string> shown() { return probe("shown XX Map"); }
    // What XX Map shows with each icon's placement and object and each
    // connection's ends, sorted.
    static std::vector<std::string> placed() { return probe("placed XX Map"); }

    // Waits until the probe step lists the line (or no longer does); the
    // last listing on failure.
    static ::testing::AssertionResult listsEventually(const std::string& step, const std::string& line,
                                                      bool present = true) {
        std::vector<std::string> last;
        if (qztest::eventually([&] { return has(last = probe(step), line) == present; }, 60000))
            return ::testing::AssertionSuccess();
        std::string all;
        for (const std::string& l : last) all += l + "\n";
        return ::testing::AssertionFailure() << (present ? "never listed: " : "still listed: ") << line << "\n" << all;
    }
    static ::testing::AssertionResult showsEventually(const std::string& line, bool present = true) {
        return listsEventually("shown XX Map", line, present);
    }

    // The graph API's connection for one batch of changes.
    static void changeTopology(const std::function<void()>& changes) {
        ASSERT_EQ(0u, vadoInit(nullptr, 0, 1)) << vadoGetErrorMsg(vadoErrno);
        changes();
        vadoDone();
    }

    std::string savedPath_;
    pid_t lockd_ = -1, dadi_ = -1, xxmd_ = -1;
};

}  // namespace xxmapstation
