// The object, acknowledgement, configuration and application-name requests
// on a real map: statuses set in batches of their own kind (seen in the
// events each batch end sends), per-item answers, and the configuration
// values handed out as the reply's own copy.
#include <algorithm>

#include "SubStage.h"
#include "appmgr/Requests.h"
#include "qzwapirecords.h"
#include "qzwmaprecords.h"

namespace {

using substage::SubStage;

// Builds the C lists the requests take and turns answers and recorded events into vectors that can
// be compared whole. The lists are allocated with calloc because the tests hand them to the
// QZwFree functions. The tests clear sent just before a request, so that what they read afterwards
// was caused by that request.
class ObjectRequests : public SubStage {
protected:
    QZwObjectStatusList* statuses(std::vector<std::pair<QZwObjectId, int>> items) {
        auto* l = static_cast<QZwObjectStatusList*>(calloc(1, sizeof(QZwObjectStatusList)));
        l->count = static_cast<int>(items.size());
        // One spare record is allocated, so an empty items vector still gives a real array instead
        // of depending on what calloc does with a size of zero.
        l->objects = static_cast<QZwObjectStatus*>(calloc(items.size() + 1, sizeof(QZwObjectStatus)));
        for (size_t i = 0; i < items.size(); ++i) l->objects[i] = QZwObjectStatus{items[i].first, items[i].second, 0};
        return l;
    }
    // One line of a QZwErrorList. The equality operator lets a test compare a whole answer, in
    // item order, in one expectation.
    struct Entry {
        int error;
        unsigned id;
        bool operator==(const Entry& o) const { return error == o.error && id == o.id; }
    };
    // The list l must not be null. The entries are copied out, so the vector does not depend on
    // the list, which the caller still has to free.
    static std::vector<Entry> entries(QZwErrorList* l) {
        std::vector<Entry> out;
        for (int i = 0; i < l->count; ++i) out.push_back(Entry{l->errors[i].error, l->errors[i].symbolId});
        return out;
    }
    // The kinds 26, 33 and 34 in the order sent, each with its objects.
    std::vector<std::pair<int, std::vector<unsigned>>> statusEvents() {
        // Reads sent without emptying it, so events of an earlier request show up again unless the
        // test clears sent in between.
        std::vector<std::pair<int, std::vector<unsigned>>> out;
        for (const maptest::Sent& s : sent)
            if (s.kind == 26 || s.kind == 33 || s.kind == 34) out.push_back({s.kind, s.ids});
        return out;
    }
};

using Events = std::vector<std::pair<int, std::vector<unsigned>>>;

// Status 6 is the acknowledging one here, and the 3s on either side are plain status changes. A
// run of items of one kind forms a batch, so 3, 6, 3 gives three batches, while the 6, 6 further
// down gives one.
TEST_F(ObjectRequests, AcknowledgementsGoInBatchesOfTheirOwn) {
    MapObject* a = object("a");
    MapObject* b = object("b");
    MapObject* c = object("c");
    sent.clear();
    QZwObjectStatusList* l = statuses({{a->objectId(), 3}, {b->objectId(), 6}, {c->objectId(), 3}});
    QZwErrorList* answer = qzwSetStatusOnObjects(conn, info, l);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_EQ(answer->result, 0);
    EXPECT_EQ(entries(answer), (std::vector<Entry>{{0, 0}, {0, 0}, {0, 0}}));
    // Batch 1 ends before the acknowledgement batch, which ends before the
    // last batch 1: a's status change and c's are announced apart, with b's
    // acknowledgement between them.
    Events got = statusEvents();
    // Positions in got at which each object is announced alone; comparing them gives the order in
    // which the batches ended.
    std::vector<size_t> aAt, bAt, cAt;
    for (size_t i = 0; i < got.size(); ++i) {
        // The whole id list has to match: an event {26, {a, c}} would count for neither object,
        // and the size checks below would then fail.
        if (got[i] == Events::value_type{26, {a->objectId()}}) aAt.push_back(i);
        if (got[i].first == 33 && got[i].second == std::vector<unsigned>{b->objectId()}) bAt.push_back(i);
        if (got[i] == Events::value_type{26, {c->objectId()}}) cAt.push_back(i);
    }
    // Exactly one announcement each for a and c, which also makes the index 0 used below valid.
    // The acknowledgement of b may be announced more than once, so only an empty bAt is refused.
    ASSERT_EQ(aAt.size(), 1u);
    ASSERT_EQ(cAt.size(), 1u);
    ASSERT_FALSE(bAt.empty());
    // The first event for b is held against a and the last against c, so all of b's events must
    // lie between the two.
    EXPECT_LT(aAt[0], bAt.front());
    EXPECT_LT(bAt.back(), cAt[0]);
    EXPECT_EQ(a->status(), 3u);
    EXPECT_EQ(c->status(), 3u);
    QZwFreeErrorList(answer);
    QZwFreeObjectStatusList(l);

    sent.clear();
    MapObject* d = object("d");
    MapObject* e = object("e");
    // Cleared again after d and e were made, so nothing their creation may have sent is taken for
    // the answer to the request.
    sent.clear();
    l = statuses({{d->objectId(), 6}, {e->objectId(), 6}});
    answer = qzwSetStatusOnObjects(conn, info, l);
    // One acknowledgement batch: its end announces both objects together.
    bool together = false;
    // Other events of kind 33 are allowed; one of them must name d and e together, in the order of
    // the request.
    for (const maptest::Sent& s33 : sentOf(33))
        together = together || s33.ids == std::vector<unsigned>{d->objectId(), e->objectId()};
    EXPECT_TRUE(together);
    EXPECT_EQ(d->status(), static_cast<unsigned>(statusAcknowledged));
    EXPECT_EQ(e->status(), static_cast<unsigned>(statusAcknowledged));
    QZwFreeErrorList(answer);
    QZwFreeObjectStatusList(l);
}

// Two of the six items besides the first name a as well, with 5 and 0, and so does the last with
// 10. All three are refused without touching the object, so a keeps the 4 that the first item gave
// it.
TEST_F(ObjectRequests, StatusRefusalsAreAnsweredPerItem) {
    MapObject* a = object("a");
    MapObject* managedOff = object("off");
    MapObjectList offList;
    offList.insert(managedOff);
    // The object stays known to the map but is no longer managed, which gives it an error code
    // different from that of the unknown id 424242.
    ASSERT_EQ(map->unmanageMapObjects(&offList), 0);
    QZwObjectStatusList* l = statuses({{a->objectId(), 4}, {424242, 3}, {a->objectId(), 5}, {managedOff->objectId(), 4},
                                       {a->objectId(), 0}, {a->objectId(), 10}});
    QZwErrorList* answer = qzwSetStatusOnObjects(conn, info, l);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->result, -1);
    // Item 2 fails first, and the failures of items 3 to 6 do not replace its code. The result is
    // -1 although item 1 went through.
    EXPECT_EQ(_QZwError, mapErrObjectNotOnMap) << "the first failure's code";
    EXPECT_EQ(entries(answer), (std::vector<Entry>{{0, 0},
                                                   {mapErrObjectNotOnMap, 0},
                                                   {mapErrBadStatus, 0},
                                                   {mapErrObjectUnmanaged, 0},
                                                   {mapErrBadStatus, 0},
                                                   {mapErrBadStatus, 0}}));
    EXPECT_EQ(a->status(), 4u);
    QZwFreeErrorList(answer);

