// Counted byte strings and their printable text form.
#include <cctype>
#include <cstring>
#include <new>

#include "qzutil.h"
#include "zrotoctet.h"

// Keeps byte strings as a heap array and a count, so a zero byte is ordinary content, with a NUL
// stored just past the count for C callers. The text constructor turns backslash escapes into
// bytes, and the encoding methods turn bytes back into such text through encodeByte. An empty
// string is a null pointer with length 0, the state clear and restart leave. Assignment writes the
// new bytes before it deletes the old array, because the source may lie inside it.
OctetString _nullDisplayString;

namespace {

const char kHex[] = "0123456789ABCDEF";

// Read as signed, the bytes 0x80 to 0xFE become -128 to -2, and the first test turns them away
// before isgraph and isspace, which are undefined for such values. 0xFF becomes -1, the usual EOF,
// which is in neither class, so it is escaped too.
bool keptAsIs(unsigned char b) {
    int c = static_cast<signed char>(b);
    return c >= -1 && (isgraph(c) || isspace(c));
}

// Matches the uppercase digits of kHex: 'A' gives 0x41 - 0x37 = 10 and '7' gives 0x37 - 0x30 = 7.
int hexValue(char c) { return static_cast<unsigned char>(c) > 0x40 ? c - 0x37 : c - 0x30; }

// Writes one to three characters without a NUL and returns how many. The byte 0x07 becomes \07,
// and a backslash is doubled so that it does not read as the start of an escape.
int encodeByte(unsigned char b, char* out) {
    if (b == '\\') {
        out[0] = out[1] = '\\';
        return 2;
    }
    if (keptAsIs(b)) {
        out[0] = static_cast<char>(b);
        return 1;
    }
    out[0] = '\\';
    out[1] = kHex[b >> 4];
    out[2] = kHex[b & 0xF];
    return 3;
}

// The length is widened before the byte for the NUL is added, so with a 64-bit size_t even the
// largest length does not wrap to 0.
char* allocate(unsigned int length) { return new (std::nothrow) char[static_cast<size_t>(length) + 1]; }

}  // namespace

OctetString::OctetString() : octetString(nullptr), octetLength(0) {}

OctetString::OctetString(const OctetString& other) : octetString(nullptr), octetLength(0) { *this = other; }

// Takes the bytes as they are, without decoding escapes. Null or empty input gives an empty string
// and reports code 0 rather than an error.
OctetString::OctetString(const char* bytes, unsigned int length) : octetString(nullptr), octetLength(0) {
    if (length == 0 || bytes == nullptr) {
        GtmError(0, "OctetString: constructor");
        return;
    }
    octetString = allocate(length);
    if (octetString == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: constructor");
        return;
    }
    std::memcpy(octetString, bytes, length);
    octetString[length] = '\0';
    octetLength = length;
}

OctetString::OctetString(const char* text) : octetString(nullptr), octetLength(0) {
    size_t n = text != nullptr ? std::strlen(text) : 0;
    if (n == 0) {
        GtmError(0, "OctetString: constructor");
        return;
    }
    // An escape shrinks to one byte and other characters stay single, so the text's own length is
    // enough room.
    char* out = allocate(static_cast<unsigned int>(n));
    if (out == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: constructor");
        return;
    }
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        if (text[i] == '\\' && i + 1 < n && text[i + 1] == '\\') {
            out[o++] = '\\';
            i += 2;
        } else if (text[i] == '\\' && i + 2 < n) {
            // For \41 this is 4 * 16 + 1 = 65, the byte 'A'.
            out[o++] = static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 3;
        } else if (text[i] == '\\') {
            // An escape cut off by the end of the text: its characters stand
            // for themselves rather than reading past the end.
            out[o++] = text[i++];
        } else {
            out[o++] = text[i++];
        }
    }
    out[o] = '\0';
    if (o == 0) {
        delete[] out;
        return;
    }
    octetString = out;
    octetLength = static_cast<uint32_t>(o);
}

OctetString::~OctetString() { clear(); }

// The caller owns the copy and frees it with delete[]. Null means either an empty string or a
// failed allocation.
char* OctetString::getStr() {
    if (octetLength == 0) return nullptr;
    char* copy = allocate(octetLength);
    if (copy == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: getStr");
        return nullptr;
    }
    std::memcpy(copy, octetString, octetLength + 1);
    return copy;
}

// Yields the printable form, not the raw bytes. The pointer leads into the static buffer of
// static_encode, so it must not be freed and the next encoding through that buffer overwrites it.
OctetString::operator char*() const { return const_cast<char*>(static_encode()); }

gtmReturnCode OctetString::setOct(const char* bytes, unsigned int length) {
    if (length == 0) {
        clear();
        return 0;
    }
    if (length != octetLength || octetString == nullptr) {
        char* fresh = allocate(length);
        if (fresh == nullptr) {
            clear();
            GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: setOct");
            return gtmCode(GTM_MEMORY_ERROR);
        }
        // The bytes may lie inside the old ones: copied before those go.
        std::memcpy(fresh, bytes, length);
        fresh[length] = '\0';
        delete[] octetString;
        octetString = fresh;
        octetLength = length;
        return 0;
    }
    // With an equal length the array is reused, and memmove allows for bytes that overlap it.
    std::memmove(octetString, bytes, length);
    octetString[length] = '\0';
    return 0;
}

