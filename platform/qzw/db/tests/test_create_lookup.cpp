// Making an object with its values in one step, many objects in one call,
// and name look-ups that keep what they learnt about fields between calls:
// all must see the database as it is, whoever changed it.
#include <sqlite3.h>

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

namespace {

// Every row of every table of a database file, in order, as text.
std::string dumpRows(const std::string& file) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return "cannot open";
    for (const char* sql : {"SELECT * FROM meta ORDER BY key", "SELECT * FROM fields ORDER BY id",
                            "SELECT * FROM enums ORDER BY field_id, value", "SELECT * FROM objects ORDER BY id",
                            "SELECT * FROM vals ORDER BY object_id, field_id, seq", "SELECT * FROM sqlite_sequence",
                            "SELECT type, name, sql FROM sqlite_master ORDER BY name"}) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &q, nullptr) != SQLITE_OK) return std::string("cannot read: ") + sql;
        while (sqlite3_step(q) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(q); ++i) {
                const unsigned char* t = sqlite3_column_text(q, i);
                out += t ? reinterpret_cast<const char*>(t) : "NULL";
                out += '|';
            }
            out += '\n';
        }
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return out;
}

}  // namespace

// The batch stores exactly the rows that one call per object stores.
TEST_F(ObjDb, ABatchStoresTheRowsOfOneCallPerObject) {
    auto fill = [](const std::string& dir, bool batched) {
        if (QZwDbMakeDbAt(dir.c_str()) != 0 || QZwDbInitAt(dir.c_str()) != 0) return false;
        QZwFieldId selection = QZwDbCreateFieldWithId(QZW_SELECTION_NAME_FIELD_ID, "Selection Name", qzwStringField,
                                                      QZW_NAME_FIELD | QZW_LOCATE_FIELD);
        QZwFieldId host = QZwDbCreateField("IP Hostname", qzwStringField, QZW_NAME_FIELD);
        QZwFieldId status = QZwDbCreateField("IP Status", qzwEnumField, 0);
        QZwFieldId aliases = QZwDbCreateField("Aliases", qzwStringField, QZW_LIST_FIELD);
        char* names[] = {const_cast<char*>("Unknown"), const_cast<char*>("Normal")};
        QZwEnumConstants e{2, names};
        if (!selection || !host || !status || !aliases || QZwDbSetEnumConstants(status, &e) != 0) return false;
        const int n = 21;
        // Selection names, and host names of the same texts, whose selection
        // names are made unique from those in the same batch.
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i)
            texts.push_back(i % 3 == 2 ? "node" + std::to_string(i) : "h" + std::to_string(i / 3));
        std::vector<QZwFieldValue> nameValues(n), statusValues(n), aliasValues(n);
        std::vector<QZwListFieldEntry> entries(2 * n);
        std::vector<QZwListFieldValue> lists(n);
        std::vector<QZwFieldBinding> nameBindings(n), valueBindings(2 * n);
        std::vector<QZwFieldBindList> values(n);
        std::vector<QZwDbNewObject> objects(n);
        for (int i = 0; i < n; ++i) {
            nameValues[i] = stringValue(texts[i].c_str());
            nameBindings[i] = {i % 3 == 1 ? host : selection, &nameValues[i]};
            statusValues[i] = scalarValue(qzwEnumField, i % 2);
            entries[2 * i].un.string_val = const_cast<char*>("alias");
            entries[2 * i + 1].un.string_val = nullptr;
            entries[2 * i + 1].selected = 1;
            lists[i] = {2, &entries[2 * i]};
            aliasValues[i].field_type = qzwStringField;
            aliasValues[i].is_list = 1;
            aliasValues[i].un.list_val = &lists[i];
            valueBindings[2 * i] = {status, &statusValues[i]};
            valueBindings[2 * i + 1] = {aliases, &aliasValues[i]};
            values[i] = {2, &valueBindings[2 * i]};
            objects[i] = {&nameBindings[i], &values[i]};
        }
        if (batched) {
            std::vector<QZwObjectId> ids(n);
            if (QZwDbCreateObjects(objects.data(), n, ids.data(), nullptr) != 0) return false;
        } else {
            for (int i = 0; i < n; ++i)
                if (!QZwDbCreateObjectWithValues(objects[i].name, objects[i].values)) return false;
        }
        QZwDone();
        return true;
    };
    ASSERT_TRUE(fill("/tmp/one-by-one", false)) << QZwErrorMsg(QZwError());
    ASSERT_TRUE(fill("/tmp/batched", true)) << QZwErrorMsg(QZwError());
    std::string single = dumpRows("/tmp/one-by-one/objects.db");
    EXPECT_NE(single.find("|h3#1|"), std::string::npos) << single;
    EXPECT_EQ(single, dumpRows("/tmp/batched/objects.db"));
}

