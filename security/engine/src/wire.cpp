// Wire forms of the values that message bodies are made of, and the preamble
// that every message image starts with.
#include <arpa/inet.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "qzbytes.h"
#include "zrgss/zelta_codec.h"
#include "zrgss/zelta_config.h"
#include "zrgss/zelta_names.h"
#include "zrgss/zelta_trace.h"

namespace {

const char* kModule = "util";

// Every reader reports what it consumed as an int; a body beyond that range is
// read as if it ended there, which can only refuse more, never read more.
uint32_t clampRemaining(uint32_t remaining) {
    return remaining > static_cast<uint32_t>(INT_MAX) ? static_cast<uint32_t>(INT_MAX) : remaining;
}

void freeComponents(zelta_principal array, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        if (!array[i]) continue;
        free(array[i]->data);
        free(array[i]);
    }
    free(array);
}

}  // namespace

const unsigned ZeltaMSGHeaderSize = sizeof(zelta_msg_header_struct);
static_assert(sizeof(zelta_msg_header_struct) == 4, "preamble header is four bytes");

size_t strlen_new(const char* text) { return text ? strlen(text) : 0; }

// ---- preamble -------------------------------------------------------------------------

int zelta_pack_msgheader(zelta_msgtype type, unsigned char* buffer) {
    // The scratch header is local to the call; nothing is shared between calls.
    zelta_msg_header_struct header;
    header.usNetMagicNumber = htons(ZELTA_MSG_MAGIC);
    header.zmVersionNumber = ZELTA_MSG_VERSION;
    header.zmReleaseNumber = ZELTA_MSG_RELEASE;
    memcpy(buffer, &header, ZeltaMSGHeaderSize);
    buffer[ZeltaMSGHeaderSize] = type;
    return static_cast<int>(ZeltaMSGHeaderSize + 1);
}

zelta_error_code check_version_release(zelta_msgtype version, zelta_msgtype release) {
    return version == ZELTA_MSG_VERSION && release == ZELTA_MSG_RELEASE ? 0 : GXQ_E_BAD_MESSAGE;
}

zelta_error_code zelta_verify_msgheader(const unsigned char* buffer, uint32_t length,
                                        zelta_msgtype* type, uint32_t* header_size) {
    if (!buffer || length <= ZeltaMSGHeaderSize) return GXQ_E_BAD_MESSAGE;
    zelta_msg_header_struct header;
    memcpy(&header, buffer, ZeltaMSGHeaderSize);
    if (ntohs(header.usNetMagicNumber) != ZELTA_MSG_MAGIC) return GXQ_E_BAD_MESSAGE;
    if (check_version_release(header.zmVersionNumber, header.zmReleaseNumber) != 0)
        return GXQ_E_BAD_MESSAGE;
    *type = buffer[ZeltaMSGHeaderSize];
    *header_size = ZeltaMSGHeaderSize + 1;
    return 0;
}

// ---- writers ----------------------------------------------------------------------------

int data2string(const zelta_data* data, char* dest) {
    QZputNet32(dest, data->length);
    if (data->length) memcpy(dest + 4, data->data, data->length);
    return static_cast<int>(data->length + 4);
}

int longdata2string(const zelta_data_long* data, char* dest) {
    QZputNet32(dest, data->length);
    if (data->length) memcpy(dest + 4, data->data, data->length);
    return static_cast<int>(data->length + 4);
}

int long2string(zelta_int32 value, char* dest) {
    QZputNet32(dest, static_cast<uint32_t>(value));
    return 4;
}

int times2string(zelta_timestamp value, char* dest) { return long2string(value, dest); }

int ticket_times2string(const zelta_ticket_times* times, char* dest) {
    return long2string(times->endtime, dest);
}

int catlong2string(zelta_int32 value, unsigned char* buffer, uint32_t offset) {
    if (buffer) QZputNet32(reinterpret_cast<char*>(buffer) + offset, static_cast<uint32_t>(value));
    return 4;
}

int catprinc2string(zelta_principal principal, char* dest) {
    uint32_t count = 0;
    size_t size = 4;
    for (zelta_principal e = principal; e && *e; ++e) {
        ++count;
        size += 4 + (*e)->length;
    }
    if (dest) {
        QZputNet32(dest, count);
        char* q = dest + 4;
        for (zelta_principal e = principal; e && *e; ++e) q += data2string(*e, q);
    }
    return static_cast<int>(size);
}

int ticket2string(const zelta_ticket* ticket, char* dest) {
    if (!ticket) {
        if (dest) QZputNet32(dest, 0);
        return 4;
    }
    int n = 0;
    if (dest) QZputNet32(dest, 1);
    n += 4;
    if (dest) {
        n += catprinc2string(ticket->third_party, dest + n);
        n += data2string(&ticket->reader_nonce, dest + n);
        n += data2string(&ticket->issuer_nonce, dest + n);
        n += ticket_times2string(&ticket->times, dest + n);
        n += data2string(&ticket->token, dest + n);
    } else {
        n += catprinc2string(ticket->third_party, nullptr) + 4 + ticket->reader_nonce.length + 4 +
             ticket->issuer_nonce.length + 4 + 4 + ticket->token.length;
    }
    return n;
}

