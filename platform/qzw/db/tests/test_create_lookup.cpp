// Making an object with its values in one step, many objects in one call,
// and name look-ups that keep what they learnt about fields between calls:
// all must see the database as it is, whoever changed it.
#include <cstdio>

#include "objdb_fixture.h"
#include "qztest.h"

using namespace objdb;

TEST_F(ObjDb, AnObjectMadeWithItsValuesAppearsWholeOrNotAtAll) {
    QZwFieldId isIf = field("isInterface", qzwBooleanField, QZW_CAPABILITY_FIELD);
    QZwFieldId node = field("TopM Node ID", qzwIntField);
    QZwFieldId addr = field("IP Address", qzwStringField, QZW_LOCATE_FIELD);
    QZwFieldId host = field("IP Hostname", qzwStringField, QZW_NAME_FIELD);

    QZwFieldValue name = stringValue("if1");
    QZwFieldValue yes = scalarValue(qzwBooleanField, 1);
    QZwFieldValue seven = scalarValue(qzwIntField, 7);
    QZwFieldValue eight = scalarValue(qzwIntField, 8);
    QZwFieldValue ip = stringValue("10.0.0.1");
    QZwFieldValue wrong = stringValue("not a number");
    QZwFieldBinding nameBinding{sel, &name};

    struct Case {
        const char* what;
        std::vector<QZwFieldBinding> values;
        int error;   // 0: made
    } cases[] = {
        {"all values", {{isIf, &yes}, {node, &seven}, {addr, &ip}}, 0},
        {"a field given twice keeps the last value", {{node, &seven}, {node, &eight}}, 0},
        {"a value of the wrong type", {{isIf, &yes}, {node, &wrong}}, QZW_ERR_WRONG_TYPE},
        {"a field that does not exist", {{isIf, &yes}, {9999, &seven}}, QZW_ERR_NO_SUCH_FIELD},
        {"the name given again among the values", {{sel, &name}, {sel, &name}}, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        QZwFieldBindList list{static_cast<int>(c.values.size()), c.values.data()};
        QZwObjectId id = QZwDbCreateObjectWithValues(&nameBinding, &list);
        if (c.error) {
            EXPECT_EQ(id, 0u);
            EXPECT_EQ(QZwError(), c.error);
            // Nothing half-made: the name is still free.
            EXPECT_EQ(QZwDbSelectionNameToObjectId("if1"), 0u);
            EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_OBJECT);
            continue;
        }
        ASSERT_NE(id, 0u) << QZwErrorMsg(QZwError());
        EXPECT_EQ(QZwDbSelectionNameToObjectId("if1"), id);
        for (const QZwFieldBinding& b : c.values) {
            if (b.field_id == sel) continue;
            Value v(QZwDbGetFieldValue(id, b.field_id));
            ASSERT_TRUE(v) << QZwErrorMsg(QZwError());
            const QZwFieldBinding* last = &b;
            for (const QZwFieldBinding& later : c.values)
                if (later.field_id == b.field_id) last = &later;
            if (v->field_type == qzwStringField)
                EXPECT_EQ(str(v->un.string_val), str(last->field_val->un.string_val));
            else
                EXPECT_EQ(v->un.int_val, last->field_val->un.int_val);
        }
        ASSERT_EQ(QZwDbDeleteObject(id), 0);
    }

    // A host name gives the object a selection name as well; without a name
    // binding the object has only its values.
    QZwFieldValue h = stringValue("router9");
    QZwFieldBinding hostBinding{host, &h};
    QZwFieldBinding one[] = {{node, &seven}};
    QZwFieldBindList oneList{1, one};
    QZwObjectId r = QZwDbCreateObjectWithValues(&hostBinding, &oneList);
    ASSERT_NE(r, 0u) << QZwErrorMsg(QZwError());
    EXPECT_EQ(QZwDbHostnameToObjectId("router9"), r);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("router9"), r);
    QZwObjectId bare = QZwDbCreateObjectWithValues(nullptr, &oneList);
    ASSERT_NE(bare, 0u);
    Binds all(QZwDbGetFieldValues(bare));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->count, 1);

    // Bad arguments make nothing.
    QZwFieldBinding noValue{sel, nullptr};
    EXPECT_EQ(QZwDbCreateObjectWithValues(&noValue, &oneList), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
    QZwFieldBindList broken{2, nullptr};
    EXPECT_EQ(QZwDbCreateObjectWithValues(&nameBinding, &broken), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
    EXPECT_EQ(allObjects().size(), 2u);
}

// A process that looked a name up keeps the field's definition; what other
// processes (and it itself) change afterwards must still be seen at once.
TEST_F(ObjDb, LookupsSeeFieldsAndObjectsChangedSinceTheLastLookup) {
    QZwFieldId tag = field("Asset Tag", qzwStringField, QZW_NAME_FIELD);
    QZwObjectId a = object("a");
    ASSERT_EQ(QZwDbSetFieldStringValue(a, tag, "t-1"), 0);
    EXPECT_EQ(QZwDbNameToObjectId(tag, "t-1"), a);
    EXPECT_EQ(QZwDbSelectionNameToObjectId("b"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_OBJECT);

    // Another process makes an object: the next look-up finds it.
    ASSERT_EQ(inChildProcess([] { return QZwDbCreateObjectBySelectionName("b") != 0 ? 0 : 1; }), 0);
    QZwObjectId b = QZwDbSelectionNameToObjectId("b");
    EXPECT_NE(b, 0u);

    // Another process deletes the field and makes one of the same name with
    // another type, which takes the freed id: the id now names numbers.
    ASSERT_EQ(inChildProcess([tag] {
                  if (QZwDbDeleteField(tag) != 0) return 1;
                  return QZwDbCreateField("Asset Tag", qzwIntField, 0) == tag ? 0 : 2;
              }),
              0);
    EXPECT_EQ(QZwDbNameToObjectId(tag, "t-1"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_WRONG_TYPE);
    // Writes take the field as it is now, too.
    EXPECT_EQ(QZwDbSetFieldIntegerValue(a, tag, 5), 0) << QZwErrorMsg(QZwError());
    EXPECT_EQ(QZwDbSetFieldStringValue(a, tag, "t-2"), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_WRONG_TYPE);
    // And once it is deleted for good, the id names no field.
    ASSERT_EQ(inChildProcess([tag] { return QZwDbDeleteField(tag) == 0 ? 0 : 1; }), 0);
    EXPECT_EQ(QZwDbNameToObjectId(tag, "t-1"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_FIELD);

    // The same when this process changes the fields itself.
    QZwFieldId serial = field("Serial", qzwStringField, QZW_NAME_FIELD);
    ASSERT_EQ(QZwDbSetFieldStringValue(b, serial, "s-9"), 0);
    EXPECT_EQ(QZwDbNameToObjectId(serial, "s-9"), b);
    ASSERT_EQ(QZwDbDeleteField(serial), 0);
    EXPECT_EQ(QZwDbNameToObjectId(serial, "s-9"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_NO_SUCH_FIELD);
    QZwFieldId number = field("Number", qzwIntField);
    EXPECT_EQ(QZwDbNameToObjectId(number, "1"), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_WRONG_TYPE);
    EXPECT_EQ(QZwDbNameToObjectId(number, nullptr), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_WRONG_TYPE);
    EXPECT_EQ(QZwDbSelectionNameToObjectId(nullptr), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QZwDbSelectionNameToObjectId(std::string(QZW_MAX_STRING_VALUE + 1, 'n').c_str()), 0u);
    EXPECT_EQ(QZwError(), QZW_ERR_TOO_LONG);
}

// Reads do not ask the file system on every call whether the database is
// still in place, but they notice a replaced one within a short time.
TEST_F(ObjDb, ReadsNoticeAReplacedDatabase) {
    QZwObjectId a = object("a");
    EXPECT_EQ(QZwDbSelectionNameToObjectId("a"), a);
    const std::string dir = _QZwDbBuildDbPath(nullptr, nullptr);
    ASSERT_EQ(rename(dir.c_str(), (dir + ".old").c_str()), 0);
    ASSERT_EQ(QZwDbMakeDbDir(nullptr), 0);   // another database in its place
    EXPECT_TRUE(qztest::eventually(
        [] { return QZwDbSelectionNameToObjectId("a") == 0 && QZwError() == QZW_ERR_UNREACHABLE; }, 5000));
}
