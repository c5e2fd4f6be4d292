// Names, searches and counters: a name belongs to one object, searches find
// exactly the objects whose values match, and counters stop at 0.
#include "objdb_fixture.h"

#include <map>
#include <string>

using namespace objdb;

// The steps share one database and build on each other: router1 and router2 made here are the
// selection names that the later calls collide with, so their order matters.
TEST_F(ObjDb, ATakenNameIsRefusedAndNothingChanges) {
    QZwFieldId host = field("IP Hostname", qzwStringField, QZW_NAME_FIELD);
    QZwFieldId count = field("TopM Interface Count", qzwIntField);
    QZwObjectId r1 = object("router1");
    QZwObjectId r2 = object("router2");

    EXPECT_EQ(QZwDbCreateObjectBySelectionName("router1"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NAME_IN_USE);
    EXPECT_EQ(allObjects(), (std::vector<QZwObjectId>{r1, r2}));   // no half-made object

    // A refused rename returns -1 and must also leave the object's old name in place, which is why
    // r2 is read back.
    EXPECT_EQ(QZwDbSetSelectionName(r2, "router1"), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_NAME_IN_USE);
    EXPECT_EQ(str(Text(QZwDbObjectIdToSelectionName(r2)).get()), "router2");
    EXPECT_EQ(QZwDbSetSelectionName(r1, "router1"), 0);   // its own name again

    // Several values at once: one refused name leaves the others unwritten.
    ASSERT_EQ(QZwDbSetFieldIntegerValue(r2, count, 1), 0);
    // The count binding is valid by itself and stands before the refused name. Storing the
    // bindings one by one would leave 3 behind, so reading 1 afterwards shows that the call takes
    // effect as a whole or not at all.
    QZwFieldValue three = scalarValue(qzwIntField, 3);
    QZwFieldValue taken = stringValue("router1");
    QZwFieldBinding b[] = {{count, &three}, {sel, &taken}};
    QZwFieldBindList both{2, b};
    EXPECT_EQ(QZwDbSetFieldValues(r2, &both), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_NAME_IN_USE);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(r2, count), 1);

    // By host name: the host name is the object's; its selection name is made
    // unique from it when another object already has that selection name.
    QZwObjectId h = QZwDbCreateObjectByHostname("router1");
    // r1 holds router1 as a selection name only, so the same text is still free as a host name:
    // each name field is checked for itself. The selection name does collide, and becomes
    // router1#1.
    ASSERT_NE(h, 0u) << QZwErrorMsg(QZwError());
    EXPECT_EQ(QZwDbHostnameToObjectId("router1"), h);
    EXPECT_EQ(str(Text(QZwDbObjectIdToHostname(h)).get()), "router1");
    EXPECT_EQ(str(Text(QZwDbObjectIdToSelectionName(h)).get()), "router1#1");
    // Only the selection name is made unique. A host name already held by h is refused outright,
    // with no numbered variant tried.
    EXPECT_EQ(QZwDbCreateObjectByHostname("router1"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NAME_IN_USE);
    EXPECT_EQ(QZwDbNameToObjectId(host, "router1"), h);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("router1#1"), h);
    // r1 exists and has a selection name but no host name, so the error is that of a missing value
    // and not of a missing object.
    EXPECT_EQ(QZwDbObjectIdToHostname(r1), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_VALUE);
}

TEST_F(ObjDb, UniqueNamesTakeTheSmallestFreeNumber) {
    QZwObjectId a = object("seg");
    EXPECT_EQ(str(Text(QZwDbGetUniqObjectName(sel, "fresh")).get()), "fresh");
    // The call only proposes a name and creates nothing, so the test makes seg#1 itself before
    // asking again.
    EXPECT_EQ(str(Text(QZwDbGetUniqObjectName(sel, "seg")).get()), "seg#1");
    object("seg#1");
    // Taking 3 before 2 leaves a gap: the next proposal must fill it with seg#2, and once that is
    // taken too, step over 3 to seg#4.
    QZwObjectId three = object("seg#3");
    object("seg#x");   // not a number: does not count
    EXPECT_EQ(str(Text(QZwDbGetUniqObjectName(sel, "seg")).get()), "seg#2");
    object("seg#2");
    EXPECT_EQ(str(Text(QZwDbGetUniqObjectName(sel, "seg")).get()), "seg#4");
    // seg#4 was proposed but never made, so with seg#3 deleted the numbers in use are 1 and 2, and
    // 3 is the smallest free one again.
    ASSERT_EQ(QZwDbDeleteObject(three), 0);
    EXPECT_EQ(str(Text(QZwDbGetUniqObjectName(sel, "seg")).get()), "seg#3");
    // A null base name is accepted and stands for "Object", which comes back without a number
    // because no object here has that name.
    EXPECT_EQ(str(Text(QZwDbGetUniqObjectName(sel, nullptr)).get()), "Object");
    (void)a;
}

