// A connection's buffer over the bytes the real channel writes: whatever the
// pieces the bytes come in, the same messages come out, each only once whole;
// a frame length or a header the channel would refuse breaks the stream at
// once, without waiting for the body it announces; whole messages before a
// break are still handed out.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "CoreStage.h"
#include "core/InputBuffer.h"
#include "qzbytes.h"
#include "qzwmsgchannel.h"

namespace {

const size_t kChannelCap = QZW_MSG_HEADER_SIZE + static_cast<size_t>(QZW_MSG_MAX_BODY);

std::string echo(int n, const std::string& text = "t") {
    _APiMsg m(70);
    m.setParameter(n);
    m.setParameter(text.c_str());
    return corestage::channelBytes(m);
}

std::string interest(unsigned long kind) {
    _APiMsg m(6);
    m.setParameter(kind);
    return corestage::channelBytes(m);
}

std::string word(uint32_t v) {
    char b[4];
    QZputNet32(b, v);
    return std::string(b, 4);
}

// One frame holding exactly these bytes.
std::string frame(const std::string& data) { return word(static_cast<uint32_t>(data.size())) + data; }

// The frames' contents without their lengths (one message's bytes).
std::string unframed(const std::string& bytes) {
    std::string out;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        uint32_t n = QZgetNet32(bytes.data() + at);
        out += bytes.substr(at + 4, n);
        at += 4 + n;
    }
    return out;
}

// A header as the channel writes it, with the body length given.
std::string header(uint32_t bodyLength, uint32_t count) {
    return word(QZW_MSG_MAGIC) + word(QZW_CHANNEL_TYPE_APIMSG) + word(QZW_KIND_REQUEST) + word(70) + word(1) +
           word(count) + word(bodyLength);
}

enum End { idle, waiting, broken };

struct Outcome {
    std::vector<int> types;  // of the messages handed out, in order
    End end;
    bool operator==(const Outcome& o) const { return types == o.types && end == o.end; }
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
    os << "{";
    for (int t : o.types) os << t << " ";
    return os << (o.end == idle ? "idle" : o.end == waiting ? "waiting" : "broken") << "}";
}

// Feeds the bytes in pieces of `piece` (0: all at once), taking every
// message as soon as it is whole.
Outcome feed(const std::string& bytes, size_t piece, size_t cap = kChannelCap) {
    appcore::InputBuffer in(cap);
    Outcome o{{}, idle};
    size_t at = 0;
    bool failed = false;
    while (!failed) {
        size_t n = piece == 0 ? bytes.size() - at : std::min(piece, bytes.size() - at);
        in.append(bytes.data() + at, n);
        at += n;
        for (;;) {
            _APiMsg m;
            int r = in.take(m);
            if (r == 0) break;
            if (r < 0) {
                failed = true;
                break;
            }
            o.types.push_back(m.id());
        }
        if (at == bytes.size()) break;
    }
    o.end = failed ? broken : in.waitsForMore() ? waiting : idle;
    return o;
}

struct Case {
    const char* name;
    std::function<std::string()> bytes;
    Outcome expected;
    size_t cap;
};

