// An application's configuration values on a real map: the registered
// defaults alone without a map, overlaid with what the map stores for the
// application (values of fields without a default are not handed out), and
// the values stored back through the map. The object and map databases, the
// atlas and the map are real; the map's elements are the map tests' stand-in.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <map>

#include "map/MapModel.h"
#include "qzwdb.h"
#include "registration/App.h"

namespace {

struct Binding {
    QZwFieldId field;
    int value;
    bool modified;
};

QZwFieldBindList* integers(std::initializer_list<Binding> bindings) {
    auto* l = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    l->fields = static_cast<QZwFieldBinding*>(calloc(bindings.size() + 1, sizeof(QZwFieldBinding)));
    for (const Binding& b : bindings) {
        auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        v->field_type = qzwIntField;
        v->un.int_val = b.value;
        v->modified = b.modified ? 1 : 0;
        l->fields[l->count].field_id = b.field;
        l->fields[l->count].field_val = v;
        ++l->count;
    }
    return l;
}

std::map<QZwFieldId, int> valuesOf(const QZwFieldBindList* l) {
    std::map<QZwFieldId, int> out;
    for (int i = 0; l != nullptr && i < l->count; ++i)
        out[l->fields[i].field_id] = l->fields[i].field_val != nullptr ? l->fields[i].field_val->un.int_val : -1;
    return out;
}

struct ConfigValues : ::testing::Test {
    maptest::Model m;
    QZwFieldId poll = 0, retries = 0, other = 0;
    QZwFieldBindList* defaults = nullptr;
    App* app = nullptr;

    // Each test has a map of its own, also when they share one database.
    static QZwFieldId field(const char* name) {
        QZwFieldId id = QZwDbFieldNameToFieldId(name);
        return id != 0 ? id : QZwDbCreateField(name, qzwIntField, 0);
    }
    void SetUp() override {
        m.open(::testing::UnitTest::GetInstance()->current_test_info()->name());
        poll = field("Poll Interval");
        retries = field("Retries");
        other = field("Colour");
        ASSERT_TRUE(poll != 0 && retries != 0 && other != 0);
        app = m.app("poller", {});
        defaults = integers({{poll, 30, false}, {retries, 3, false}});
        app->setDefaultConfigValues(defaults);
    }
    void TearDown() override {
        QZwDbFreeFieldBindList(defaults);
        m.close();
    }
};

TEST_F(ConfigValues, WithoutAMapTheDefaultsAreHandedOutAsACopy) {
    QZwFieldBindList* got = app->configValues(nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_NE(got, defaults);
    EXPECT_NE(got->fields[0].field_val, defaults->fields[0].field_val);
    EXPECT_EQ(valuesOf(got), (std::map<QZwFieldId, int>{{poll, 30}, {retries, 3}}));
    EXPECT_EQ(app->configMap, nullptr);
    // Each call hands out a list of its own; the previous one goes.
    std::map<QZwFieldId, int> first = valuesOf(got);
    QZwFieldBindList* again = app->configValues(m.map);
    EXPECT_EQ(valuesOf(again), first);
    EXPECT_EQ(app->configMap, m.map);

    // An application without defaults gets no list, whatever the map stores.
    App* bare = m.app("bare", {});
    QZwFieldBindList* stored = integers({{poll, 5, true}});
    EXPECT_EQ(bare->setConfigValues(m.map, stored), 0);
    EXPECT_EQ(bare->configValues(m.map), nullptr);
    EXPECT_EQ(bare->configValues(nullptr), nullptr);
    QZwDbFreeFieldBindList(stored);
}

TEST_F(ConfigValues, StoredValuesOverlayTheirDefaultsAndOthersAreDropped) {
    QZwFieldBindList* mine = integers({{poll, 60, true}, {other, 7, true}});
    EXPECT_EQ(app->setConfigValues(m.map, mine), 0);
    QZwDbFreeFieldBindList(mine);  // the application kept its own copy
    // The map has them.
    QZwFieldBindList* inMap = m.map->getAppConfigValues(app);
    ASSERT_NE(inMap, nullptr);
    EXPECT_EQ(valuesOf(inMap)[poll], 60);
    EXPECT_EQ(valuesOf(inMap)[other], 7);

    QZwFieldBindList* got = app->configValues(m.map);
    EXPECT_EQ(valuesOf(got), (std::map<QZwFieldId, int>{{poll, 60}, {retries, 3}}));
    // The defaults themselves are untouched.
    EXPECT_EQ(valuesOf(app->defaultConfigValues()), (std::map<QZwFieldId, int>{{poll, 30}, {retries, 3}}));
    EXPECT_EQ(valuesOf(app->configValues(nullptr)), (std::map<QZwFieldId, int>{{poll, 30}, {retries, 3}}));
}

TEST_F(ConfigValues, TheListHandedOutCanBeStoredBack) {
    QZwFieldBindList* got = app->configValues(m.map);
    ASSERT_NE(got, nullptr);
    got->fields[1].field_val->un.int_val = 9;
    got->fields[1].field_val->modified = 1;
    // The application replaces its list by a copy of this very list.
    EXPECT_EQ(app->setConfigValues(m.map, got), 0);
    EXPECT_EQ(valuesOf(app->configValues(m.map)), (std::map<QZwFieldId, int>{{poll, 30}, {retries, 9}}));
}

TEST_F(ConfigValues, AReadOnlyMapRefusesAndNoMapKeepsTheValuesOnly) {
    QZwFieldBindList* mine = integers({{poll, 45, true}});
    m.map->record_->state |= mapReadOnly;
    EXPECT_EQ(app->setConfigValues(m.map, mine), -1);
    EXPECT_EQ(_QZwError, mapErrMapReadOnly);
    m.map->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    EXPECT_EQ(m.map->getAppConfigValues(app), nullptr);

    EXPECT_EQ(app->setConfigValues(nullptr, mine), 0);
    EXPECT_EQ(app->configMap, nullptr);
    ASSERT_NE(app->configValues_, nullptr);
    EXPECT_NE(app->configValues_, mine);
    EXPECT_EQ(valuesOf(app->configValues_), valuesOf(mine));
    EXPECT_EQ(m.map->getAppConfigValues(app), nullptr);
    QZwDbFreeFieldBindList(mine);
}

}  // namespace
