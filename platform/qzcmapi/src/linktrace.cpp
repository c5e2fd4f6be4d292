// The postmaster link's trace (api_trace, api_err_trace) and the trace
// writing call the CMIP library's own records go through, all under
// subsystem 83 of the trace facility; with the caller hook, ps_init and the
// release text.
//
// Record layouts (host byte order), after the three octets 0xFF, 83, kind:
//   kind 20/21/22  int32 socket, total, mode, length; int64 local address;
//                  then the message octets, at most QZC_LINK_TRACE_MAX
//   kind 23        int32 code, line, transaction id, data length; the
//                  source name and the text, each ended by NUL; then the
//                  data octets, at most QZC_LINK_TRACE_MAX
// Passwords never reach a record: every message and data block is masked
// (QZcMaskPasswords) in a copy before it is written.
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "ber.h"
#include "qzcmapi.h"

namespace {

constexpr int QZC_LINK_TRACE_MAX = 16384;

int encodeDecodeCalls = 0;
pid_t tracePid = 0;

struct LinkFields {
    int32_t sock, total, mode, length;
    int64_t laddr;
};

struct ErrFields {
    int32_t code, line, trid, length;
};

using qzcmapi::Element;

void star(const uint8_t* from, const uint8_t* to, const uint8_t* base, uint8_t* out, int* count) {
    for (const uint8_t* p = from; p < to; p++) {
        out[p - base] = '*';
        (*count)++;
    }
}

// The one child of an explicit tag, or the i-th element of a constructed one.
bool child(const Element& e, size_t i, Element* out) {
    if (!e.constructed) return false;
    const uint8_t* p = e.content;
    const uint8_t* end = e.content + e.contentLen;
    for (size_t k = 0; p < end; k++) {
        if (!qzcmapi::readElement(p, end, out)) return false;
        if (k == i) return true;
        p = out->end;
    }
    return false;
}

bool isTag(const Element& e, uint8_t cls, uint32_t num) { return e.cls == cls && e.num == num; }

// A credential text, "user@a.b.c.d%password": the octets after the first '%'.
void maskCredential(const Element& s, const uint8_t* base, uint8_t* out, int* count) {
    const uint8_t* end = s.content + s.contentLen;
    const uint8_t* pct = static_cast<const uint8_t*>(std::memchr(s.content, '%', s.contentLen));
    star(pct ? pct + 1 : s.content, end, base, out, count);
}

}  // namespace

extern "C" const char platform_rel[] = "libqzcmapi 1.0";

extern "C" void QZcED_set_caller(void) { encodeDecodeCalls++; }

extern "C" void ps_init(void) { tracePid = getpid(); }

extern "C" int QZcTraceCheck(int ss, set_of_32 mask) {
    ntlwrt_flag_type f{};
    return ntl_check(ss, mask, f);
}

extern "C" int QZcTraceWrite(int ss, set_of_32 mask, const vector_buf_type* vec) {
    ntlwrt_info_type info{};
    info.log_instance = 0;
    info.invoke_id = getpid();
    info.cid = -1;
    info.uid = static_cast<int>(getuid());
    info.pathid = -1;
    ntlwrt_flag_type f{};
    return ntl_write(ss, -1, mask, &info, f, vec);
}

