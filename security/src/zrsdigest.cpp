// Status texts and the passkey digest.
#include <stdio.h>
#include <string.h>

#include "zrsec.h"

namespace {

// Gives the text for a status code, and computes a digest that follows the MD5 rounds but reads
// its input words in the other byte order, so its results differ from standard MD5. zrs_SecErrMsg
// asks entry for a catalogue number and a built-in text, then lets _zrsecMsg choose the wording. A
// digest runs from MDbegin through MDupdate, which feeds MDblock, to copy_digest_to_buffer;
// zrs_secmd5_digest does all of it for one buffer. The running state lives in the caller's
// MDstruct, while the status text sits in one static buffer.
struct ErrText {
    int number;
    const char* text;
};

// The position is the status code, so an entry must not be moved or dropped; a code without a text
// keeps its null. The size matches the range 0 to 77 tested in zrs_SecErrMsg.
const char* const kTexts[78] = {
    nullptr, nullptr, nullptr, "Storage exhausted.",
    "Security could not establish a network connection.",
    "The connection to the security server has not been initialized.",
    "Lost connection to the security server.Retry your function or contact your administrator.",
    nullptr, "A File size was invalid.", "The input directory pathname was invalid.", nullptr,
    "A Profile was not found.", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Could not import the security server name.",
    "Could not initialize the security context with the target machine. Run tracing and logging for details.",
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    "Could not perform the login operation.", "Could not seal message to be sent.",
    "The QZ group name is invalid.", "The host login id is invalid.",
    " The QZ login id is invalid.", "Could not unseal message to be received.",
    "gss_delete_sec_context() failed.", "QZ Security internal error.",
    "A User is already logged in from this host id",
    "The Cache file is not available. Please check /usr/QZ/security directory. ",
    "A QZ login is required to permit the requested operation.",
    "Invalid password.", "Could not receive message.",
    "Could not initialize the security context with the target machine. Ticket corrupted.",
    "Invalid server name.", nullptr, nullptr, "Syntax error in User Profile.",
    "User Profile not found.", "Could not save User Profile.", "User Profile mismatched.",
    "Could not open User Profile.",
    "The name of the function or object for which access is being requested is not registered.",
    "The requested permission is not valid for the function or object request.",
    "No audit categories are active.", "Could not open the Audit Logfile.",
    "Could not rename the Audit Logfile.", "Could not write in the Audit Logfile.",
    "Audit categorie is not valid.", "The Audit Logfile is corrupted.",
    "The number of Audit Logfiles or the size of the Audit Logfile is zero.",
    "Could not find the configuration file or the profile.",
    "The current security level is not Testmode.", nullptr, nullptr,
    "XWindows resources available are not enough to perform the operation.",
    "There are users logged on at the moment.",
    "Could not distribute the requested files: invalid types.", nullptr, nullptr,
    "A connection has already been established with the target security server.",
    "The IP address of the client machine is not valid.",
    "The display name has an invalid size.", "Message could not be sent to the user.",
    "Could not kill all the user's processes: invalid process id.",
    "User cannot login today or at the requested time.",
    "Could not send file(s) to the target server.",
    "Could not traverse through the directory hierarchy.", "Could not backup the profiles.",
    "Operation terminated due to a socket timeout.", "The manager name is not valid.",
    "This host is configured to be a security distribution server.",
};

// Catalogue numbers run from 40 in code order over the codes that have a
// text; code 30 has 96 and number 53 is left out.
ErrText entry(int code) {
    // Indexes without a check, so the caller must keep code within the table. A code with no text
    // gets number 0 and a single blank.
    if (!kTexts[code]) return {0, " "};
    if (code == 30) return {96, kTexts[code]};
    int number = 40;
    for (int c = 0; c < code; ++c) {
        if (!kTexts[c] || c == 30) continue;
        ++number;
        // Code 3 has the first text and gets 40, code 4 gets 41, and code 29 gets 52. Code 31
        // would come to 53 and so gets 54, code 30 being passed over in the count.
        if (number == 53) ++number;
    }
    return {number, kTexts[code]};
}

// The shift must lie between 1 and 31, since shifting a 32-bit value by 32 is undefined; those in
// kShift run from 4 to 23.
inline uint32_t rotl(uint32_t x, int s) { return (x << s) | (x >> (32 - s)); }

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
    0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
    0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
    0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
    0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
    0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
    0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
    0xeb86d391};
