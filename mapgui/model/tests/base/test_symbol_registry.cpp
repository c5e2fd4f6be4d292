// The symbol registry: classes with their "Generic" type, types and their full
// names, lookups by name and the merging of capability values. The map
// drawing widget, the atlas and field descriptions are the recording fakes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "appmgr/AppManager.h"
#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdialogs/FieldBinding.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"
#include "widgets/Qzmap.h"

namespace {

// A malloc'ed library list of integer values, none marked as changed.
QZwFieldBindList* intList(std::initializer_list<std::pair<QZwFieldId, int>> values) {
    // Zeroed memory matters here: the count starts at 0 and each value's change mark is unset. The
    // parts come from calloc one by one, the form in which the library's own free function can
    // take the list apart.
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->fields = static_cast<QZwFieldBinding*>(calloc(values.size(), sizeof(QZwFieldBinding)));
    for (const auto& v : values) {
        auto* val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        val->field_type = qzwIntField;
        val->un.int_val = v.second;
        // The count serves as the index and is raised in the same step: the first pair goes to
        // entry 0 and leaves a count of 1, so the count matches the filled entries at each point.
        l->fields[l->count++] = {v.first, val};
    }
    return l;
}

// The result is ordered by field id, so a comparison does not depend on the order in the list. A
// null list gives an empty map, and of two entries with one id the later value is kept.
std::map<QZwFieldId, int> valuesOf(const QZwFieldBindList* l) {
    std::map<QZwFieldId, int> out;
    for (int i = 0; l && i < l->count; ++i) out[l->fields[i].field_id] = l->fields[i].field_val->un.int_val;
    return out;
}

// The same reading for the collection class, which a symbol class keeps its capabilities in, while
// a symbol type hands out a library list. The iterator returns the current binding and then moves
// on; null ends the loop.
std::map<QZwFieldId, int> valuesOf(FieldBindList* l) {
    std::map<QZwFieldId, int> out;
    FieldBindListIter it(l);
    for (FieldBinding* b; (b = it++) != nullptr;) out[b->fieldId()] = b->value()->integerValue();
    return out;
}

// The fixture lets the real registry classes work on a fresh class list, with the map widget's
// registrations and the atlas answered by handlers. Tests put their classes into the global list,
// and TearDown deletes them from there, so a test must not delete a class it has added.
class SymbolRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        // The lookups take a name and no list, so the global list has to be in place before a test
        // calls them.
        symbolClasses = new SymbolClassList;
        // Line styles register as 1 + a running index.
        qzfake::onCall<int, const char*, int, int, int, int, const char*>(
            "QzmapRegisterConnType",
            [this](const void*, const char*, int, int, int, int, const char*) { return ++connTypes; });
        // A fixed number tells a registered shape from none: a class given a shape description
        // reports 7, one without reports 0.
        qzfake::onCall<int, const char*, const QzmapShapeDesc*>(
            "QzmapRegisterShape", [](const void*, const char*, const QzmapShapeDesc*) { return 7; });
        // Fields 1 to 9 are capabilities, the others not.
        atlas = reinterpret_cast<Atlas*>(&atlasStorage);
        // With the limit at 10, ids such as 1 to 4 lead to the capability field, while 12 and 15
        // in the tests below lead to the plain one.
        qzfake::onCall<Field*, QZwFieldId>("Atlas::getField", [this](const void*, QZwFieldId id) -> Field* {
            return id < 10 ? capability : plain;
        });
        qzfake::onCall<bool>("Field::isCapability", [this](const void* self) { return self == capability; });
    }
    void TearDown() override {
        // The classes are deleted one by one before the list that holds them, since the iterator
        // needs the list.
        SymbolClassListIter it(symbolClasses);
        for (SymbolClass* c; (c = it++) != nullptr;) delete c;
        delete symbolClasses;
        symbolClasses = nullptr;
        atlas = nullptr;
        qzfake::clear();
    }
    // Setting the variety creates the class's "Generic" type, so a class made here already has one
    // type before a test adds its own.
    SymbolClass* addClass(const char* name, int variety, const QzmapShapeDesc* shape = nullptr) {
        auto* c = new SymbolClass(name, shape);
        c->setVariety(variety);
        addSymbolClass(symbolClasses, c);
        return c;
    }
    // The type takes over the class's variety, and the picture number is passed in ready made, so
    // no registration with the map widget is needed.
    SymbolType* addType(SymbolClass* c, const char* name, int picture = 3) {
        auto* t = new SymbolType(name, c, c->variety(), picture);
        addSymbolType(c->typeList(), t);
        return t;
    }

    // The fixture object is new for each test, so the first line style registered in a test gets
    // number 1.
    int connTypes = 0;
    long atlasStorage = 0;
    // These two addresses are only compared, never followed; they need to differ from each other
    // and from null.
    Field* capability = reinterpret_cast<Field*>(0x1000);
    Field* plain = reinterpret_cast<Field*>(0x2000);
};

