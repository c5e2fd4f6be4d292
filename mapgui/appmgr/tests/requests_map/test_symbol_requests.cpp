// Reading and changing symbols on the real map: lookups, listings, statuses
// item by item, the single-symbol changes with their guards, and the
// attribute requests.
#include "MapStage.h"

namespace reqtest {
namespace {

using Symbols = MapStage;

// A null answer has two meanings: with error 0 both ends exist but nothing joins them, with
// another error the ends themselves were refused. A caller must look at _QZwError to tell them
// apart.
TEST_F(Symbols, ConnectionLookupsTellUnconnectedFromInvalidEnds) {
    unsigned a = icon(root, "a"), b = icon(root, "b"), c = icon(root, "c");
    unsigned ab = link(a, b);
    struct Case {
        const char* what;
        unsigned long end1, end2;
        unsigned found;
        int error;
    };
    // The last row is 2 to the 32nd plus a: cut to 32 bits it would be a again, which is linked to
    // b, and the lookup would find the link. The expected 181 shows that the full width counts.
    // The shift needs an unsigned long of 64 bits.
    const Case cases[] = {
        {"either order", b, a, ab, 0},   {"valid but unconnected", a, c, 0, 0}, {"the same twice", a, a, 0, 183},
        {"both none", 0, 0, 0, 182},     {"an unknown end", a, 999999, 0, 181},
        {"beyond 32 bits", (1ul << 32) + a, b, 0, 181},
    };
    for (const Case& k : cases) {
        QZwSymbolInfo* i = qzwGetConnSymbol(nullptr, mapInfo, k.end1, k.end2);
        EXPECT_EQ(_QZwError, k.error) << k.what;
        // A null answer counts as id 0, so one comparison covers the rows with and without a
        // connection.
        EXPECT_EQ(i != nullptr ? i->symbol_id : 0u, k.found) << k.what;
        QZwFreeSymbolInfo(i);
    }
    QZwMapInfo other = otherMap();
    EXPECT_EQ(qzwGetConnSymbol(nullptr, &other, a, b), nullptr);
    EXPECT_EQ(_QZwError, 91);
}

TEST_F(Symbols, SymbolsAreFoundByIdAndByObject) {
    unsigned a = icon(root, "a");
    QZwSymbolInfo* i = qzwGetSymbolInfo(nullptr, mapInfo, a);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->symbol_id, a);
    EXPECT_STREQ(i->symbol_label, "a");
    QZwFreeSymbolInfo(i);
    EXPECT_EQ(qzwGetSymbolInfo(nullptr, mapInfo, 31337), nullptr);
    EXPECT_EQ(_QZwError, 141);

    QZwSymbolList* l = qzwGetSymbolsByObject(nullptr, mapInfo, symbol(a)->objectId());
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->count, 1);
    EXPECT_EQ(l->symbols[0].symbol_id, a);
    QZwFreeSymbolList(l);
    // An object known to the database but not to the map is an error, 82, and no list comes back;
    // it is not answered with a list of length 0.
    EXPECT_EQ(qzwGetSymbolsByObject(nullptr, mapInfo, newObject("not on the map")), nullptr);
    EXPECT_EQ(_QZwError, 82);
}

TEST_F(Symbols, ListingsFilterByPlaneAndApplication) {
    App* lister = addApp("lister");
    AppInfo* info = connect(lister, 100);
    // This icon is made through the lister's connection, the next one without it; that decides
    // which of them the listing by application returns.
    unsigned mine = icon(root, "mine", info);
    icon(root, "theirs");
    struct Case {
        const char* what;
        unsigned long mask;
        const char* app;
        int count;  // -1: no list
        int error;
    };
    // Mask 7 takes every plane, and 8 is the first bit outside. The value beyond 32 bits would
    // shrink to the valid mask 2 if it were cut. No plane at all is allowed and gives an empty
    // list, which differs from the -1 that stands for a refused request without a list.
    const Case cases[] = {
        {"every plane", 7, nullptr, 2, 0},      {"no plane", 0, nullptr, 0, 0},
        {"mask 8", 8, nullptr, -1, 105},        {"mask beyond 32 bits", (1ul << 32) | 2, nullptr, -1, 105},
        {"the application's", 7, "lister", 1, 0}, {"an unknown application", 7, "nobody", -1, 1},
    };
    for (const Case& k : cases) {
        QZwSymbolList* l = qzwListSymbols(nullptr, mapInfo, root->submapId(), k.mask, k.app);
        EXPECT_EQ(_QZwError, k.error) << k.what;
        EXPECT_EQ(l != nullptr ? l->count : -1, k.count) << k.what;
        // Only the row for the application has count 1, and its single symbol must be the lister's
        // own.
        if (k.count == 1) {
            EXPECT_EQ(l->symbols[0].symbol_id, mine) << k.what;
        }
        QZwFreeSymbolList(l);
    }
    EXPECT_EQ(qzwListSymbols(nullptr, mapInfo, 4711, 7, nullptr), nullptr);
    EXPECT_EQ(_QZwError, 102);
    QZwSymbolList* all = qzwListSymbolsByAttributes(nullptr, mapInfo, root->submapId(), 7, nullptr, 0);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->count, 2) << "attribute word 0 lists as the plain listing";
    QZwFreeSymbolList(all);
}

