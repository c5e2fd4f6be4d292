// A device that describes itself with topology traps, on a network
// namespace of its own: trapd receives its traps, dadi (which lists it as an
// agent) applies them, and XX Map in the real map program draws its vertex.
// The vertex's object carries the address the device's traps came from as
// its IP Address, as the IP map's objects carry theirs, so the event
// console's dump command, asked as dispzak asks it for that address, finds
// the device's raw traps.
#include "station/xxmap_station.h"

#include <sys/stat.h>

#include <memory>

#include "common/zak_query.h"
#include "require.h"
#include "station.h"

namespace {

using namespace xxmapstation;

const std::string kTopology = "1.3.6.1.4.1.2.5.3";
const int kTrapPort = 1162;

std::string column(const std::string& table, int col) { return kTopology + "." + table + ".1." + std::to_string(col); }

class XxmapConsole : public XxmapStation {
protected:
    void SetUp() override {
        std::string why;
        QZTEST_REQUIRE(qztest::privateNetwork(&why), "a private network namespace", why);
        device_.reset(new qztest::Station(12, "sw9"));
        QZTEST_REQUIRE(device_->ok(), "a second station", device_->error());
        // dadi applies the device's traps: root lists it at dadi's start.
        for (const char* d : {"/usr/QZ", "/usr/QZ/conf", "/usr/QZ/conf/C", "/usr/QZ/log"}) mkdir(d, 0755);
        qztest::writeFile("/usr/QZ/conf/dadi.agents", device_->address() + " public\n", 0644);
        qztest::writeFile("/usr/QZ/conf/C/trapd.conf",
                          qztest::readFile(std::string(QZ_SOURCE_DIR) + "/admin/trapd/trapd.conf"));
        XxmapStation::SetUp();
        if (HasFatalFailure()) return;
        trapd_ = qztest::startProgram({qztest::binPath("trapd"), "-p", std::to_string(kTrapPort), "-t", "0"});
        ASSERT_GT(trapd_, 0);
        ASSERT_TRUE(qztest::eventually(
            [] { return qztest::readFile("/usr/QZ/log/dadi.log").find("topology traps from trapd: subscribed") !=
                        std::string::npos; },
            30000))
            << qztest::readFile("/usr/QZ/log/dadi.log");
    }
    void TearDown() override {
        if (trapd_ > 0) qztest::stopProgram(trapd_);
        XxmapStation::TearDown();
    }
    // A topology trap from the device, its agent its own address.
    void trap(int specific, const std::vector<std::string>& vars) {
        std::vector<std::string> argv = {"/usr/bin/snmptrap", "-v1", "-c", "public",
                                         device_->localAddress() + ":" + std::to_string(kTrapPort), kTopology,
                                         device_->address(), "6", std::to_string(specific), "100"};
        argv.insert(argv.end(), vars.begin(), vars.end());
        qztest::RunResult r = device_->run(argv, "", {"MIBS=", "MIBDIRS=/nonexistent", "SNMP_PERSISTENT_DIR=/tmp"});
        ASSERT_EQ(0, r.exitCode()) << r.err;
    }
    std::string ipAddressOfVertex(const std::string& name) {
        QZwObjectId obj = QZwDbNameToObjectId(QZwDbFieldNameToFieldId("ethernet-csmacd Address"), name.c_str());
        if (obj == 0) return "";
        char* ip = QZwDbGetFieldStringValue(obj, QZwDbFieldNameToFieldId("IP Address"));
        std::string out = ip != nullptr ? ip : "";
        free(ip);
        return out;
    }

    std::unique_ptr<qztest::Station> device_;
    pid_t trapd_ = -1;
};

TEST_F(XxmapConsole, TheVertexOfADeviceCarriesItsAddressAndTheConsoleFindsItsTrapsByIt) {
    openMap();
    // Its LAN, its vertex and its membership, each from the device; the
    // LAN's trap is sent again until dadi holds it (its first may come
    // before dadi's subscription is served).
    const std::string lan = "1.3.6.1.4.1.99.13.2";
    ASSERT_TRUE(qztest::eventually(
        [&] {
            trap(0x70000015, {column("4.1", 2), "o", lan, column("4.1", 3), "s", "lan9", column("4.1", 1), "i", "3",
                              column("4.1", 4), "i", "5", column("4.1", 11), "i", "1", column("4.1", 12), "s",
                              "LAN 9"});
            return has(shown(), "submap /LAN 9 layout=4 bg=");
        },
        60000))
        << qztest::readFile("/usr/QZ/log/dadi.log");
    trap(0x70000000, {column("1.1", 2), "i", std::to_string(kEthernet), column("1.1", 3), "s", "sw9", column("1.1", 4),
                      "s", "sw9", column("1.1", 10), "i", "2", column("1.1", 11), "i", "2", column("1.1", 12), "i",
                      "0", column("1.1", 13), "i", "0"});
    trap(0x7000001E, {column("4.4", 2), "o", lan, column("4.4", 3), "s", "lan9", column("4.4", 4), "i", "1",
                      column("4.4", 6), "i", std::to_string(kEthernet), column("4.4", 7), "s", "sw9"});
    ASSERT_TRUE(listsEventually("shown XX Map", "symbol /LAN 9/sw9 type=Cards:Generic status=2"));
    std::string ip;
    ASSERT_TRUE(qztest::eventually([&] { return (ip = ipAddressOfVertex("sw9")) == device_->address(); }, 30000))
        << "IP Address \"" << ip << "\"";

    // The console's dump command, asked as dispzak asks it for that address.
    const std::string out = qztest::makeTempDir("console") + "/out.zak";
    std::vector<std::string> argv = zakDumpCommand("", out, 10, {ip});
    argv[0] = qztest::binPath("fwevdump");
    qztest::RunResult r = qztest::runProgram(argv);
    ASSERT_EQ(0, r.exitCode()) << r.err;
    const std::string shownEvents = qztest::readFile(out);
    // The LAN's, the vertex's and the membership's traps, each under the
    // device's address.
    size_t lines = 0;
    for (size_t at = shownEvents.find('\n'); at != std::string::npos; at = shownEvents.find('\n', at + 1)) ++lines;
    EXPECT_GE(lines, 3u) << shownEvents;
    EXPECT_NE(shownEvents.find(" " + ip + " "), std::string::npos) << shownEvents;
}

}  // namespace