// The row is the round, the column the step within it modulo 4.
const int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// count is a 64-bit number of bits, lowest byte first. Adding 16 to a first byte of 0xf8 gives
// 0x108: 0x08 stays and 1 is carried to the next byte.
void addBits(MDptr md, unsigned int bits) {
    unsigned int carry = bits;
    for (int i = 0; i < 8 && carry; ++i) {
        carry += md->count[i];
        md->count[i] = static_cast<unsigned char>(carry & 0xff);
        carry >>= 8;
    }
}

// Loads 64 bytes as the 16 words that MDblock expects before its reversal.
void loadBlock(const unsigned char* bytes, unsigned int words[16]) { memcpy(words, bytes, 64); }

}  // namespace

char* zrs_SecErrMsg(int status) {
    // The next call overwrites this buffer, so a caller that wants to keep a text has to copy it.
    static char buffer[8192];
    if (status >= 0 && status <= 77) {
        ErrText e = entry(status);
        // Goes through "%s" so that a percent sign in a catalogue text is printed and not taken as
        // a format.
        snprintf(buffer, sizeof buffer, "%s", _zrsecMsg(1, e.number, e.text));
    } else if (status >= 78 && status <= 84) {
        // The administration's statuses follow the catalogue's last entry.
        static const char* const kAdminTexts[] = {
            "The group is still named in a user profile.", "Syntax error in the profile.",
            "The profile name is not valid.", "A new user needs a password.",
            "Could not write or remove the profile.", "This kind of profile cannot be changed here.",
            "A security setting is out of its range.",
        };
        // Codes 78 to 84 become catalogue numbers 97 to 103.
        snprintf(buffer, sizeof buffer, "%s", _zrsecMsg(1, 97 + (status - 78), kAdminTexts[status - 78]));
    } else {
        snprintf(buffer, sizeof buffer, _zrsecMsg(1, 95, "Unknown security error %d"), status);
    }
    return buffer;
}

// Has to run before the first MDupdate, and again before a finished MDstruct can serve for another
// message.
void MDbegin(MDptr md) {
    md->buffer[0] = 0x67452301;
    md->buffer[1] = 0xefcdab89;
    md->buffer[2] = 0x98badcfe;
    md->buffer[3] = 0x10325476;
    memset(md->count, 0, sizeof md->count);
    md->done = 0;
}

// Swaps the bytes of 16 words in place: 0x11223344 becomes 0x44332211.
void MDreverse(unsigned int* X) {
    for (int i = 0; i < 16; ++i) {
        uint32_t w = X[i];
        X[i] = (w >> 24) | ((w >> 8) & 0xff00) | ((w << 8) & 0xff0000) | (w << 24);
    }
}

// The words are taken with the first byte of each four as the most
// significant one (the reversal below on a little-endian host); stored
// passkeys depend on this order.
void MDblock(MDptr md, unsigned int* X) {
    // This changes the caller's words, so MDupdate loads them afresh for each block.
    MDreverse(X);
    uint32_t a = md->buffer[0], b = md->buffer[1], c = md->buffer[2], d = md->buffer[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        const int round = i / 16;
        switch (round) {
            case 0: f = (b & c) | (~b & d); g = i; break;
            // Each round visits all 16 words in its own order; this one begins with words 1, 6, 11
            // and 0.
            case 1: f = (d & b) | (~d & c); g = (5 * i + 1) % 16; break;
            case 2: f = b ^ c ^ d; g = (3 * i + 5) % 16; break;
            default: f = c ^ (b | ~d); g = (7 * i) % 16; break;
        }
        const uint32_t t = d;
        d = c;
        c = b;
        // f was worked out from the old values, and c has already taken the old b, so b may change
        // only now. The old d waits in t to become the next a.
        b = b + rotl(a + f + kSine[i] + X[g], kShift[round][i % 4]);
        a = t;
    }
    // Added to the former state, not put in its place: that chains each block to those before it.
    md->buffer[0] += a;
    md->buffer[1] += b;
    md->buffer[2] += c;
    md->buffer[3] += d;
}

