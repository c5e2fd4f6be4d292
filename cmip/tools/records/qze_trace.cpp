// QZLog and QZTrace: the client's records in the trace and log facility,
// gathered as a vector of buffers and written with one ntl_write each.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "ntl.h"
#include "qzcmapi.h"
#include "qzerecords.h"

unsigned char qzed_trace_caller = 0;

namespace {

pid_t g_pid = -1;
uid_t g_uid = static_cast<uid_t>(-1);

void takeIds() {
    if (g_pid == -1) g_pid = getpid();
    if (g_uid == static_cast<uid_t>(-1)) g_uid = getuid();
}

// A null buffer ends a vector: an empty entry points here instead.
const char kEmpty[1] = {0};

size_t pad8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }

uint32_t headerWord(uint16_t subsystem) { return (static_cast<uint32_t>(subsystem) | 0xFF00u) << 16; }

ntlwrt_info_type context(uint16_t instance) {
    takeIds();
    ntlwrt_info_type info{};
    info.log_instance = instance;
    info.invoke_id = g_pid;
    info.cid = -1;
    info.uid = static_cast<int>(g_uid);
    info.pathid = -1;
    return info;
}

ntlwrt_flag_type flags(bool log, bool filtered) {
    ntlwrt_flag_type f{};
    f.trace_log_bit = log ? 1 : 0;
    f.prefilter_bit = filtered ? 1 : 0;
    return f;
}

void put32(unsigned char* at, uint32_t v) { std::memcpy(at, &v, 4); }

}  // namespace

extern "C" int QZdEncodeSimpleType(int type, const void* value, QZeEncoded* out, unsigned char* buffer, int room) {
    out->encoded = 1;
    int32_t length = type == QZE_PARM_TEXT ? static_cast<int32_t>(std::strlen(static_cast<const char*>(value)) + 1) : 4;
    out->length = length;
    if (room < length) return -2026;
    out->ptr = buffer;
    std::memcpy(buffer, value, static_cast<size_t>(length));
    return 0;
}

extern "C" void EncodeTraceLogParm(int type, const void* value, unsigned char** bytes, int* length) {
    if (!value) return;
    for (int room = 512; room > 0 && room <= (1 << 26); room *= 2) {
        // Room for the padding that the records add behind the bytes.
        auto* buffer = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(room) + 8, 1));
        if (!buffer) return;
        QZeEncoded d{};
        int r = type == QZE_PARM_INT || type == QZE_PARM_TEXT ? QZdEncodeSimpleType(type, value, &d, buffer, room)
                                                               : QZdEncodeQZcType(type, value, &d, buffer, room);
        if (r == -2026) {
            std::free(buffer);
            continue;
        }
        if (r < 0 || d.ptr != buffer) {
            std::free(buffer);
            return;
        }
        *bytes = buffer;
        *length = d.length;
        return;
    }
}

