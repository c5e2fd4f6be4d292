// Submaps made, stored, changed and removed on the real map and map
// database: construction rules, the records that reach the database, the
// tree with cycle refusal and self-parent repair, new parents when a symbol
// goes, removal, and whether an object is shown above a submap.
#include <gtest/gtest.h>

#include "SubmapModel.h"

using namespace submaptest;

namespace {

class SubmapTree : public SubmapTest {};

TEST_F(SubmapTree, ConstructionRulesAndTheStoredRecord) {
    m.map->setLayoutOn();
    Submap* plain = m.submap("plain");
    Submap* row = m.submap("row", nullptr, layoutRow);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(row, nullptr);
    // A plain submap has no layout to switch on, whatever the map says.
    EXPECT_FALSE(plain->isLayoutOn());
    EXPECT_TRUE(row->isLayoutOn());
    EXPECT_TRUE(plain->isScalingOn());
    EXPECT_EQ(plain->windowWidth(), 600);
    EXPECT_EQ(plain->radius(), 15);
    submapinfo* r = stored(plain->submapId());
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "plain");
    EXPECT_FALSE(plain->isModified());

    // Flags 3: read-only, layout off, scaling on.
    Submap* locked = m.submap("locked", nullptr, layoutRow, policyShared, nullptr, 3);
    EXPECT_TRUE(locked->isReadOnly());
    EXPECT_FALSE(locked->isLayoutOn());
    EXPECT_TRUE(locked->isScalingOn());

    // An empty name is the catalogue's "Untitled".
    EXPECT_STREQ(m.submap("")->name(), "Untitled");
}

TEST_F(SubmapTree, ASecondChildSubmapFailsBeforeTakingAnId) {
    MapObject* o = m.object(501);
    Submap* child = m.submap("child", o);
    ASSERT_EQ(o->childSubmap(), child);
    unsigned last = m.map->record_->lastSubmapId;
    auto* again = new Submap(m.map, nullptr, o, policyShared, 0, "again", layoutNone, 0);
    EXPECT_FALSE(again->isValid());
    EXPECT_EQ(m.map->record_->lastSubmapId, last);
    delete again;
    // The failed one leaves the object's child in place.
    EXPECT_EQ(o->childSubmap(), child);
    EXPECT_EQ(m.map->findSubmap(child->submapId()), child);
}

