// The daemon's connection table: entries per channel, removal by kind of
// event, rebinding at shift-in, and the list of a session's processes.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "zrsdaemon.h"

namespace {

// A connected channel whose id the table can use as key.
struct Line {
    Line() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        ch = std::make_unique<_MsgChannel>(new _phoneline(fds[0]));
        peer = fds[1];
    }
    ~Line() { close(peer); }
    std::unique_ptr<_MsgChannel> ch;
    int peer = -1;
};

ZRSLogInfo session(const char* login, const char* id, const char* host) {
    ZRSLogInfo info;
    memset(&info, 0, sizeof info);
    strcpy(info.zrlogin, login);
    strcpy(info.client_id, id);
    strcpy(info.client_host, host);
    return info;
}

class ConnectionTable : public ::testing::Test {
protected:
    void TearDown() override { zrs_destroyConnectxnTable(); }

    ZRSConnectxn* add(Line& line, ZRUser* user = nullptr, const char* proc = "", int pid = 0, int qzw = 0) {
        auto* c = new ZRSConnectxn;
        EXPECT_EQ(c->addConnectxn(line.ch.get(), GSS_C_NO_CONTEXT), 0);
        c->setZRUser(user);
        c->setProcname(proc);
        c->setProcId(pid);
        c->setisQZwProc(qzw);
        return c;
    }
    static std::unique_ptr<ZRUser> user(const char* id, const ZRSLogInfo& info) {
        auto u = std::make_unique<ZRUser>(id);
        u->setLoginValues(info);
        return u;
    }
    static bool has(Line& l) { return zrs_findConnectxn(l.ch->id()) != nullptr; }
};

TEST_F(ConnectionTable, SecondEntryForAChannelIsRefused) {
    Line a;
    add(a);
    ZRSConnectxn second;
    EXPECT_EQ(second.addConnectxn(a.ch.get(), GSS_C_NO_CONTEXT), 66);
    EXPECT_EQ(connectxn_tab->size(), 1);
    EXPECT_EQ(zrs_getClientHandle(a.ch.get()), GSS_C_NO_CONTEXT);
}

TEST_F(ConnectionTable, EmptyTableIsLeftAlone) {
    Line a;
    testing::internal::CaptureStdout();
    for (int kind : {SERVER_t, LOGIN_t, LOGOUT_t, PROCESS_t, PROCESS_KILLED_t, FORCE_t})
        zrs_deleteConnectxns(kind, a.ch.get(), nullptr, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(zrs_getClientHandle(a.ch.get()), GSS_C_NO_CONTEXT);
}

TEST_F(ConnectionTable, RemovalByKindOfEvent) {
    const ZRSLogInfo alice = session("alice", "root", "station1");
    const ZRSLogInfo bob = session("bob", "root", "station1");
    struct Case {
        const char* what;
        int kind;
        int from;                    // index of the channel the request came on
        std::vector<bool> remaining; // alice x3, bob, unbound
    } cases[] = {
        {"logout keeps the requesting channel", LOGOUT_t, 1, {false, true, false, true, true}},
        {"forced log-off leaves none of the session", FORCE_t, 1, {false, false, false, true, true}},
        {"process end removes its own entry", PROCESS_t, 2, {true, true, false, true, true}},
        {"killed process likewise", PROCESS_KILLED_t, 4, {true, true, true, true, false}},
        {"reload keeps every entry", SERVER_t, 0, {true, true, true, true, true}},
        {"a login is no reason to delete", LOGIN_t, 0, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto ua = user("alice", alice);
        auto ub = user("bob", bob);
        Line lines[5];
        add(lines[0], ua.get());
        add(lines[1], ua.get());
        add(lines[2], ua.get());
        add(lines[3], ub.get());
        add(lines[4]);
        testing::internal::CaptureStdout();
        zrs_deleteConnectxns(c.kind, lines[c.from].ch.get(), &alice, -1);
        const std::string out = testing::internal::GetCapturedStdout();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(has(lines[i]), c.remaining[i]) << i;
        if (c.kind == LOGIN_t) {
            EXPECT_EQ(out, "Invalid delete connectxn request\n.");
        }
        zrs_destroyConnectxnTable();
    }
}

TEST_F(ConnectionTable, ShiftInRebindsEveryEntryOfTheOldUser) {
    const ZRSLogInfo alice = session("alice", "root", "station1");
    auto ua = user("alice", alice);
    auto ub = user("bob", session("bob", "root", "station1"));
    Line a, b, c;
    ZRSConnectxn* ea = add(a, ua.get());
    ZRSConnectxn* eb = add(b, ua.get());
    ZRSConnectxn* ec = add(c);
    zrs_replaceUserConnectxns(a.ch.get(), ua.get(), ub.get());
    EXPECT_EQ(ea->getUserProfile(), ub.get());
    EXPECT_EQ(eb->getUserProfile(), ub.get());
    EXPECT_EQ(ec->getUserProfile(), nullptr);
    zrs_setLoginZRUser(c.ch.get(), ua.get());
    EXPECT_EQ(ec->getUserProfile(), ua.get());
}

TEST_F(ConnectionTable, ProcessListOfASession) {
    const ZRSLogInfo alice = session("alice", "root", "station1");
    auto ua = user("alice", alice);
    auto other = user("alice", session("alice", "root", "station2"));
    Line l[6];
    add(l[0], ua.get(), "abc", 123);
    add(l[1], ua.get(), "defg", 456);
    add(l[2], ua.get(), "qzw_binary", 777, 1);  // started by the map program
    add(l[3], ua.get(), "zrauth", 778);         // the log-on program itself
    add(l[4], ua.get(), "", 779);               // never announced
    add(l[5], other.get(), "abc", 999);         // another session
    char buf[64];
    memset(buf, '#', sizeof buf);
    int count = 0, used = 0;
    zrs_generateProcList(alice, buf, sizeof buf, count, used);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(used, 17);
    EXPECT_EQ(std::string(buf, 17), std::string("123\0abc\0" "456\0defg\0", 17));
    std::vector<ZRSProcEntry> back;
    ASSERT_EQ(zrs_parseProcList(buf, used, count, back), 0);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].pid, 456);
    EXPECT_EQ(back[1].name, "defg");

    // An entry that does not fit is left out whole; nothing is written past
    // the buffer.
    memset(buf, '#', sizeof buf);
    count = 0;
    used = 0;
    zrs_generateProcList(alice, buf, 10, count, used);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(used, 8);
    EXPECT_EQ(buf[8], '#');
}

TEST_F(ConnectionTable, ProcessNameIsCutAt255) {
    Line a;
    ZRSConnectxn* e = add(a);
    e->setProcname(std::string(300, 'p').c_str());
    EXPECT_EQ(strlen(e->getProcessName()), 255u);
}

}  // namespace