TEST_F(Symbols, StatusesAreSetItemByItemAlsoOnAReadOnlyMap) {
    App* owner = addApp("owner");
    App* other = addApp("other");
    AppInfo* ownerInfo = connect(owner, 100);
    AppInfo* otherInfo = connect(other, 101);
    Submap* mine = exclusiveSubmap(owner, "mine");
    unsigned guarded = icon(mine, "guarded", ownerInfo);
    unsigned a = icon(root, "a"), b = icon(root, "b");
    // Both icons take their status from the symbol itself, so the values the request sets are the
    // ones status() gives back at the end.
    for (unsigned s : {a, b}) ASSERT_EQ(symbol(s)->setStatusSource(sourceSymbol, true), 0);
    // b appears twice: status 42 is refused with 143, then the marginal status is accepted, so a
    // failed item does not bar a later one for the same symbol. The request still answers 141,
    // from the second entry.
    QZwSymbolStatus entries[] = {{a, statusCritical, 0}, {777777, statusCritical, 0}, {guarded, statusCritical, 0},
                                 {b, 42, 0},                {b, statusMarginal, 0}};
    QZwSymbolStatusList list{5, entries};
    // Setting statuses is open on a read-only map, where creating and deleting symbols answer 92.
    setReadOnly(true);

    QZwErrorList* l = qzwSetStatusOnSymbols(otherInfo, mapInfo, &list);
    setReadOnly(false);
    ASSERT_EQ(l->count, 5);
    EXPECT_EQ(l->result, -1);
    EXPECT_EQ(l->errors[0], (QZwErrorInfo{0, 0}));
    EXPECT_EQ(l->errors[1], (QZwErrorInfo{141, 0}));
    EXPECT_EQ(l->errors[2], (QZwErrorInfo{108, 0}));
    EXPECT_EQ(l->errors[3], (QZwErrorInfo{143, 0}));
    EXPECT_EQ(l->errors[4], (QZwErrorInfo{0, 0}));
    EXPECT_EQ(_QZwError, 141) << "the first failure";
    EXPECT_EQ(symbol(a)->status(), static_cast<unsigned>(statusCritical));
    EXPECT_EQ(symbol(b)->status(), static_cast<unsigned>(statusMarginal));
    QZwFreeErrorList(l);
}