TEST_F(SubmapTree, UnchangedSettersMarkNothingAndReadOnlyRulesDiffer) {
    Submap* s = m.submap("s");
    ASSERT_EQ(s->comments("note", true), 0);
    EXPECT_STREQ(stored(s->submapId())->comments, "note");
    EXPECT_EQ(s->comments("note", false), 0);
    EXPECT_FALSE(s->isModified());
    EXPECT_EQ(s->setName("s", false), 0);
    EXPECT_FALSE(s->isModified());
    EXPECT_EQ(s->setName("renamed", false), 0);
    EXPECT_TRUE(s->isModified());
    s->writeIfModified();
    EXPECT_STREQ(stored(s->submapId())->name, "renamed");

    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(s->showUserPlane(true, true), 0);
    EXPECT_TRUE(s->isUserPlaneShown());
    EXPECT_EQ(s->setHidden(true, true), -1);
    EXPECT_FALSE(s->isHidden());
    EXPECT_EQ(s->setName("other", true), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

TEST_F(SubmapTree, AFailedStoreKeepsTheChangeForTheNextWrite) {
    Submap* s = m.submap("s");
    MapDbHandle* db = m.map->record_->db;
    QZ_dbm_db* file = db->submapInfo;
    db->submapInfo = nullptr;
    ASSERT_EQ(s->comments("lost?", true), 0);
    // The store failed: the record still counts as changed.
    EXPECT_TRUE(s->isModified());
    db->submapInfo = file;
    s->writeIfModified();
    EXPECT_FALSE(s->isModified());
    EXPECT_STREQ(stored(s->submapId())->comments, "lost?");

    // On a read-only map nothing is stored on purpose, and the bit goes.
    s->setModified();
    m.map->record_->state |= mapReadOnly;
    s->write();
    EXPECT_FALSE(s->isModified());
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
}

TEST_F(SubmapTree, ARemovedSubmapsRecordIsDeletedNotWritten) {
    Submap* root = m.map->createRootSubmap(layoutNone);
    ASSERT_NE(root, nullptr);
    Submap* s = m.submap("gone");
    unsigned id = s->submapId();
    s->record_->width = 777;
    s->setModified();
    ASSERT_EQ(m.map->deleteSubmap(s), 0);
    EXPECT_EQ(m.map->findSubmap(id), nullptr);
    EXPECT_EQ(stored(id), nullptr);
}

TEST_F(SubmapTree, AParentThatWouldCloseACycleIsRefused) {
    Submap* a = m.submap("a");
    Submap* b = m.submap("b");
    Submap* c = m.submap("c");
    ASSERT_EQ(b->parentSubmap(a, true), 0);
    ASSERT_EQ(c->parentSubmap(b, true), 0);
    EXPECT_EQ(stored(c->submapId())->parentSubmapId, b->submapId());
    // a is above c: making c a's parent would close the loop.
    EXPECT_EQ(a->parentSubmap(c, true), -1);
    EXPECT_EQ(a->parentSubmap(a, true), -1);
    EXPECT_EQ(a->parentSubmap_, nullptr);
    EXPECT_EQ(stored(a->submapId())->parentSubmapId, 0u);
    EXPECT_EQ(stored(c->submapId())->parentSubmapId, b->submapId());
    ASSERT_NE(a->children, nullptr);
    EXPECT_TRUE(a->children->isIn(b));
}

TEST_F(SubmapTree, ASubmapStoredAsItsOwnParentIsRepairedOnTheWay) {
    // The object opened into `loop` is shown on `shower`.
    MapObject* o = m.object(601);
    Submap* shower = m.submap("shower");
    m.icon(shower, o);
    Submap* loop = m.submap("loop", o);
    Submap* child = m.submap("child");
    // As a stored loop would come back from the database.
    loop->record_->parentSubmapId = loop->submapId();
    loop->parentSubmap_ = loop;
    loop->addChildSubmap(loop);

    ASSERT_EQ(child->parentSubmap(loop, true), 0);
    EXPECT_EQ(loop->parentSubmap_, shower);
    EXPECT_EQ(stored(loop->submapId())->parentSubmapId, shower->submapId());
    EXPECT_FALSE(loop->children->isIn(loop));
    EXPECT_EQ(child->parentSubmap_, loop);

    // Without a submap that shows the object, the loop is cut.
    Submap* lonely = m.submap("lonely");
    lonely->parentSubmap_ = lonely;
    lonely->addChildSubmap(lonely);
    ASSERT_EQ(child->parentSubmap(lonely, true), 0);
    EXPECT_EQ(lonely->parentSubmap_, nullptr);
    EXPECT_EQ(child->parentSubmap_, lonely);
}

TEST_F(SubmapTree, TheChildFollowsTheObjectToAnotherSubmapWhenItsSymbolGoes) {
    MapObject* o = m.object(701);
    Submap* a = m.submap("a");
    Submap* b = m.submap("b");
    IconSymbol* onA = m.icon(a, o);
    m.icon(b, o);
    Submap* child = m.submap("child", o);
    ASSERT_EQ(child->parentSubmap_, a);

    ASSERT_EQ(m.map->deleteSymbol(onA), 0);
    EXPECT_EQ(child->parentSubmap_, b);
    EXPECT_EQ(stored(child->submapId())->parentSubmapId, b->submapId());
}

TEST_F(SubmapTree, NoParentWhenTheOnlyOtherSymbolLiesBelowTheChild) {
    MapObject* o = m.object(801);
    Submap* a = m.submap("a");
    IconSymbol* onA = m.icon(a, o);
    Submap* child = m.submap("child", o);
    MapObject* inner = m.object(802);
    m.icon(child, inner);
    Submap* grandchild = m.submap("grandchild", inner);
    ASSERT_EQ(grandchild->parentSubmap_, child);
    m.icon(grandchild, o);

    ASSERT_EQ(m.map->deleteSymbol(onA), 0);
    EXPECT_EQ(child->parentSubmap_, nullptr);
    EXPECT_EQ(stored(child->submapId())->parentSubmapId, 0u);
}

TEST_F(SubmapTree, RemovalMovesHomeToRootOrphansChildrenAndTakesTheLastObject) {
    Submap* root = m.map->createRootSubmap(layoutNone);
    MapObject* o = m.object(901);
    m.icon(root, o);
    Submap* doomed = m.submap("doomed", o);
    Submap* kid = m.submap("kid");
    ASSERT_EQ(kid->parentSubmap(doomed, true), 0);
    ASSERT_EQ(m.map->homeSubmap(doomed, true), 0);

    ASSERT_EQ(m.map->deleteSubmap(doomed), 0);
    EXPECT_EQ(m.map->homeSubmap(), root);
    EXPECT_EQ(kid->parentSubmap_, nullptr);
    EXPECT_EQ(stored(kid->submapId())->parentSubmapId, 0u);
    // The object's only symbol was elsewhere: it stays.
    EXPECT_FALSE(o->record_->state & objectRemoved);

    // A submap whose parent object shows nowhere else takes it along.
    MapObject* alone = m.object(902);
    Submap* inside = m.submap("inside", alone);
    m.icon(inside, m.object(903));
    m.map->beginBatchMode(3);
    EXPECT_EQ(inside->remove(), 0);
    EXPECT_TRUE(alone->record_->state & objectRemoved);
    EXPECT_EQ(inside->remove(), 0);  // the second time does nothing
    m.map->endBatchMode(3);

    EXPECT_EQ(root->remove(), -1);
    EXPECT_EQ(_QZwError, mapErrSubmapRefusesDelete);
}

TEST_F(SubmapTree, ObjectShownAboveAsksEachSubmapOnceAndSurvivesACycle) {
    // top shows p; p opens into mid, which shows q; q opens into low.
    MapObject* p = m.object(1001);
    MapObject* q = m.object(1002);
    MapObject* x = m.object(1003);
    Submap* top = m.submap("top");
    m.icon(top, p);
    m.icon(top, x);
    Submap* mid = m.submap("mid", p);
    m.icon(mid, q);
    Submap* low = m.submap("low", q);
    EXPECT_TRUE(low->objectShownAbove(x));
    EXPECT_FALSE(low->objectShownAbove(m.object(1004)));

    // Two submaps that show each other's parent objects.
    MapObject* c1 = m.object(1011);
    MapObject* c2 = m.object(1012);
    Submap* one = m.submap("one", c1);
    Submap* two = m.submap("two", c2);
    m.icon(one, c2);
    m.icon(two, c1);
    EXPECT_FALSE(one->objectShownAbove(x));
    EXPECT_FALSE(two->objectShownAbove(x));
}

}  // namespace
