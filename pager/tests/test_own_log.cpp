// zrpagerd's own log (its standard output and error, where -o and -e send
// them) on a disk that fills: a line the disk takes only part of is cut off
// again, so the log holds each line whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "line_fixture.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

TEST(OwnLog, ALineIsInTheLogWholeOrNotAtAll) {
    // Its settings, but no carriers file: the daemon says so and ends.
    mkdir("/usr/QZ/conf", 0755);
    qztest::writeFile("/usr/QZ/conf/zrpager.config", pagertest::fixture("zrpager.config"));
    unlink("/usr/QZ/conf/zr.carriers");
    for (const qztest::DiskState& c : qztest::kFullOrRoom) {
        SCOPED_TRACE(c.what);
        qztest::SmallDisk disk;
        ASSERT_TRUE(disk.mounted()) << disk.why();
        const std::string log = disk.path("zrpagerd.log");
        const std::string before = qztest::endShortOfAPage(log, 30);
        if (c.full) {
            ASSERT_TRUE(disk.fill());
        }
        EXPECT_EQ(3, qztest::runProgram({qztest::binPath("zrpagerd"), "-o", log, "-e", log}).exitCode());
        std::string fault;
        const std::string said = qztest::linesAdded(log, before, &fault);
        EXPECT_EQ("", fault);
        if (c.full) {
            EXPECT_EQ("", said);
        } else {
            // Its lines, each whole.
            for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1)
                EXPECT_EQ(0u, said.compare(at, 5, "Error")) << said;
            EXPECT_NE(std::string::npos, said.find("Errors in paging carrier file")) << said;
        }
    }
}

}  // namespace
