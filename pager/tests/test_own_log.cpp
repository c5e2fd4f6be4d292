// zrpagerd's own log (its standard output and error, where -o and -e send
// them) on a disk that fills: a line the disk takes only part of is cut off
// again, so the log holds each line whole or not at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "line_fixture.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

TEST(OwnLog, ALineIsInTheLogWholeOrNotAtAll) {
    const struct {
        const char* what;
        bool full;
    } cases[] = {{"the disk full", true}, {"room on the disk", false}};
    // Its settings, but no carriers file: the daemon says so and ends.
    mkdir("/usr/QZ/conf", 0755);
    qztest::writeFile("/usr/QZ/conf/zrpager.config", pagertest::fixture("zrpager.config"));
    unlink("/usr/QZ/conf/zr.carriers");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::SmallDisk disk;
        ASSERT_TRUE(disk.mounted()) << disk.why();
        const std::string log = disk.path("zrpagerd.log");
        // The log's last page has 30 bytes left, less than the line.
        const std::string before = std::string(4095 - 30, 'x') + "\n";
        qztest::writeFile(log, before, 0640);
        if (c.full) {
            ASSERT_TRUE(disk.fill());
        }
        const qztest::RunResult run = qztest::runProgram({qztest::binPath("zrpagerd"), "-o", log, "-e", log});
        EXPECT_EQ(3, run.exitCode()) << run.err << qztest::readFile(log).substr(before.size() - 1);
        const std::string text = qztest::readFile(log);
        if (c.full) {
            EXPECT_TRUE(text == before) << "the log gained \"" << text.substr(std::min(text.size(), before.size())) << "\"";
        } else {
            ASSERT_EQ(0u, text.find(before));
            // Its lines, each whole.
            const std::string said = text.substr(before.size());
            ASSERT_FALSE(said.empty());
            EXPECT_EQ('\n', said.back()) << said;
            for (size_t at = 0; at < said.size(); at = said.find('\n', at) + 1)
                EXPECT_EQ(0u, said.compare(at, 5, "Error")) << said;
            EXPECT_NE(std::string::npos, said.find("Errors in paging carrier file")) << said;
        }
    }
}

}  // namespace
