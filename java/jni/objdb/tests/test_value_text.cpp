// Value texts of an object's properties and the service-name rule.
#include <gtest/gtest.h>

#include <string>

#include "field_info_cache.h"
#include "objdb_setup.h"
#include "value_text.h"

namespace {

using objdb::TextKind;

QZwFieldValue scalar(int type, int v) {
    QZwFieldValue f{};
    f.field_type = type;
    f.un.int_val = v;
    return f;
}

TEST(PropertyText, GivesEachScalarTypeItsTextAndListsNone) {
    ASSERT_TRUE(qztest::openObjectDatabase());
    QZwFieldId state = QZwDbCreateField("state", qzwEnumField, 0);
    ASSERT_TRUE(qztest::nameEnumValues(state, {"Unknown", "Up"}));
    OpenFieldInfoCache();

    QZwFieldValue str{};
    str.field_type = qzwStringField;
    str.un.string_val = const_cast<char*>("caf\xc3\xa9");
    QZwFieldValue nullStr{};
    nullStr.field_type = qzwStringField;
    QZwFieldValue list = scalar(qzwIntField, 0);
    list.is_list = 1;
    struct Case {
        QZwFieldValue value;
        TextKind kind;
        std::string text;
    } cases[] = {
        {scalar(qzwIntField, -5), TextKind::Utf8, "-5"},
        {scalar(qzwIntField, 2147483647), TextKind::Utf8, "2147483647"},
        {scalar(qzwBooleanField, 1), TextKind::Utf8, "TRUE"},
        {scalar(qzwBooleanField, 0), TextKind::Utf8, "FALSE"},
        {scalar(qzwBooleanField, 2), TextKind::Utf8, "FALSE"},
        {str, TextKind::Bytes, "caf\xc3\xa9"},
        {nullStr, TextKind::Bytes, ""},
        {scalar(qzwEnumField, 1), TextKind::Bytes, "Up"},
        {scalar(qzwEnumField, 7), TextKind::Bytes, ""},
        {list, TextKind::None, ""},
        {scalar(9, 1), TextKind::None, ""},
    };
    for (const Case& c : cases) {
        std::string text = "stale";
        EXPECT_EQ(c.kind, objdb::propertyText(state, &c.value, text)) << c.text;
        EXPECT_EQ(c.text, text);
    }
    std::string text;
    EXPECT_EQ(TextKind::None, objdb::propertyText(state, nullptr, text));
    CloseFieldInfoCache();
    QZwDone();
}

TEST(ServiceName, TakesTheTextAfterTheColonLessItsLastThreeCharacters) {
    struct Case {
        const char* selectionName;
        long colon;
        std::string name;
    } cases[] = {
        {"nodeA:ftpXYZ", 5, "ftp"},
        {"nodeA:webXYZ", 5, "web"},
        {"nodeA:wXYZ", 5, "w"},
        {"nodeA:XYZ", 5, ""},
        {"nodeA:XY", 5, ""},
        {"nodeA:", 5, ""},
        {"nodeA", -1, ""},
        {"", -1, ""},
        {nullptr, 5, ""},
        // The colon of the first service is kept for the later ones.
        {"nB:httpXYZ", 5, "p"},
        {"longer-node:sshXYZ", 5, "-node:ssh"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.name, objdb::serviceName(c.selectionName, c.colon)) << (c.selectionName ? c.selectionName : "null");
}

TEST(ServiceName, IsTheFirstColonOfTheName) {
    EXPECT_EQ(5, objdb::colonPosition("nodeA:ftp:XYZ"));
    EXPECT_EQ(-1, objdb::colonPosition("nodeA"));
    EXPECT_EQ(-1, objdb::colonPosition(nullptr));
}

}  // namespace
