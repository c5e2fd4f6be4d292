// The accessors of the map model's records: every state bit's test, set and
// clear on a record of the class's own, the truth-value setters, the record
// fields behind the getters, and the tests that look at the record handle
// before the bit. The classes' constructors are fakes here, so each object
// gets its record from the test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layout/MapDbRecords.h"
#include "model/Clipboard.h"
#include "model/ConnSymbol.h"
#include "model/IconSymbol.h"
#include "model/MapObject.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzguitest_fakes.h"

namespace {

// One bit of a state word and the operations on it (null: none for it).
template <class T>
struct BitCase {
    const char* name;
    unsigned int bit;
    // A test answers with the masked word, not with 0 or 1: for bit 0x8 a set bit is reported as
    // 8, and checkBits compares with exactly that.
    unsigned int (T::*test)() const;
    void (T::*set)();
    void (T::*clear)();
    // Takes a truth value, so each nonzero argument must count as "set".
    void (T::*setTo)(int);
};

// Each bit alone in a word that has every other bit set, and in an empty
// word: set and clear touch their bit only, the test masks it out.
template <class T, class R>
void checkBits(T& object, R* record, const std::vector<BitCase<T>>& cases) {
    for (const BitCase<T>& c : cases) {
        // For bit 0x8 the two rounds start from 0 and from 0xFFFFFFF7. The first shows a bit that
        // is set by mistake, the second one that is lost by mistake.
        for (unsigned int others : {0u, ~c.bit}) {
            record->state = others;
            if (c.test) {
                // In the second round the 31 other bits are on, so a test that forgets its mask
                // answers nonzero here.
                EXPECT_EQ(0u, (object.*c.test)()) << c.name;
            }
            if (c.set) {
                (object.*c.set)();
                EXPECT_EQ(others | c.bit, record->state) << c.name;
                if (c.test) {
                    EXPECT_EQ(c.bit, (object.*c.test)()) << c.name;
                }
            } else {
                // Without a setter the bit is put in by hand, so that the clear below has
                // something to take away.
                record->state |= c.bit;
            }
            if (c.clear) {
                (object.*c.clear)();
                // The whole word is compared, so a clear that wipes more than its own bit fails in
                // the round with the other bits on.
                EXPECT_EQ(others, record->state) << c.name;
            }
            if (c.setTo) {
                // A row without a clear operation leaves its bit on, so the word is put back
                // before the truth-value setter is tried.
                record->state = others;
                (object.*c.setTo)(7);
                // The argument 7 must not reach the word itself: for bit 0x8 and an empty word the
                // result has to be 0x8, not 7 and not 0xF.
                EXPECT_EQ(others | c.bit, record->state) << c.name << " with a truth value";
                (object.*c.setTo)(0);
                // The bit is still on from the call with 7, so this call has to clear it and
                // cannot pass by doing nothing.
                EXPECT_EQ(others, record->state) << c.name << " with a false value";
            }
        }
    }
}

// The objects, built by the fakes' constructors, with records of the test's.
struct Accessors : ::testing::Test {
    // The record of faked calls is shared by the whole program, so it is emptied on both sides of
    // a test to keep one test's calls out of the next one's counts.
    void SetUp() override { qzfake::clear(); }
    void TearDown() override { qzfake::clear(); }

    // The records are members of the fixture and outlive the objects, which are locals of the test
    // bodies. The tests also rely on a fresh record having a state word of 0.
    submapinfo submapRecord;
    syminfo symbolRecord;
    objinfo objectRecord;
};

}  // namespace

