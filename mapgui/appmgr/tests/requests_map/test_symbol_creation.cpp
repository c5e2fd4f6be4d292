// Creating and deleting symbols in bulk on the real map: each description's
// answer, the endpoints named by index, what a refused symbol leaves behind,
// name bindings, and the events of one create batch.
#include "MapStage.h"

namespace reqtest {
namespace {

using Creation = MapStage;

// A request with nothing in it still answers with a list the caller must free; only its error
// array is null, so count has to be read before errors. The map is out of batch mode again
// although nothing was made.
TEST_F(Creation, AnEmptyListAnswersAnEmptySuccessInAnEmptyBatch) {
    QZwErrorList* l = create({});
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->result, 0);
    EXPECT_EQ(l->count, 0);
    EXPECT_EQ(l->errors, nullptr);
    EXPECT_EQ(_QZwError, 0);
    EXPECT_FALSE(map->isBatchMode());
    QZwFreeErrorList(l);
}

// A refusal that concerns the whole map is repeated in each entry, so a caller that only walks the
// entries learns of it too. With two icons, another map gives 91 and 91, a read-only map 92 and
// 92.
TEST_F(Creation, EveryEntryCarriesTheMapsRefusal) {
    QZwObjectId a = newObject("a"), b = newObject("b");
    std::vector<QZwSymbolCreateInfo> two{iconOn(root->submapId(), a), iconOn(root->submapId(), b)};
    QZwMapInfo other = otherMap();
    QZwSymbolCreateList list{2, two.data()};

    QZwErrorList* l = qzwCreateSymbols(nullptr, &other, &list);
    EXPECT_EQ(_QZwError, 91);
    ASSERT_EQ(l->count, 2);
    EXPECT_EQ(l->result, -1);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(l->errors[i].error, 91) << i;
    QZwFreeErrorList(l);

    setReadOnly(true);
    l = qzwCreateSymbols(nullptr, mapInfo, &list);
    EXPECT_EQ(_QZwError, 92);
    // The comparison takes in the symbol id as well as the error: a refused entry must carry id 0.
    for (int i = 0; i < 2; ++i) EXPECT_EQ(l->errors[i], (QZwErrorInfo{92, 0})) << i;
    QZwFreeErrorList(l);
    setReadOnly(false);
    EXPECT_EQ(map->findMapObject(a), nullptr) << "nothing was made";
}

// Each description fails at its own check; none of them makes a symbol, and
// the request's error is the first entry's.
TEST_F(Creation, EachRefusedDescriptionAnswersItsOwnError) {
    QZwObjectId obj = newObject("refused");
    unsigned existing = icon(root, "existing");
    struct Case {
        const char* what;
        QZwSymbolCreateInfo d;
        int error;
    };
    // Starts each case from an icon description that would be accepted and changes only what the
    // case is about, so the answer can be laid to that change and not to the order of the checks.
    auto with = [&](auto change) {
        QZwSymbolCreateInfo d = iconOn(root->submapId(), obj);
        change(d);
        return d;
    };
    std::vector<Case> cases{
        {"variety 3", with([](auto& d) { d.symbol_variety = 3; }), 142},
        {"status 0", with([](auto& d) { d.status = 0; }), 143},
        {"status 10", with([](auto& d) { d.status = 10; }), 143},
        {"source 4", with([](auto& d) { d.status_source = 4; }), 144},
        {"flags 8", with([](auto& d) { d.flags = 8; }), 145},
        {"unknown type", with([](auto& d) { d.symbol_type = const_cast<char*>("Computer:Toaster"); }), 121},
        {"type without colon", with([](auto& d) { d.symbol_type = const_cast<char*>("Router"); }), 121},
        {"icon without type", with([](auto& d) { d.symbol_type = nullptr; }), 121},
        {"connection type on an icon", with([](auto& d) { d.symbol_type = const_cast<char*>("Connection:Generic"); }),
         122},
        {"object id 0", with([](auto& d) { d.obj_un.object_id = 0; }), 80},
        {"object style 3", with([](auto& d) { d.object_name_style = 3; }), 147},
        {"no such submap", with([](auto& d) { d.submap_un.submap_id = 9999; }), 102},
        {"parent id 0",
         with([](auto& d) {
             // Style and union member go together: the style says whether submap_un is read as a
             // submap's id or as a parent object's id.
             d.submap_name_style = QZwSubmapByParent;
             d.submap_un.parent_id = 0;
         }),
         85},
        {"submap style 3", with([](auto& d) { d.submap_name_style = 3; }), 146},
        {"endpoint style 3", connection(obj, 3, 0, QZwEndpointById, existing), 187},
        {"no such endpoint", connection(obj, QZwEndpointById, 777777, QZwEndpointById, existing), 181},
        {"both endpoints null", connection(obj, QZwEndpointById, 0, QZwEndpointById, 0), 182},
        {"icon type on a connection",
         [&] {
             // This case starts from a connection, which the helper above cannot give. Its second
             // end is none, and with a proper type the model refuses that with 186, as the test by
             // index below shows; the expected 122 thus also shows that the type is checked before
             // the model is asked.
             QZwSymbolCreateInfo d = connection(obj, QZwEndpointById, existing, QZwEndpointById, 0);
             d.symbol_type = const_cast<char*>("Computer:Router");
             return d;
         }(),
         122},
    };
    std::vector<QZwSymbolCreateInfo> all;
    // All cases go out in one request, so each expected answer also proves that the refusals
    // before it did not end the work.
    for (const Case& c : cases) all.push_back(c.d);
    size_t before = map->symbols()->size();

    QZwErrorList* l = create(all);
    ASSERT_EQ(l->count, static_cast<int>(cases.size()));
    EXPECT_EQ(l->result, -1);
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(l->errors[i], (QZwErrorInfo{cases[i].error, 0})) << cases[i].what;
    // This follows the first row of the table, variety 3; another row put in front changes the
    // expected number.
    EXPECT_EQ(_QZwError, 142) << "the first entry's error";
    EXPECT_EQ(map->symbols()->size(), before);
    QZwFreeErrorList(l);
}

// Later descriptions use the symbols of earlier ones by index; an index that
// does not name an earlier success names no endpoint.
TEST_F(Creation, ConnectionsFindEarlierSymbolsOfTheSameRequestByIndex) {
    QZwObjectId a = newObject("a"), b = newObject("b"), bad = newObject("bad");
    QZwObjectId l1 = newObject("l1"), l2 = newObject("l2"), l3 = newObject("l3"), l4 = newObject("l4");
    QZwSymbolCreateInfo failing = iconOn(root->submapId(), bad);
    // Status 0 is refused with 143. The failed description still takes up its index, so the
    // connection after it is number 3, not 2.
    failing.status = 0;
    // The same 0 means two things here: by index it names the first description, by id it means no
    // endpoint. So entry 6 has a at one end and nothing at the other. The request has indexes 0 to
    // 6, which puts 7 just past its end.
    QZwErrorList* l = create({
        iconOn(root->submapId(), a),                                     // 0
        iconOn(root->submapId(), b),                                     // 1
        failing,                                                         // 2: fails
        connection(l1, QZwEndpointByIndex, 0, QZwEndpointByIndex, 1),    // 3: a - b
        connection(l2, QZwEndpointByIndex, 2, QZwEndpointByIndex, 7),    // 4: failed one and beyond: null, null
        connection(l3, QZwEndpointByIndex, 5, QZwEndpointByIndex, -1),   // 5: itself, negative: null, null
        connection(l4, QZwEndpointByIndex, 0, QZwEndpointById, 0),       // 6: a alone, no backbone
    });
    ASSERT_EQ(l->count, 7);
    EXPECT_EQ(l->errors[0].error, 0);
    EXPECT_EQ(l->errors[1].error, 0);
    EXPECT_EQ(l->errors[2].error, 143);
    ASSERT_EQ(l->errors[3].error, 0);
    ConnSymbol* c = static_cast<ConnSymbol*>(symbol(l->errors[3].symbolId));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->endpoint1Id(), l->errors[0].symbolId);
    EXPECT_EQ(c->endpoint2Id(), l->errors[1].symbolId);
    EXPECT_STREQ(c->symbolType(), "Connection:Generic") << "a connection without type takes the default";
    // An index that leads nowhere turns into a null end, so two of them give 182, the answer for
    // both ends null; an unknown id would have given 181.
    EXPECT_EQ(l->errors[4], (QZwErrorInfo{182, 0}));
    EXPECT_EQ(l->errors[5], (QZwErrorInfo{182, 0}));
    EXPECT_EQ(l->errors[6], (QZwErrorInfo{186, 0})) << "the model's refusal of a single end";
    // Entries 0 and 1 succeeded, so the request's error is that of entry 2, the first to fail; the
    // later 182 and 186 do not replace it.
    EXPECT_EQ(_QZwError, 143);
    QZwFreeErrorList(l);
}