    // A read-only map still takes statuses; a stale map info refuses all.
    makeReadOnly();
    QZwObjectStatusList* one = statuses({{a->objectId(), 3}});
    answer = qzwSetStatusOnObjects(conn, info, one);
    EXPECT_EQ(entries(answer), (std::vector<Entry>{{0, 0}}));
    EXPECT_EQ(a->status(), 3u);
    QZwFreeErrorList(answer);
    QZwMapInfo* stale = staleInfo();
    answer = qzwSetStatusOnObjects(conn, stale, one);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    // A refusal of the whole request still answers with one entry per item, so a caller can walk
    // the answer in the same way as for single failures.
    EXPECT_EQ(entries(answer), (std::vector<Entry>{{mapErrMapNotOpen, 0}}));
    QZwFreeErrorList(answer);
    // A null list counts as a list with no items: the answer is an empty list with result 0, not a
    // null pointer.
    answer = qzwSetStatusOnObjects(conn, info, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->count, 0);
    EXPECT_EQ(answer->result, 0);
    QZwFreeErrorList(answer);
    QZwFreeMapInfo(stale);
    QZwFreeObjectStatusList(one);
    QZwFreeObjectStatusList(l);
}

// Covers acknowledging by object list and by symbol. The two differ in what they change and in how
// they report an unknown id.
TEST_F(ObjectRequests, AcknowledgementRequests) {
    MapObject* known = object("known");
    MapSymbol* s = icon(root, known, "known");
    EXPECT_EQ(qzwSetObjectAckState(conn, info, nullptr, 1), 0);
    EXPECT_EQ(_QZwError, 0);
    QZwObjectId ids[] = {31337, known->objectId()};
    // The list and its ids live on the stack, so it must not go to a QZwFree function.
    QZwObjectIdList list{2, ids};
    sent.clear();
    // One unknown object does not fail the request: the answer stays 0, the code is left in
    // _QZwError, and the known object after it is still acknowledged.
    EXPECT_EQ(qzwSetObjectAckState(conn, nullptr, &list, 1), 0) << "a null map info names the open map";
    EXPECT_EQ(_QZwError, mapErrObjectNotOnMap);
    EXPECT_EQ(known->status(), static_cast<unsigned>(statusAcknowledged));
    ASSERT_EQ(sentOf(33).size(), 1u);
    EXPECT_EQ(sentOf(33)[0].ids, std::vector<unsigned>{known->objectId()});
    // The same list with state 0 takes the acknowledgement back, again with answer 0 in spite of
    // the unknown id.
    EXPECT_EQ(qzwSetObjectAckState(conn, info, &list, 0), 0);
    EXPECT_NE(known->status(), static_cast<unsigned>(statusAcknowledged));

    unsigned before = s->record()->state;
    EXPECT_EQ(qzwSetSymbolAckState(conn, nullptr, s->symbolId(), 1), 0);
    EXPECT_EQ(_QZwError, 0);
    // For a symbol that exists the request succeeds and leaves the state in its record as it was.
    EXPECT_EQ(s->record()->state, before);
    EXPECT_EQ(qzwSetSymbolAckState(conn, info, 999999, 1), -1);
    EXPECT_EQ(_QZwError, mapErrNoUserSubmapQuery);
    QZwMapInfo* stale = staleInfo();
    EXPECT_EQ(qzwSetSymbolAckState(conn, stale, s->symbolId(), 1), -1);
    EXPECT_EQ(_QZwError, mapErrMapNotOpen);
    QZwFreeMapInfo(stale);
}