TEST_F(SymbolRegistry, LookupsByFullAndClassName) {
    QzmapShapeDesc circle;
    SymbolClass* computer = addClass("Computer", 0, &circle);
    SymbolType* server = addType(computer, "Server");
    SymbolClass* net = addClass("Net", 0);
    // A second "Server" in another class makes sure that the class part of the name decides which
    // type is found.
    addType(net, "Server");
    // The first entry of a type list is "Generic", because addClass set the variety before
    // "Server" was added.
    SymbolType* generic = SymbolListIter(computer->typeList())++;

    // The class is looked up by the part before the first colon and the type by the whole name.
    // "Computer:Server:x" therefore still finds the class Computer, but no type, and ":Server"
    // finds neither because its class part is empty.
    struct Case {
        const char* name;
        SymbolType* type;
        SymbolClass* cls;
    } cases[] = {
        {"Computer:Server", server, computer},
        {"Computer:Generic", generic, computer},
        {"Computer", nullptr, computer},          // a bare class name names no type
        {"computer:Server", nullptr, nullptr},    // exact case
        {"Computer:server", nullptr, computer},
        {"Computer:", nullptr, computer},
        {":Server", nullptr, nullptr},
        {"Printer:Generic", nullptr, nullptr},
        {"Computer:Server:x", nullptr, computer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.type, findSymbolType(c.name));
        EXPECT_EQ(c.cls, findSymbolClass(c.name));
    }
    EXPECT_EQ(nullptr, findSymbolType(nullptr));
    EXPECT_STREQ("Net:Server", findSymbolType("Net:Server")->fullName());
    EXPECT_EQ(7, computer->shape());
}

TEST_F(SymbolRegistry, VarietyGivenTwiceMakesOneGenericFirstAndKeepsTheFirstVariety) {
    auto* c = new SymbolClass("Link", nullptr);
    addSymbolClass(symbolClasses, c);
    // Adding the same class again has to leave one entry; two would also make TearDown delete it
    // twice.
    addSymbolClass(symbolClasses, c);
    // This type is added before the class has a variety, so "Generic" does not exist yet and must
    // later be put in front of it.
    auto* early = new SymbolType("Early", c, 1, 2);
    c->addType(early);
    c->addType(early);
    c->setVariety(1);
    // The second variety must change nothing: the class stays at 1, and the list holds two types,
    // "Generic" and "Early", not three.
    c->setVariety(0);
    EXPECT_EQ(1, c->variety());
    EXPECT_EQ(0, c->shape());
    EXPECT_EQ(1, symbolClasses->size());
    ASSERT_EQ(2, c->typeList()->size());
    SymbolListIter it(c->typeList());
    SymbolType* generic = it++;
    EXPECT_STREQ("Link:Generic", generic->fullName());
    EXPECT_EQ(early, it++);
    // A connection "Generic" registers a line style with no parameters.
    ASSERT_EQ(1u, qzfake::callsTo("QzmapRegisterConnType").size());
    EXPECT_EQ((std::vector<std::string>{"\"Generic\"", "0", "0", "0", "0", "null"}),
              qzfake::callsTo("QzmapRegisterConnType")[0].args);
    // The picture is the number the line style handler returned, 1 for the first registration.
    // "Early" brought its own picture, so it made no call.
    EXPECT_EQ(1, generic->picture());
    EXPECT_EQ(1, generic->variety());
    EXPECT_EQ(1, generic->defaultStatusSource());
    EXPECT_EQ(2, generic->defaultLayout());
}

