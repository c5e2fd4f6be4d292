// Shared by zrcold's tests: a real daemon over a fixture object database,
// reached through the services entry "zrcold", and a client that speaks the
// protocol itself.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmsgchannel.h"
#include "zrcollection.h"

namespace zrcoldtest {

inline std::set<QZwObjectId> ids(QZwObjectIdList* l) {
    std::set<QZwObjectId> s;
    for (int i = 0; l && i < l->count; ++i) s.insert(l->object_ids[i]);
    QZwDbFreeObjectIdList(l);
    return s;
}

// Expects the definition of name to read back with desc and rule.
inline void expectInfo(const char* name, const char* desc, const std::string& rule) {
    char* d = nullptr;
    char* r = nullptr;
    ASSERT_EQ(0, zrCollectionGetInfo(name, &d, &r));
    EXPECT_STREQ(desc, d);
    EXPECT_STREQ(rule.c_str(), r);
    free(d);
    free(r);
}

class Zrcold : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port_);
        ASSERT_TRUE(qztest::openObjectDatabase());
        ip_ = QZwDbCreateField("IP Address", qzwStringField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        vendor_ = QZwDbCreateField("vendor", qzwStringField, 0);
        ifs_ = QZwDbCreateField("ifcount", qzwIntField, 0);
        router_ = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
        ASSERT_TRUE(ip_ && vendor_ && ifs_ && router_);
        a_ = object("alpha", "10.67.1.5", "cisco", 4, true);
        b_ = object("beta", "10.67.2.9", "juniper", 12, true);
        c_ = object("gamma", "192.168.1.20", "hp", 1, false);
        d_ = object("delta", "10.1.3.4", "Cisco Systems", 2, false);
        ASSERT_TRUE(a_ && b_ && c_ && d_);
        start();
    }
    void TearDown() override {
        zrCollectionDone();
        if (pid_ > 0) {
            int st = qztest::stopProgram(pid_);
            // A clean stop, not a crash (the sanitizers make a crash exit 1).
            EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0)
                << "zrcold ended with status " << st << "\n" << qztest::readFile("/usr/QZ/log/zrcold.log");
        }
        QZwDone();
    }
    void start() {
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"}, daemonEnv_);
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    QZwObjectId object(const char* name, const char* ip, const char* vendor, int n, bool router) {
        QZwObjectId o = QZwDbCreateObjectBySelectionName(name);
        QZwDbSetFieldStringValue(o, ip_, ip);
        QZwDbSetFieldStringValue(o, vendor_, vendor);
        QZwDbSetFieldIntegerValue(o, ifs_, n);
        QZwDbSetFieldBooleanValue(o, router_, router ? 1 : 0);
        return o;
    }

    std::vector<std::string> daemonEnv_;   // set before SetUp to change the daemon's environment
    uint16_t port_ = 0;
    pid_t pid_ = -1;
    QZwFieldId ip_ = 0, vendor_ = 0, ifs_ = 0, router_ = 0;
    QZwObjectId a_ = 0, b_ = 0, c_ = 0, d_ = 0;
};

// A second client speaking the protocol itself: it sees every notification.
class RawClient {
public:
    explicit RawClient(uint16_t port) {
        int p = htons(port);
        _APiMsg open(2400);
        open.setParameter(0, dynamicParm);
        if (!req.call("127.0.0.1", p) || open.send(&req) < 0 || open.getResponse(&req, &sb) < 0) return;
        int code = -1, connected = 0;
        open.getFirstParameter(code);
        open.getNextParameter(connected);
        open.getNextParameter(number);
        _APiMsg n(2416);
        n.setParameter(number, dynamicParm);
        if (!note.call("127.0.0.1", p) || n.send(&note) < 0 || n.getResponse(&note, &sb) < 0) return;
        n.getFirstParameter(code);
        ok = code == 0;
    }
    int request(_APiMsg& m) {
        int code = -1;
        if (m.send(&req) < 0 || m.getResponse(&req, &sb) < 0 || m.getFirstParameter(code) < 0) return -1;
        return code;
    }
    // The next notification's event and the names it carries.
    int next(std::string* names, int timeoutMs = 20000) {
        if (note.waitForData(timeoutMs) <= 0) return -1;
        _APiMsg m;
        int code = -1, event = -1;
        if (m.getResponse(&note, &sb) < 0 || m.getFirstParameter(code) < 0 || m.getNextParameter(event) < 0)
            return -1;
        names->clear();
        if (event & 15) {
            zrCollectionList* l = nullptr;
            if (m.getNextParameter(l) == 0)
                for (int i = 0; i < l->count; ++i) *names += std::string(i ? "," : "") + l->collections[i].name;
            zrCollectionFreeList(l);
        } else {
            zrCollectionChangeList* c = nullptr;
            if (m.getNextParameter(c) == 0) *names = std::string(c->collection) + ":" + std::to_string(c->list->count);
            zrCollectionFreeChangeList(c);
        }
        return event;
    }
    _MsgChannel req, note;
    _Switchboard sb;
    int number = 0;
    bool ok = false;
};

// The reply to a request on ch, waiting at most 20 s so that a stalled
// daemon fails the test instead of hanging it: the reply's code, or -1.
inline int replyCode(_MsgChannel& ch, _APiMsg& m) {
    _Switchboard sb;
    int code = -1;
    if (ch.waitForData(20000) <= 0 || m.getResponse(&ch, &sb) < 0 || m.getFirstParameter(code) < 0) return -1;
    return code;
}

inline void put32(std::vector<char>& out, uint32_t v) {
    uint32_t n = htonl(v);
    const char* p = reinterpret_cast<const char*>(&n);
    out.insert(out.end(), p, p + 4);
}

}  // namespace zrcoldtest
