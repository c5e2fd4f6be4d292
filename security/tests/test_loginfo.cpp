// The login record's wire and cache form: 824 bytes at fixed offsets.
#include <gtest/gtest.h>
#include <string.h>

#include "zrsec.h"

namespace {

TEST(LoginRecord, FieldsLandAtTheirOffsetsAndReadBack) {
    ZRSLogInfo in;
    // Clearing the whole struct gives the bytes behind each text a known value, which the final
    // memcmp over both structs relies on.
    memset(&in, 0, sizeof in);
    strcpy(in.zrlogin, "joe");
    strcpy(in.zrgroup, "admins");
    strcpy(in.client_id, "jsmith");
    // 255 letters plus the zero fill the 256 bytes from offset 27, so the last letter lies at 281
    // and the terminator at 282.
    memset(in.client_host, 'h', 255);
    memcpy(in.passkey, "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    in.status = ZRSHIFTIN;
    in.sync_val = 0x11223344;
    in.qzw_pid = 4242;
    in.zrsecd_pid = 0;
    strcpy(in.display, "10.0.0.1:0.0");
    strcpy(in.servername, "nms1");

    unsigned char buf[ZRS_LOGINFO_SIZE];
    // The filler shows up any byte that packing leaves unwritten, such as 291 and 823, which must
    // come out as 0.
    memset(buf, 0xee, sizeof buf);
    zrs_packLogInfo(in, buf);
    EXPECT_EQ(memcmp(buf, "joe\0\0\0\0\0\0admins\0\0\0jsmith\0\0\0", 27), 0);
    EXPECT_EQ(buf[27 + 254], 'h');
    EXPECT_EQ(buf[27 + 255], 0);
    EXPECT_EQ(memcmp(buf + 283, in.passkey, 8), 0);
    EXPECT_EQ(buf[291], 0);
    int32_t v;
    // The numbers are copied out because buf promises no alignment for an int32_t.
    memcpy(&v, buf + 292, 4); EXPECT_EQ(v, ZRSHIFTIN);
    memcpy(&v, buf + 296, 4); EXPECT_EQ(v, 0x11223344);
    memcpy(&v, buf + 300, 4); EXPECT_EQ(v, 4242);
    EXPECT_STREQ(reinterpret_cast<char*>(buf + 308), "10.0.0.1:0.0");
    EXPECT_STREQ(reinterpret_cast<char*>(buf + 568), "nms1");
    EXPECT_EQ(buf[823], 0);

    ZRSLogInfo out;
    ASSERT_EQ(zrs_unpackLogInfo(buf, out), 0);
    // out was never cleared, so unpacking has to set the unused tails of the texts too.
    EXPECT_EQ(memcmp(&in, &out, sizeof in), 0);
}

TEST(LoginRecord, UnterminatedTextIsRefused) {
    ZRSLogInfo in;
    memset(&in, 0, sizeof in);
    strcpy(in.zrlogin, "joe");
    unsigned char buf[ZRS_LOGINFO_SIZE];
    zrs_packLogInfo(in, buf);
    // Each value is the last byte of a text field: 8, 17, 282 and 822.
    for (size_t at : {size_t(8), size_t(9 + 8), size_t(27 + 255), size_t(568 + 254)}) {
        unsigned char bad[ZRS_LOGINFO_SIZE];
        memcpy(bad, buf, sizeof bad);
        size_t start = at == 8 ? 0 : at == 17 ? 9 : at == 282 ? 27 : 568;
        // Filling from the field's start through that byte leaves no zero in it; for 17 that is
        // bytes 9 to 17.
        memset(bad + start, 'x', at - start + 1);
        ZRSLogInfo out;
        EXPECT_EQ(zrs_unpackLogInfo(bad, out), 33) << at;
    }
}

}  // namespace