TEST_F(SymbolRegistry, IconGenericHasNoPicture) {
    SymbolClass* c = addClass("Computer", 0);
    SymbolType* generic = SymbolListIter(c->typeList())++;
    EXPECT_EQ(0, generic->picture());
    EXPECT_EQ(0, generic->variety());
    EXPECT_TRUE(qzfake::callsTo("QzmapRegisterConnType").empty());
}

TEST_F(SymbolRegistry, FullNameWithoutAClassStartsWithTheColon) {
    SymbolType t("Loose", nullptr, 0, 4);
    EXPECT_STREQ(":Loose", t.fullName());
    // The full name is asked for before and after the change, so a name built once and kept would
    // be noticed here.
    t.setName("Other");
    EXPECT_STREQ("Other", t.name());
    EXPECT_STREQ(":Other", t.fullName());
}

TEST_F(SymbolRegistry, DefaultConnectionTypeIsTheGenericOfTheFirstConnectionClass) {
    addClass("Computer", 0);
    // A class of variety 0 holds icons, so its "Generic" does not count as a connection type and
    // the result is null.
    EXPECT_EQ(nullptr, defaultConnSymbolType());
    SymbolClass* first = addClass("Link", 1);
    // With two connection classes in the list the order of adding decides: "Link" came before
    // "Bus".
    addClass("Bus", 1);
    SymbolType* t = defaultConnSymbolType();
    ASSERT_NE(nullptr, t);
    EXPECT_STREQ("Link:Generic", t->fullName());
    EXPECT_EQ(first, t->symbolClass());
}

TEST_F(SymbolRegistry, FailedRegistrationsLeaveNoPicture) {
    // The handlers from SetUp are dropped, so the registrations meet only the failing ones set
    // next.
    qzfake::clear();
    qzfake::onCall<int, const char*, int, int, int, int, const char*>(
        "QzmapRegisterConnType", [](const void*, const char*, int, int, int, int, const char*) { return -1; });
    qzfake::onCall<int, Display*, const char*, const QzmapIconTypeDesc*>(
        "QzmapRegisterIconType", [](const void*, Display*, const char*, const QzmapIconTypeDesc*) { return -1; });
    SymbolType conn("Dashed", nullptr, 1, 1, 2, 0, 2, "\x04\x02");
    // The widget's -1 must not be kept as a picture number; it becomes 0, the value for having no
    // picture.
    EXPECT_EQ(0, conn.picture());
    unsigned char sizes[] = {16, 32};
    SymbolType icon("Router", nullptr, 0, nullptr, "router", 2, sizes, 1);
    EXPECT_EQ(0, icon.picture());
}

TEST_F(SymbolRegistry, CreateSymbolTypeRegistersTheIconInTheNamedClass) {
    SymbolClass* c = addClass("Computer", 0);
    qzfake::onCall<int, Display*, const char*, const QzmapIconTypeDesc*>(
        "QzmapRegisterIconType", [](const void*, Display*, const char* name, const QzmapIconTypeDesc* d) {
            EXPECT_STREQ("Server", name);
            EXPECT_STREQ("server", d->fileBase);
            return 5;
        });
    // Each call builds a new description on the heap, since createSymbolType frees the one it
    // gets. The name takes 7 characters: six letters and the closing zero.
    auto makeDesc = [] {
        auto* d = new QzmapIconTypeDesc;
        d->fileBase = new char[7];
        strcpy(d->fileBase, "server");
        d->numSizes = 1;
        d->sizes = new unsigned char[1]{32};
        return d;
    };
    // The class is given by a full type name here; only its class part, "Computer", decides where
    // the new type goes.
    SymbolType* t = createSymbolType("Computer:Generic", "Server", makeDesc());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(5, t->picture());
    EXPECT_EQ(t, findSymbolType("Computer:Server"));
    EXPECT_EQ(c, t->symbolClass());
    // An unknown class gives no type; the description is freed all the same.
    EXPECT_EQ(nullptr, createSymbolType("Printer", "Laser", makeDesc()));
}