TEST_F(ObjectRequests, ObjectInfoAndListing) {
    MapObject* a = object("a");
    MapObject* b = object("b");
    QZwObjectId inDb = QZwDbCreateObjectBySelectionName("db-only");
    // Asking for an object that is only in the database does not bring it onto the map. The
    // listing below confirms this, as it holds just a and b.
    EXPECT_EQ(qzwGetObjectInfo(conn, info, inDb), nullptr);
    EXPECT_EQ(_QZwError, mapErrObjectNotOnMap);
    QZwObjectInfo* got = qzwGetObjectInfo(conn, info, a->objectId());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->object_id, a->objectId());
    EXPECT_EQ(got->field_values, nullptr);
    QZwFreeObjectInfo(got);
    QZwObjectList* all = qzwListObjectsOnMap(conn, info, nullptr);
    ASSERT_NE(all, nullptr);
    std::vector<unsigned> ids;
    for (int i = 0; i < all->count; ++i) ids.push_back(all->objects[i].object_id);
    // Both sides are sorted, because the order of the listing is not being tested.
    std::sort(ids.begin(), ids.end());
    std::vector<unsigned> want{a->objectId(), b->objectId()};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    QZwFreeObjectList(all);
}

// Each value gets an allocation of its own, since the finished list is released as a whole through
// QZwDbFreeFieldBindList.
QZwFieldBindList* intValues(std::vector<std::pair<QZwFieldId, int>> items) {
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->count = static_cast<int>(items.size());
    l->fields = static_cast<QZwFieldBinding*>(calloc(items.size() + 1, sizeof(QZwFieldBinding)));
    for (size_t i = 0; i < items.size(); ++i) {
        auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        v->field_type = qzwIntField;
        v->un.int_val = items[i].second;
        l->fields[i] = QZwFieldBinding{items[i].first, v};
    }
    return l;
}