// The guards every single-symbol change passes, in their order.
TEST_F(Symbols, SingleChangesCheckMapWritabilitySymbolKindAndPermission) {
    App* owner = addApp("owner");
    App* intruder = addApp("intruder");
    AppInfo* ownerInfo = connect(owner, 100);
    AppInfo* otherInfo = connect(intruder, 101);
    Submap* mine = exclusiveSubmap(owner, "mine");
    unsigned guarded = icon(mine, "guarded", ownerInfo);
    unsigned userPlane = icon(mine, "user", ownerInfo);
    // Two symbols of the same submap now lie on different planes: the other application is refused
    // on the one and admitted on the other, so the plane decides and not the submap alone.
    ASSERT_EQ(symbol(userPlane)->plane(static_cast<unsigned>(planeUser), true), 0);
    unsigned a = icon(root, "a"), b = icon(root, "b");
    unsigned ab = link(a, b);
    QZwSymbolPosition at{};
    at.placement = placementNone;
    QZwMapInfo other = otherMap();

    using Change = std::function<int(AppInfo*, QZwMapInfo*, unsigned long)>;
    // Each request is wrapped to one signature, so the loop below can send the same wrong map,
    // unknown id and foreign connection through all of them. A new single-symbol change joins the
    // check with one more row.
    const std::pair<const char*, Change> changes[] = {
        {"label", [](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwSetSymbolLabel(i, m, s, "new"); }},
        {"label state", [](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwSetDisplayLabelState(i, m, s, 0); }},
        {"set app", [](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwSetSymbolApp(i, m, s); }},
        {"clear app", [](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwClearSymbolApp(i, m, s); }},
        {"position", [&](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwSetSymbolPosition(i, m, s, &at); }},
        {"status source",
         [](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwSetSymbolStatusSource(i, m, s, sourceObject); }},
        {"type", [](AppInfo* i, QZwMapInfo* m, unsigned long s) { return qzwSetSymbolType(i, m, s, "Computer:Router", 0); }},
        {"behavior", [](AppInfo* i, QZwMapInfo* m, unsigned long s) {
             return qzwSetSymbolBehavior(i, m, s, behaviorExplode, nullptr, nullptr, nullptr);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.first);
        // Membership changes move a symbol between the planes: each change
        // starts from the same two.
        ASSERT_EQ(symbol(guarded)->plane(static_cast<unsigned>(planeApplication), true), 0);
        ASSERT_EQ(symbol(userPlane)->plane(static_cast<unsigned>(planeUser), true), 0);
        EXPECT_EQ(c.second(otherInfo, &other, a), -1);
        EXPECT_EQ(_QZwError, 91);
        EXPECT_EQ(c.second(otherInfo, mapInfo, 9999), -1);
        EXPECT_EQ(_QZwError, 141);
        EXPECT_EQ(c.second(otherInfo, mapInfo, guarded), -1);
        EXPECT_EQ(_QZwError, 108) << "an application-plane symbol of another's exclusive submap";
        EXPECT_EQ(c.second(otherInfo, mapInfo, userPlane), 0) << _QZwError << ": the user plane is open to all";
        // A call that succeeds may move a symbol to another plane, so guarded is put back before
        // the owner's turn and again before the read-only check.
        ASSERT_EQ(symbol(guarded)->plane(static_cast<unsigned>(planeApplication), true), 0);
        EXPECT_EQ(c.second(ownerInfo, mapInfo, guarded), 0) << _QZwError;
        ASSERT_EQ(symbol(guarded)->plane(static_cast<unsigned>(planeApplication), true), 0);
        setReadOnly(true);
        // The owner asks, with the symbol back on its plane, so only the map's state can be the
        // cause of 92.
        EXPECT_EQ(c.second(ownerInfo, mapInfo, guarded), -1);
        EXPECT_EQ(_QZwError, 92);
        setReadOnly(false);
    }
    EXPECT_EQ(qzwSetSymbolPosition(ownerInfo, mapInfo, ab, &at), -1);
    EXPECT_EQ(_QZwError, 150) << "a connection has no position";
    EXPECT_STREQ(symbol(guarded)->label(), "new");
}

TEST_F(Symbols, AttributeChangesAnswerTheModelsRefusals) {
    // This application must exist but is given no action, which separates error 30, a known
    // application without the action, from error 1, an unknown application.
    addApp("viewer");
    unsigned a = icon(root, "a"), b = icon(root, "b");
    unsigned ab = link(a, b);
    struct Case {
        const char* what;
        std::function<int()> change;
        int error;
    };
    // The rows hold calls that run only in the loop, each just before its error is read, so a row
    // is not judged by the error of another.
    const Case cases[] = {
        {"behavior 3", [&] { return qzwSetSymbolBehavior(nullptr, mapInfo, a, 3, nullptr, nullptr, nullptr); }, 148},
        {"execute of an unknown application",
         [&] { return qzwSetSymbolBehavior(nullptr, mapInfo, a, behaviorExecute, "nobody", "act", nullptr); }, 1},
        {"execute of an action the application lacks",
         [&] { return qzwSetSymbolBehavior(nullptr, mapInfo, a, behaviorExecute, "viewer", "none", nullptr); }, 30},
        {"type without colon", [&] { return qzwSetSymbolType(nullptr, mapInfo, a, "Router", 0); }, 121},
        {"no type", [&] { return qzwSetSymbolType(nullptr, mapInfo, a, nullptr, 0); }, 121},
        {"type flags 8", [&] { return qzwSetSymbolType(nullptr, mapInfo, a, "Computer:Router", 8); }, 145},
        {"icon type on a connection", [&] { return qzwSetSymbolType(nullptr, mapInfo, ab, "Computer:Router", 0); },
         122},
        {"status source 4", [&] { return qzwSetSymbolStatusSource(nullptr, mapInfo, a, 4); }, 144},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(), -1) << c.what;
        EXPECT_EQ(_QZwError, c.error) << c.what;
    }
    // Setting the present value again is a success, not a refusal.
    EXPECT_EQ(qzwSetSymbolStatusSource(nullptr, mapInfo, a, symbol(a)->statusSource()), 0) << "unchanged";
    EXPECT_EQ(qzwSetSymbolStatusSource(nullptr, mapInfo, a, sourceSymbol), 0);
    EXPECT_EQ(symbol(a)->statusSource(), sourceSymbol);
}