TEST_F(Creation, AParentWithoutChildSubmapGetsARowSubmapNamedAfterIt) {
    App* maker = addApp("maker");
    AppInfo* info = connect(maker, 100);
    MapObject* parent = map->createMapObject(newObject("building"));
    ASSERT_NE(parent, nullptr);
    QZwSymbolCreateInfo d = iconOn(0, newObject("pc"));
    // The submap id 0 passed to the helper is only a filler: the style is switched to parent and
    // the union overwritten with the parent's id.
    d.submap_name_style = QZwSubmapByParent;
    d.submap_un.parent_id = parent->objectId();

    QZwErrorList* l = create({d}, info);
    ASSERT_EQ(l->errors[0].error, 0) << _QZwError;
    Submap* child = parent->childSubmap();
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->name(), "building");
    EXPECT_EQ(child->layoutStyle(), layoutRow);
    EXPECT_EQ(child->policy(), policyShared);
    EXPECT_EQ(child->app(), maker);
    EXPECT_EQ(symbol(l->errors[0].symbolId)->submap(), child);
    EXPECT_TRUE(symbol(l->errors[0].symbolId)->apps()->isIn(maker)) << "the requester owns its symbol";
    QZwFreeErrorList(l);
}

// The map model refuses the icon (a placement it does not know): what this
// description made for it goes again, what others made stays.
TEST_F(Creation, ARefusedSymbolTakesItsNewSubmapAndObjectAlong) {
    MapObject* parent = map->createMapObject(newObject("parent"));
    QZwObjectId fresh = newObject("fresh");
    QZwSymbolPosition nowhere{};
    // The failure comes late, when a submap and a map object have been made for this icon. The
    // position is passed by address and must live until the request returns.
    nowhere.placement = 7;
    QZwSymbolCreateInfo d = iconOn(0, fresh);
    d.submap_name_style = QZwSubmapByParent;
    d.submap_un.parent_id = parent->objectId();
    d.sc_var_un.position = &nowhere;
    size_t submaps = map->submaps()->size();

    // The accepted icon goes first, so undoing the whole request instead of just its second
    // description would be noticed by the last check.
    QZwErrorList* l = create({iconOn(root->submapId(), newObject("kept")), d});
    EXPECT_EQ(l->errors[0].error, 0);
    EXPECT_NE(l->errors[1].error, 0);
    EXPECT_EQ(l->errors[1].symbolId, 0u);
    EXPECT_EQ(_QZwError, l->errors[1].error);
    EXPECT_EQ(parent->childSubmap(), nullptr);
    EXPECT_EQ(map->submaps()->size(), submaps);
    EXPECT_EQ(map->findMapObject(fresh), nullptr);
    EXPECT_NE(map->findMapObject(parent->objectId()), nullptr) << "the parent was there before";
    EXPECT_NE(symbol(l->errors[0].symbolId), nullptr);
    QZwFreeErrorList(l);
}

