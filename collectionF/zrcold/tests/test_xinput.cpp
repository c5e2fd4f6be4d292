// The collection API's Xt binding under a real X server: notifications
// caused by another client reach the callbacks from the Xt loop's own
// dispatch, a broken notification channel is reported there, and closing
// takes the input out of the loop.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zrcold_fixture.h"
// X's headers last: their macros (None, Bool, ...) would break GoogleTest's.
#include "qzguitest.h"
#include "zrcollectionx.h"

namespace {

using zrcoldtest::RawClient;

// What the callbacks saw, and whether each ran inside the Xt dispatch.
std::vector<std::string> seen;
bool inXtDispatch = false;
bool calledOutsideXt = false;
int listedInCallback = -1;

void record(void* data, zrCollectionEvent ev, void* payload) {
    if (!inXtDispatch) calledOutsideXt = true;
    std::string what = std::string(static_cast<const char*>(data)) + ":" + std::to_string(ev);
    if ((ev == 1 || ev == 2 || ev == 4) && payload) {
        auto* l = static_cast<zrCollectionList*>(payload);
        for (int i = 0; i < l->count; ++i) what += std::string(" ") + l->collections[i].name;
    } else if ((ev == 16 || ev == 32) && payload) {
        auto* c = static_cast<zrCollectionChangeList*>(payload);
        what += std::string(" ") + c->collection + "/" + std::to_string(c->list ? c->list->count : 0);
        zrCollectionFreeChangeList(c);
    } else if (ev == 64) {
        what += " code " + std::to_string(static_cast<int>(reinterpret_cast<long>(payload)));
    }
    seen.push_back(what);
}

// Like record, and asks the daemon from inside the callback, as a program
// refreshing its list does.
void recordAndList(void* data, zrCollectionEvent ev, void* payload) {
    record(data, ev, payload);
    zrCollectionList* all = zrCollectionListCollections();
    listedInCallback = all ? all->count : 0;
    zrCollectionFreeList(all);
}

class XInput : public zrcoldtest::Zrcold {
protected:
    void SetUp() override {
        seen.clear();
        calledOutsideXt = false;
        listedInCallback = -1;
        zrcoldtest::Zrcold::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(x_.start(qzgui::ScreenSetup::bare(320, 240))) << x_.error();
        XtToolkitInitialize();
        app_ = XtCreateApplicationContext();
        int argc = 0;
        dpy_ = XtOpenDisplay(app_, x_.display().c_str(), "xinputtest", "XInputTest", nullptr, 0, &argc, nullptr);
        ASSERT_NE(nullptr, dpy_) << x_.display();
    }
    void TearDown() override {
        zrCollectionXDone();
        if (app_) XtDestroyApplicationContext(app_);   // closes the display too
        zrcoldtest::Zrcold::TearDown();
    }

    // Runs the Xt loop as a program's main loop does until pred holds; a
    // timer ends the wait after 20 s so that a lost notification fails the
    // test instead of hanging it, and an alarm ends the process should the
    // loop itself never come back (it spins inside Xt on a descriptor that
    // was closed under it).
    template <class Pred>
    bool pumpUntil(Pred pred) {
        alarm(60);
        bool expired = false;
        XtIntervalId t = XtAppAddTimeOut(
            app_, 20000, [](XtPointer p, XtIntervalId*) { *static_cast<bool*>(p) = true; }, &expired);
        while (!pred() && !expired) {
            inXtDispatch = true;
            XtAppProcessEvent(app_, XtIMAll);
            inXtDispatch = false;
        }
        if (!expired) XtRemoveTimeOut(t);
        alarm(0);
        return pred();
    }
    bool pumpUntilSeen(size_t n) {
        return pumpUntil([n] { return seen.size() >= n; });
    }

    // The other client's request, answered within 20 s.
    int ask(RawClient& other, int type, std::vector<std::string> texts, bool withForce) {
        _APiMsg m(type);
        for (const std::string& t : texts) m.setParameter(t.c_str(), dynamicParm);
        if (withForce) m.setParameter(0, dynamicParm);
        if (m.send(&other.req) < 0) return -1;
        return zrcoldtest::replyCode(other.req, m);
    }