TEST_F(Accessors, SubmapStateBits) {
    Submap s(nullptr, static_cast<submapinfo*>(nullptr));
    // With a null handle the state word cannot be read at all, so isValid has to look at the
    // handle first.
    EXPECT_FALSE(s.isValid()) << "no record: not valid, whatever a bit would say";
    s.record_ = &submapRecord;
    EXPECT_TRUE(s.isValid());
    using S = Submap;
    // The bits are written as numbers instead of the header's constants, so a bit that moves makes
    // its row fail. Where one name stands under both set and setTo, as setVisited does, the type
    // of the BitCase field picks the overload without or with the int argument. The invalid bit
    // has no test in its row because isValid reads it the other way round; it is checked after the
    // table.
    std::vector<BitCase<S>> cases = {
        {"invalid", 0x1, nullptr, &S::setInvalid, nullptr, nullptr},
        {"modified", 0x2, &S::isModified, &S::setModified, &S::clearModified, nullptr},
        {"being deleted", 0x4, &S::isBeingDeleted, &S::setBeingDeleted, nullptr, nullptr},
        {"visited", 0x8, &S::isVisited, &S::setVisited, &S::clearVisited, &S::setVisited},
        {"status pending", 0x10, &S::isStatusPending, &S::setStatusPending, &S::clearStatusPending, nullptr},
        {"layout pending", 0x20, &S::isLayoutPending, &S::setLayoutPending, &S::clearLayoutPending, nullptr},
        {"placement changed", 0x40, nullptr, &S::setPlacementChanged, &S::clearPlacementChanged,
         &S::setPlacementChanged},
        {"relayout needed", 0x80, &S::needsRelayout, &S::setNeedsRelayout, &S::clearNeedsRelayout, nullptr},
        {"layout on", 0x10000, &S::isLayoutOn, &S::setLayoutOn, &S::clearLayoutOn, nullptr},
        {"show user plane", 0x20000, &S::isUserPlaneShown, &S::setUserPlaneShown, &S::clearUserPlaneShown, nullptr},
        {"scaling on", 0x40000, &S::isScalingOn, &S::setScalingOn, &S::clearScalingOn, nullptr},
        {"hidden", 0x80000, &S::isHidden, &S::setHiddenBit, &S::clearHidden, nullptr},
        {"new connections", 0x100000, &S::hasNewConns, &S::setNewConns, &S::clearNewConns, nullptr},
        {"read-only", 0x200000, &S::isReadOnly, &S::setReadOnly, &S::clearReadOnly, nullptr},
        {"hide Marginal", 0x400000, nullptr, &S::setMarginalHiddenBit, &S::clearMarginalHiddenBit, nullptr},
        {"hide Critical", 0x800000, nullptr, &S::setCriticalHiddenBit, &S::clearCriticalHiddenBit, nullptr},
        {"hide Normal", 0x1000000, nullptr, &S::setNormalHiddenBit, &S::clearNormalHiddenBit, nullptr},
        {"hide Unknown", 0x2000000, nullptr, &S::setUnknownHiddenBit, &S::clearUnknownHiddenBit, nullptr},
        {"hide Unmanaged", 0x4000000, nullptr, &S::setUnmanagedHiddenBit, &S::clearUnmanagedHiddenBit, nullptr},
        {"hide Acknowledged", 0x8000000, nullptr, &S::setAcknowledgedHiddenBit, &S::clearAcknowledgedHiddenBit,
         nullptr},
        {"hide User1", 0x10000000, nullptr, &S::setUser1HiddenBit, &S::clearUser1HiddenBit, nullptr},
        {"hide User2", 0x20000000, nullptr, &S::setUser2HiddenBit, &S::clearUser2HiddenBit, nullptr},
        {"hide Unreachable", 0x40000000, nullptr, &S::setUnreachableHiddenBit, &S::clearUnreachableHiddenBit,
         nullptr},
    };
    checkBits(s, &submapRecord, cases);
    // checkBits leaves the word as its last round had it, with nearly every bit on, so the word is
    // assigned afresh here and not added to.
    submapRecord.state = submapInvalid;
    EXPECT_FALSE(s.isValid());
}