TEST_F(Creation, AnExclusiveSubmapTakesOnlyItsOwnersSymbols) {
    App* owner = addApp("owner");
    App* intruder = addApp("intruder");
    AppInfo* ownerInfo = connect(owner, 100);
    AppInfo* intruderInfo = connect(intruder, 101);
    Submap* mine = exclusiveSubmap(owner, "owned");

    // Both icons go to the same submap and differ in the connection that asks, so 108 depends on
    // the requester and not on the submap or the description.
    QZwErrorList* refused = create({iconOn(mine->submapId(), newObject("x"))}, intruderInfo);
    EXPECT_EQ(refused->errors[0], (QZwErrorInfo{108, 0}));
    QZwErrorList* taken = create({iconOn(mine->submapId(), newObject("y"))}, ownerInfo);
    EXPECT_EQ(taken->errors[0].error, 0);
    QZwFreeErrorList(refused);
    QZwFreeErrorList(taken);
}

TEST_F(Creation, NameBindingsFindOrMakeTheNamedObject) {
    QZwFieldBinding* name = nameBinding("printer7");
    EXPECT_EQ(QZwDbNameToObjectId(QZW_SELECTION_NAME_FIELD_ID, "printer7"), 0u);
    QZwObjectId made = fieldBindingToObjectId(name);
    ASSERT_NE(made, 0u);
    EXPECT_EQ(QZwDbNameToObjectId(QZW_SELECTION_NAME_FIELD_ID, "printer7"), made);
    EXPECT_EQ(fieldBindingToObjectId(name), made) << "found, not made twice";

    QZwObjectId unnamed = fieldBindingToObjectId(nullptr);
    EXPECT_NE(unnamed, 0u);
    EXPECT_NE(unnamed, made);

    // Two incomplete bindings with two answers: no value at all gives 69, and an integer where the
    // selection name needs a text gives 67. Both return object id 0.
    QZwFieldBinding noValue{QZW_SELECTION_NAME_FIELD_ID, nullptr};
    EXPECT_EQ(fieldBindingToObjectId(&noValue), 0u);
    EXPECT_EQ(_QZwError, 69);
    QZwFieldValue number{};
    number.field_type = qzwIntField;
    number.un.int_val = 3;
    QZwFieldBinding wrong{QZW_SELECTION_NAME_FIELD_ID, &number};
    EXPECT_EQ(fieldBindingToObjectId(&wrong), 0u);
    EXPECT_EQ(_QZwError, 67);

    // Through a create request: the second description finds the object
    // the first made.
    QZwFieldBinding* other = nameBinding("scanner");
    QZwSymbolCreateInfo first = iconOn(root->submapId(), 0);
    first.object_name_style = QZwObjectByName;
    first.obj_un.object_name = other;
    // Both entries hold the same binding pointer, so it may be freed only after the request, and
    // once.
    QZwErrorList* l = create({first, first});
    ASSERT_EQ(l->errors[0].error, 0);
    ASSERT_EQ(l->errors[1].error, 0);
    EXPECT_EQ(symbol(l->errors[0].symbolId)->objectId(), symbol(l->errors[1].symbolId)->objectId());
    QZwFreeErrorList(l);
    QZwDbFreeFieldBinding(name);
    QZwDbFreeFieldBinding(other);
}

