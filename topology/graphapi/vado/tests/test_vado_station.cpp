// A program on a client station: vadoInit(NULL, ...) reaches the server's
// dadi over the TCP service "dadi", and the protocol names come from the
// station's own copy of the server's mapping. A station that dadi does not
// list is refused.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "qztest.h"
#include "qzwdb.h"
#include "station.h"
#include "vadoint.h"
#include "require.h"

namespace {

const char* const kSocket = "/usr/QZ/sockets/gtm.socket";
char kNet[] = "1.3.6.1.4.1.99.13.2";

// Only the network is prepared in SetUp. Each test starts dadi itself through start(), because the
// list of client stations differs between them and has to be written first.
class VadoStation : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        // Gives the service name "dadi" a port. The tests wait for 17668 by number, so the two
        // must stay the same.
        ASSERT_TRUE(qztest::overlayFile("/etc/services", "dadi 17668/tcp\n"));
    }
    void TearDown() override {
        if (pid_ > 0) qztest::stopProgram(pid_);
    }
    // To be called once dadi.clients is written. A failed ASSERT in here returns to the test,
    // which then still waits for the TCP port.
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("dadi")});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kSocket, 20000)) << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    pid_t pid_ = -1;
};

TEST_F(VadoStation, ClientStationUsesTheServersDadiAndItsOwnMapping) {
    // Made before dadi starts, because the station's address goes into the list of clients.
    qztest::Station station(8);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    std::string server = station.localAddress();
    qztest::writeFile("/usr/QZ/conf/dadi.clients", station.address() + "\n", 0644);
    start();
    // The Unix socket awaited in start() says nothing about the TCP side, which is the one the
    // station uses.
    ASSERT_TRUE(qztest::waitForTcpAddress(server, 17668, 20000));
    std::string seed = qztest::readFile(SEED_OID_TO_PROTOCOL);

    // The station's part runs in a child process, so its environment and session do not reach the
    // test itself. Each step that can fail returns its own number from 10 to 16, and 0 means that
    // all went well.
    EXPECT_EQ(0, qztest::inChild([&] {
        if (!station.join()) return 10;
        setenv("ZRSERVER", server.c_str(), 1);
        if (QZwDbMakeDbDir("default") != 0) return 11;
        // The station's copy names interface type 6 its own way.
        std::string copy = seed + "1.3.6.1.2.1.2.2.1.3.6:station-ether\n";
        std::string dir = "/usr/QZ/servers/" + server + "/conf";
        std::error_code ec;
        // create_directories also returns false when the directory already exists, so the step
        // expects a fresh tree and gives 16 otherwise.
        if (!std::filesystem::create_directories(dir, ec)) return 16;
        qztest::writeFile(dir + "/oid_to_protocol", copy);
        if (vadoInit(nullptr, 0, 1) != 0) return 12;
        // The name is compared before it is freed. "station-ether" is added only to the station's
        // copy, so getting it back shows which mapping was read.
        char* name = GetVertexProtocolName(ETHERNET_CSMACD);
        bool own = name != nullptr && strcmp(name, "station-ether") == 0;
        free(name);
        if (!own) return 13;
        vadoCreateRootGraph(kNet, "remote-net", NONE_LAYOUT, nullptr, nullptr, nullptr, nullptr);
        if (vadoGetError() != 0) return 14;
        vadoCreateVertexInGraph(kNet, "remote-net", ETHERNET_CSMACD, "far", nullptr, nullptr, nullptr, STATUS_NORMAL);
        if (vadoGetError() != 0) return 15;
        vadoDone();
        return 0;
    }));

    // What the station made is in the server's dadi.
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    // Now the test process asks on the server itself, with a session of its own, so the answer
    // cannot come from anything the child kept.
    ASSERT_EQ(0u, vadoInit(nullptr, 0, 1));
    vadoVertexList* l = vadoGetVerticesInGraph(kNet, "remote-net");
    ASSERT_NE(nullptr, l) << vadoGetError();
    // Fatal if it fails, because the next line reads the first element.
    ASSERT_EQ(1, l->count);
    EXPECT_STREQ("far", l->vertex[0].vertexAttr.vertexName);
    vadoFreeVertexList(l);
    vadoDone();
}

TEST_F(VadoStation, AStationOutsideTheSettingIsRefused) {
    qztest::Station station(9);
    QZTEST_REQUIRE(station.ok(), "a second station", station.error());
    std::string server = station.localAddress();
    // The list is not empty but names another address, so the refusal comes from the station's
    // absence in it.
    qztest::writeFile("/usr/QZ/conf/dadi.clients", "10.99.9.9\n", 0644);
    start();
    // With the port known to be open, a failing vadoInit cannot be put down to a daemon that was
    // not ready.
    ASSERT_TRUE(qztest::waitForTcpAddress(server, 17668, 20000));
    EXPECT_EQ(0, qztest::inChild([&] {
        if (!station.join()) return 10;
        setenv("ZRSERVER", server.c_str(), 1);
        if (QZwDbMakeDbDir("default") != 0) return 11;
        // Success is turned round here: the child returns 0 only if vadoInit gives exactly 22, so
        // a connection that works and any other error both fail the test.
        return vadoInit(nullptr, 0, 1) == 22 ? 0 : 12;
    }));
}

}  // namespace
