// The 824-byte login record, field by field at fixed offsets.
#include <string.h>

#include "zrsec.h"

namespace {
struct Field {
    size_t offset, size;
};
constexpr Field kLogin{0, 9}, kGroup{9, 9}, kClientId{18, 9}, kHost{27, 256},
    kPasskey{283, 8}, kStatus{292, 4}, kSync{296, 4}, kQzwPid{300, 4}, kSecdPid{304, 4},
    kDisplay{308, 260}, kServer{568, 255};

void putText(unsigned char* out, Field f, const char* text) {
    const size_t n = strnlen(text, f.size - 1);  // always leave the terminator
    memcpy(out + f.offset, text, n);
}
void putInt(unsigned char* out, Field f, int32_t v) { memcpy(out + f.offset, &v, 4); }
bool getText(const unsigned char* in, Field f, char* text) {
    memcpy(text, in + f.offset, f.size);
    return memchr(text, '\0', f.size) != nullptr;
}
int32_t getInt(const unsigned char* in, Field f) {
    int32_t v;
    memcpy(&v, in + f.offset, 4);
    return v;
}
}  // namespace

void zrs_packLogInfo(const ZRSLogInfo& info, unsigned char out[ZRS_LOGINFO_SIZE]) {
    memset(out, 0, ZRS_LOGINFO_SIZE);
    putText(out, kLogin, info.zrlogin);
    putText(out, kGroup, info.zrgroup);
    putText(out, kClientId, info.client_id);
    putText(out, kHost, info.client_host);
    memcpy(out + kPasskey.offset, info.passkey, kPasskey.size);
    putInt(out, kStatus, info.status);
    putInt(out, kSync, info.sync_val);
    putInt(out, kQzwPid, info.qzw_pid);
    putInt(out, kSecdPid, info.zrsecd_pid);
    putText(out, kDisplay, info.display);
    putText(out, kServer, info.servername);
}

int zrs_unpackLogInfo(const unsigned char in[ZRS_LOGINFO_SIZE], ZRSLogInfo& info) {
    memset(&info, 0, sizeof info);
    bool ok = getText(in, kLogin, info.zrlogin) && getText(in, kGroup, info.zrgroup) &&
              getText(in, kClientId, info.client_id) && getText(in, kHost, info.client_host);
    memcpy(info.passkey, in + kPasskey.offset, kPasskey.size);
    info.status = getInt(in, kStatus);
    info.sync_val = getInt(in, kSync);
    info.qzw_pid = getInt(in, kQzwPid);
    info.zrsecd_pid = getInt(in, kSecdPid);
    ok = getText(in, kDisplay, info.display) && ok;
    ok = getText(in, kServer, info.servername) && ok;
    if (!ok) {
        memset(&info, 0, sizeof info);
        return 33;
    }
    return 0;
}
