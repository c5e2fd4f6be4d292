// Words read from and written to byte buffers at any alignment: in the host's
// order for records that never leave the machine (the process manager's and
// the trace facility's), in network order (big-endian) for what crosses the
// wire. memcpy keeps the accesses legal at odd offsets; compilers turn each
// into a single load or store.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t QZgetHost16(const void* at) {
    uint16_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline uint32_t QZgetHost32(const void* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline uint64_t QZgetHost64(const void* at) {
    uint64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
// Signed words of the host's records (negative values keep their sign).
inline int32_t QZgetHostInt32(const void* at) {
    int32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline int64_t QZgetHostInt64(const void* at) {
    int64_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}
inline void QZputHost16(void* at, uint16_t v) { std::memcpy(at, &v, sizeof v); }
inline void QZputHost32(void* at, uint32_t v) { std::memcpy(at, &v, sizeof v); }
inline void QZputHost64(void* at, uint64_t v) { std::memcpy(at, &v, sizeof v); }

inline uint16_t QZgetNet16(const void* at) {
    const unsigned char* p = static_cast<const unsigned char*>(at);
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t QZgetNet32(const void* at) {
    const unsigned char* p = static_cast<const unsigned char*>(at);
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}
inline uint64_t QZgetNet64(const void* at) {
    const unsigned char* p = static_cast<const unsigned char*>(at);
    return uint64_t(QZgetNet32(p)) << 32 | QZgetNet32(p + 4);
}
inline void QZputNet16(void* at, uint16_t v) {
    unsigned char* p = static_cast<unsigned char*>(at);
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v);
}
inline void QZputNet32(void* at, uint32_t v) {
    unsigned char* p = static_cast<unsigned char*>(at);
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}
inline void QZputNet64(void* at, uint64_t v) {
    unsigned char* p = static_cast<unsigned char*>(at);
    QZputNet32(p, static_cast<uint32_t>(v >> 32));
    QZputNet32(p + 4, static_cast<uint32_t>(v));
}