TEST_F(Accessors, MapSymbolStateBits) {
    // The accessors under test belong to MapSymbol; an IconSymbol serves as the object to call
    // them on.
    IconSymbol y(nullptr, static_cast<syminfo*>(nullptr));
    EXPECT_FALSE(y.isValid());
    y.record_ = &symbolRecord;
    EXPECT_TRUE(y.isValid());
    // The stored bit is a negative one, "no label display", so a state word of 0 means that the
    // label is shown.
    EXPECT_TRUE(y.isLabelDisplayed()) << "a new symbol shows its label";
    using M = MapSymbol;
    std::vector<BitCase<M>> cases = {
        {"selected", 0x1, &M::isSelected, &M::setSelected, &M::clearSelected, nullptr},
        {"highlighted", 0x2, nullptr, &M::setHighlighted, &M::clearHighlighted, nullptr},
        {"invalid", 0x100, nullptr, &M::setInvalid, nullptr, nullptr},
        {"modified", 0x200, &M::isModified, &M::setModified, &M::clearModified, nullptr},
        {"deleted", 0x400, &M::isDeleted, &M::setDeleted, nullptr, nullptr},
        {"end placed", 0x800, &M::isEndpointPlaced, &M::setEndpointPlaced, &M::clearEndpointPlaced,
         &M::setEndpointPlaced},
        {"position pending", 0x1000, &M::isPositionPending, &M::setPositionPending, &M::clearPositionPending,
         nullptr},
        {"placed", 0x10000, &M::isPlaced, &M::setPlaced, &M::clearPlaced, nullptr},
        {"hidden", 0x20000, &M::isHidden, &M::setHidden, &M::clearHidden, nullptr},
        {"no label display", 0x40000, nullptr, &M::setNoLabelDisplay, &M::clearNoLabelDisplay, nullptr},
        {"executable", 0x80000, nullptr, &M::setExecutable, &M::clearExecutableFlag, nullptr},
        {"translated", 0x100000, nullptr, &M::setTranslatedBit, &M::clearTranslatedBit, nullptr},
        {"star centre", 0x1000000, &M::isStarCenter, &M::setStarCenter, &M::clearStarCenter, nullptr},
        {"meta-connection", 0x2000000, &M::isMetaConn, &M::setMetaConn, nullptr, nullptr},
        {"end 1 shadow", 0x4000000, &M::isEnd1Shadow, &M::setEnd1Shadow, nullptr, nullptr},
        {"end 2 shadow", 0x8000000, &M::isEnd2Shadow, &M::setEnd2Shadow, nullptr, nullptr},
        {"row-placed", 0x10000000, &M::isRowPlaced, &M::setRowPlaced, &M::clearRowPlaced, nullptr},
    };
    // The cast makes both arguments name the same T. Passing y as it is would deduce IconSymbol
    // from the object and MapSymbol from the table, and the call would not compile.
    checkBits(static_cast<MapSymbol&>(y), &symbolRecord, cases);
    symbolRecord.state = symbolNoLabelDisplay;
    EXPECT_FALSE(y.isLabelDisplayed());
    symbolRecord.state = symbolInvalid;
    EXPECT_FALSE(y.isValid());
}

TEST_F(Accessors, MapObjectStateBitsAndStatusTests) {
    // The typed zero can only be an id, while a bare 0 could also be taken for a null pointer.
    MapObject o(nullptr, QZwObjectId{0});
    EXPECT_FALSE(o.isLoaded());
    o.record_ = &objectRecord;
    // Loaded takes two things: a record handle, and a record whose placeholder bit is off. The
    // lines above and below take away one of them at a time.
    EXPECT_TRUE(o.isLoaded());
    using O = MapObject;
    std::vector<BitCase<O>> cases = {
        {"placeholder", 0x1, nullptr, &O::setPlaceholder, nullptr, nullptr},
        {"modified", 0x2, &O::isModified, &O::setModified, &O::clearModified, nullptr},
        {"removed", 0x4, &O::isRemoved, &O::setRemoved, nullptr, nullptr},
        {"visited", 0x8, &O::isVisited, &O::setVisited, &O::clearVisited, &O::setVisited},
        {"selected", 0x10, &O::isSelected, &O::setSelected, &O::clearSelected, nullptr},
        {"highlighted", 0x20, &O::isHighlighted, &O::setHighlighted, &O::clearHighlighted, nullptr},
        {"capability changed", 0x80, &O::isCapabilityChanged, &O::setCapabilityChanged, &O::clearCapabilityChanged,
         nullptr},
        {"scope mark", 0x100, &O::hasScopeMark, &O::setScopeMark, &O::clearScopeMark, &O::setScopeMark},
        {"translated", 0x200, &O::isTranslated, &O::setTranslatedBit, &O::clearTranslatedBit, nullptr},
    };
    checkBits(o, &objectRecord, cases);
    objectRecord.state = objectPlaceholder;
    EXPECT_FALSE(o.isLoaded());

    // The four answers are not two independent pairs. "Not acknowledged" is the plain opposite of
    // "acknowledged", so an unmanaged object counts as not acknowledged, and an acknowledged
    // object still counts as managed.
    struct StatusCase {
        unsigned int status;
        bool unmanaged, managed, acknowledged, notAcknowledged;
    };
    const StatusCase statuses[] = {
        {statusNormal, false, true, false, true},
        {statusUnmanaged, true, false, false, true},
        {statusAcknowledged, false, true, true, false},
        {statusCritical, false, true, false, true},
    };
    for (const StatusCase& c : statuses) {
        // Just the status changes from row to row. The placeholder bit from the step above stays
        // on, which shows that these four tests do not ask whether the object is loaded.
        objectRecord.status = c.status;
        EXPECT_EQ(c.unmanaged, o.isUnmanaged()) << c.status;
        EXPECT_EQ(c.managed, o.isManaged()) << c.status;
        EXPECT_EQ(c.acknowledged, o.isAcknowledged()) << c.status;
        EXPECT_EQ(c.notAcknowledged, o.isNotAcknowledged()) << c.status;
    }
}

