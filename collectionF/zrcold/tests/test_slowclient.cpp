// A client that never reads what zrcold sends it must not stall the daemon:
// the others keep being served, the stalled one is dropped once its unread
// output passes the limit, and no definition suffers.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "zrcold_fixture.h"

namespace {

using zrcoldtest::expectInfo;
using zrcoldtest::ids;
using zrcoldtest::RawClient;
using zrcoldtest::replyCode;

const int kLimit = 128 * 1024;

class SlowClient : public zrcoldtest::Zrcold {
protected:
    SlowClient() { daemonEnv_ = {"ZRCOLD_OUTPUT_LIMIT=" + std::to_string(kLimit)}; }
};

// A connection whose own buffering is as small as the system allows: a small
// receive buffer and segment size, set before connecting, also keep the
// daemon's kernel buffer for it small. What the client leaves unread then
// piles up in the daemon's queue, not in the kernel.
std::unique_ptr<_MsgChannel> tightChannel(uint16_t port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return nullptr;
    int small = 4096, segment = 536;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    setsockopt(fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0) {
        close(fd);
        return nullptr;
    }
    return std::make_unique<_MsgChannel>(new _phoneline(fd));
}

// A client with tight request and notification channels.
struct StalledClient {
    explicit StalledClient(uint16_t port) : req(tightChannel(port)), note(tightChannel(port)) {
        if (!req || !note) return;
        _APiMsg open(ZRCOL_MSG_OPEN);
        open.setParameter(0, dynamicParm);
        int number = 0;
        if (open.send(req.get()) < 0 || replyCode(*req, open) != 0 || open.getNextParameter(number) < 0 ||
            open.getNextParameter(number) < 0)
            return;
        _APiMsg n(ZRCOL_MSG_NOTIFY_OPEN);
        n.setParameter(number, dynamicParm);
        ok = n.send(note.get()) == 0 && replyCode(*note, n) == 0;
    }
    int request(_APiMsg& m) { return m.send(req.get()) < 0 ? -1 : replyCode(*req, m); }
    std::unique_ptr<_MsgChannel> req, note;
    bool ok = false;
};

// The message as the channel frames it.
std::vector<char> framed(_APiMsg& m) {
    std::vector<char> wire, out;
    m.encodeWire(wire);
    for (size_t at = 0; at < wire.size(); at += BUFIO_DATA_SIZE) {
        size_t n = std::min(wire.size() - at, size_t(BUFIO_DATA_SIZE));
        zrcoldtest::put32(out, uint32_t(n));
        out.insert(out.end(), wire.begin() + long(at), wire.begin() + long(at + n));
    }
    return out;
}

enum class Write { Done, Refused, Stuck };

// Writes all bytes without ever blocking for good: Refused when the daemon
// has dropped the connection, Stuck when it took nothing for 20 s.
Write writeAll(int fd, const std::vector<char>& bytes) {
    size_t at = 0;
    while (at < bytes.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (poll(&p, 1, 20000) <= 0) return Write::Stuck;
        ssize_t n = send(fd, bytes.data() + at, bytes.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) return Write::Refused;
        at += size_t(n);
    }
    return Write::Done;
}

// True once the daemon has reset the connection.
bool wasDropped(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLHUP));
}

// The other client's requests are answered, whatever the stalled one does.
void expectServed(_MsgChannel& ch, const char* name) {
    _APiMsg m(ZRCOL_MSG_GETINFO);
    m.setParameter(name, dynamicParm);
    ASSERT_EQ(0, m.send(&ch));
    EXPECT_EQ(0, replyCode(ch, m)) << "the daemon stopped answering";
}

TEST_F(SlowClient, AClientNotReadingItsRepliesIsDroppedAndStallsNobody) {
    ASSERT_GE(zrCollectionOpen(), 0);
    ASSERT_EQ(0, zrCollectionAdd("keep", "kept", "isRouter = true", 0));
    RawClient other(port_);
    StalledClient stalled(port_);
    ASSERT_TRUE(other.ok && stalled.ok);

    // Each request asks for a reply of some 200 kB (more than the limit),
    // never read.
    std::vector<QZwObjectId> many(50000);
    for (size_t i = 0; i < many.size(); ++i) many[i] = QZwObjectId(100000 + i);
    QZwObjectIdList l{int(many.size()), many.data()};
    _APiMsg big(ZRCOL_MSG_LISTUNION);
    big.setParameter("keep", dynamicParm);
    big.setParameter(&l, dynamicParm);
    const std::vector<char> request = framed(big);

    Write w = Write::Done;
    int sent = 0;
    while (sent < 500 && w == Write::Done && !wasDropped(stalled.req->id())) {
        w = writeAll(stalled.req->id(), request);
        if (++sent % 5 == 0) expectServed(other.req, "keep");
    }
    ASSERT_NE(Write::Stuck, w) << "the daemon stopped reading after " << sent << " requests";
    EXPECT_TRUE(w == Write::Refused || wasDropped(stalled.req->id())) << "never dropped after " << sent;

    expectServed(other.req, "keep");
    // A reading client still gets a reply larger than the whole limit.
    EXPECT_EQ(many.size() + 2, ids(zrCollectionListUnion("keep", &l)).size());
    expectInfo("keep", "kept", "isRouter = true");
}

TEST_F(SlowClient, AClientNotReadingItsNotificationsIsDroppedAndStallsNobody) {
    RawClient other(port_);
    StalledClient stalled(port_);
    ASSERT_TRUE(other.ok && stalled.ok);
    for (int ev : {1, 2, 4}) {
        _APiMsg m(ZRCOL_MSG_ADDCALLBACK);
        m.setParameter(ev, dynamicParm);
        ASSERT_EQ(0, stalled.request(m));
    }

    // Every modification tells the stalled client some 2 kB it never reads.
    const std::string pad(1900, 'x');
    const std::string rules[2] = {"isRouter = true || vendor = '" + pad + "'",
                                  "ifcount > 3 || vendor = '" + pad + "'"};
    auto change = [&](int type, int i) {
        _APiMsg m(type);
        m.setParameter("busy", dynamicParm);
        m.setParameter("changing", dynamicParm);
        m.setParameter(rules[i % 2].c_str(), dynamicParm);
        if (type == ZRCOL_MSG_ADD) m.setParameter(0, dynamicParm);
        return m.send(&other.req) < 0 ? -1 : replyCode(other.req, m);
    };
    ASSERT_EQ(0, change(ZRCOL_MSG_ADD, 0));
    int changes = 0;
    while (changes < 2000 && !wasDropped(stalled.note->id())) {
        ++changes;
        ASSERT_EQ(0, change(ZRCOL_MSG_MODIFY, changes)) << "no answer to change " << changes;
    }
    EXPECT_TRUE(wasDropped(stalled.note->id())) << "never dropped after " << changes << " changes";
    // Its request channel stays: the client may still ask, and open anew.
    expectServed(*stalled.req, "busy");

    ASSERT_GE(zrCollectionOpen(), 0);
    expectInfo("busy", "changing", rules[changes % 2]);
}

}  // namespace