// Many objects in one call: all of them with their names and values, or,
// when any one cannot be made, none of them and the index of that one.
TEST_F(ObjDb, ABatchOfObjectsIsMadeWholeOrNotAtAll) {
    QZwFieldId node = field("TopM Node ID", qzwIntField);
    QZwFieldId host = field("IP Hostname", qzwStringField, QZW_NAME_FIELD);
    QZwObjectId held = object("held");
    // Looked up before the batch, so a remembered "no such object" is tested
    // against the batch's own commit.
    for (const char* n : {"n0", "n1", "x"}) EXPECT_EQ(QZwDbSelectionNameToObjectId(n), 0u) << n;

    QZwFieldValue n0 = stringValue("n0"), n1 = stringValue("n1"), x = stringValue("x"), heldName = stringValue("held");
    QZwFieldValue five = scalarValue(qzwIntField, 5), six = scalarValue(qzwIntField, 6);
    QZwFieldValue wrong = stringValue("not a number");
    QZwFieldBinding byN0{sel, &n0}, byN1{sel, &n1}, byX{sel, &x}, hostX{host, &x}, byHeld{sel, &heldName};
    QZwFieldBinding nullName{sel, nullptr};
    QZwFieldBinding fiveB{node, &five}, sixB{node, &six}, wrongB{node, &wrong};
    QZwFieldBindList withFive{1, &fiveB}, withSix{1, &sixB}, withWrong{1, &wrongB}, broken{1, nullptr};

    struct Case {
        const char* what;
        std::vector<QZwDbNewObject> objects;
        int error;    // 0: made
        int failed;   // the index reported
    } cases[] = {
        {"a name given twice in the batch", {{&byN0, &withFive}, {&byN0, nullptr}}, QZW_ERR_NAME_IN_USE, 1},
        {"a name a stored object holds", {{&byN0, nullptr}, {&byN1, nullptr}, {&byHeld, nullptr}},
         QZW_ERR_NAME_IN_USE, 2},
        {"a value of the wrong type", {{&byN0, &withFive}, {&byN1, &withWrong}}, QZW_ERR_WRONG_TYPE, 1},
        {"a name binding without a value", {{&byN0, nullptr}, {&nullName, nullptr}}, QZW_ERR_BAD_ARGUMENT, 1},
        {"a value list without its bindings", {{&byN0, &broken}}, QZW_ERR_BAD_ARGUMENT, 0},
        {"names, values and a host name whose selection name is taken in the batch",
         {{&byN0, &withFive}, {&byN1, &withSix}, {nullptr, &withSix}, {&byX, nullptr}, {&hostX, nullptr}}, 0, 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int n = static_cast<int>(c.objects.size());
        std::vector<QZwObjectId> ids(c.objects.size(), 12345);
        int failed = -1;
        int rc = QZwDbCreateObjects(c.objects.data(), n, ids.data(), &failed);
        if (c.error) {
            EXPECT_EQ(rc, -1);
            EXPECT_EQ(QZwError(), c.error);
            EXPECT_EQ(failed, c.failed);
            EXPECT_EQ(ids, std::vector<QZwObjectId>(c.objects.size(), 0));
            EXPECT_EQ(allObjects(), std::vector<QZwObjectId>{held});
            for (const char* name : {"n0", "n1"}) EXPECT_EQ(QZwDbSelectionNameToObjectId(name), 0u) << name;
            continue;
        }
        ASSERT_EQ(rc, 0) << QZwErrorMsg(QZwError());
        EXPECT_EQ(failed, n);
        EXPECT_EQ(QZwDbSelectionNameToObjectId("n0"), ids[0]);
        EXPECT_EQ(QZwDbSelectionNameToObjectId("n1"), ids[1]);
        EXPECT_EQ(QZwDbGetFieldIntegerValue(ids[0], node), 5);
        EXPECT_EQ(QZwDbGetFieldIntegerValue(ids[1], node), 6);
        EXPECT_EQ(QZwDbGetFieldIntegerValue(ids[2], node), 6);
        EXPECT_EQ(QZwDbSelectionNameToObjectId("x"), ids[3]);
        EXPECT_EQ(QZwDbHostnameToObjectId("x"), ids[4]);
        EXPECT_EQ(str(Text(QZwDbObjectIdToSelectionName(ids[4])).get()), "x#1");
        EXPECT_EQ(allObjects().size(), 1 + c.objects.size());
        for (size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
    }

    // No objects is no work; a negative count or missing arrays are refused.
    int failed = -1;
    EXPECT_EQ(QZwDbCreateObjects(nullptr, 0, nullptr, &failed), 0);
    QZwDbNewObject one{&byN0, nullptr};
    QZwObjectId id = 0;
    EXPECT_EQ(QZwDbCreateObjects(&one, -1, &id, nullptr), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QZwDbCreateObjects(nullptr, 1, &id, nullptr), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
    EXPECT_EQ(QZwDbCreateObjects(&one, 1, nullptr, nullptr), -1);
    EXPECT_EQ(QZwError(), QZW_ERR_BAD_ARGUMENT);
}
