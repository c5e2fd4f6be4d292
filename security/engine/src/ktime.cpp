// Synchronised time (local clock plus the skew learned from the
// authentication server) and the wire forms of times.
#include <sys/time.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "zrgss/zelta_crypto.h"
#include "zrgss/zelta_trace.h"

namespace {

// Supplies the time in seconds, with or without a correction, and packs times into big-endian
// bytes. set_clock_skew stores the correction, which get_sync_time and get_us_time add to each
// reading, while get_local_time and timeofday leave it out. The skew starts at 0, so both kinds of
// time agree until it is set.
int32_t clock_skew = 0;

// The high byte goes first on any machine: 0x01020304 is stored as 01 02 03 04.
void putBE32(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

}  // namespace

zelta_error_code get_local_time(zelta_timestamp* seconds) {
    time_t now = time(nullptr);
    if (now == static_cast<time_t>(-1)) return errno;
    *seconds = static_cast<zelta_timestamp>(now);
    return 0;
}

zelta_error_code timeofday(zelta_timestamp* seconds) {
    zelta_error_code rc = get_local_time(seconds);
    if (rc) TraceUtil(5, __LINE__, "ktime", rc, GXQ_E_TIME, "time failed in timeofday function.\n");
    return rc;
}

// The sum is formed in unsigned arithmetic, where wrapping is defined: a skew of -5 added to 100
// gives 95.
zelta_error_code get_sync_time(zelta_timestamp* seconds) {
    zelta_timestamp now;
    zelta_error_code rc = get_local_time(&now);
    if (rc) return rc;
    *seconds = static_cast<zelta_timestamp>(static_cast<uint32_t>(now) +
                                            static_cast<uint32_t>(clock_skew));
    return 0;
}

zelta_error_code get_us_time(zelta_timestamp* seconds, int32_t* microseconds) {
    struct timeval tv;
    // One reading supplies both parts, so they belong to the same instant; the skew is in whole
    // seconds and leaves the microseconds alone.
    gettimeofday(&tv, nullptr);
    *seconds = static_cast<zelta_timestamp>(static_cast<uint32_t>(tv.tv_sec) +
                                            static_cast<uint32_t>(clock_skew));
    *microseconds = static_cast<int32_t>(tv.tv_usec);
    return 0;
}

int32_t get_clock_skew(void) { return clock_skew; }

void set_clock_skew(int32_t seconds) { clock_skew = seconds; }

// The caller owns the 4-byte block; if allocation fails, out is left unchanged.
zelta_error_code time2data(zelta_timestamp t, zelta_data* out) {
    unsigned char* p = static_cast<unsigned char*>(malloc(4));
    if (!p) return GXQ_E_NOMEM_SHORT;
    putBE32(p, static_cast<uint32_t>(t));
    out->length = 4;
    out->data = reinterpret_cast<char*>(p);
    return 0;
}

zelta_timestamp data2time(const zelta_data* data) {
    // Only the 4-byte form is accepted, so the 8-byte result of times2data also yields -1.
    if (!data || data->length != 4 || !data->data) return -1;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data->data);
    return static_cast<zelta_timestamp>(static_cast<uint32_t>(p[0]) << 24 |
                                        static_cast<uint32_t>(p[1]) << 16 |
                                        static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

zelta_error_code times2data(zelta_timestamp seconds, int32_t microseconds, zelta_data* out) {
    unsigned char* p = static_cast<unsigned char*>(malloc(8));
    if (!p) return GXQ_E_NOMEM_SHORT;
    putBE32(p, static_cast<uint32_t>(seconds));
    putBE32(p + 4, static_cast<uint32_t>(microseconds));
    out->length = 8;
    out->data = reinterpret_cast<char*>(p);
    return 0;
}
