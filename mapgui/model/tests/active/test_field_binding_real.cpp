// The binding lists' capability and name filters with the real field
// descriptions of an object database, reached through the real atlas and
// its field cache.
#include <gtest/gtest.h>

#include <vector>

#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "objdb_setup.h"
#include "objdialogs/FieldBinding.h"
#include "qzguitest_fakes.h"
#include "qzwdb.h"

namespace {

std::vector<QZwFieldId> idsOf(const QZwFieldBindList* l) {
    std::vector<QZwFieldId> out;
    for (int i = 0; l && i < l->count; ++i) out.push_back(l->fields[i].field_id);
    return out;
}

FieldBinding* intBinding(QZwFieldId id, int v) {
    FieldValue value(qzwIntField, v, false, false);
    return new FieldBinding(id, &value);
}

struct RealFields : ::testing::Test {
    Atlas* made = nullptr;
    QZwFieldId speed = 0, ports = 0, model = 0;

    void SetUp() override {
        qzfake::clear();
        ASSERT_TRUE(qztest::openObjectDatabase());
        speed = QZwDbCreateField("Speed", qzwIntField, QZW_CAPABILITY_FIELD);
        model = QZwDbCreateField("Model", qzwStringField, QZW_NAME_FIELD);
        ASSERT_TRUE(speed && model);
        made = new Atlas(0, 15, 600, 500, 60, 30);
        atlas = made;
        // Made after the atlas filled its cache: found only by a lookup.
        ports = QZwDbCreateField("Ports", qzwIntField, QZW_CAPABILITY_FIELD | QZW_LIST_FIELD);
        ASSERT_NE(ports, 0u);
    }
    void TearDown() override {
        atlas = nullptr;
        delete made;
        qzfake::clear();
    }
};

}  // namespace

TEST_F(RealFields, CapabilityAndNameListsFollowTheDatabasesFlags) {
    FieldCache* cache = made->fieldCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_NE(cache->byId->find(speed), nullptr);
    EXPECT_EQ(cache->byId->find(ports), nullptr);

    FieldBindList l;
    for (QZwFieldId id : {model, ports, QZwFieldId{4040}, speed, QZwFieldId{QZW_SELECTION_NAME_FIELD_ID}})
        l.add(intBinding(id, static_cast<int>(id)));

    QZwFieldBindList* caps = l.capabilityBindList();
    EXPECT_EQ(idsOf(caps), (std::vector<QZwFieldId>{speed, ports}));
    FieldBindList::freeBindList(caps);

    QZwFieldBindList* names = l.nameBindList();
    EXPECT_EQ(idsOf(names), (std::vector<QZwFieldId>{QZW_SELECTION_NAME_FIELD_ID, model}));
    FieldBindList::freeBindList(names);

    // The late field was read and kept; the unknown id was asked of the
    // database and not kept.
    EXPECT_NE(cache->byId->find(ports), nullptr);
    EXPECT_EQ(cache->byName->find("Ports"), cache->byId->find(ports));
    EXPECT_EQ(cache->byId->find(4040), nullptr);
}