OctetString& OctetString::operator=(const OctetString& other) {
    if (this == &other) return *this;
    if (other.octetLength == 0) {
        clear();
        GtmError(0, "OctetString: =");
        return *this;
    }
    // setOct copies before it lets the old bytes go, so no copy of the
    // other's bytes is needed even when the two share them.
    if (setOct(other.octetString, other.octetLength) != 0) GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: =");
    return *this;
}

// Unlike the constructor from text, this stores the characters unchanged: \41 stays three bytes.
OctetString& OctetString::operator=(const char* text) {
    size_t n = strlen_new(text);
    if (n == 0) {
        clear();
        return *this;
    }
    // The text may lie inside the current bytes: copy before replacing.
    char* fresh = allocate(static_cast<unsigned int>(n));
    if (fresh == nullptr) {
        clear();
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: setOct");
        GtmForwardError("OctetString: =");
        return *this;
    }
    std::memcpy(fresh, text, n + 1);
    delete[] octetString;
    octetString = fresh;
    octetLength = static_cast<uint32_t>(n);
    return *this;
}

// Shares the other's array without freeing the one held here. Both destructors would delete that
// array, so one of the two objects must call restart before it is cleared or destroyed.
void OctetString::copy(const OctetString& other) {
    octetString = other.octetString;
    octetLength = other.octetLength;
}

// Forgets the array without freeing it; clear is the form that frees.
void OctetString::restart() {
    octetString = nullptr;
    octetLength = 0;
}

void OctetString::clear() {
    delete[] octetString;
    restart();
}

// Returns a new object that the caller deletes. Two empty operands give an empty object, while
// null means that the sum was too long or memory ran out.
OctetString* OctetString::operator+(const OctetString& other) const {
    // Summed in 64 bits so that two long operands cannot wrap to a small total and slip under the
    // limit below.
    uint64_t total = static_cast<uint64_t>(octetLength) + other.octetLength;
    if (total == 0) {
        GtmError(0, "OctetString: +");
        return new (std::nothrow) OctetString();
    }
    if (total > 0xFFFFFFF0u) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: +");
        return nullptr;
    }
    char* work = allocate(static_cast<unsigned int>(total));
    if (work == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: +");
        return nullptr;
    }
    if (octetLength) std::memcpy(work, octetString, octetLength);
    if (other.octetLength) std::memcpy(work + octetLength, other.octetString, other.octetLength);
    OctetString* result = new (std::nothrow) OctetString(work, static_cast<unsigned int>(total));
    delete[] work;
    if (result == nullptr) GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: +");
    return result;
}

boolean OctetString::operator==(const OctetString& other) const {
    if (octetLength != other.octetLength) return 0;
    return octetLength == 0 || std::memcmp(octetString, other.octetString, octetLength) == 0 ? 1 : 0;
}

// The buffer must hold three characters for each byte and a NUL, which is what encode allocates.
// The returned length leaves the NUL out.
int OctetString::doEncode(char* buffer) const {
    int o = 0;
    for (uint32_t i = 0; i < octetLength; i++) o += encodeByte(static_cast<unsigned char>(octetString[i]), buffer + o);
    buffer[o] = '\0';
    return o;
}

// Encodes into a worst-case array, then copies to one of the exact size, which the caller frees
// with delete[].
char* OctetString::encode() const {
    char* work = new (std::nothrow) char[3 * static_cast<size_t>(octetLength) + 1];
    if (work == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: encode");
        return nullptr;
    }
    int n = doEncode(work);
    char* out = new (std::nothrow) char[static_cast<size_t>(n) + 1];
    if (out != nullptr) std::memcpy(out, work, static_cast<size_t>(n) + 1);
    else GtmError(gtmCode(GTM_MEMORY_ERROR), "OctetString: encode");
    delete[] work;
    return out;
}

const char* OctetString::static_encode() const {
    static char buffer[1028];
    const size_t limit = sizeof buffer - 1;
    size_t o = 0;
    char one[4];
    for (uint32_t i = 0; i < octetLength; i++) {
        int n = encodeByte(static_cast<unsigned char>(octetString[i]), one);
        // Room is kept for the mark that says the text was cut.
        bool last = i + 1 == octetLength;
        // The limit is 1027, and a byte that is not the last must end by 1024 to leave room for
        // the mark. So 1025 plain bytes appear whole, while 1026 give the first 1024 and then the
        // dots, and the NUL still fits.
        if (o + static_cast<size_t>(n) > limit - (last ? 0 : 3)) {
            std::memcpy(buffer + o, "...", 3);
            o += 3;
            break;
        }
        std::memcpy(buffer + o, one, static_cast<size_t>(n));
        o += static_cast<size_t>(n);
    }
    buffer[o] = '\0';
    return buffer;
}