TEST(InputBuffer, TheSameMessagesComeOutWhateverThePieces) {
    const std::string big(100000, 'b');  // four frames
    const Case cases[] = {
        {"one message", [] { return echo(21); }, {{70}, idle}, kChannelCap},
        {"two messages", [] { return echo(1) + interest(3); }, {{70, 6}, idle}, kChannelCap},
        {"a message of several frames", [&] { return echo(2, big) + echo(3); }, {{70, 70}, idle}, kChannelCap},
        {"the second cut short", [] { std::string b = echo(4); return echo(1) + b.substr(0, b.size() / 2); },
         {{70}, waiting}, kChannelCap},
        {"a length word cut short", [] { return echo(1) + std::string(2, '\0'); }, {{70}, waiting}, kChannelCap},
        {"a frame holding the end of one message and the start of the next",
         [] {
             std::string a = unframed(echo(5)), b = unframed(echo(6));
             return frame(a + b.substr(0, 10)) + frame(b.substr(10));
         },
         {{70, 70}, idle}, kChannelCap},
        {"a header split over frames",
         [] {
             std::string a = unframed(echo(7));
             return frame(a.substr(0, 3)) + frame(a.substr(3, 20)) + frame(a.substr(23));
         },
         {{70}, idle}, kChannelCap},
        {"an empty frame", [] { return echo(1) + word(0) + echo(2); }, {{70}, broken}, kChannelCap},
        {"a frame longer than a frame holds", [] { return echo(1) + word(BUFIO_DATA_SIZE + 1); }, {{70}, broken},
         kChannelCap},
        {"a length with the top bit set", [] { return word(0xffffffffu); }, {{}, broken}, kChannelCap},
        {"a wrong magic", [] { return frame("XXXX" + header(0, 0).substr(4)); }, {{}, broken}, kChannelCap},
        // Refused on its header alone: the 8 MB it announces are never waited for.
        {"a body beyond the channel's limit", [] { return frame(header(QZW_MSG_MAX_BODY + 1, 0)); },
         {{}, broken}, kChannelCap},
        {"a body that does not decode", [] { return frame(header(8, 1) + word(9999) + word(0)); }, {{}, broken},
         kChannelCap},
        {"a message beyond the cap", [] { return echo(1, std::string(5000, 'c')); }, {{}, broken}, 4096},
        {"a message within the cap", [] { return echo(1, std::string(3000, 'c')); }, {{70}, idle}, 4096},
    };
    for (const Case& c : cases) {
        std::string bytes = c.bytes();
        for (size_t piece : {size_t(0), size_t(1), size_t(7), size_t(4096)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(c.expected, feed(bytes, piece, c.cap));
        }
    }
}

TEST(InputBuffer, AMessageIsHandedOutWithItsParameters) {
    appcore::InputBuffer in(kChannelCap);
    std::string bytes = echo(21, "hello") + echo(22, std::string(70000, 'x'));
    ASSERT_TRUE(in.append(bytes.data(), bytes.size()));
    _APiMsg first, second;
    ASSERT_EQ(1, in.take(first));
    int n = 0;
    const char* text = nullptr;
    EXPECT_EQ(0, first.getFirstParameter(n));
    EXPECT_EQ(0, first.getNextParameter(text));
    EXPECT_EQ(21, n);
    EXPECT_STREQ("hello", text);
    EXPECT_EQ(QZW_KIND_REQUEST, first.kind());
    ASSERT_EQ(1, in.take(second));
    EXPECT_EQ(0, second.getFirstParameter(n));
    EXPECT_EQ(0, second.getNextParameter(text));
    EXPECT_EQ(22, n);
    EXPECT_EQ(70000u, strlen(text));
    EXPECT_EQ(0u, in.buffered());
    EXPECT_FALSE(in.waitsForMore());
}

// Over a socket: a read takes what is there without waiting, stops once the
// first message is whole (the rest stays in the socket), and the peer's end
// still lets the whole messages before it out.
TEST(InputBuffer, ReadsTakeWhatIsThereAndStopAtAWholeMessage) {
    int fds[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds));
    appcore::InputBuffer in(kChannelCap);
    in.readFrom(fds[0]);  // nothing there: returns at once
    EXPECT_FALSE(in.waitsForMore());
    EXPECT_FALSE(in.failed());
    std::string a = echo(1), b = echo(2, std::string(200000, 'r'));
    ASSERT_TRUE(corestage::sendRaw(fds[1], a.substr(0, 9)));
    in.readFrom(fds[0]);
    EXPECT_TRUE(in.waitsForMore());
    ASSERT_TRUE(corestage::sendRaw(fds[1], a.substr(9) + b.substr(0, 40000)));
    in.readFrom(fds[0]);
    EXPECT_TRUE(in.hasWhole());
    EXPECT_LT(in.buffered(), a.size() + 40000);  // the read stopped early
    _APiMsg m;
    ASSERT_EQ(1, in.take(m));
    EXPECT_EQ(70, m.id());
    std::thread writer([&] {
        corestage::sendRaw(fds[1], b.substr(40000));
        shutdown(fds[1], SHUT_WR);
    });
    int got = 0;
    for (int i = 0; i < 100000 && got == 0; ++i) {
        in.readFrom(fds[0]);
        got = in.take(m);
        if (got == 0) usleep(100);
    }
    writer.join();
    EXPECT_EQ(1, got);
    in.readFrom(fds[0]);
    EXPECT_TRUE(in.failed());
    EXPECT_EQ(-1, in.take(m));
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

namespace {

// The start of a message whose body is bodyLength bytes, with `have` of them.
std::string partialMessage(uint32_t bodyLength, size_t have) {
    std::string bytes = header(bodyLength, 1) + std::string(have, 'p');
    std::string framed;
    for (size_t at = 0; at < bytes.size(); at += 32764) framed += frame(bytes.substr(at, 32764));
    return framed;
}

// All buffers together hold no more than the budget: the one whose bytes
// would pass it breaks, the others keep what they have, and what a buffer
// gives back is another's to take.
TEST(InputBuffer, AllBuffersTogetherStayWithinTheBudget) {
    const size_t kBudget = 4u << 20;
    appcore::InputBuffer::setBudget(kBudget);
    {
        appcore::InputBuffer first(kChannelCap), second(kChannelCap);
        const std::string held = partialMessage(3u << 20, 2u << 20);
        EXPECT_TRUE(first.append(held.data(), held.size()));
        const std::string more = partialMessage(2u << 20, 1u << 20);
        EXPECT_FALSE(second.append(more.data(), more.size()));
        EXPECT_TRUE(first.waitsForMore());
        EXPECT_LE(appcore::InputBuffer::heldByAll(), kBudget);
    }
    EXPECT_EQ(0u, appcore::InputBuffer::heldByAll());
    appcore::InputBuffer alone(kChannelCap);
    const std::string more = partialMessage(2u << 20, 1u << 20);
    EXPECT_TRUE(alone.append(more.data(), more.size()));
    appcore::InputBuffer::setBudget(0);
}

}  // namespace
