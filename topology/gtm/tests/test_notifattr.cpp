// The blocks at the root of every notification builder: each value crosses
// its handler by GET and INITIALIZE only, lists by their header.
#include <gtest/gtest.h>

#include <functional>

#include "gtmnotif.h"

namespace {

using SetHandler = std::function<handlerReturnCode(operationType, ObjectLstSet&)>;
using RefHandler = std::function<handlerReturnCode(operationType, void*&)>;

// Wraps the numbered handlers of a block in lambdas, so that checkSets and checkRefs can put every
// block through the same steps. A value goes in by INITIALIZE, comes back by GET and must still be
// there after the refused operations. Several list objects may point at the same cells along the
// way, and restart() makes the extra ones let go. The last test follows a builder's object link in
// the same manner.
template <class B>
std::vector<SetHandler> changeSets(B& b) {
    // The lambdas hold the block by reference, so it must outlive the returned vector.
    return {[&b](operationType op, ObjectLstSet& v) { return b.handleSet1(op, v); },
            [&b](operationType op, ObjectLstSet& v) { return b.handleSet2(op, v); },
            [&b](operationType op, ObjectLstSet& v) { return b.handleSet3(op, v); },
            [&b](operationType op, ObjectLstSet& v) { return b.handleSet4(op, v); }};
}
// Serves the creation and deletion blocks, for which three set handlers are checked instead of
// four.
template <class B>
std::vector<SetHandler> lifeSets(B& b) {
    return {[&b](operationType op, ObjectLstSet& v) { return b.handleSet1(op, v); },
            [&b](operationType op, ObjectLstSet& v) { return b.handleSet2(op, v); },
            [&b](operationType op, ObjectLstSet& v) { return b.handleSet3(op, v); }};
}
template <class B>
std::vector<RefHandler> refs(B& b) {
    return {[&b](operationType op, void*& v) { return b.handleRef1(op, v); },
            [&b](operationType op, void*& v) { return b.handleRef2(op, v); },
            [&b](operationType op, void*& v) { return b.handleRef3(op, v); }};
}

void checkSets(const char* block, const std::vector<SetHandler>& sets) {
    // Only the addresses of x and y are used; their values are never read here.
    int x = 0, y = 0;
    for (size_t i = 0; i < sets.size(); ++i) {
        SCOPED_TRACE(std::string(block) + " set " + std::to_string(i + 1));
        ObjectLstSet view;
        EXPECT_EQ(HANDLER_DONE, sets[i](GET, view));
        EXPECT_EQ(0, view.length()) << "fresh block, empty list";

        ObjectLstSet given;
        given.append(&x);
        given.append(&y);
        EXPECT_EQ(HANDLER_DONE, sets[i](INITIALIZE, given));
        EXPECT_EQ(HANDLER_DONE, sets[i](GET, view));
        // Comparing cells rather than contents shows that the list crossed by its header: view and
        // given now share the same two cells.
        EXPECT_EQ(given.firstCell(), view.firstCell());
        EXPECT_EQ(given.getLast(), view.getLast());
        EXPECT_EQ(2, view.length());
        // Lets go of the shared cells, so that view does not count as a second owner of them.
        view.restart();

        ObjectLstSet other;
        // The list offered is empty, so an operation that took effect would lose given's first
        // cell and show at the next GET.
        for (operationType op : {REPLACE, ADD, REMOVE, LOCAL_REPLACE})
            EXPECT_EQ(HANDLER_INVALID_OPERATION, sets[i](op, other));
        EXPECT_EQ(HANDLER_DONE, sets[i](GET, view));
        EXPECT_EQ(given.firstCell(), view.firstCell()) << "a refused operation changes nothing";
        view.restart();
        // The block now owns the cells it was given.
        given.restart();
    }
}

void checkRefs(const char* block, const std::vector<RefHandler>& handlers) {
    int x = 0;
    for (size_t i = 0; i < handlers.size(); ++i) {
        SCOPED_TRACE(std::string(block) + " ref " + std::to_string(i + 1));
        void* v = &x;
        EXPECT_EQ(HANDLER_DONE, handlers[i](INITIALIZE, v));
        void* got = nullptr;
        EXPECT_EQ(HANDLER_DONE, handlers[i](GET, got));
        EXPECT_EQ(&x, got);
        // Null differs from &x, so a REPLACE or ADD that got through would be seen in the next
        // GET.
        void* other = nullptr;
        EXPECT_EQ(HANDLER_INVALID_OPERATION, handlers[i](REPLACE, other));
        EXPECT_EQ(HANDLER_INVALID_OPERATION, handlers[i](ADD, other));
        EXPECT_EQ(HANDLER_DONE, handlers[i](GET, got));
        EXPECT_EQ(&x, got);
    }
}

TEST(NotifBlocks, ValuesCrossByGetAndInitializeOnly) {
    NotifAVCAttr avc;
    NotifSCAttr sc;
    NotifOCAttr oc;
    NotifODAttr od;
    checkSets("AVC", changeSets(avc));
    checkSets("SC", changeSets(sc));
    checkSets("OC", lifeSets(oc));
    checkSets("OD", lifeSets(od));
    checkRefs("AVC", refs(avc));
    checkRefs("OC", refs(oc));

    NotifCommonAttr common;
    // The common block's set handlers have names of their own, so its list is written out here
    // instead of coming from a helper.
    checkSets("common", {[&](operationType op, ObjectLstSet& v) { return common.handleSet(op, v); },
                         [&](operationType op, ObjectLstSet& v) { return common.handleKeyedLst1(op, v); },
                         [&](operationType op, ObjectLstSet& v) { return common.handleKeyedLst2(op, v); }});
    checkRefs("common", refs(common));
    // The same object through its base type, to reach the two pointer handlers declared at the
    // root.
    NotifBaseAttr& root = common;
    checkRefs("root", {[&](operationType op, void*& v) { return root.handleRef1(op, v); },
                       [&](operationType op, void*& v) { return root.handleRef2(op, v); }});
}

TEST(NotifBlocks, TheLinkIsTheCommonBlocksAndClearingItLeavesTheName) {
    // Declared before the builder, so the name is destroyed after it and the link never outlives
    // its target.
    Dn dn(VERTEX_NAME_BINDING);
    Vertex7603AVC builder;
    // The common block is a base of the builder, so a link set through this reference must appear
    // in builder.builderLink.
    NotifCommonAttr& common = builder;
    EXPECT_FALSE(attrNotifEnabled(&common));
    Dn* value = &dn;
    EXPECT_EQ(HANDLER_DONE, common.handleDnLink(INITIALIZE, value));
    EXPECT_EQ(&dn, builder.builderLink);
    // A builder counts as enabled while it has a link: false before INITIALIZE, true here and
    // false again after clearDnLink().
    EXPECT_TRUE(attrNotifEnabled(&builder));
    Dn* got = nullptr;
    EXPECT_EQ(HANDLER_DONE, common.handleDnLink(GET, got));
    EXPECT_EQ(&dn, got);
    EXPECT_EQ(HANDLER_INVALID_OPERATION, common.handleDnLink(REMOVE, got));
    common.clearDnLink();
    EXPECT_FALSE(attrNotifEnabled(&builder));
    // Reads the name after the link is cleared, to show that clearing it neither resets nor
    // deletes the name.
    EXPECT_EQ(VERTEX_NAME_BINDING, dn.getNameBinding());
}

}  // namespace