// count is in bits. Exactly 512 takes a full block and leaves the digest open; anything less, 0
// included, pads, finishes and sets done, so only the last piece may be short.
void MDupdate(MDptr md, const unsigned char* X, unsigned int count) {
    if (md->done) {
        // A call with 0 bits after the end is silently accepted; zrs_secmd5_digest relies on this.
        if (count != 0) printf("\nError: MDupdate MD already done.");
        return;
    }
    addBits(md, count);
    unsigned int words[16];
    if (count == 512) {
        loadBlock(X, words);
        MDblock(md, words);
        return;
    }
    if (count > 512) {
        printf("\nError: MDupdate called with illegal count value %u.", count);
        return;
    }
    unsigned char block[64] = {0};
    const unsigned int whole = count / 8, rest = count % 8;
    if (whole) memcpy(block, X, whole);
    const unsigned int last = whole;
    // The padding begins with a 1 bit right after the data, and the bits below it are cleared.
    // With 3 bits of 0xff the mask is 0x10 and the byte becomes 0xf0: three data bits, the marker,
    // four zeros.
    const unsigned char mask = static_cast<unsigned char>(0x80u >> rest);
    if (rest) block[last] = X[last];
    block[last] = static_cast<unsigned char>((block[last] | mask) & ~(mask - 1));
    // Bytes 56 to 63 hold the length. With 55 whole bytes the marker still fits in front of them;
    // from 56 on, the length needs a block of its own.
    if (last <= 55) {
        memcpy(block + 56, md->count, 8);
        loadBlock(block, words);
        MDblock(md, words);
    } else {
        loadBlock(block, words);
        MDblock(md, words);
        unsigned char tail[64] = {0};
        memcpy(tail + 56, md->count, 8);
        loadBlock(tail, words);
        MDblock(md, words);
    }
    md->done = 1;
}

// Writes 16 bytes, the lowest byte of each word first: 0x67452301 comes out as 01 23 45 67.
void copy_digest_to_buffer(const MDstruct* md, unsigned char* out) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>(md->buffer[i] >> (8 * j));
}

// Prints 32 hex digits with no newline. It does not finish the digest, so before the closing
// MDupdate it shows an intermediate state.
void MDprint(MDptr md) {
    unsigned char out[16];
    copy_digest_to_buffer(md, out);
    for (unsigned char c : out) printf("%02x", c);
}

// digest must have room for 16 bytes. A null input with length 0 is taken as the empty message.
int zrs_secmd5_digest(const unsigned char* input, unsigned int len, unsigned char* digest) {
    MDstruct md;
    MDbegin(&md);
    static const unsigned char none[1] = {0};
    if (!input) input = none;
    if (len <= 64) {
        MDupdate(&md, input, len * 8);
    } else {
        unsigned int at = 0;
        // Comparing the remainder, not at + 64 with len, avoids an overflow near the top of the
        // unsigned range.
        while (len - at >= 64) {
            MDupdate(&md, input + at, 512);
            at += 64;
        }
        if (len > at) MDupdate(&md, input + at, (len - at) * 8);
    }
    // Closes a message that ended on a full block: 128 bytes leave the digest open after two
    // blocks, and this call adds the padding. For 100 bytes the last 36 have already finished it,
    // and the call does nothing.
    MDupdate(&md, none, 0);
    copy_digest_to_buffer(&md, digest);
    return 1;
}