TEST_F(ObjectRequests, ConfigurationValuesAreCopiedForTheReply) {
    App* other = app("Other", {});
    QZwFieldBindList* kept = intValues({{7, 70}, {8, 80}});
    const void* askedOf = nullptr;
    // The fake notes which application was asked and hands out kept for mine and null for any
    // other. It captures locals by reference, so it must not be called once this test has
    // returned.
    qzfake::onCall<QZwFieldBindList*, Map*>("App::configValues", [&](const void* self, Map* m) -> QZwFieldBindList* {
        askedOf = self;
        EXPECT_EQ(m, map);
        return self == mine ? kept : nullptr;
    });
    QZwFieldBindList* got = qzwGetAppConfigValues(conn, info, nullptr);
    EXPECT_EQ(askedOf, mine) << "a null name is the requesting application";
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, kept);
    ASSERT_EQ(got->count, 2);
    // The copy has to reach the values too. With a copied array that still pointed at the same
    // values, freeing got would take them away from kept.
    EXPECT_NE(got->fields[0].field_val, kept->fields[0].field_val);
    EXPECT_EQ(got->fields[1].field_id, 8u);
    EXPECT_EQ(got->fields[1].field_val->un.int_val, 80);
    QZwDbFreeFieldBindList(got);
    EXPECT_EQ(kept->fields[1].field_val->un.int_val, 80) << "the application's list stays whole";

    EXPECT_EQ(qzwGetAppConfigValues(conn, info, "Other"), nullptr);
    // The name picked the application: Other was asked and had nothing to give, so the null answer
    // comes with error 0.
    EXPECT_EQ(askedOf, other);
    EXPECT_EQ(_QZwError, 0) << "no registered configuration is no failure";
    EXPECT_EQ(qzwGetAppConfigValues(conn, info, "Nobody"), nullptr);
    EXPECT_EQ(_QZwError, mapErrNoApplication);
    AppInfo orphan;
    // This connection belongs to no application, so a null name has nothing to stand for.
    EXPECT_EQ(qzwGetAppConfigValues(&orphan, info, nullptr), nullptr);
    EXPECT_EQ(_QZwError, mapErrNoApplication);
    QZwDbFreeFieldBindList(kept);
}

TEST_F(ObjectRequests, SettingConfigurationValues) {
    QZwFieldBindList* values = intValues({{7, 1}});
    qzfake::returns<int>("App::setConfigValues", 0);
    EXPECT_EQ(qzwSetAppConfigValues(conn, info, values), 0);
    auto calls = qzfake::callsTo("App::setConfigValues");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].self, mine);
    qzfake::returns<int>("App::setConfigValues", -1);
    EXPECT_EQ(qzwSetAppConfigValues(conn, info, values), -1);
    AppInfo orphan;
    EXPECT_EQ(qzwSetAppConfigValues(&orphan, info, values), -1);
    EXPECT_EQ(_QZwError, mapErrNoApplication);
    makeReadOnly();
    EXPECT_EQ(qzwSetAppConfigValues(conn, info, values), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    // The two calls are the one answered 0 and the one answered -1. The orphan connection and the
    // read-only map added none.
    EXPECT_EQ(qzfake::callsTo("App::setConfigValues").size(), 2u) << "refused requests reach no application";
    QZwDbFreeFieldBindList(values);
}

TEST_F(ObjectRequests, ApplicationName) {
    char* name = qzwGetAppName(conn);
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Mine");
    // The caller gets a copy of its own, which is why it can be passed to free.
    EXPECT_NE(name, mine->name());
    free(name);
    AppInfo orphan;
    EXPECT_EQ(qzwGetAppName(&orphan), nullptr);
    EXPECT_EQ(_QZwError, mapErrNoApplication);
    stageAtlas->currentMap = nullptr;
    name = qzwGetAppName(conn);
    EXPECT_STREQ(name, "Mine") << "the map is not consulted";
    free(name);
    // Put back so that whatever runs after the test body finds the map again.
    stageAtlas->currentMap = map;
}

}  // namespace