TEST_F(ObjDb, SearchesFindExactlyTheMatchingObjects) {
    QZwFieldId isNode = field("isNode", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId isIf = field("isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId nodeId = field("TopM Node ID", qzwIntField);
    QZwFieldId addr = field("IP Address", qzwStringField);
    QZwFieldId ifs = field("TopM Interface List", qzwStringField, QZW_LIST_FIELD);

    // The expected results below are compared as ordered vectors and written in this creation
    // order, so a search returning the right objects in another order would fail as well.
    QZwObjectId node = object("node"), other = object("other");
    QZwObjectId if1 = object("node:1"), if2 = object("node:2"), if3 = object("other:1");
    ASSERT_EQ(QZwDbSetFieldBooleanValue(node, isNode, 1), 0);
    ASSERT_EQ(QZwDbSetFieldBooleanValue(other, isNode, 1), 0);
    for (QZwObjectId i : {if1, if2, if3}) ASSERT_EQ(QZwDbSetFieldBooleanValue(i, isIf, 1), 0);
    // An interface refers to its node by the node's object id, stored as a plain integer. That
    // makes "interfaces of a node" an ordinary search on two fields.
    ASSERT_EQ(QZwDbSetFieldIntegerValue(if1, nodeId, static_cast<int>(node)), 0);
    ASSERT_EQ(QZwDbSetFieldIntegerValue(if2, nodeId, static_cast<int>(node)), 0);
    ASSERT_EQ(QZwDbSetFieldIntegerValue(if3, nodeId, static_cast<int>(other)), 0);
    ASSERT_EQ(QZwDbSetFieldStringValue(if2, addr, "9.1.2.10"), 0);
    ASSERT_EQ(QZwDbSetFieldStringValue(if3, addr, "9.1.2.10"), 0);
    ASSERT_EQ(QZwDbSetFieldBooleanValue(if2, isNode, 0), 0);   // false is a value too

    std::vector<QZwListFieldEntry> e(2);
    e[0].un.string_val = const_cast<char*>("lan0");
    e[1].un.string_val = const_cast<char*>("wan0");
    QZwListFieldValue lv{2, e.data()};
    QZwFieldValue list{};
    list.is_list = 1;
    list.field_type = qzwStringField;
    list.un.list_val = &lv;
    ASSERT_EQ(QZwDbSetFieldValue(node, ifs, &list), 0);
    // The value reaches its elements through lv, so lowering the count shortens the same list:
    // node has been given lan0 and wan0, other gets lan0 alone.
    lv.count = 1;
    ASSERT_EQ(QZwDbSetFieldValue(other, ifs, &list), 0);

    QZwFieldValue t = scalarValue(qzwBooleanField, 1), f = scalarValue(qzwBooleanField, 0);
    QZwFieldValue ofNode = scalarValue(qzwIntField, static_cast<int>(node));
    QZwFieldValue address = stringValue("9.1.2.10"), wan = stringValue("wan0"), lan = stringValue("lan0");
    // Differs from the stored address by one trailing space, which is enough for the search to
    // find nothing.
    QZwFieldValue upper = stringValue("9.1.2.10 ");
    // The count must be back at 2 before the whole-list search. The copy below is shallow and
    // still points at lv, so lv and its entries have to stay unchanged until the cases have run.
    lv.count = 2;
    QZwFieldValue wholeList = list;

    struct Case {
        const char* what;
        std::vector<QZwFieldBinding> bindings;
        std::vector<QZwObjectId> expected;
    };
    // Several bindings must all hold: if1, if2 and if3 are interfaces, but if3 has other as its
    // node and drops out. Searching for false finds if2 alone, as an object without the value does
    // not count as false. On a list field a scalar matches any one element, while a list must
    // match entirely, so other with only lan0 is not found by the two-element list.
    const std::vector<Case> cases = {
        {"true", {{isNode, &t}}, {node, other}},
        {"false", {{isNode, &f}}, {if2}},
        {"interfaces of a node", {{isIf, &t}, {nodeId, &ofNode}}, {if1, if2}},
        {"the same in the other order", {{nodeId, &ofNode}, {isIf, &t}}, {if1, if2}},
        {"text", {{addr, &address}}, {if2, if3}},
        {"text and integer", {{addr, &address}, {nodeId, &ofNode}}, {if2}},
        {"text compared exactly", {{addr, &upper}}, {}},
        {"one element of a list", {{ifs, &wan}}, {node}},
        {"an element both lists hold", {{ifs, &lan}}, {node, other}},
        {"a whole list", {{ifs, &wholeList}}, {node}},
        {"no object both", {{isNode, &t}, {isIf, &t}}, {}},
    };
    for (const Case& c : cases) {
        QZwFieldBindList bl{static_cast<int>(c.bindings.size()), const_cast<QZwFieldBinding*>(c.bindings.data())};
        Ids got(QZwDbListObjectsByFieldValues(&bl));
        // Null means failure, while a search without matches gives a list of count 0. Checking
        // this first keeps an error from passing for an empty result.
        ASSERT_TRUE(got) << c.what << ": " << QZwErrorMsg(QZwError());
        EXPECT_EQ(idsOf(got.get()), c.expected) << c.what;
        if (c.bindings.size() == 1) {
            Ids one(QZwDbListObjectsByFieldValue(&c.bindings[0]));
            EXPECT_EQ(idsOf(one.get()), c.expected) << c.what << " (single binding call)";
        }
    }
    EXPECT_EQ(allObjects(), (std::vector<QZwObjectId>{node, other, if1, if2, if3}));

    // A value of the wrong type is an error, not an empty result.
    QZwFieldBinding wrong{addr, &t};
    EXPECT_EQ(QZwDbListObjectsByFieldValue(&wrong), nullptr);
    EXPECT_EQ(QZwError(), QZW_ERR_WRONG_TYPE);
}

TEST_F(ObjDb, StringMatchesKeepTheGivenOrderAndSearchAnywhere) {
    QZwFieldId descr = field("SNMP sysDescr", qzwStringField);
    QZwObjectId a = object("a"), b = object("b"), c = object("c"), d = object("d");
    ASSERT_EQ(QZwDbSetFieldStringValue(a, descr, "Cisco IOS 12.4"), 0);
    ASSERT_EQ(QZwDbSetFieldStringValue(b, descr, "Linux 6.1 router"), 0);
    ASSERT_EQ(QZwDbSetFieldStringValue(c, descr, "IOS-XR"), 0);
    // d has no value; an id that does not exist is passed over too.
    IdList ids({c, 999999, d, b, a});
    struct Case {
        const char* pattern;
        std::vector<QZwObjectId> expected;
    };
    // Results follow the order of ids (c, d, b, a), not that of creation, so IOS gives c before a.
    // The number pattern finds 6.1 in b and 12.4 in a, in mid-text. The empty pattern matches
    // every text, yet still leaves out d, which has none.
    for (const Case& k : std::vector<Case>{{"IOS", {c, a}},
                                           {"^IOS", {c}},
                                           {"[0-9]+\\.[0-9]+", {b, a}},
                                           {"router$", {b}},
                                           {"", {c, b, a}},
                                           {"nothing", {}}}) {
        Ids got(_QZwDbGetStringFieldMatches(0, ids.get(), descr, k.pattern));
        ASSERT_TRUE(got) << k.pattern << ": " << QZwErrorMsg(QZwError());
        EXPECT_EQ(idsOf(got.get()), k.expected) << k.pattern;
    }
}

// A client's pattern that would grow the compiler without bound is refused
// as an invalid one is, before anything is compiled or read.
TEST_F(ObjDb, StringMatchesRefuseAPatternThatWouldExhaustTheCompiler) {
    QZwFieldId descr = field("SNMP sysDescr", qzwStringField);
    QZwObjectId a = object("a");
    ASSERT_EQ(QZwDbSetFieldStringValue(a, descr, "aaaa"), 0);
    IdList ids({a});
    // The first two repeat something already repeated; the last is plainly malformed. All three
    // must give the same error.
    for (const char* pattern : {"a++++++++++++++++++++", "(a*)*", "(" }) {
        EXPECT_EQ(_QZwDbGetStringFieldMatches(0, ids.get(), descr, pattern), nullptr) << pattern;
        EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT) << pattern;
    }
    // A single repeat on the same field still works, so it is the stacking that is refused and not
    // the operator.
    Ids got(_QZwDbGetStringFieldMatches(0, ids.get(), descr, "a+"));
    ASSERT_TRUE(got);
    EXPECT_EQ(idsOf(got.get()), std::vector<QZwObjectId>{a});
}

// A long list is raised in one statement: every shape of list counts as the
// one-by-one count does (counters made, raised, held at the top, ids of no
// object passed over, an id named twice counting twice).
TEST_F(ObjDb, CountersOfLongListsCountAsEachObjectOneByOne) {
    QZwFieldId managed = field("QZW Maps Managed", qzwIntField);
    std::vector<QZwObjectId> objects;
    for (int i = 0; i < 40; ++i) objects.push_back(object(("n" + std::to_string(i)).c_str()));
    // Counters of the even ones exist already; the first is at the top.
    for (size_t i = 0; i < objects.size(); i += 2)
        ASSERT_EQ(QZwDbSetFieldIntegerValue(objects[i], managed, static_cast<int>(i)), 0);
    // Replaces the 0 the loop has just written with the largest 32-bit signed value, which a
    // further count must leave as it is.
    ASSERT_EQ(QZwDbSetFieldIntegerValue(objects[0], managed, 2147483647), 0);
    // -1: no counter yet (it reads as no value), made at 1.
    std::map<QZwObjectId, int> want;
    for (size_t i = 0; i < objects.size(); ++i)
        want[objects[i]] = i == 0 ? 2147483647 : i % 2 == 0 ? static_cast<int>(i) : -1;
    struct Case {
        const char* what;
        size_t from, count;
        bool twice, stranger;
    };
    // The cases run on the same counters and want carries over between them. objects[3], for
    // example, is made at 1 by the first case, reaches 2 and 3 in the next two, and ends at 5
    // because the last case names it twice.
    const Case cases[] = {{"fewer than a statement's worth", 0, 15, false, false},
                          {"a statement's worth", 1, 16, false, false},
                          {"all, with an id of no object", 0, 40, false, true},
                          {"all, one named twice", 0, 40, true, false}};
    for (const Case& c : cases) {
        std::vector<QZwObjectId> v(objects.begin() + c.from, objects.begin() + c.from + c.count);
        if (c.twice) v.push_back(v[3]);
        // Placed in the middle, so that the ids after the unknown one are shown to be counted too.
        if (c.stranger) v.insert(v.begin() + 5, 4242420);
        IdList list(v);
        ASSERT_EQ(QZwDbIncFieldValue(list.get(), managed), 0) << c.what;
        for (QZwObjectId id : v)
            if (want.count(id) && want[id] < 2147483647) want[id] = want[id] < 0 ? 1 : want[id] + 1;
        // Checks all forty objects, not just those listed, so a counter raised by mistake shows
        // up. A counter not made yet reads as -1, the same number want holds for it.
        for (QZwObjectId id : objects) EXPECT_EQ(QZwDbGetFieldIntegerValue(id, managed), want[id]) << c.what;
        EXPECT_EQ(QZwDbDoesObjectExist(4242420), 0) << c.what;
    }
}

TEST_F(ObjDb, CountersCountUpAndReportWhatReachesZero) {
    QZwFieldId exists = field("QZW Maps Exists", qzwIntField);
    QZwObjectId a = object("a"), b = object("b"), c = object("c");
    IdList ab({a, b, 424242}), abc({a, b, c});
    ASSERT_EQ(QZwDbIncFieldValue(ab.get(), exists), 0);
    ASSERT_EQ(QZwDbIncFieldValue(abc.get(), exists), 0);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(a, exists), 2);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(c, exists), 1);
    EXPECT_EQ(QZwDbDoesObjectExist(424242), 0);   // passed over, not made

    // Before this call a and b stand at 2 and c at 1. Only counters that arrive at 0 in this very
    // call are returned, so c comes now and a and b with the next one.
    Ids first(QZwDbDecFieldValue(abc.get(), exists, 1));
    ASSERT_TRUE(first);
    EXPECT_EQ(idsOf(first.get()), std::vector<QZwObjectId>{c});
    Ids second(QZwDbDecFieldValue(abc.get(), exists, 1));
    EXPECT_EQ(idsOf(second.get()), (std::vector<QZwObjectId>{a, b}));
    // Already at 0: stays there and is not reported again.
    Ids third(QZwDbDecFieldValue(abc.get(), exists, 1));
    // Nothing newly at 0 is still a success: an empty list, not null.
    ASSERT_TRUE(third);
    EXPECT_EQ(third->count, 0);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(a, exists), 0);
    // A counter at 0 counts on from there; an id named twice counts twice.
    IdList again({a, c, c});
    ASSERT_EQ(QZwDbIncFieldValue(again.get(), exists), 0);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(a, exists), 1);
    EXPECT_EQ(QZwDbGetFieldIntegerValue(c, exists), 2);

    // None of the three objects has a value in this field, so the refusal comes from the field's
    // type and not from a stored text.
    QZwFieldId text = field("label", qzwStringField);
    EXPECT_EQ(QZwDbIncFieldValue(abc.get(), text), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_WRONG_TYPE);
}