// One batch: the new objects, then the new submaps, then the new symbols,
// each once for the whole request.
TEST_F(Creation, ABatchAnnouncesObjectsThenSubmapsThenSymbolsOnce) {
    addApp("watcher", {17, 18, 19, 25, 26, 27, 28});
    MapObject* parent = map->createMapObject(newObject("site"));
    // Making the parent is preparation; clearing the record here keeps its events out of the
    // sequence checked below.
    sent.clear();
    QZwSymbolCreateInfo below = iconOn(0, newObject("below"));
    below.submap_name_style = QZwSubmapByParent;
    below.submap_un.parent_id = parent->objectId();

    // Three icons give three new objects and three symbols but one new submap, the one below the
    // parent, whose own object is not new. So 18 and 17 carry three ids each and 19 carries one.
    QZwErrorList* l = create({iconOn(root->submapId(), newObject("one")), below,
                              iconOn(root->submapId(), newObject("two"))});
    ASSERT_EQ(l->result, 0);
    std::vector<int> order = kinds();
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 3), (std::vector<int>{18, 19, 17}));
    // Whatever follows are the status kinds, in their order.
    std::vector<int> rest(order.begin() + 3, order.end());
    std::vector<int> allowed{28, 26, 27, 25};
    // The position in the allowed order only moves forward and stays on a match, so kinds may be
    // skipped or repeated but not go back. For 28, 27 it goes from 0 to 2; a 26 after that runs it
    // to 4, past the end, and the check fails.
    size_t at = 0;
    for (int k : rest) {
        while (at < allowed.size() && allowed[at] != k) ++at;
        EXPECT_LT(at, allowed.size()) << "kind " << k << " out of order";
    }
    ASSERT_EQ(sentOf(17).size(), 1u);
    EXPECT_EQ(sentOf(17)[0].ids.size(), 3u);
    EXPECT_EQ(sentOf(18)[0].ids.size(), 3u);
    ASSERT_EQ(sentOf(19).size(), 1u);
    EXPECT_EQ(sentOf(19)[0].ids, (std::vector<unsigned>{parent->childSubmap()->submapId()}));
    QZwFreeErrorList(l);
}

