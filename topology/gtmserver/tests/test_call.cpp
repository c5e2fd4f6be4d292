// Opening a session without waiting on the manager: against a manager
// forked from the test, a socket nobody listens on, and a listener that
// takes calls but never answers them (a stopped manager).
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>

#include "echodispatcher.h"
#include "forkdaemon.h"
#include "gtmcall.h"
#include "qztest.h"
#include "sessionentries.h"
#include "zrotsession.h"

namespace {

const char* const kSilent = "/usr/QZ/sockets/silent.socket";

// A listening socket that is never accepted from: calls wait in its queue.
int silentListener(const char* path) {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    std::strncpy(sa.sun_path, path, sizeof sa.sun_path - 1);
    unlink(path);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || listen(fd, 8) != 0) return -1;
    return fd;
}

// The first row's name of a query, or the query's code.
std::string ask(TopoMgrSessionAppl& s, const std::string& name) {
    TopoTables t(&s);
    EntryLst result;
    Entry q = gtmtest::vertex(name, gtmGet);
    gtmReturnCode rc = t.queryEntry(q, result, gtmQueryTable);
    result.reset();
    std::string got = rc != 0 ? "code " + std::to_string(rc)
                              : result() != nullptr ? gtmtest::EchoDispatcher::name(*result()) : "";
    result.freeUp();
    return got;
}

TEST(GtmCall, OpensASpecialApplicationsSessionThatTheManagerServes) {
    pid_t manager = gtmtest::forkDaemon("gtmsrv", [](std::shared_ptr<void>&) { return new gtmtest::EchoDispatcher; });
    ASSERT_GT(manager, 0);
    ASSERT_TRUE(qztest::waitForUnixSocket(gtmtest::kManagerSocket, 20000));
    std::string why;
    std::unique_ptr<TopoMgrSessionAppl> s(gtmOpenWithin(gtmtest::kManagerSocket, 20000, &why));
    ASSERT_NE(nullptr, s) << why;
    EXPECT_EQ("appl 1", ask(*s, "")) << "the manager took it for another kind of application";
    // Its notification line is the one the loop is to watch.
    Entry all = gtmtest::subscription(0x7FFF, TRAP_ON_7603);
    ASSERT_EQ(0, s->setNotif(all));
    ask(*s, "");  // the subscription is in
    Entry v = gtmtest::vertex("v1", gtmCreate);
    ASSERT_EQ(0, s->send7603Trap(v));
    pollfd p = {s->getSocketId(), POLLIN, 0};
    EXPECT_EQ(1, poll(&p, 1, 20000)) << "no notification on the line the session gives";
    s.reset();
    qztest::stopProgram(manager);
}

// A call that cannot be made, or that nobody answers: each ends with its
// reason, and stepping it never waits.
TEST(GtmCall, EndsWithItsReasonWhenNobodyListensOrNobodyAnswers) {
    {
        GtmCall call("/usr/QZ/sockets/nobody.socket");
        EXPECT_TRUE(call.failed());
        EXPECT_NE(std::string::npos, call.why().find("connect")) << call.why();
        EXPECT_EQ(-1, call.fd());
        EXPECT_EQ(nullptr, call.take());
    }
    int listener = silentListener(kSilent);
    ASSERT_GE(listener, 0);
    {
        GtmCall call(kSilent);
        ASSERT_FALSE(call.failed()) << call.why();
        // Its opening word goes into the queue; then it waits for an
        // answer, and asking it to step again does not block.
        for (int i = 0; i < 3 && call.events() == POLLOUT; ++i) call.advance();
        EXPECT_EQ(POLLIN, call.events());
        for (int i = 0; i < 3; ++i) call.advance();
        EXPECT_FALSE(call.done());
        EXPECT_FALSE(call.failed());
    }
    std::string why;
    EXPECT_EQ(nullptr, gtmOpenWithin(kSilent, 200, &why));
    EXPECT_NE(std::string::npos, why.find("no answer")) << why;
    close(listener);
    unlink(kSilent);
    // A manager gone mid-call (its side closed) ends the call too.
    listener = silentListener(kSilent);
    ASSERT_GE(listener, 0);
    GtmCall call(kSilent);
    int served = accept(listener, nullptr, nullptr);
    ASSERT_GE(served, 0);
    close(served);
    ASSERT_TRUE(qztest::eventually([&] {
        call.advance();
        return call.failed();
    }, 20000));
    EXPECT_FALSE(call.why().empty());
    close(listener);
}

}  // namespace