TEST_F(Symbols, VisibilityHidesTheAcceptedAndAnswersTheFirstRefusal) {
    App* owner = addApp("owner");
    App* other = addApp("other");
    AppInfo* ownerInfo = connect(owner, 100);
    AppInfo* otherInfo = connect(other, 101);
    Submap* mine = exclusiveSubmap(owner, "mine");
    unsigned denied = icon(mine, "denied", ownerInfo);
    unsigned good = icon(root, "good");
    // The good icon stands behind an unknown id and a refused one and is hidden all the same,
    // while the answer is -1 with the first error, 141. A -1 therefore does not mean that nothing
    // changed.
    QZwSymbolId ids[] = {55555, denied, good};
    QZwSymbolIdList list{3, ids};

    EXPECT_EQ(qzwSetSymbolsVisibility(otherInfo, mapInfo, &list, 1), -1);
    EXPECT_EQ(_QZwError, 141);
    EXPECT_TRUE(symbol(good)->isHidden());
    EXPECT_FALSE(symbol(denied)->isHidden());

    QZwSymbolId goodOnly[] = {good};
    QZwSymbolIdList show{1, goodOnly};
    EXPECT_EQ(qzwSetSymbolsVisibility(otherInfo, mapInfo, &show, 0), 0);
    EXPECT_FALSE(symbol(good)->isHidden());
    // A count of 0 with a null array is a valid request and succeeds.
    QZwSymbolIdList empty{0, nullptr};
    EXPECT_EQ(qzwSetSymbolsVisibility(otherInfo, mapInfo, &empty, 1), 0);
    setReadOnly(true);
    EXPECT_EQ(qzwSetSymbolsVisibility(otherInfo, mapInfo, &show, 1), -1);
    EXPECT_EQ(_QZwError, 92);
    setReadOnly(false);
}

TEST_F(Symbols, TranslationFollowsTheObjectsBooleanAndIsAnnounced) {
    // Only this application asks for event 39, so the single entry expected per change also shows
    // that the other one is passed over.
    App* watcher = addApp("watcher", {39});
    addApp("deaf");
    unsigned a = icon(root, "a");
    MapObject* object = symbol(a)->mapObject();
    QZwFieldId flag = QZwDbCreateField("reqtest translated", qzwBooleanField, 0);
    ASSERT_NE(flag, 0u) << _QZwError;

    // An object without a value for the field is no error: the request succeeds and announces
    // nothing.
    EXPECT_EQ(qzwSetSymbolTranslated(nullptr, mapInfo, a, flag), 0) << "no value yet";
    EXPECT_EQ(_QZwError, 0);
    EXPECT_TRUE(normalized.empty());

    QZwFieldValue on{};
    on.field_type = qzwBooleanField;
    on.un.bool_val = 1;
    ASSERT_EQ(QZwDbSetFieldValue(object->objectId(), flag, &on), 0) << _QZwError;
    setReadOnly(true);
    EXPECT_EQ(qzwSetSymbolTranslated(nullptr, mapInfo, a, flag), 0) << "a read-only map is marked too";
    setReadOnly(false);
    EXPECT_TRUE(object->isTranslated());
    ASSERT_EQ(normalized.size(), 1u);
    EXPECT_EQ(normalized[0], std::make_pair(watcher, 1u));

    on.un.bool_val = 0;
    ASSERT_EQ(QZwDbSetFieldValue(object->objectId(), flag, &on), 0);
    // The change to false is announced as well, with 0 where the first announcement had 1.
    EXPECT_EQ(qzwSetSymbolTranslated(nullptr, mapInfo, a, flag), 0);
    EXPECT_FALSE(object->isTranslated());
    ASSERT_EQ(normalized.size(), 2u);
    EXPECT_EQ(normalized[1].second, 0u);
    // Only a Boolean answers the question; a text says nothing either way.
    QZwFieldId text = QZwDbCreateField("reqtest note", qzwStringField, 0);
    ASSERT_NE(text, 0u) << _QZwError;
    QZwFieldValue note{};
    note.field_type = qzwStringField;
    note.un.string_val = const_cast<char*>("yes");
    ASSERT_EQ(QZwDbSetFieldValue(object->objectId(), text, &note), 0) << _QZwError;
    // The mark is set by hand because the step before cleared it: starting from true, a text taken
    // for false would show. The count of announcements staying at 2 shows that nothing was sent
    // either.
    object->setTranslated();
    EXPECT_EQ(qzwSetSymbolTranslated(nullptr, mapInfo, a, text), 0);
    EXPECT_TRUE(object->isTranslated());
    EXPECT_EQ(normalized.size(), 2u);
    EXPECT_EQ(qzwSetSymbolTranslated(nullptr, mapInfo, 98765, flag), -1);
    EXPECT_EQ(_QZwError, 141);
}

}  // namespace
}  // namespace reqtest