TEST_F(Accessors, GettersReadTheRecordAndSettersStoreOnly) {
    Submap s(nullptr, static_cast<submapinfo*>(nullptr));
    s.record_ = &submapRecord;
    submapRecord.policy = policyMetaConn;
    EXPECT_TRUE(s.isMetaConnSubmap());
    submapRecord.policy = policyShared;
    EXPECT_FALSE(s.isMetaConnSubmap());
    char name[] = "Internet";
    submapRecord.name = name;
    // EXPECT_EQ on character pointers compares addresses, which is what is wanted here;
    // EXPECT_STREQ would accept a copy as well.
    EXPECT_EQ(name, s.name()) << "the stored text, not a copy";
    EXPECT_EQ(name, s.submapName());
    submapRecord.zoomFactor = 2.5f;
    EXPECT_FLOAT_EQ(2.5f, s.zoomFactor());
    struct IntField {
        const char* name;
        int submapinfo::*field;
        int (Submap::*get)() const;
        void (Submap::*set)(int);
    };
    // The sort order has no field of its own: its getter and setter use busLastX, so whatever else
    // writes that field changes the sort order too.
    const IntField fields[] = {
        {"bus upper x", &submapinfo::busUpperX, &Submap::busUpperX, &Submap::setBusUpperX},
        {"bus upper y", &submapinfo::busUpperY, &Submap::busUpperY, &Submap::setBusUpperY},
        {"row width", &submapinfo::busRowWidth, &Submap::rowWidth, &Submap::setRowWidth},
        {"row height", &submapinfo::busRowHeight, &Submap::rowHeight, &Submap::setRowHeight},
        {"rows", &submapinfo::busNumRows, &Submap::numRows, &Submap::setNumRows},
        {"sort order", &submapinfo::busLastX, &Submap::sortOrder, &Submap::setSortOrderField},
        {"circle radius", &submapinfo::circleRadius, &Submap::circleRadius, &Submap::setCircleRadius},
        {"circle x", &submapinfo::circleCenterX, &Submap::circleCenterX, &Submap::setCircleCenterX},
        {"circle y", &submapinfo::circleCenterY, &Submap::circleCenterY, &Submap::setCircleCenterY},
    };
    // The counter goes up before each call, so the nine fields get 101 to 109. No field can pass
    // by holding a value left there by an earlier row.
    int value = 100;
    for (const IntField& f : fields) {
        (s.*f.set)(++value);
        EXPECT_EQ(value, submapRecord.*f.field) << f.name;
        EXPECT_EQ(value, (s.*f.get)()) << f.name;
        // The state word has been 0 since the record was made. Code that changes a field through
        // these setters and wants it known as modified has to call setModified itself.
        EXPECT_EQ(0u, submapRecord.state) << f.name << ": a setter does not mark the record modified";
    }
    // Taking the constructor's own entries off the log must leave nothing, so no getter or setter
    // went through another faked function. The check stands before the symbols are built, whose
    // constructors could add entries of their own.
    EXPECT_EQ(0u, qzfake::calls().size() - qzfake::callsTo("Submap::Submap").size()) << qzfake::log();

    IconSymbol y(nullptr, static_cast<syminfo*>(nullptr));
    y.record_ = &symbolRecord;
    y.setPosition(30, 40);
    EXPECT_EQ(30, y.xCoord());
    EXPECT_EQ(40, y.yCoord());
    y.setPredecessorId(9);
    EXPECT_EQ(9u, symbolRecord.predecessorId);
    struct VarietyCase {
        int variety;
        bool icon, conn;
    };
    // Variety 1 is an icon and 2 a connection. The 0 row shows that the two tests are not
    // opposites: a symbol can be neither.
    for (VarietyCase c : {VarietyCase{1, true, false}, VarietyCase{2, false, true}, VarietyCase{0, false, false}}) {
        symbolRecord.variety = c.variety;
        EXPECT_EQ(c.icon, y.isIconSymbol()) << c.variety;
        EXPECT_EQ(c.conn, y.isConnSymbol()) << c.variety;
    }
    // Behavior 1 explodes and 2 executes; with 0 both tests say no.
    for (int b : {0, 1, 2}) {
        symbolRecord.behavior = b;
        EXPECT_EQ(b == 1, y.hasExplodeBehavior()) << b;
        EXPECT_EQ(b == 2, y.hasExecuteBehavior()) << b;
    }
    // A symbol is detached as soon as one of its two ids is 0. The pairs tried are symbol 4 in
    // submap 0 (detached), symbol 4 in submap 2 (attached) and symbol 0 in submap 2 (detached).
    symbolRecord.symbolId = 4;
    symbolRecord.submapId = 0;
    EXPECT_TRUE(y.isDetached());
    symbolRecord.submapId = 2;
    EXPECT_FALSE(y.isDetached());
    symbolRecord.symbolId = 0;
    EXPECT_TRUE(y.isDetached());
    // The getter hands out the address of the part inside the record, so the pointer is good for
    // as long as the record is.
    EXPECT_EQ(&symbolRecord.exec, y.executable());
    y.setWindowHandle(0x40000001);
    EXPECT_EQ(0x40000001, y.windowHandle());
    // Clearing stores 0, which is therefore the value that stands for "no window".
    y.clearWindowHandle();
    EXPECT_EQ(0, y.windowHandle());
    IconSymbol other(nullptr, static_cast<syminfo*>(nullptr));
    y.setPredecessor(&other);
    EXPECT_EQ(&other, y.predecessor());

    // The connection holds plain pointers to the two symbols. It is declared after them and so
    // goes away first.
    ConnSymbol c(nullptr, static_cast<syminfo*>(nullptr));
    c.endpoint1_ = &y;
    c.endpoint2_ = &other;
    EXPECT_EQ(&y, c.endpoint1());
    EXPECT_EQ(&other, c.endpoint2());
}