// ---- readers ----------------------------------------------------------------------------

namespace {

int readCounted(uint32_t* length, char** data, const char* src, uint32_t remaining,
                const char* traceText) {
    remaining = clampRemaining(remaining);
    *length = 0;
    *data = nullptr;
    if (remaining < 4) return -2;
    uint32_t n = QZgetNet32(src);
    if (n > remaining - 4) return -2;
    if (n == 0) return 4;
    char* bytes = static_cast<char*>(calloc(1, static_cast<size_t>(n) + 1));
    if (!bytes) {
        *length = n;
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM, traceText, static_cast<int>(n));
        return -1;
    }
    memcpy(bytes, src + 4, n);
    *length = n;
    *data = bytes;
    return static_cast<int>(n + 4);
}

}  // namespace

int string2data(zelta_data* data, const char* src, uint32_t remaining) {
    return readCounted(&data->length, &data->data, src, remaining,
                       "malloc failed in string2data fctn. size = %d.\n");
}

int string2longdata(zelta_data_long* data, const char* src, uint32_t remaining) {
    return readCounted(&data->length, &data->data, src, remaining,
                       "malloc failed in string2longdata fctn. size = %d.\n");
}

int string2long(zelta_int32* value, const char* src, uint32_t remaining) {
    if (remaining < 4) {
        *value = 0;
        return -2;
    }
    *value = static_cast<zelta_int32>(QZgetNet32(src));
    return 4;
}

int string2times(zelta_timestamp* value, const char* src, uint32_t remaining) {
    return string2long(value, src, remaining);
}

int string2ticket_times(zelta_ticket_times* times, const char* src, uint32_t remaining) {
    return string2long(&times->endtime, src, remaining);
}

int string2princ(zelta_principal* principal, const char* src, uint32_t remaining) {
    remaining = clampRemaining(remaining);
    *principal = nullptr;
    if (remaining < 4) return -2;
    const uint32_t count = QZgetNet32(src);
    const char* p = src + 4;
    uint32_t left = remaining - 4;
    if (count == 0) return 4;
    // Every component needs at least its length word: refuse a count the
    // bytes cannot hold before anything is allocated (no 4*count overflow).
    if (count > left / 4) return -2;

    const size_t arraySize = (static_cast<size_t>(count) + 1) * sizeof(zelta_data*);
    zelta_principal array = static_cast<zelta_principal>(calloc(count + 1, sizeof(zelta_data*)));
    if (!array) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                  "malloc failed in string2princ fctn. size = %d.\n", static_cast<int>(arraySize));
        return -1;
    }
    for (uint32_t i = 0; i < count; ++i) {
        array[i] = static_cast<zelta_data*>(calloc(1, sizeof(zelta_data)));
        if (!array[i]) {
            freeComponents(array, i);
            TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                      "malloc failed in string2princ fctn. size = %d.\n",
                      static_cast<int>(sizeof(zelta_data)));
            return -1;
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (left < 4) {
            freeComponents(array, count);
            return -2;
        }
        const uint32_t n = QZgetNet32(p);
        p += 4;
        left -= 4;
        if (n > left) {
            freeComponents(array, count);
            return -2;
        }
        if (n > 0) {
            char* bytes = static_cast<char*>(malloc(n));
            if (!bytes) {
                freeComponents(array, count);
                TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                          "malloc failed in string2princ fctn.\n");
                return -1;
            }
            memcpy(bytes, p, n);
            array[i]->data = bytes;
            array[i]->length = n;
            p += n;
            left -= n;
        }
    }
    *principal = array;
    return static_cast<int>(remaining - left);
}

int string2ticket(zelta_ticket** ticket, const char* src, uint32_t remaining) {
    remaining = clampRemaining(remaining);
    *ticket = nullptr;
    zelta_ticket* t = static_cast<zelta_ticket*>(calloc(1, sizeof(zelta_ticket)));
    if (!t) {
        TraceUtil(5, __LINE__, kModule, 0, GXQ_E_NOMEM,
                  "malloc failed in string2data fctn. size = %d.\n",
                  static_cast<int>(sizeof(zelta_ticket)));
        return -1;
    }
    if (remaining < 4) {
        free(t);
        return -2;
    }
    if (QZgetNet32(src) == 0) {
        free(t);
        return 4;
    }
    uint32_t used = 4;
    int n = string2princ(&t->third_party, src + used, remaining - used);
    if (n >= 0) used += static_cast<uint32_t>(n), n = string2data(&t->reader_nonce, src + used, remaining - used);
    if (n >= 0) used += static_cast<uint32_t>(n), n = string2data(&t->issuer_nonce, src + used, remaining - used);
    if (n >= 0) used += static_cast<uint32_t>(n), n = string2ticket_times(&t->times, src + used, remaining - used);
    if (n >= 0) used += static_cast<uint32_t>(n), n = string2data(&t->token, src + used, remaining - used);
    if (n < 0) {
        xfree_ticket(t);
        return n;
    }
    used += static_cast<uint32_t>(n);
    *ticket = t;
    return static_cast<int>(used);
}
