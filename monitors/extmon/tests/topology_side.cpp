#include "topology_side.h"

#include <gtest/gtest.h>

#include "qztest.h"
#include "qzwdb.h"

std::string servicesWithExtmond(int port) {
    std::string kept;
    const std::string all = qztest::readFile("/etc/services");
    for (size_t at = 0; at < all.size();) {
        size_t end = all.find('\n', at);
        if (end == std::string::npos) end = all.size();
        std::string line = all.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, 7, "extmond") != 0) kept += line + "\n";
    }
    return port > 0 ? kept + "extmond " + std::to_string(port) + "/tcp\n" : kept;
}

void TopologySide::start() {
    ASSERT_TRUE(qztest::overlayGroup("qz", 4343));
    qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", "-D", "/usr/QZ/databases/default",
                                              std::string(QZ_SOURCE_DIR) + "/platform/qzw_fields/base.fields",
                                              std::string(QZ_SOURCE_DIR) + "/topology/ipmap/conf/xxmap.fields"});
    ASSERT_EQ(0, r.exitCode()) << r.err;
    startDadi();
    lockd_ = qztest::startProgram({qztest::binPath("zrlockd")});
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/zrlockd.socket", 20000));
    xxmd_ = qztest::startProgram({qztest::binPath("xxmd")});
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/xxmd.socket", 20000))
        << qztest::readFile("/usr/QZ/log/xxmd.log") << qztest::readFile("/usr/QZ/log/xxmd.atrace");
}

void TopologySide::startDadi() {
    dadi_ = qztest::startProgram({qztest::binPath("dadi")}, {"QZD_IDLE_DEADLINE_MS=60000"});
    ASSERT_GT(dadi_, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket("/usr/QZ/sockets/gtm.socket", 20000))
        << qztest::readFile("/usr/QZ/log/dadi.log");
}

void TopologySide::stopDadi() {
    if (dadi_ > 0) qztest::stopProgram(dadi_);
    dadi_ = -1;
}

void TopologySide::stop() {
    for (pid_t* p : {&xxmd_, &lockd_, &dadi_})
        if (*p > 0) qztest::stopProgram(*p);
    xxmd_ = lockd_ = dadi_ = -1;
}
