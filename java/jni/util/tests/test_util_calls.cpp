// The utility natives' work without a VM: permission bits, service ports and
// the polling-parameter object over the real SNMP configuration database.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "qztest.h"
#include "snmp_conf_entries.h"
#include "util_calls.h"

using namespace jniutil;

namespace {

unsigned modeOf(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 01000000;
}

TEST(FilePermissions, EachSelectorChangesItsOwnBitsAlone) {
    struct Case {
        unsigned mode;
        Permission kind;
        int options;
        bool set;
        unsigned want;
    };
    const Case cases[] = {
        {0644, Permission::Write, FP_GROUP | FP_OTHER, true, 0666},
        {0644, Permission::Read, FP_USER, false, 0244},
        {0644, Permission::Exec, FP_USER | FP_GROUP | FP_OTHER, true, 0755},
        {0755, Permission::Exec, FP_GROUP | FP_OTHER, false, 0744},
        {0000, Permission::Read, FP_OTHER, true, 0004},
        {0640, Permission::Write, 0, true, 0640},
        {04755, Permission::Write, FP_USER, false, 04555},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, modeWith(c.mode, c.kind, c.options, c.set))
            << std::oct << c.mode << " " << static_cast<unsigned>(c.kind) << " " << c.options;

    const std::string dir = qztest::makeTempDir("perm");
    const std::string file = dir + "/f";
    qztest::writeFile(file, "x", 0644);
    ASSERT_EQ(0644u, modeOf(file));
    EXPECT_EQ(0, changePermission(file.c_str(), Permission::Write, FP_GROUP | FP_OTHER, true));
    EXPECT_EQ(0666u, modeOf(file));
    EXPECT_EQ(0, changePermission(file.c_str(), Permission::Read, FP_USER, false));
    EXPECT_EQ(0266u, modeOf(file));
    EXPECT_EQ(-1, changePermission((dir + "/missing").c_str(), Permission::Read, FP_USER, true));
    EXPECT_EQ(-1, changePermission(nullptr, Permission::Read, FP_USER, true));
}

TEST(ServicePorts, KnownServicesGiveTheirPortInHostOrder) {
    ASSERT_TRUE(qztest::overlayFile("/etc/services", "zrlibqzw 7000/tcp\nsnmp 161/udp\nsnmp-trap 162/udp\n"));
    EXPECT_EQ(7000, servicePort("zrlibqzw", "tcp"));
    EXPECT_EQ(161, servicePort("snmp", nullptr));
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, servicePort("snmp", "tcp"));
    EXPECT_EQ(0, servicePort("nosuch", nullptr));
    EXPECT_EQ(0, servicePort(nullptr, "tcp"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(2u, static_cast<size_t>(std::count(err.begin(), err.end(), '\n'))) << err;
    EXPECT_EQ(0u, err.find("getServicePort: getservbyname() failed (error:")) << err;
}

TEST(HostNames, OnlyNamesWithAHostEntryExist) {
    ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n192.0.2.20 known.example.net known\n"));
    ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
    EXPECT_TRUE(hostnameExists("known"));
    EXPECT_TRUE(hostnameExists("known.example.net"));
    EXPECT_FALSE(hostnameExists("unknown.example.net"));
    EXPECT_FALSE(hostnameExists(nullptr));
}

class PollingParameters : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n10.7.0.1 router1\n"));
        ASSERT_TRUE(qztest::overlayFile("/etc/nsswitch.conf", "hosts: files\n"));
        ASSERT_TRUE(jnitest::storeSnmpConf({"", "public", "", "", 5, 1, 300},
                                           {{"10.7.0.1", "nodecomm", "nodeset", "", 15, 2, 120}}))
            << QZsnmpErrno;
    }
};

TEST_F(PollingParameters, EachResolutionReplacesTheLastAndCleanupEmptiesTheObject) {
    QzSnmpConfInterface conf;
    EXPECT_EQ(-1, conf.getTimeout());
    EXPECT_EQ(nullptr, conf.getWrite());
    ASSERT_STREQ("nodecomm", conf.commlookupname("router1", nullptr));
    EXPECT_STREQ("nodeset", conf.getWrite());
    EXPECT_EQ(15, conf.getTimeout());
    EXPECT_EQ(2, conf.getRetry());
    EXPECT_EQ(120, conf.getPollInterval());
    // Both absent: the last resolution stays.
    EXPECT_EQ(nullptr, conf.commlookupname(nullptr, nullptr));
    EXPECT_STREQ("nodeset", conf.getWrite());
    EXPECT_EQ(15, conf.getTimeout());
    conf.cleanupObject();
    EXPECT_EQ(nullptr, conf.getWrite());
    EXPECT_EQ(nullptr, conf.getRead());
    EXPECT_EQ(-1, conf.getTimeout());
    EXPECT_EQ(-1, conf.getRetry());
    EXPECT_EQ(-1, conf.getPollInterval());
    // An address alone is resolved as the node.
    EXPECT_STREQ("nodecomm", conf.commlookupname(nullptr, "10.7.0.1"));
    EXPECT_STREQ("nodecomm", conf.commlookupname("", "10.7.0.1"));
    // Another node falls to the default entry.
    EXPECT_STREQ("public", conf.commlookupname("127.0.0.1", nullptr));
    EXPECT_EQ(5, conf.getTimeout());
    // A name that does not resolve leaves the object empty.
    EXPECT_EQ(nullptr, conf.commlookupname("no-such-host.invalid", nullptr));
    EXPECT_EQ(nullptr, conf.getWrite());
    EXPECT_EQ(-1, conf.getTimeout());
}

}  // namespace