// Flag 2 gives the new symbol's object its type's capabilities: the change
// is announced after the symbols.
TEST_F(Creation, TypeCapabilitiesAreAnnouncedAfterTheNewSymbols) {
    QZwFieldId isRouter = QZwDbCreateField("reqtest isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
    ASSERT_NE(isRouter, 0u) << _QZwError;
    auto* caps = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    caps->count = 1;
    caps->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
    caps->fields[0].field_id = isRouter;
    caps->fields[0].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    caps->fields[0].field_val->field_type = qzwBooleanField;
    caps->fields[0].field_val->un.bool_val = 1;
    router->addCapabilities(caps);
    addApp("watcher", {17, 18, 19, 28});
    QZwSymbolCreateInfo d = iconOn(root->submapId(), newObject("gw"));
    d.flags = 2;
    sent.clear();

    QZwErrorList* l = create({d});
    ASSERT_EQ(l->result, 0) << l->errors[0].error;
    std::vector<int> order = kinds();
    // No 19 appears since the root submap exists already, and the exact comparison also rules out
    // a repeated kind.
    EXPECT_EQ(order, (std::vector<int>{18, 17, 28}));
    QZwFieldValue* v = QZwDbGetFieldValue(symbol(l->errors[0].symbolId)->objectId(), isRouter);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->un.bool_val, 1);
    QZwDbFreeFieldValue(v);
    QZwFreeErrorList(l);
}

TEST_F(Creation, DeletingDeletesWhatItMayAndAnswersTheFirstRefusal) {
    App* owner = addApp("owner");
    App* other = addApp("other");
    AppInfo* ownerInfo = connect(owner, 100);
    AppInfo* otherInfo = connect(other, 101);
    Submap* mine = exclusiveSubmap(owner, "mine");
    unsigned guarded = icon(mine, "guarded", ownerInfo);
    unsigned free1 = icon(root, "free1"), free2 = icon(root, "free2");
    // The refusal expected below concerns a symbol on the application plane, so the test first
    // makes sure that guarded lies there.
    ASSERT_EQ(symbol(guarded)->plane(), static_cast<unsigned>(planeApplication));
    // An unknown id and a refused one come before the deletable ones, and free1 comes twice. The
    // second free1 is gone by then, which does not change the answer, as the first entry has
    // already settled it at 141.
    QZwSymbolId ids[] = {424242, guarded, free1, free2, free1};
    QZwSymbolIdList list{5, ids};

    EXPECT_EQ(qzwDeleteSymbols(otherInfo, mapInfo, &list), -1);
    EXPECT_EQ(_QZwError, 141) << "the unknown id came first";
    EXPECT_EQ(symbol(free1), nullptr);
    EXPECT_EQ(symbol(free2), nullptr);
    EXPECT_NE(symbol(guarded), nullptr);
    EXPECT_EQ(map->deleteInProgress, 0) << "the mark is the request's only";

    // Alone in its list, guarded shows its own 108, which the unknown id in front hid before.
    QZwSymbolId guardedOnly[] = {guarded};
    QZwSymbolIdList g{1, guardedOnly};
    EXPECT_EQ(qzwDeleteSymbols(otherInfo, mapInfo, &g), -1);
    EXPECT_EQ(_QZwError, 108);
    setReadOnly(true);
    EXPECT_EQ(qzwDeleteSymbols(ownerInfo, mapInfo, &g), -1);
    EXPECT_EQ(_QZwError, 92);
    setReadOnly(false);
    QZwMapInfo another = otherMap();
    EXPECT_EQ(qzwDeleteSymbols(ownerInfo, &another, &g), -1);
    EXPECT_EQ(_QZwError, 91);
    // The same list works once the map and the requester are right, so the refusals before it left
    // guarded in place.
    EXPECT_EQ(qzwDeleteSymbols(ownerInfo, mapInfo, &g), 0);
    EXPECT_EQ(symbol(guarded), nullptr);
}

}  // namespace
}  // namespace reqtest