    qzgui::Xvfb x_;
    XtAppContext app_ = nullptr;
    Display* dpy_ = nullptr;
};

TEST_F(XInput, AnotherClientsChangesRunTheCallbacksFromTheXtLoop) {
    int fd = zrCollectionXOpen(app_);
    ASSERT_GE(fd, 0) << zrCollectionErrorMsg(zrCollectionError());
    EXPECT_EQ(zrCollectionGetFd(), fd);
    ASSERT_EQ(0, zrCollectionAddCallback(zrCollectionAdded, recordAndList, const_cast<char*>("all")));
    ASSERT_EQ(0, zrCollectionAddCallback(zrCollectionModified, record, const_cast<char*>("all")));
    ASSERT_EQ(0, zrCollectionAddCallback(zrCollectionDeleted, record, const_cast<char*>("all")));
    char* nm[] = {const_cast<char*>("routers")};
    zrCollectionNameList names{1, nm};
    ASSERT_EQ(0, zrCollectionAddCollCallback(zrCollectionObjAdded, &names, record, const_cast<char*>("mine")));

    RawClient other(port_);
    ASSERT_TRUE(other.ok);
    ASSERT_EQ(0, ask(other, ZRCOL_MSG_ADD, {"routers", "", "isRouter = true"}, true));
    ASSERT_TRUE(pumpUntilSeen(2));
    EXPECT_EQ(1, listedInCallback);   // a request made from inside the callback
    ASSERT_EQ(0, ask(other, ZRCOL_MSG_MODIFY, {"routers", "d", "ifcount = 12"}, false));
    ASSERT_TRUE(pumpUntilSeen(3));
    ASSERT_EQ(0, ask(other, ZRCOL_MSG_DELETE, {"routers"}, true));
    ASSERT_TRUE(pumpUntilSeen(4));
    EXPECT_EQ((std::vector<std::string>{"all:1 routers", "mine:16 routers/2", "all:4 routers", "all:2 routers"}),
              seen);
    EXPECT_FALSE(calledOutsideXt);

    // A notification waits on the descriptor and the loop sees it...
    ASSERT_EQ(0, ask(other, ZRCOL_MSG_ADD, {"late", "", "isRouter = false"}, true));
    pollfd pf{fd, POLLIN, 0};
    ASSERT_EQ(1, poll(&pf, 1, 20000));
    EXPECT_NE(0u, XtAppPending(app_) & XtIMAlternateInput);
    // ...until the API is closed: then the loop no longer watches that
    // descriptor, even when its number comes back readable.
    ASSERT_EQ(0, zrCollectionXDone());
    int p[2];
    ASSERT_EQ(0, pipe(p));
    ASSERT_EQ(1, write(p[1], "x", 1));
    ASSERT_EQ(fd, dup2(p[0], fd));
    EXPECT_EQ(0u, XtAppPending(app_) & XtIMAlternateInput);
    while (XtAppPending(app_)) XtAppProcessEvent(app_, XtIMAll);
    EXPECT_EQ(4u, seen.size());
    close(fd);
    close(p[0]);
    close(p[1]);
}

TEST_F(XInput, ABrokenNotificationChannelIsReportedOnceAndLeavesTheLoop) {
    ASSERT_GE(zrCollectionXOpen(app_), 0);
    ASSERT_EQ(0, zrCollectionAddCallback(zrCollectionError_, record, const_cast<char*>("err")));
    qztest::stopProgram(pid_);
    pid_ = -1;
    ASSERT_TRUE(pumpUntilSeen(1));
    EXPECT_EQ((std::vector<std::string>{"err:64 code 5"}), seen);
    EXPECT_FALSE(calledOutsideXt);
    EXPECT_EQ(0u, XtAppPending(app_) & XtIMAlternateInput);
    EXPECT_EQ(0, zrCollectionXDone());
}

TEST_F(XInput, AFailedOpenAddsNoInput) {
    ASSERT_GE(zrCollectionOpen(), 0);
    EXPECT_EQ(-1, zrCollectionXOpen(app_));
    EXPECT_EQ(1, zrCollectionError());
    EXPECT_EQ(0, _zrcollinfo->inputId);
}

}  // namespace
