// The reader's search for a whole record passes over records marked
// damaged (a writer that died inside one, or a member's marks) and counts
// each as dropped: the next record read carries them in its drop counts.
#include <gtest/gtest.h>
#include <sys/shm.h>

#include <string>

#include "ntl_fixture.h"

namespace {

constexpr int kSS = 77;

}  // namespace

TEST(SkippedRecords, EachRecordTheSearchPassesOverIsCountedDropped) {
    const struct {
        const char* what;
        int damaged;  // of the first records written
        int written;  // before the read
        int after;    // written once the ring was read empty
    } rows[] = {
        {"two damaged records before two whole ones", 2, 4, 0},
        {"every record damaged, then one more written", 3, 3, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const int port = ntltest::facilityWithPort(true, kSS, error_bit);
        ASSERT_GE(port, 0);
        for (int k = 0; k < row.written; ++k) ASSERT_EQ(0, ntltest::writeLogRecord(kSS, "record " + std::to_string(k)));
        seg_hdr_type* h = ntltest::portSegment(port);
        ASSERT_NE(nullptr, h);
        long damagedBytes = 0;
        for (int k = 0; k < row.damaged; ++k) {
            // One block a record.
            auto* b = reinterpret_cast<block_hdr_type*>(reinterpret_cast<char*>(h) + h->block_size * (1 + k));
            ASSERT_TRUE(b->flags.first_block_bit);
            b->flags.corrupt_bit = 1;
            damagedBytes += b->data_size;
        }
        shmdt(h);
        auto recs = ntltest::drain(kSS, true);
        for (int k = 0; k < row.after; ++k) ASSERT_EQ(0, ntltest::writeLogRecord(kSS, "later " + std::to_string(k)));
        if (row.after) recs = ntltest::drain(kSS, true);
        ASSERT_FALSE(recs.empty());
        EXPECT_EQ(static_cast<unsigned>(row.damaged), ntltest::headerOf(recs[0]).dropped_events);
        EXPECT_EQ(static_cast<unsigned long>(damagedBytes), ntltest::headerOf(recs[0]).dropped_data);
        EXPECT_EQ(row.after ? "later 0" : "record " + std::to_string(row.damaged), ntltest::dataOf(recs[0]));
        err_num st = 0;
        tl_clean(&st);
    }
}
