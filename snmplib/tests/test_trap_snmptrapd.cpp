// A trap sent with the library is understood by Debian's snmptrapd, run on a
// loopback port of its own with a configuration that logs every trap to a file.
#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "qzsnmp_api.h"
#include "qztest.h"
#include "snmpd_fixture.h"

namespace {

TEST(TrapToSnmptrapd, LibraryTrapIsLogged) {
    ASSERT_EQ(0, access("/usr/sbin/snmptrapd", X_OK)) << "snmptrapd missing: run tools/setup-deps.sh";
    std::string dir = qztest::makeTempDir("snmptrapd");
    qztest::writeFile(dir + "/snmptrapd.conf", "disableAuthorization yes\n");
    uint16_t port = qzsnmptest::freeLoopbackUdpPort();
    std::string log = dir + "/traps.log";
    pid_t pid = qztest::startProgram({"/usr/sbin/snmptrapd", "-f", "-n", "-On", "-C", "-c", dir + "/snmptrapd.conf",
                                      "-Lf", log, "udp:127.0.0.1:" + std::to_string(port)},
                                     {"SNMP_PERSISTENT_DIR=" + dir + "/persist"});
    ASSERT_GT(pid, 0);
    // It listens once its port can no longer be bound by anybody else.
    auto listening = [port] {
        int fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(port);
        bool taken = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0;
        close(fd);
        return taken;
    };
    ASSERT_TRUE(qztest::eventually(listening, 15000)) << qztest::readFile(log);

    QZsnmpSession* s = QZsnmpOpen("qz-public", "127.0.0.1", 0, 10, -1, port, nullptr, nullptr);
    ASSERT_NE(nullptr, s) << QZsnmpErrno;
    static const ObjectID ent[] = {1, 3, 6, 1, 4, 1, 99, 66};
    static const ObjectID name[] = {1, 3, 6, 1, 4, 1, 99, 66, 1, 0};
    QZsnmpPdu* trap = QZsnmpCreatePdu(QZSNMP_TRAP);
    trap->enterprise = static_cast<ObjectID*>(malloc(sizeof ent));
    memcpy(trap->enterprise, ent, sizeof ent);
    trap->enterprise_length = 8;
    trap->generic_type = QZSNMP_TRAP_ENTERPRISE;
    trap->specific_type = 23;
    const std::string text = "library-trap-7f3a";
    QZsnmpVal v;
    v.string = reinterpret_cast<uint8_t*>(const_cast<char*>(text.data()));
    ASSERT_NE(nullptr, QZsnmpAddTypedVarBind(trap, name, 10, QZASN_OCTET_STR, &v, int(text.size())));
    // A trap needs no callback and no answer; the session frees it once sent.
    EXPECT_EQ(1, QZsnmpSend(s, trap));

    bool logged = qztest::eventually([&] { return qztest::readFile(log).find(text) != std::string::npos; }, 15000);
    std::string all = qztest::readFile(log);
    qztest::stopProgram(pid);
    EXPECT_EQ(0, QZsnmpClose(s));
    ASSERT_TRUE(logged) << all;
    EXPECT_NE(std::string::npos, all.find(".1.3.6.1.4.1.99.66")) << all;
    EXPECT_NE(std::string::npos, all.find(".1.3.6.1.4.1.99.66.1.0")) << all;
    EXPECT_NE(std::string::npos, all.find("(23)")) << all;
}

}  // namespace