extern "C" void QZLog(uint32_t log_class, uint16_t subsystem, int set, int number, int count, const QZLogParm* parms,
                      uint16_t* log_instance) {
    if (qzed_trace_caller == 1) return;
    int traceCheck = ntl_check(subsystem, 0x1000000, flags(false, false));
    int logCheck = ntl_check(subsystem, log_class, flags(true, false));
    if (traceCheck != 0 && logCheck != 0) return;
    if (count < 0 || !parms) count = 0;
    uint32_t head[4] = {headerWord(subsystem), static_cast<uint32_t>(set), static_cast<uint32_t>(number), 0};
    std::vector<uint32_t> words;  // type and length of every parameter
    std::vector<unsigned char*> encoded;
    std::vector<vector_buf_type> vec;
    try {
        words.resize(2 * static_cast<size_t>(count));
        encoded.assign(static_cast<size_t>(count), nullptr);
        vec.reserve(4 + 3 * static_cast<size_t>(count) + 1);
    } catch (const std::bad_alloc&) {
        count = 0;
        words.clear();
        encoded.clear();
    }
    head[3] = static_cast<uint32_t>(count);
    for (int i = 0; i < 4; ++i) vec.push_back({reinterpret_cast<const char*>(&head[i]), 4});
    for (int i = 0; i < count; ++i) {
        int length = 0;
        EncodeTraceLogParm(parms[i].type, parms[i].value, &encoded[i], &length);
        words[2 * i] = static_cast<uint32_t>(parms[i].type);
        words[2 * i + 1] = static_cast<uint32_t>(length);
        vec.push_back({reinterpret_cast<const char*>(&words[2 * i]), 4});
        vec.push_back({reinterpret_cast<const char*>(&words[2 * i + 1]), 4});
        vec.push_back(encoded[i] ? vector_buf_type{reinterpret_cast<const char*>(encoded[i]), static_cast<int>(pad8(length))}
                                : vector_buf_type{kEmpty, 0});
    }
    vec.push_back({nullptr, 0});
    if (logCheck == 0) {
        // 0 means none: the facility's counter hands it out once per wrap.
        for (int i = 0; log_instance && *log_instance == 0 && i < 2; ++i) *log_instance = nget_log_instance();
        ntlwrt_info_type info = context(log_instance ? *log_instance : 0);
        ntl_write(subsystem, -1, log_class, &info, flags(true, true), vec.data());
    }
    if (traceCheck == 0) {
        ntlwrt_info_type info = context(0);
        ntl_write(subsystem, -1, 0x1000000, &info, flags(false, true), vec.data());
    }
    for (unsigned char* e : encoded) std::free(e);
}

extern "C" void QZTrace(uint32_t kind, uint16_t subsystem, int set, int number, const char* function, int count,
                        const QZTraceParm* parms) {
    if (qzed_trace_caller == 1) return;
    if (ntl_check(subsystem, kind, flags(false, false)) != 0) return;
    if (!function) function = "";
    if (count < 0 || !parms) count = 0;
    // The header takes the whole name, however long: a record without
    // parameters is built the same way as one with them.
    size_t nameLength = std::strlen(function) + 1;
    size_t headLength = pad8(16 + nameLength) + 8;
    std::vector<std::vector<unsigned char>> bufs;
    try {
        bufs.reserve(static_cast<size_t>(count) + 1);
        bufs.emplace_back(headLength, 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    unsigned char* h = bufs[0].data();
    put32(h, headerWord(subsystem));
    put32(h + 4, static_cast<uint32_t>(set));
    put32(h + 8, static_cast<uint32_t>(number));
    put32(h + 12, 0);
    std::memcpy(h + 16, function, nameLength);
    put32(h + headLength - 8, static_cast<uint32_t>(count));
    put32(h + headLength - 4, 0);
    std::vector<vector_buf_type> vec;
    vec.push_back({reinterpret_cast<const char*>(h), static_cast<int>(headLength)});
    for (int i = 0; i < count; ++i) {
        unsigned char* bytes = nullptr;
        int length = 0;
        EncodeTraceLogParm(parms[i].type, parms[i].value, &bytes, &length);
        try {
            bufs.emplace_back(pad8(static_cast<size_t>(length) + 16), 0);
        } catch (const std::bad_alloc&) {
            std::free(bytes);
            vec.push_back({kEmpty, 0});
            continue;
        }
        unsigned char* p = bufs.back().data();
        put32(p, static_cast<uint32_t>(parms[i].id));
        put32(p + 4, static_cast<uint32_t>(parms[i].type));
        put32(p + 8, static_cast<uint32_t>(length));
        put32(p + 12, 0);
        if (bytes) std::memcpy(p + 16, bytes, static_cast<size_t>(length));
        std::free(bytes);
        vec.push_back({reinterpret_cast<const char*>(p), static_cast<int>(bufs.back().size())});
    }
    vec.push_back({nullptr, 0});
    ntlwrt_info_type info = context(0);
    ntl_write(subsystem, -1, kind, &info, flags(false, false), vec.data());
}
