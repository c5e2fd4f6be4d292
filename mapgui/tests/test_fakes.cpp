// Generated fakes record every call with its arguments and answer what the
// test scripted: queued values in order, or a handler that sees the object
// and the arguments; value-initialised results otherwise.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "appmgr/AppManager.h"
#include "classes/LayoutConstraints.h"
#include "classes/PtrList.h"
#include "classes/ScrolledBox.h"
#include "model/Exit.h"
#include "registration/MenuBarManager.h"
#include "registration/ObjMenuManager.h"
#include "registration/ToolPalManager.h"
#include "registration/XTimer.h"
#include "qzguitest_fakes.h"

namespace {

struct Fakes : ::testing::Test {
    void SetUp() override { qzfake::clear(); }
};

TEST_F(Fakes, FreeFunctionsRecordTheirArgumentsAndAnswerQueuedValues) {
    PtrList list{};
    qzfake::returns("ptrListCount", 3);
    qzfake::returns("ptrListCount", 7);
    EXPECT_EQ(3, ptrListCount(&list));
    EXPECT_EQ(7, ptrListCount(&list));
    EXPECT_EQ(0, ptrListCount(&list));   // nothing queued: value-initialised
    EXPECT_EQ(nullptr, ptrListFirst(&list));
    ASSERT_EQ(4u, qzfake::calls().size());
    char buf[32];
    snprintf(buf, sizeof buf, "%p", static_cast<void*>(&list));
    EXPECT_EQ("ptrListCount(" + std::string(buf) + ")", qzfake::calls()[0].text());
    EXPECT_EQ(3u, qzfake::callsTo("ptrListCount").size());
}

TEST_F(Fakes, AHandlerSeesTheArgumentsAndDecides) {
    qzfake::onCall<int, PtrList*, void*>("ptrListRemove", [](const void* self, PtrList* l, void* data) {
        EXPECT_EQ(nullptr, self);
        return l && data == l ? 0 : 5;
    });
    PtrList list{};
    EXPECT_EQ(0, ptrListRemove(&list, &list));
    EXPECT_EQ(5, ptrListRemove(&list, nullptr));
    EXPECT_EQ(2u, qzfake::callsTo("ptrListRemove").size());
    EXPECT_EQ("null", qzfake::callsTo("ptrListRemove")[1].args[1]);
}

TEST_F(Fakes, MembersRecordTheirObjectAndTextArguments) {
    Background bg{};
    ColourCode cc{};
    LayoutConstraints w(nullptr, 3, 1, WindowGeometry{10, 20, 0}, bg, cc);
    qzfake::onCall<int, const WindowGeometry*, Widget>(
        "LayoutConstraints::setGeometry", [&](const void* self, const WindowGeometry* g, Widget) {
            EXPECT_EQ(&w, self);
            return static_cast<int>(g->widthPercent);
        });
    WindowGeometry g{42, 0, 0};
    EXPECT_EQ(42, w.setGeometry(&g, nullptr));   // a virtual slot reaches the fake too
    EXPECT_EQ(0, w.setAttachment(nullptr, 2, 3, 4, 5, nullptr));
    std::vector<qzfake::Call> ctor = qzfake::callsTo("LayoutConstraints::LayoutConstraints");
    ASSERT_EQ(1u, ctor.size());
    EXPECT_EQ(&w, ctor[0].self);
    EXPECT_EQ((std::vector<std::string>{"null", "3", "1", "{...}", "{...}", "{...}"}), ctor[0].args);
    EXPECT_EQ((std::vector<std::string>{"null", "2", "3", "4", "5", "null"}),
              qzfake::callsTo("LayoutConstraints::setAttachment")[0].args);
    // An object built by a fake constructor reads as empty.
    EXPECT_EQ(0u, w.managedCount);
    EXPECT_EQ(nullptr, w.name);
}

TEST_F(Fakes, AFunctionThatNeverReturnsIsRecordedAndThrows) {
    EXPECT_THROW(outOfMemory("allocObjectIdList"), qzfake::NoReturn);
    EXPECT_EQ("outOfMemory(\"allocObjectIdList\")", qzfake::calls().at(0).text());
}

// Xt hands an event handler a pointer to a one-byte flag; read as a string it
// would run past the byte (the sanitizer sees it on the heap).
TEST_F(Fakes, AFlagPointerIsRecordedByItsAddressNotReadAsAString) {
    auto flag = std::make_unique<Boolean>(True);
    scrolledResizedCallback(nullptr, nullptr, nullptr, flag.get());
    char buf[32];
    snprintf(buf, sizeof buf, "%p", static_cast<void*>(flag.get()));
    ASSERT_EQ(1u, qzfake::calls().size());
    EXPECT_EQ("scrolledResizedCallback(null, null, null, " + std::string(buf) + ")", qzfake::calls()[0].text());
}

// A global the header declares as a reference to a class's static member is
// that member in the fake too: a test setting either sees it through the
// other, as with the real code.
template <class T>
void expectOneStore(const char* what, T*& global, T*& member) {
    EXPECT_EQ(&member, &global) << what;
    alignas(std::max_align_t) static unsigned char somewhere[1];
    T* marker = static_cast<T*>(static_cast<void*>(somewhere));
    member = marker;
    EXPECT_EQ(marker, global) << what << ": set through the member";
    global = nullptr;
    EXPECT_EQ(nullptr, member) << what << ": cleared through the global";
}

TEST_F(Fakes, AGlobalBoundToAStaticMemberSharesItsStore) {
    expectOneStore("appmgr", appmgr, AppManager::appmgr);
    expectOneStore("menumgr", menumgr, MenuBarManager::menumgr);
    expectOneStore("objmenumgr", objmenumgr, ObjMenuManager::objmenumgr);
    expectOneStore("toolmgr", toolmgr, ToolPalManager::toolmgr);
    expectOneStore("xtimer", xtimer, XTimer::xtimer);
}

}  // namespace
