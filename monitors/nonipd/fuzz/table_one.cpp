/*
 * Writes the input to a temporary file and feeds it to readTableLines twice, aborting if an
 * accepted record breaks a rule on its fields; the file is unlinked at the end.
 */
#include "table_one.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command_table.h"

int nonipdTableOne(const uint8_t* data, size_t size) {
    char path[] = "/tmp/nonipd-table-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return 1;
    bool written = write(fd, data, size) == static_cast<ssize_t>(size);
    close(fd);
    int accepted = 0;
    if (written) {
        TableLineParser parser([](const std::string&) {});
        auto take = [&](const OidCommandRecord& r) {
            // Every text field of an accepted record ends inside its field.
            if (!memchr(r.hostName, 0, sizeof r.hostName) || !memchr(r.command, 0, sizeof r.command) ||
                !memchr(r.stopOptions, 0, sizeof r.stopOptions) || r.oidLength < 0 ||
                r.oidLength > OID_MAX_COMPONENTS)
                abort();
            if (strcmp(r.hostName, "Local") != 0 && !safeHostName(r.hostName)) abort();
            ++accepted;
        };
        readTableLines(path, parser, take);
        // With 101 bytes the second pass starts at byte 50, often inside a line, so the parser
        // meets a line's tail.
        long offset = static_cast<long>(size / 2);
        int lines = 0;
        readTableLines(path, parser, take, &offset, &lines);
    }
    unlink(path);
    // accepted counts both passes, so one record from either gives 0.
    return accepted > 0 ? 0 : 1;
}
