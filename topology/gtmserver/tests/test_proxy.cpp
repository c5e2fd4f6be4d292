// The proxy dispatcher for real: a manager (a dispatcher that echoes
// updates as notifications) and a proxy daemon that is its special
// application, both forked from the test; applications talk to the proxy
// on its own socket.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "echodispatcher.h"
#include "forkdaemon.h"
#include "gtmdn.h"
#include "gtmproxy.h"
#include "sessionentries.h"
#include "qztest.h"
#include "zrotsession.h"

namespace {

const char* const kProxySocket = "/usr/QZ/sockets/xxmd.socket";
const char* const kMirror = "/usr/QZ/log/mirror.txt";

using gtmtest::subscription;
using gtmtest::vertex;

class Proxy : public ::testing::Test {
protected:
    void SetUp() override {
        manager_ = gtmtest::forkDaemon("gtmsrv", [](std::shared_ptr<void>&) { return new gtmtest::EchoDispatcher; });
        ASSERT_GT(manager_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(gtmtest::kManagerSocket, 20000));
        proxy_ = gtmtest::forkDaemon("xxmdtest", [](std::shared_ptr<void>&) -> TMSDispatcherFather* {
            TopoMgrSessionAppl* s = new TopoMgrSessionAppl(specialAppl, nullptr, -1, nullptr);
            if (GtmGetError() != 0) _exit(6);
            XxmapDispatcher* d = new XxmapDispatcher(s);
            // The mirror writes each notification's name where a reader of
            // the object database would look, before anyone is told.
            d->mirror = [](Entry& e) {
                FILE* f = fopen(kMirror, "a");
                if (f == nullptr) return;
                fprintf(f, "%s\n", gtmtest::EchoDispatcher::name(e).c_str());
                fclose(f);
            };
            if (d->start() != 0) _exit(7);
            return d;
        }, kProxySocket);
        ASSERT_GT(proxy_, 0);
        ASSERT_TRUE(qztest::waitForUnixSocket(kProxySocket, 20000)) << qztest::readFile("/usr/QZ/log/xxmdtest.log");
    }
    void TearDown() override {
        for (pid_t* p : {&proxy_, &manager_})
            if (*p > 0) {
                int st = qztest::stopProgram(*p);
                EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
            }
    }
    std::unique_ptr<TopoMgrSessionAppl> session() {
        std::unique_ptr<TopoMgrSessionAppl> s(new TopoMgrSessionAppl(noDataStorageAppl, kProxySocket, -1, nullptr));
        EXPECT_EQ(0, GtmGetError());
        return s;
    }
    std::vector<std::string> query(TopoMgrSessionAppl& s, const std::string& name, gtmReturnCode* rc = nullptr) {
        TopoTables t(&s);
        EntryLst result;
        Entry q = vertex(name, gtmGet);
        gtmReturnCode r = t.queryEntry(q, result, gtmQueryTable);
        if (rc != nullptr) *rc = r;
        std::vector<std::string> out;
        result.reset();
        for (Entry* e; (e = result++) != nullptr;) out.push_back(gtmtest::EchoDispatcher::name(*e));
        result.freeUp();
        return out;
    }
    // The next notification's name, and what the mirror held when it came.
    std::string nextNotification(TopoMgrSessionAppl& s, std::string* mirrored) {
        std::string name;
        qztest::eventually([&] {
            EntryLst* got = nullptr;
            if (s.recvNotif(got) == 0 && got != nullptr && got->length() > 0) {
                if (mirrored != nullptr) *mirrored = qztest::readFile(kMirror);
                got->reset();
                name = gtmtest::EchoDispatcher::name(*(*got)());
            }
            if (got != nullptr) got->freeUp();
            delete got;
            return !name.empty();
        }, 20000);
        return name;
    }
    pid_t manager_ = -1, proxy_ = -1;
};

TEST_F(Proxy, UpdatesGoToTheManagerAndNotificationsAreMirroredBeforeTheyReachTheSessions) {
    auto watcher = session();
    Entry all = subscription(0x7FFF, TRAP_ON_7603);
    ASSERT_EQ(0, watcher->setNotif(all));
    query(*watcher, "");  // the subscription is in
    auto writer = session();
    Entry e = vertex("v1", gtmCreate);
    ASSERT_EQ(0, writer->send7603Trap(e));
    std::string mirrored;
    EXPECT_EQ("v1", nextNotification(*watcher, &mirrored));
    EXPECT_EQ("v1\n", mirrored);

    // A session's subscription stays the proxy's business: turning
    // creations off for one session does not turn them off for the proxy.
    auto deaf = session();
    Entry off = subscription(0x1, TRAP_OFF_7603);
    ASSERT_EQ(0, deaf->setNotif(off));
    query(*deaf, "");
    Entry e2 = vertex("v2", gtmCreate);
    ASSERT_EQ(0, writer->send7603Trap(e2));
    EXPECT_EQ("v2", nextNotification(*watcher, nullptr));
}

// Queries are the manager's answers: its rows with their more flags, and
// its empty answer as the empty reply.
TEST_F(Proxy, QueriesAreAnsweredByTheManager) {
    auto s = session();
    EXPECT_EQ((std::vector<std::string>{"appl 1"}), query(*s, "")) << "the proxy asks as the special application";
    EXPECT_EQ((std::vector<std::string>{"appl 1 0", "appl 1 1", "appl 1 2"}), query(*s, "three"));
    gtmReturnCode rc = -1;
    EXPECT_TRUE(query(*s, "none", &rc).empty());
    EXPECT_EQ(0, rc);
}

TEST_F(Proxy, TheProxyEndsWithStatusOneWhenTheManagerGoes) {
    int st = qztest::stopProgram(manager_);
    manager_ = -1;
    ASSERT_TRUE(WIFEXITED(st)) << st;
    st = qztest::waitExit(proxy_, 20000);
    proxy_ = -1;
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 1) << st << "\n" << qztest::readFile("/usr/QZ/log/xxmdtest.log");
}

}  // namespace
