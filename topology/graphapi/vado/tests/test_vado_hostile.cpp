// The graph API against a peer that stands where dadi listens and answers a
// query with bytes no daemon should send: every call returns its code and
// the library can be started again.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gtmtestentries.h"
#include "qztest.h"
#include "qzwdb.h"
#include "vadoint.h"
#include "zrotwire.h"

namespace {

using Words = std::vector<uint32_t>;

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t r = write(fd, p, n);
        if (r <= 0) return false;
        p += r;
        n -= static_cast<size_t>(r);
    }
    return true;
}

bool readExactly(int fd, size_t n) {
    std::vector<char> b(n);
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, b.data() + got, n - got);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return true;
}

// A packet of the given header word with data words, padded to its size.
std::vector<char> packet(uint32_t word, const Words& data = {}) {
    std::vector<char> p = gtmtest::words({word});
    std::vector<char> d = gtmtest::words(data);
    p.insert(p.end(), d.begin(), d.end());
    p.resize(PDU_PACKET_SIZE, 0);
    return p;
}

// Listens on dadi's socket; for each connection of the library it answers
// the two handshakes, takes the one query packet and sends the reply given.
// An empty reply hangs up instead.
class HostilePeer {
public:
    HostilePeer() {
        unlink(GTM_SOCKET_PATH);
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, GTM_SOCKET_PATH, sizeof a.sun_path - 1);
        EXPECT_EQ(0, bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a));
        EXPECT_EQ(0, listen(fd_, 4));
    }
    ~HostilePeer() {
        if (server_.joinable()) server_.join();
        close(fd_);
        unlink(GTM_SOCKET_PATH);
    }
    void serve(std::vector<char> reply) {
        if (server_.joinable()) server_.join();
        server_ = std::thread([this, reply] {
            int get = handshake(0x30000009u);
            int notif = handshake(0x40000009u);
            if (get >= 0 && notif >= 0 && readExactly(notif, PDU_PACKET_SIZE) && !reply.empty()) {
                writeAll(get, reply.data(), reply.size());
                // Hold the lines until the library lets them go.
                char b;
                while (read(get, &b, 1) > 0) {}
            }
            if (get >= 0) close(get);
            if (notif >= 0) close(notif);
        });
    }

private:
    int handshake(uint32_t reply) {
        int c = accept(fd_, nullptr, nullptr);
        if (c < 0) return -1;
        uint32_t r = htonl(reply);
        if (!readExactly(c, 4) || !writeAll(c, reinterpret_cast<char*>(&r), 4)) {
            close(c);
            return -1;
        }
        return c;
    }
    int fd_;
    std::thread server_;
};

vadoGenericList* getVertex(const char* name) {
    vadoGeneric scope;
    std::memset(&scope, 0, sizeof scope);
    scope.table = VERTEX_TABLE;
    scope.validAttributes = 0x3;
    scope.genericAttr.vertexAttr.vertexProtocol = ETHERNET_CSMACD;
    scope.genericAttr.vertexAttr.vertexName = const_cast<char*>(name);
    return vadoGet(&scope);
}

TEST(VadoHostilePeer, BadRepliesGiveCodesNeverACrash) {
    qztest::writeFile("/usr/QZ/conf/oid_to_protocol", qztest::readFile(SEED_OID_TO_PROTOCOL));
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    HostilePeer peer;

    std::vector<char> flood;  // 40 full packets, each saying more follows
    for (uint32_t no = 0; no < 40; no++) {
        std::vector<char> p = packet(0x800000FCu | ((no & 0xFF) << 20));
        flood.insert(flood.end(), p.begin(), p.end());
    }
    struct Case {
        const char* what;
        std::vector<char> reply;
    } cases[] = {
        {"packet size above 252", packet(0x000000FDu)},
        {"message above 10000 bytes", flood},
        {"unknown packet kind", packet(0x60000004u)},
        {"buffer header below 12", packet(0x10, {0, 4, 2, 8})},
        {"wrong discriminant", packet(0x34, {0, 4, 2, 48, 1, 0, 0, 0, 7, 5, 0, 1, 0x78000000u})},
        {"error packet with a wild code", packet(0x50000004u, {0x9FFFFFFFu})},
        {"error packet with a format text's code", packet(0x50000004u, {0x80000001u})},
        {"hang-up before any reply", {}},
    };
    for (const Case& c : cases) {
        peer.serve(c.reply);
        ASSERT_EQ(0u, vadoInit(nullptr, 0, 1)) << c.what << ": " << vadoGetErrorMsg(vadoErrno);
        EXPECT_EQ(nullptr, getVertex("alpha")) << c.what;
        EXPECT_EQ(static_cast<vadoReturnCode>(VADO_SOCKET_ERROR), vadoErrno) << c.what;
        // The failed session is dropped: the next call asks for vadoInit.
        EXPECT_EQ(nullptr, getVertex("alpha")) << c.what;
        EXPECT_NE(0u, vadoErrno) << c.what;
        vadoDone();
    }

    // An empty reply is an answer: an empty list, no error.
    peer.serve(packet(0x50000004u, {0x88000018u}));
    ASSERT_EQ(0u, vadoInit(nullptr, 0, 1)) << vadoGetErrorMsg(vadoErrno);
    vadoGenericList* none = getVertex("alpha");
    EXPECT_EQ(0u, vadoErrno);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(0, none->count);
    vadoFreeGenericList(none);
    vadoDone();
}

}  // namespace
