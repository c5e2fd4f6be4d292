// Ready-made framing functions of the daemon skeleton for the station's
// streams, and the bridge to message-channel handler code.
#include <arpa/inet.h>

#include <cstring>

#include "qzdaemon.h"
#include "qzsnmp_trapstream.h"
#include "qzwmsgchannel.h"

namespace {

uint32_t netWord(const char* at) {
    uint32_t w;
    std::memcpy(&w, at, 4);
    return ntohl(w);
}

}  // namespace

long qzdFrameChannelMsg(const char* bytes, size_t have) {
    // Refused on the magic as soon as it is there, before waiting for a body
    // that may never come.
    if (have >= 4 && netWord(bytes) != uint32_t(QZW_MSG_MAGIC)) return -1;
    if (have < size_t(QZW_MSG_HEADER_SIZE)) return 0;
    uint32_t body = netWord(bytes + 24);
    if (body > uint32_t(QZW_MSG_MAX_BODY)) return -1;
    return long(QZW_MSG_HEADER_SIZE) + long(body);
}

long qzdFramePmMessage(const char* bytes, size_t have) {
    if (have < 4) return 0;
    int32_t len;
    std::memcpy(&len, bytes, 4);
    if (len < 4 || len > 1024) return -1;
    return len;
}

long qzdFrameTrapRecord(const char* bytes, size_t have) {
    if (have < size_t(QZ_TRAPSTREAM_HEADER_LEN)) return 0;
    trap_headerEMS h;
    std::memcpy(&h, bytes, sizeof h);
    if (!QZtrapStreamHeaderValid(h)) return -1;
    return long(QZ_TRAPSTREAM_HEADER_LEN) + long(h.len);
}

int qzdDecodeMsg(const char* msg, size_t len, _BaseMsg& out) { return out.decodeWire(msg, len); }
