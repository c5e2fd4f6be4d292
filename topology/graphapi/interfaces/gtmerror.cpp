// The last gtm code of the process and the texts of the codes this library
// raises. Texts are never used as formats: a code may come from a peer, and
// a text with conversions would read arguments nobody passed.
#include <cstdarg>
#include <cstddef>

#include "qztl.h"
#include "zrotgtm.h"

int GtmTraceFlag = 0;

namespace {

gtmReturnCode gtmErrno = 0;

const char* const kGtmErrors[] = {
    " N/A",
    " GTM Error",
    " Memory Allocation Error",
    " GTM Internal Error",
};
const char* const kGtmMessages[] = {" N/A"};

// The interfaces family; the rows this library raises are filled in, the
// others keep the table's length so an index is checked against it.
const char* const kInterfacesErrors[29] = {
    " Phoneline receive failed.",
    " Phoneline send failed.",
    " N/A", " N/A", " N/A", " N/A",
    " Received GTM Table ID is not valid.",
    " N/A", " N/A",
    " GTM invalid command requested by application.",
    " N/A", " N/A", " N/A", " N/A",
    " Select System Call failed.",
    " GTM does not respond.",
    " Invalid Phoneline command received.",
    " Connection rejected by GTM.",
    " Received buffer is too large.",
    " Connection to Gtm not established.",
    " N/A", " N/A", " N/A", " N/A",
    " Empty Entry received from network.",
    " GTM sent an invalid buffer.",
    " N/A", " N/A", " N/A",
};
const char* const kInterfacesMessages[15] = {
    " N/A", " Add new application.", " Connection to GTM established.", " N/A", " N/A", " N/A", " N/A", " N/A",
    " N/A", " N/A", " N/A", " N/A", " N/A", " N/A", " N/A",
};

template <size_t N>
const char* pick(const char* const (&table)[N], uint32_t index, const char* none) {
    return index < N ? table[index] : none;
}

}  // namespace

const char* InterfacesGetMsg(int code) {
    uint32_t c = static_cast<uint32_t>(code);
    uint32_t index = c & 0x03FFFFFFu;
    if (c & 0x10000000u) return pick(kInterfacesMessages, index, "N/A");
    if (c & 0x80000000u) return pick(kInterfacesErrors, index, "N/A");
    return "N/A";
}

const char* GtmGetMsg(int code) {
    uint32_t c = static_cast<uint32_t>(code);
    uint32_t index = c & 0x03FFFFFFu;
    switch (c & 0x0C000000u) {
        case 0x08000000u:
            return InterfacesGetMsg(code);
        case 0x0C000000u:
            return "N/A";
        case 0x04000000u:
            return (c & 0x90000000u) != 0 ? "error user not defined" : nullptr;
        default:
            if (c & 0x10000000u) return pick(kGtmMessages, index, nullptr);
            if (c & 0x80000000u) return pick(kGtmErrors, index, nullptr);
            return nullptr;
    }
}

void GtmError(int code, const char* label, ...) {
    gtmErrno = code;
    if (code == 0 || !GtmTraceFlag) return;
    const char* text = GtmGetMsg(code);
    if (text == nullptr || *text == '\0') return;
    QZuTraceS(50, 0x8000000u, "gtm", 1, 0, "%s: %s", label != nullptr ? label : "", text);
}

void GtmForwardError(const char* label) {
    if (!GtmTraceFlag) return;
    QZuTraceS(50, 0x8000000u, "gtm", 1, 0, "%s: %s %X", label != nullptr ? label : "", " Error Code:",
              static_cast<unsigned>(gtmErrno));
}

gtmReturnCode GtmGetError() { return gtmErrno; }
