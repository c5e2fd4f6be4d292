// Shared pieces of the client-store tests: records ready to store, the real
// qztopmd started from /usr/QZ/bin with a fresh object database, and a
// scripted stand-in daemon on TOPM.s for replies the real one never gives.
#pragma once

#include "topm_clnt.h"
#include "topm_msg.h"
#include "topo_events.h"
#include "topo_handle.h"
#include "topo_lists.h"
#include "topo_ndbm.h"
#include "topo_records.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "idlers.h"
#include "objdb_setup.h"
#include "qztest.h"

namespace clnttest {

constexpr unsigned kQzGid = 4343;

inline ipAddr_t ip(const char* dotted) { return inet_addr(dotted); }

// Records that go through the daemon are mirrored, so each needs an object
// of the object database. Tests name records by small fixed numbers; with a
// handle given, the makers create the record's object and R() maps the fixed
// number to its object id (without a handle the number is the id).
inline std::map<TopoObjectId, TopoObjectId>& realIds() {
    static std::map<TopoObjectId, TopoObjectId> m;
    return m;
}
inline TopoObjectId R(TopoObjectId logical) {
    auto it = realIds().find(logical);
    return it == realIds().end() ? logical : it->second;
}
template <typename Alloc, typename Rec>
void giveId(TopoHandle th, Rec* rec, TopoObjectId logical, Alloc alloc) {
    Obj o = reinterpret_cast<Obj>(rec);
    if (!th) {
        o->obj_id = logical;
        return;
    }
    auto it = realIds().find(logical);
    o->obj_id = it != realIds().end() ? it->second : alloc(th, rec);
    realIds()[logical] = o->obj_id;
}

inline Network makeNetwork(TopoObjectId id, const char* name, const char* number, const char* mask,
                           TopoHandle th = nullptr) {
    Network net = newNetworkByNumber(ip(number), ip(mask), name);
    giveId(th, net, id, allocNetObjectId);
    return net;
}

inline Segment makeSegment(TopoObjectId id, const char* name, TopoObjectId netid, TopoHandle th = nullptr) {
    Segment seg = newSegment(name, TOPO_BUS_SEG);
    giveId(th, seg, id, allocSegObjectId);
    seg->seg_netid = R(netid);
    seg->seg_obj.obj_mflags |= TOPO_CHG_SEG_NETID;
    return seg;
}

struct IfPlan {
    TopoObjectId id;
    const char* addr;
    Octet last;   // last byte of the link-level address 00:01:02:03:04:xx
    TopoObjectId netid;
    TopoObjectId segid;
};

inline NodeInfo makeNode(TopoObjectId id, const char* name, const std::vector<IfPlan>& ifs, TopoHandle th = nullptr) {
    NodeInfo node = newNode(name, TOPO_STATUS_UP, 0, 1);
    giveId(th, node, id, allocNodeObjectId);
    for (const IfPlan& s : ifs) {
        Octet lla[6] = {0, 1, 2, 3, 4, s.last};
        IfInfo ifp = newInterface(("eth" + std::to_string(s.id)).c_str(), 6, TOPO_STATUS_UP, ip(s.addr),
                                  ip("255.255.0.0"), 6, lla, 0);
        giveId(th, ifp, s.id, [](TopoHandle h, IfInfo p) { return allocIfObjectId(h, p, 0); });
        ifp->if_netid = s.netid ? R(s.netid) : 0;
        ifp->if_segid = s.segid ? R(s.segid) : 0;
        ifp->if_obj.obj_mflags |= TOPO_CHG_IF_NETID | TOPO_CHG_IF_SEGID;
        attachInterface(node, ifp);
    }
    return node;
}

inline TopoObjectId logical(TopoObjectId real) {
    for (const auto& kv : realIds())
        if (kv.second == real) return kv.first;
    return real;
}

// The logical numbers of a list's records, sorted.
inline std::vector<TopoObjectId> ids(Wrapper list) {
    std::vector<TopoObjectId> out;
    if (!list) return out;
    for (Wrapper w = list->next; w != list; w = w->next) out.push_back(logical(static_cast<Obj>(w->first)->obj_id));
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<TopoObjectId> ifIds(NodeInfo node) {
    std::vector<TopoObjectId> out;
    for (IfInfo p = node ? node->node_ifs : nullptr; p; p = p->if_next) out.push_back(logical(p->if_obj.obj_id));
    return out;
}

// The real daemon, on a fresh station.
class Daemon : public ::testing::Test {
protected:
    // The private store of the database, made as root's tools make it.
    static bool makeStore(const char* name) {
        NdbmTopoDb* db = openNdbmFiles(name, O_RDWR | O_CREAT, TOPO_NDBM_FILE_MODE);
        if (db) closeNdbmFiles(db);
        return db != nullptr;
    }

    void SetUp() override {
        ASSERT_TRUE(qztest::overlayGroup("qz", kQzGid));
        unsetenv("ZRSERVER");
        unsetenv("TOPM_SERVER");
        unsetenv("TOPM_PORT");
        unsetenv("TOPM_DATABASE");
        ASSERT_EQ(0, QZwDbMakeDbDir("default"));
        // qztopmd serves only stores root's tools made.
        ASSERT_TRUE(makeStore("default"));
        auto r = qztest::runProgram({qztest::binPath("qzw_fields"), "-c", QZ_SOURCE_DIR "/platform/qzw_fields/base.fields"});
        ASSERT_EQ(0, r.status) << r.out << r.err;
        ASSERT_EQ(0, QZwDbInit());
        realIds().clear();
    }
    void TearDown() override {
        stop();
    }
    void start(const std::vector<std::string>& env = {}) {
        pid_ = qztest::startProgram({qztest::binPath("qztopmd")}, env);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(topm_sockpath, 20000)) << log();
    }
    void stop() {
        if (pid_ <= 0) return;
        int st = qztest::stopProgram(pid_);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "qztopmd ended with status " << st << "\n" << log();
        pid_ = -1;
    }
    bool running() const { return pid_ > 0 && kill(pid_, 0) == 0; }
    std::string log() { return qztest::readFile("/usr/QZ/log/qztopmd.log"); }

    pid_t pid_ = -1;
};

// A raw connection to TOPM.s that speaks in the line's frames.
class RawLine {
public:
    RawLine() {
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        strncpy(sa.sun_path, topm_sockpath, sizeof sa.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
            close(fd);
            fd = -1;
        }
    }
    // The same line over loopback TCP to port.
    explicit RawLine(uint16_t port) : fd(qztest::connectLoopback(port)) {}
    ~RawLine() {
        if (fd >= 0) close(fd);
    }
    bool ok() const { return fd >= 0; }
    bool sendFramed(const std::string& bytes) {
        uint32_t n = htonl(static_cast<uint32_t>(bytes.size()));
        std::string f(reinterpret_cast<const char*>(&n), 4);
        f += bytes;
        return write(fd, f.data(), f.size()) == static_cast<ssize_t>(f.size());
    }
    // The bytes of the next frame; empty at the end of the connection or
    // after the time-out.
    std::string readFrame(int timeoutMs = 20000) {
        uint32_t n = 0;
        if (!readAll(&n, 4, timeoutMs)) return {};
        std::string b(ntohl(n), '\0');
        if (!readAll(&b[0], b.size(), timeoutMs)) return {};
        return b;
    }
    // True when the daemon closed the connection.
    bool closedByPeer(int timeoutMs = 20000) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        return read(fd, &c, 1) <= 0;
    }
    int fd = -1;

private:
    bool readAll(void* to, size_t n, int timeoutMs) {
        char* p = static_cast<char*>(to);
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            if (poll(&pf, 1, timeoutMs) <= 0) return false;
            ssize_t r = read(fd, p, n);
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
};

// The bytes of a message as it travels (type word first).
inline std::string wire(topmMessage& m) {
    TopmBufferOut out;
    EXPECT_EQ(0, m.encode(out));
    return out.bytes;
}

// A stand-in daemon on TOPM.s: one connection at a time, each request handed
// to the script, whose answer (whole message bytes, or empty for none) goes
// back in the line's frames. Records every request type it read.
class ScriptedDaemon {
public:
    using Script = std::function<std::string(topmMessage& request)>;
    explicit ScriptedDaemon(Script s) : script(std::move(s)) {
        unlink(topm_sockpath);
        listenFd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un sa{};
        sa.sun_family = AF_UNIX;
        strncpy(sa.sun_path, topm_sockpath, sizeof sa.sun_path - 1);
        EXPECT_EQ(0, bind(listenFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa));
        EXPECT_EQ(0, listen(listenFd, 4));
        worker = std::thread([this] { serve(); });
    }
    ~ScriptedDaemon() {
        stopping = true;
        shutdown(listenFd, SHUT_RDWR);
        worker.join();
        close(listenFd);
        unlink(topm_sockpath);
    }
    std::vector<int> types() {
        std::lock_guard<std::mutex> g(mu);
        return seen;
    }
    std::vector<std::string> requests() {
        std::lock_guard<std::mutex> g(mu);
        return raw;
    }

private:
    void serve() {
        while (!stopping) {
            pollfd p{listenFd, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            int c = accept(listenFd, nullptr, nullptr);
            if (c < 0) continue;
            std::string in;
            for (;;) {
                uint32_t n = 0;
                if (!readAll(c, &n, 4)) break;
                std::string frame(ntohl(n), '\0');
                if (!readAll(c, &frame[0], frame.size())) break;
                in += frame;
                topmMessage* m = nullptr;
                size_t used = 0;
                int r = topmReadRequest(in.data(), in.size(), &m, &used);
                if (r < 0) break;
                if (r == 0) continue;
                std::unique_ptr<topmMessage> own(m);
                {
                    std::lock_guard<std::mutex> g(mu);
                    seen.push_back(m->getMessageType());
                    raw.push_back(in.substr(0, used));
                }
                in.erase(0, used);
                std::string reply = script(*m);
                if (reply.empty()) continue;
                uint32_t len = htonl(static_cast<uint32_t>(reply.size()));
                std::string f(reinterpret_cast<const char*>(&len), 4);
                f += reply;
                if (write(c, f.data(), f.size()) != static_cast<ssize_t>(f.size())) break;
            }
            close(c);
        }
    }
    static bool readAll(int fd, void* to, size_t n) {
        char* p = static_cast<char*>(to);
        while (n > 0) {
            pollfd pf{fd, POLLIN, 0};
            if (poll(&pf, 1, 20000) <= 0) return false;
            ssize_t r = read(fd, p, n);
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }

    Script script;
    int listenFd = -1;
    std::atomic<bool> stopping{false};
    std::thread worker;
    std::mutex mu;
    std::vector<int> seen;
    std::vector<std::string> raw;
};

}  // namespace clnttest
