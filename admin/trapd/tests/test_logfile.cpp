// The trap log as root writes it: a link planted at its place is refused and
// its target left alone; what a sender put into its trap cannot forge lines
// or carry terminal controls into the log.
#include <sys/stat.h>

#include "qzwevent.h"
#include "trapd_fixture.h"

namespace {


TEST_F(TrapdTest, APlantedLinkAtTheTrapLogIsRefused) {
    const std::string victim = "/tmp/victim";
    qztest::writeFile(victim, "precious\n", 0600);
    ASSERT_EQ(0, symlink(victim.c_str(), "/usr/QZ/log/trapd.log"));
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    sendDatagram(nodeUpEvent("node7", htonl(INADDR_LOOPBACK)));
    StreamRecord rec;
    ASSERT_TRUE(reader.next(&rec));  // handled: it would have been logged by now
    EXPECT_EQ("precious\n", qztest::readFile(victim));
    struct stat st{};
    ASSERT_EQ(0, lstat("/usr/QZ/log/trapd.log", &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(trapdAlive());
}

// A station event names its node itself; the name goes into the log's host
// column as it came.
TEST_F(TrapdTest, SenderTextIsEscapedInTheTrapLog) {
    startTrapd();
    StreamReader reader;
    ASSERT_TRUE(reader.connected());
    event_infoEMS tx{};
    ASSERT_GT(open_event(&tx, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET), 0);
    const char* name = "x\n1766000000__1_forged\x1b[2J\\";
    ASSERT_EQ(0, send_event(&tx, kNodeUp, name, "Node up", "900000000 12", "qzentrix"));
    close_event(&tx);
    StreamRecord rec;
    ASSERT_TRUE(reader.next(&rec));
    std::vector<std::string> lines;
    ASSERT_TRUE(qztest::eventually([&] { return !(lines = logLines()).empty(); }, 20000));
    ASSERT_EQ(1u, lines.size()) << qztest::readFile("/usr/QZ/log/trapd.log");
    LogFields f;
    ASSERT_TRUE(splitLogLine(lines[0], &f)) << lines[0];
    EXPECT_EQ("x\\n1766000000__1_forged\\x1b[2J\\\\", f.host);
    EXPECT_EQ(std::string::npos, lines[0].find('\x1b'));
}

}  // namespace
