// A stdio stream onto the line log on a disk of a few pages that fills:
// every line printed, in one piece or several, is in the file whole, once
// and in order, after one line that says how many were held, whether the
// stream is closed or the program just exits.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzlinestream.h"
#include "qztest.h"
#include "small_disk.h"

namespace {

TEST(LineStream, AFullDiskTearsNoPrintedLineAndLosesNone) {
    const struct {
        const char* what;
        bool pieces;  // each line printed in three calls
        bool exits;   // the program exits with the stream open
    } cases[] = {
        {"a line a call, the stream closed", false, false},
        {"a line in pieces, the stream closed", true, false},
        {"a line in pieces, the program exits", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        qztest::SmallDisk disk;
        ASSERT_TRUE(disk.mounted()) << disk.why();
        const std::string path = disk.path("printed.log");
        constexpr int kLines = 171;
        const int status = qztest::inChild([&] {
            const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
            FILE* f = fd >= 0 ? QZlineStream(fd) : nullptr;
            if (!f) return 2;
            for (int i = 0; i < kLines; ++i) {
                if (i == 20 && !disk.fill()) return 3;
                if (i == kLines - 1) disk.room();
                if (c.pieces) {
                    fprintf(f, "a printed ");
                    fprintf(f, "line %d, ", i);
                    fprintf(f, "%s\n", std::string(40, 'p').c_str());
                } else {
                    fprintf(f, "a printed line %d, %s\n", i, std::string(40, 'p').c_str());
                }
            }
            if (c.exits) exit(0);
            return fclose(f) == 0 ? 0 : 4;
        });
        ASSERT_EQ(0, status);
        EXPECT_EQ("", qztest::numberedLinesFault(qztest::readFile(path), kLines, "lines were held and written late"));
    }
}

}  // namespace