TEST_F(Accessors, RedoLayoutRunsTheLayoutMarkedReadOnlyOnAReadOnlySubmap) {
    Submap s(nullptr, static_cast<submapinfo*>(nullptr));
    s.record_ = &submapRecord;
    std::vector<int> seen;
    // The fake looks at the flag while relayout is running, which is the one moment when it can be
    // seen raised.
    qzfake::onCall<void>("Submap::relayout",
                         [&](const void* p) { seen.push_back(static_cast<const Submap*>(p)->relayoutReadOnly()); });
    s.redoLayout();
    submapRecord.state = submapReadOnly;
    s.redoLayout();
    // The flag is a plain 0 or 1 and not the masked read-only bit of the state word.
    EXPECT_EQ((std::vector<int>{0, 1}), seen);
    // redoLayout takes the flag back before it returns, so a later layout does not inherit it.
    EXPECT_EQ(0, s.relayoutReadOnly());
}

TEST_F(Accessors, SelectionChangeCountHoldAndClipboard) {
    SelectionList selection(nullptr);
    selection.map_ = nullptr;
    // A reader keeps the count it saw and asks later whether the list has changed since. After a
    // change it has to take the new count, or it will go on being told of the same change.
    unsigned int seen = selection.changeCount();
    EXPECT_FALSE(selection.changedSince(seen));
    selection.bumpChangeCount();
    EXPECT_TRUE(selection.changedSince(seen));
    EXPECT_FALSE(selection.changedSince(selection.changeCount()));
    EXPECT_EQ(0, selection.hold());
    selection.setHold();
    EXPECT_EQ(1, selection.hold());
    selection.clearHold();
    EXPECT_EQ(0, selection.hold());
    MapObject a(nullptr, QZwObjectId{0}), b(nullptr, QZwObjectId{0});
    // The qualified call goes straight to the base list's insert and past anything SelectionList
    // does on an insertion of its own.
    selection.MapObjectList::insert(&a);
    selection.MapObjectList::insert(&b);
    EXPECT_EQ(2, selection.size());

    Clipboard clip(nullptr);
    MapSymbolList symbols;
    clip.symbols_ = &symbols;
    EXPECT_EQ(&symbols, clip.symbols());
    // symbols is declared after clip and is destroyed before it. Without this line the clipboard's
    // destructor would find a pointer to a list that is already gone.
    clip.symbols_ = nullptr;
}
