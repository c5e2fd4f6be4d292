// The bytes a port's ring holds after a fixed sequence of writes and reads,
// compared with a fixture the facility wrote: readers, the trace tools and
// stored trace files depend on the header counters, the block headers and
// the records being exactly where they are, whatever changes in how writers
// take the ring.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ntl_fixture.h"

namespace {

constexpr int kSS = 84;

int logWriteParts(const std::vector<std::string>& parts, int invoke = 0) {
    ntlwrt_info_type info{};
    info.log_instance = 7;
    info.invoke_id = invoke;
    info.cid = 3;
    info.uid = 5;
    info.pathid = 9;
    ntlwrt_flag_type f{};
    f.trace_log_bit = 1;
    std::vector<vector_buf_type> bufs;
    for (const std::string& p : parts) bufs.push_back({p.data(), static_cast<int>(p.size())});
    bufs.push_back({nullptr, 0});
    return ntl_write(kSS, 11, error_bit, &info, f, bufs.data());
}

std::string bytesOf(int n, int seed) {
    std::string s(static_cast<size_t>(n), '\0');
    for (int i = 0; i < n; ++i) s[static_cast<size_t>(i)] = static_cast<char>('A' + (i * 7 + seed) % 61);
    return s;
}

// The record header's time is the only thing that differs from run to run.
void maskTime(char* rec) { memset(rec + offsetof(tl_msg_hdr_type, time), 0, sizeof(tl_time_type)); }

std::string hex(const std::string& bytes) {
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(bytes[i]));
        out += b;
        if (i % 32 == 31 || i + 1 == bytes.size()) out += '\n';
    }
    return out;
}

// The segment header and the block area of the port, times masked in every
// block that starts a record (the library's own bytes in between are left
// out: they are no part of the ring's layout).
std::string ringBytes(int port) {
    const seg_hdr_type* h = ntltest::groupSegment(port, true);
    if (!h) return {};
    const void* seg = h;
    std::string out(static_cast<const char*>(seg), sizeof(seg_hdr_type));
    std::string blocks(static_cast<const char*>(seg) + h->block_size,
                       static_cast<size_t>(h->block_size) * static_cast<size_t>(h->total_block_num));
    for (size_t at = 0; at < blocks.size(); at += static_cast<size_t>(h->block_size)) {
        block_hdr_type bh;
        memcpy(&bh, blocks.data() + at, sizeof bh);
        if (bh.flags.first_block_bit) maskTime(&blocks[at + NTL_BLOCK_HDR_SIZE]);
    }
    shmdt(seg);
    return out + blocks;
}

// Reads up to n records (no waiting), each with its time masked.
std::string readRecords(int n) {
    tl_attach_flag_type af{};
    af.trace_log_bit = 1;
    int port = -1;
    err_num st = 0;
    if (ntl_attach(kSS, af, &port, &st) != 0) return "attach failed";
    std::string out;
    std::vector<char> buf(1 << 16);
    for (int i = 0; i < n; ++i) {
        int len = static_cast<int>(buf.size());
        int got = 0;
        tlread_flag_type rf{};
        rf.no_wait_bit = 1;
        if (ntl_read(port, buf.data(), &len, rf, &got, &st) != 0) break;
        if (got >= NTL_MSG_HDR_SIZE) maskTime(buf.data());
        out += hex(std::string(buf.data(), static_cast<size_t>(got)));
        out += "--\n";
    }
    tl_detach_flag_type df{};
    ntl_detach(port, df, &st);
    return out;
}

}  // namespace

// Records of one block, of several, filling blocks exactly, given in several
// buffers (some empty), a ring that overflows and overwrites the tail of a
// record, reads in between: the ring's bytes and the records read are those
// of the fixture.
TEST(NtlRingLayout, RingAndRecordsAreThoseOfTheFixture) {
    // 8 KB log port: 31 blocks of 256 bytes, 184 data bytes in a first
    // block. A member writes, into the port's own ring (root's records go
    // into root's ring beside it).
    ASSERT_TRUE(ntltest::addQzGroup());
    int port = ntltest::facilityWithPort(true, kSS, 0xF, 8);
    ASSERT_GE(port, 0);
    std::string trail;
    int seed = 0;
    auto write = [&](const std::vector<int>& sizes) {
        std::vector<std::string> parts;
        for (int n : sizes) parts.push_back(bytesOf(n, ++seed));
        ASSERT_EQ(0, ntltest::runAs(ntltest::kNobody, ntltest::kNobody, {ntltest::kQzGid},
                                    [&] { return logWriteParts(parts, seed); }));
    };
    write({10});
    write({184});
    write({185});
    write({184 + 248});
    write({100, 0, 100, 100});
    write({0, 1000, 3});
    trail += "after the first writes\n" + hex(ringBytes(port));
    trail += "two read\n" + readRecords(2);
    // Enough to go round the ring several times, with records that end in
    // the middle of blocks others overwrite.
    for (int k = 0; k < 40; ++k) write({(k * 131) % 900 + 1});
    write({7000});
    write({5});
    trail += "after going round\n" + hex(ringBytes(port));
    trail += "three read\n" + readRecords(3);
    write({300, 300});
    trail += "after the last write\n" + hex(ringBytes(port));
    trail += "the rest read\n" + readRecords(100);
    trail += "emptied\n" + hex(ringBytes(port));

    const std::string fixture = qztest::readFile(std::string(QZ_SOURCE_DIR) + "/lib/ntl/tests/ring_sequence.txt");
    EXPECT_FALSE(fixture.empty());
    if (trail != fixture) {
        // The whole sequence as this build writes it, for comparing by eye.
        printf("---- ring sequence as written\n%s---- end\n", trail.c_str());
        ADD_FAILURE() << "the ring's bytes differ from the fixture";
    }
}
