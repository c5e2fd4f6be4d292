// A connection's input as the skeleton gathers it: a message up to the
// listener's limit comes whole and one octet more is no message, whatever
// the limit; and a large message holds about its own size, not the double
// that growing by reads would leave.
#include <gtest/gtest.h>
#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "../daemon/gather.h"

namespace {

// A message whose first four octets give its whole length (network order).
long lengthFirst(const char* b, size_t have) {
    if (have < 4) return 0;
    uint32_t n;
    std::memcpy(&n, b, 4);
    n = ntohl(n);
    return n < 4 ? -1 : long(n);
}

std::string messageOf(size_t total) {
    std::string m(total, 'm');
    const uint32_t n = htonl(uint32_t(total));
    std::memcpy(&m[0], &n, 4);
    m.back() = 'z';
    return m;
}

// On a message channel's line: the bytes in frames of at most 32764.
std::string framed(const std::string& bytes) {
    std::string out;
    for (size_t at = 0; at < bytes.size(); at += 32764) {
        const std::string piece = bytes.substr(at, 32764);
        const uint32_t n = htonl(uint32_t(piece.size()));
        out.append(reinterpret_cast<const char*>(&n), 4);
        out += piece;
    }
    return out;
}

struct Fed {
    long length = 0;      // what next() gave last: the message's, 0 or -1
    char last = 0;        // the last octet of the message handed out
    size_t mostHeld = 0;  // the most the input held on the way
};

// Feeds the bytes in reads of 64 KiB, as a connection's reads come.
Fed feed(qzd::Gatherer& in, const std::string& bytes) {
    Fed f;
    for (size_t at = 0; at < bytes.size() && f.length == 0; at += 65536) {
        const size_t n = std::min<size_t>(65536, bytes.size() - at);
        EXPECT_TRUE(in.add(bytes.data() + at, n));
        f.mostHeld = std::max(f.mostHeld, in.held());
        const char* msg = nullptr;
        f.length = in.next(&msg);
        if (f.length > 0) f.last = msg[f.length - 1];
    }
    return f;
}

const QZdFraming kLengthFirst = lengthFirst;

TEST(Gather, AMessageUpToTheLimitComesWholeAndOneOctetMoreIsNone) {
    struct Case {
        const char* what;
        size_t limit;   // 0: the skeleton's
        bool frames;
    };
    const Case cases[] = {
        {"the skeleton's limit", 0, false},
        {"the skeleton's limit, in a channel's frames", 0, true},
        {"a daemon's limit of 16 MiB", 16u << 20, false},
        {"a daemon's limit below the skeleton's", 1u << 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t limit = c.limit != 0 ? c.limit : qzd::Gatherer::kMaxMessage;
        qzd::Gatherer whole(c.frames, &kLengthFirst, c.limit);
        EXPECT_EQ(limit, whole.maxMessage());
        const std::string m = messageOf(limit);
        Fed f = feed(whole, c.frames ? framed(m) : m);
        EXPECT_EQ(long(limit), f.length);
        EXPECT_EQ('z', f.last);
        // Refused at its header, before the rest is read.
        qzd::Gatherer over(c.frames, &kLengthFirst, c.limit);
        const std::string head = messageOf(limit + 1).substr(0, 64);
        EXPECT_TRUE(over.add((c.frames ? framed(head) : head).data(), (c.frames ? framed(head) : head).size()));
        const char* msg = nullptr;
        EXPECT_EQ(-1, over.next(&msg));
    }
}

TEST(Gather, ALargeMessageHoldsItsOwnSizeAndOneReadAndLeavesLittleBehind) {
    for (const bool frames : {false, true}) {
        SCOPED_TRACE(frames ? "in frames" : "plain");
        // The skeleton's largest message lies just past a power of two:
        // room doubled by reads would take nearly twice it.
        qzd::Gatherer in(frames, &kLengthFirst);
        const size_t size = qzd::Gatherer::kMaxMessage;
        const std::string m = messageOf(size);
        Fed f = feed(in, frames ? framed(m) : m);
        ASSERT_EQ(long(size), f.length);
        EXPECT_LE(f.mostHeld, size + 2 * 65536) << "held " << f.mostHeld << " for a message of " << size;
        in.compact();
        EXPECT_LE(in.held(), size_t(64 * 1024)) << "the message's room stayed after it was handed out";
        EXPECT_FALSE(in.partial());
    }
}

}  // namespace
