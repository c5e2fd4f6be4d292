// A peer of pmd's loopback TCP door that has gone by the time pmd accepts
// it: its socket is then an orphan the kernel tells as root's, yet its open
// is refused as any peer's whose user cannot be told, never one by root.
#include "gone_peer.h"
#include "pmd_fixture.h"
#include "qztest.h"

namespace {

using namespace pmdtest;

class GonePeer : public PmdTest {};

TEST_F(GonePeer, AnOpenOfAPeerGoneBeforeItsAcceptIsRefused) {
    ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid, "nobody"));
    start();
    ASSERT_TRUE(qztest::waitForTcpPort(kPort, 20000)) << log();
    const pmdwire::Octets open = pmdwire::openReq("gone-tool");
    ASSERT_EQ(0, qztest::sendAndGoWhileHeld(pid_, kPort, std::string(open.begin(), open.end())));
    ASSERT_TRUE(qztest::eventually(
        [&] {
            const std::string l = log();
            return l.find("cannot be told") != std::string::npos || l.find("\"gone-tool\"") != std::string::npos;
        },
        20000))
        << log();
    EXPECT_EQ(std::string::npos, log().find("\"gone-tool\"")) << log();
    // Root is served as before.
    int id = -1;
    pmdwire::Link root = reg("root-tool", &id);
    EXPECT_GT(id, 0) << log();
}

}  // namespace
