// The in-process session of the model's own process: updates sent through
// it reach the model, queries are answered with entries of the caller's
// own; the transport's trivial answers are what its callers rely on.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gtmdn.h"
#include "gtmmodelserver.h"
#include "gtmnametree.h"
#include "gtmnotifqueue.h"
#include "zrotsession.h"

namespace {

OctetString* str(const std::string& t) { return new OctetString(t.data(), static_cast<unsigned int>(t.size())); }

Entry vertex(const std::string& name, gtmNotification notif) {
    Entry e;
    e.setTableId(vertexTableId);
    e.setNotifId(notif);
    e.setNameBinding(VERTEX_NAME_BINDING);
    e.setValidAttributes(0x3 | 0x8);
    e.getRow().vertexEntry.vertexProtocol = 6;
    e.getRow().vertexEntry.vertexName = str(name);
    e.getRow().vertexEntry.label = str("label of " + name);
    return e;
}

TEST(InProcess, UpdatesReachTheModelAndAnswersAreTheCallersOwn) {
    {
        TMSDispatcher disp(nullptr);
        ASSERT_EQ(0, disp.init());
        TopoMgrSessionAppl ds(dataStorageAppl, nullptr, -1, nullptr);
        for (const char* n : {"p", "q"}) {
            Entry e = vertex(n, gtmCreate);
            ASSERT_EQ(0, ds.send7603Trap(e));
        }
        Entry q;
        q.setTableId(vertexTableId);
        q.setNotifId(gtmGet);
        q.setValidAttributes(0);
        EntryLst* answers = nullptr;
        ASSERT_EQ(0, ds.callGtm(q, answers));
        ASSERT_NE(nullptr, answers);
        EXPECT_EQ(2, answers->length());
        // Freed as the caller's own while the model stands: nothing of the
        // model's goes with them (AddressSanitizer sees it otherwise).
        answers->freeUp();
        delete answers;
        ASSERT_EQ(0, ds.callGtm(q, answers));
        EXPECT_EQ(2, answers->length());
        answers->freeUp();
        delete answers;

        // An in-process session has no subscription to set.
        Entry sub;
        sub.setTableId(trapGenerationId);
        sub.setNotifId(gtmSet);
        EXPECT_EQ(gtmCode(GTM_INVALID_OPERATION), ds.send7603Trap(sub));
    }
    // The dispatcher gone, the transport finds nothing and drops updates.
    TopoMgrSessionAppl ds(dataStorageAppl, nullptr, -1, nullptr);
    Entry e = vertex("r", gtmCreate);
    EXPECT_EQ(0, ds.send7603Trap(e));
    Entry q = vertex("r", gtmGet);
    EntryLst* answers = nullptr;
    ASSERT_EQ(0, ds.callGtm(q, answers));
    EXPECT_EQ(0, answers->length());
    delete answers;
    _rootName.removeSubtree();
    notifQueueClear();
}

TEST(InProcess, TheTransportsTrivialAnswers) {
    TMSTranspDS ds;
    EXPECT_EQ(0, ds.getSocketId()) << "0, not -1";
    Entry* e = reinterpret_cast<Entry*>(&ds);
    EXPECT_EQ(0, ds.recvIndex(e));
    EXPECT_EQ(nullptr, e);
    bufferTypeTMS* b = reinterpret_cast<bufferTypeTMS*>(&ds);
    EXPECT_EQ(0, ds.recvBufferAssync(b));
    EXPECT_EQ(nullptr, b);
    EntryLst* l = nullptr;
    EXPECT_EQ(0, ds.recvEntryLst(l));
    ASSERT_NE(nullptr, l);
    EXPECT_EQ(0, l->length());
    delete l;
    TopoMgrSessionGtm none;
    EXPECT_EQ(-1, none.getSocketId());
}

}  // namespace
