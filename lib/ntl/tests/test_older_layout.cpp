// A facility started by an older build has no ring of root's own beside a
// port's and no settings of root's. A root program of this build logs on it
// all the same, into the group's ring that root's record of the port names,
// and says once that root's records are not yet protected.
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <unistd.h>

#include <string>

#include "../lib/ntl_private.h"
#include "ntl_fixture.h"

namespace {

constexpr int kSS = 77;

}  // namespace

TEST(OlderLayout, ARootProgramOfThisBuildLogsOnAFacilityAnOlderBuildMade) {
    ASSERT_TRUE(ntltest::addQzGroup());
    const int pn = ntltest::facilityWithPort(true, kSS, error_bit);
    ASSERT_GE(pn, 0);
    // As the older build left it: the port and root's record of it, no ring
    // of root's own and no settings of root's.
    const std::string ownRecord = std::string(NTL_PORT_RECORD) + std::to_string(pn) + ".own.shm";
    ASSERT_GE(ntl::ownRingOf(pn), 0);
    ASSERT_TRUE(qzipc::removeOwned(ownRecord.c_str(), ntl::ownRingObject()));
    ASSERT_TRUE(qzipc::removeOwned(ntl::kOwnSettingsRecord, ntl::ownSettingsObject()));
    ASSERT_LT(ntl::ownRingOf(pn), 0);

    std::string said;
    EXPECT_EQ(0, ntltest::runAs(0, 0, {}, [] {
        for (const char* line : {"first line of root's", "second line of root's"})
            if (ntltest::writeLogRecord(kSS, line) != 0) return 1;
        return 0;
    }, &said));
    std::string got;
    for (const std::string& rec : ntltest::drain(kSS, true)) got += ntltest::dataOf(rec) + "\n";
    EXPECT_EQ("first line of root's\nsecond line of root's\n", got);
    const size_t at = said.find("not yet protected");
    EXPECT_NE(std::string::npos, at) << said;
    EXPECT_EQ(std::string::npos, said.find("not yet protected", at + 1)) << "said more than once: " << said;
}
