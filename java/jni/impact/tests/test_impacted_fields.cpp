// Which capability fields of a real node count as impacted services.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "impacted_fields.h"
#include "objdb_setup.h"

namespace {

// Each field fails or passes for its own reason: ftp is true and monitored, web is true but not
// monitored, mail is monitored but false, and dns is monitored but never set on the node. Only ftp
// may remain.
TEST(ImpactedFields, CountsOnlyMonitoredCapabilitiesStoredAsTrue) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    QZwFieldId ftp = QZwDbCreateField("isFTP", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId web = QZwDbCreateField("isWeb", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId mail = QZwDbCreateField("isMail", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId dns = QZwDbCreateField("isDNS", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwObjectId node = QZwDbCreateObjectBySelectionName("node1");
    ASSERT_NE(0u, node);
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node, ftp, 1));
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node, web, 1));
    ASSERT_EQ(0, QZwDbSetFieldBooleanValue(node, mail, 0));

    QZwFieldBindList* caps = QZwDbGetCapabilityFieldValues(node);
    ASSERT_NE(nullptr, caps);
    std::set<QZwFieldId> monitored = {ftp, mail, dns};
    // The set is captured by reference, so assigning a new one below changes what the same
    // predicate accepts.
    auto isMonitored = [&](QZwFieldId id) { return monitored.count(id) > 0; };
    EXPECT_EQ(std::vector<QZwFieldId>{ftp}, impact::impactedFields(caps, isMonitored));
    // Without ftp, no monitored field is stored as true, and the result is an empty vector.
    monitored = {mail, dns};
    EXPECT_TRUE(impact::impactedFields(caps, isMonitored).empty());
    QZwDbFreeFieldBindList(caps);
    QZwDone();
}

// Uses hand-built bindings, so no database is needed. The predicate accepts every id, which leaves
// the value test alone to decide.
TEST(ImpactedFields, ABooleanStoredAsTwoOrAListDoesNotCount) {
    QZwFieldValue two{};
    two.field_type = qzwBooleanField;
    two.un.bool_val = 2;
    QZwFieldValue listed{};
    listed.is_list = 1;
    listed.field_type = qzwBooleanField;
    QZwFieldValue integer{};
    integer.field_type = qzwIntField;
    integer.un.int_val = 1;
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    // Ids 1 to 4 are a boolean of 2, a list, an integer 1 and a missing value; only id 5 holds a
    // plain boolean 1.
    QZwFieldBinding b[] = {{1, &two}, {2, &listed}, {3, &integer}, {4, nullptr}, {5, &yes}};
    QZwFieldBindList caps = {5, b};
    EXPECT_EQ(std::vector<QZwFieldId>{5}, impact::impactedFields(&caps, [](QZwFieldId) { return true; }));
    EXPECT_TRUE(impact::impactedFields(nullptr, [](QZwFieldId) { return true; }).empty());
}

}  // namespace