extern "C" int QZcMaskPasswords(unsigned char* octets, int length) {
    using namespace qzcmapi;
    if (!octets || length <= 0) return 0;
    const uint8_t* base = octets;
    int count = 0;
    // PSERVERMSG: SEQUENCE { version, [0] header, ... }; header [0] psreq;
    // psreq [0] openReq | [2] controlReq.
    Element msg, hdr, choice, req, body, s;
    if (!readElement(base, base + length, &msg) || !isTag(msg, kUniversal, 16)) return 0;
    if (!child(msg, 1, &hdr) || !isTag(hdr, kContext, 0) || !child(hdr, 0, &choice) || !isTag(choice, kContext, 0) ||
        !child(choice, 0, &req))
        return 0;
    if (isTag(req, kContext, 0)) {
        // openReq: SEQUENCE { user name, characteristics, credential text, ... }
        if (child(req, 0, &body) && child(body, 2, &s) && !s.constructed) maskCredential(s, base, octets, &count);
    } else if (isTag(req, kContext, 2)) {
        // controlReq: SEQUENCE { application id, [1] reconfig | [2] special };
        // both begin with the password.
        Element alt, seq;
        if (child(req, 0, &body) && child(body, 1, &alt) && (isTag(alt, kContext, 1) || isTag(alt, kContext, 2)) &&
            child(alt, 0, &seq) && child(seq, 0, &s) && !s.constructed)
            star(s.content, s.content + s.contentLen, base, octets, &count);
    }
    return count;
}

extern "C" void api_trace(int kind, int sock, int total, int mode, int length, const unsigned char* octets,
                          long laddr) {
    if (QZcTraceCheck(QZC_TRACE_SUBSYSTEM, QZC_TRACE_API_MASK) != 0) return;
    try {
        std::vector<uint8_t> msg;
        if (octets && length > 0) msg.assign(octets, octets + length);
        QZcMaskPasswords(msg.data(), static_cast<int>(msg.size()));
        uint8_t head[3 + sizeof(LinkFields)];
        int k = kind == QZC_LINK_SENT ? QZC_TR_LINK_SENT : kind == QZC_LINK_READ ? QZC_TR_LINK_READ : QZC_TR_LINK_RESPONSE;
        head[0] = 0xFF;
        head[1] = QZC_TRACE_SUBSYSTEM;
        head[2] = static_cast<uint8_t>(k);
        LinkFields f{sock, total, mode, length, laddr};
        std::memcpy(head + 3, &f, sizeof f);
        int n = static_cast<int>(msg.size() < QZC_LINK_TRACE_MAX ? msg.size() : QZC_LINK_TRACE_MAX);
        vector_buf_type vec[3] = {{reinterpret_cast<const char*>(head), static_cast<int>(sizeof head)},
                                  {reinterpret_cast<const char*>(msg.data()), n},
                                  {nullptr, 0}};
        if (n == 0) vec[1] = {nullptr, 0};
        QZcTraceWrite(QZC_TRACE_SUBSYSTEM, QZC_TRACE_API_MASK, vec);
    } catch (const std::bad_alloc&) {
    }
}

extern "C" void api_err_trace(int code, const char* source, int line, int trid, int length,
                              const unsigned char* data, const char* text) {
    if (QZcTraceCheck(QZC_TRACE_SUBSYSTEM, QZC_TRACE_ERROR_MASK) != 0) return;
    try {
        std::vector<uint8_t> rec = {0xFF, QZC_TRACE_SUBSYSTEM, QZC_TR_LINK_ERROR};
        ErrFields f{code, line, trid, length};
        const uint8_t* fp = reinterpret_cast<const uint8_t*>(&f);
        rec.insert(rec.end(), fp, fp + sizeof f);
        for (const char* s : {source, text}) {
            if (s) rec.insert(rec.end(), s, s + std::strlen(s));
            rec.push_back(0);
        }
        std::vector<uint8_t> d;
        if (data && length > 0) d.assign(data, data + length);
        QZcMaskPasswords(d.data(), static_cast<int>(d.size()));
        int n = static_cast<int>(d.size() < QZC_LINK_TRACE_MAX ? d.size() : QZC_LINK_TRACE_MAX);
        vector_buf_type vec[3] = {{reinterpret_cast<const char*>(rec.data()), static_cast<int>(rec.size())},
                                  {reinterpret_cast<const char*>(d.data()), n},
                                  {nullptr, 0}};
        if (n == 0) vec[1] = {nullptr, 0};
        QZcTraceWrite(QZC_TRACE_SUBSYSTEM, QZC_TRACE_ERROR_MASK, vec);
    } catch (const std::bad_alloc&) {
    }
}