TEST_F(SymbolRegistry, ByNameNeedsTheApplicationManager) {
    SymbolClass* c = addClass("Computer", 0);
    SymbolType* t = addType(c, "Server");
    ASSERT_EQ(nullptr, appmgr);
    EXPECT_EQ(nullptr, symbolTypeByName("Computer:Server"));
    {
        // The manager enters itself in the global when it is built and takes itself out when it is
        // destroyed, so the end of this block is what ends the lookup by name.
        AppManager manager;
        ASSERT_EQ(&manager, appmgr);
        EXPECT_EQ(t, symbolTypeByName("Computer:Server"));
    }
    // Gone with its manager.
    EXPECT_EQ(nullptr, appmgr);
    EXPECT_EQ(nullptr, symbolTypeByName("Computer:Server"));
}

// Capabilities given twice end as one collection in which the later values
// win, even though nothing marked them as changed.
TEST_F(SymbolRegistry, ClassCapabilitiesMergeWithLaterValuesWinning) {
    auto* c = new SymbolClass("Computer", nullptr);
    addSymbolClass(symbolClasses, c);
    QZwFieldBindList* first = intList({{1, 10}, {2, 20}, {12, 120}});
    QZwFieldBindList* second = intList({{2, 21}, {3, 30}});
    c->addCapabilities(first);
    c->addCapabilities(second);
    // Both lists are freed before the class is read, so the merged collection may not point into
    // them.
    QZwDbFreeFieldBindList(first);
    QZwDbFreeFieldBindList(second);
    EXPECT_EQ((std::map<QZwFieldId, int>{{1, 10}, {2, 21}, {3, 30}, {12, 120}}), valuesOf(c->capabilities()));
    // Field 2 went from 20 to 21 and field 3 is new, so both are marked as changed. Field 1
    // appears in the first list alone and keeps its unset mark.
    EXPECT_TRUE(c->capabilities()->findBinding(2)->value()->modified());
    EXPECT_TRUE(c->capabilities()->findBinding(3)->value()->modified());
    EXPECT_FALSE(c->capabilities()->findBinding(1)->value()->modified());

    // A type starts with the class's capability fields, sorted.
    c->setVariety(0);
    SymbolType* generic = SymbolListIter(c->typeList())++;
    EXPECT_EQ((std::map<QZwFieldId, int>{{1, 10}, {2, 21}, {3, 30}}), valuesOf(generic->capabilities()));
}

TEST_F(SymbolRegistry, TypeCapabilitiesAreTakenOverThenMergedWithLaterValuesWinning) {
    SymbolType t("Server", nullptr, 0, 1);
    EXPECT_EQ(nullptr, t.capabilities());
    QZwFieldBindList* first = intList({{1, 10}, {2, 20}});
    t.addCapabilities(first);
    // The type keeps the very list it was given, not a copy. Unlike in the class test, this test
    // must therefore not free it.
    EXPECT_EQ(first, t.capabilities());
    t.addCapabilities(intList({{2, 22}, {4, 40}, {15, 150}}));
    // Field 2 takes the later 22 and field 4 is added; field 15 is dropped because the atlas does
    // not call it a capability.
    EXPECT_EQ((std::map<QZwFieldId, int>{{1, 10}, {2, 22}, {4, 40}}), valuesOf(t.capabilities()));
}

}  // namespace
