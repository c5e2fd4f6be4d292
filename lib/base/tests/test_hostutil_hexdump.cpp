// Format of the hexadecimal dump shared by the tools and the SNMP packet dump.
#include "qzhexdump.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string dumpToString(const void* buf, int size) {
    char* text = nullptr;
    size_t len = 0;
    FILE* fp = open_memstream(&text, &len);
    fhexdump(fp, buf, size);
    std::fclose(fp);
    std::string out(text, len);
    std::free(text);
    return out;
}

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

struct DumpCase {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string expected;
};

TEST(HostutilHexdump, RowsOffsetsPaddingAndTextColumn) {
    const DumpCase cases[] = {
        {"empty", {}, ""},
        {"one full row", bytesOf("0123456789abcdef"),
         "     0:  30 31 32 33 34 35 36 37 38 39 61 62 63 64 65 66     0123456789abcdef\n"},
        {"twenty bytes: second row padded",
         bytesOf("ABCDEFGHIJKLMNOPQRST"),
         "     0:  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 50     ABCDEFGHIJKLMNOP\n"
         "    16:  51 52 53 54 -- -- -- -- -- -- -- -- -- -- -- --     QRST............\n"},
        {"unprintable bytes become dots",
         {0x00, 0x1f, 0x20, 0x7e, 0x7f, 0x80, 0xff, '#'},
         "     0:  00 1f 20 7e 7f 80 ff 23 -- -- -- -- -- -- -- --     .. ~...#........\n"},
    };
    for (const DumpCase& c : cases) {
        EXPECT_EQ(dumpToString(c.bytes.data(), static_cast<int>(c.bytes.size())), c.expected)
            << c.name;
    }
}

TEST(HostutilHexdump, OffsetsCountInDecimal) {
    std::vector<unsigned char> bytes(40, 'z');
    std::string out = dumpToString(bytes.data(), 40);
    EXPECT_NE(out.find("\n    16:  "), std::string::npos);
    EXPECT_NE(out.find("\n    32:  7a 7a 7a 7a 7a 7a 7a 7a -- "), std::string::npos);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
}

TEST(HostutilHexdump, NothingForNullBufferOrNonPositiveSize) {
    unsigned char b[4] = {1, 2, 3, 4};
    EXPECT_EQ(dumpToString(nullptr, 4), "");
    EXPECT_EQ(dumpToString(b, 0), "");
    EXPECT_EQ(dumpToString(b, -5), "");
    fhexdump(nullptr, b, 4);  // no stream: nothing happens
}

TEST(HostutilHexdump, HexdumpWritesToStandardOutput) {
    char path[] = "/tmp/hexdumpXXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::fflush(stdout);
    int saved = dup(1);
    ASSERT_GE(saved, 0);
    dup2(fd, 1);
    hexdump("hi", 2);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);

    std::string out(200, '\0');
    ssize_t n = pread(fd, &out[0], out.size(), 0);
    close(fd);
    unlink(path);
    ASSERT_GT(n, 0);
    out.resize(static_cast<size_t>(n));
    EXPECT_EQ(out, "     0:  68 69 -- -- -- -- -- -- -- -- -- -- -- -- -- --     hi..............\n");
}

}  // namespace
