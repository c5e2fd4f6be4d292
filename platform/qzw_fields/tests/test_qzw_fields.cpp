// qzw_fields: defines fields from definition files, idempotently, and refuses
// bad files and conflicting definitions without half-applying them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "qzwdb.h"
#include "qztest.h"

namespace {

// Takes args by value because the program's path is inserted in front of the caller's arguments.
qztest::RunResult fields(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("qzw_fields"));
    return qztest::runProgram(args);
}

std::string fileWith(const std::string& text) {
    std::string path = qztest::makeTempDir("fields") + "/test.fields";
    qztest::writeFile(path, text);
    return path;
}

// The zeros stand for a field that was not found.
struct FieldSeen {
    QZwFieldId id = 0;
    int type = 0;
    unsigned flags = 0;
};

// Needs an open database. The info record belongs to the caller, so its values are copied out
// before it is freed.
FieldSeen lookup(const char* name) {
    FieldSeen s;
    s.id = QZwDbFieldNameToFieldId(name);
    if (QZwFieldInfo* info = QZwDbGetFieldInfo(s.id)) {
        s.type = info->field_type;
        s.flags = info->field_flags;
        QZwDbFreeFieldInfo(info);
    }
    return s;
}

// A name's position in the result is its enumeration value, so comparing whole vectors also checks
// the numbering. The names are copied into strings before the constants are freed.
std::vector<std::string> enumNames(QZwFieldId id) {
    std::vector<std::string> out;
    if (QZwEnumConstants* e = QZwDbGetEnumConstants(id)) {
        for (int i = 0; i < e->count; ++i) out.push_back(e->names[i]);
        QZwDbFreeEnumConstants(e);
    }
    return out;
}

}  // namespace

// Three runs against one database: the first creates the fields, the second repeats the same file,
// the third extends an enumeration. The test keeps its own connection open throughout and checks
// through it what the tool's separate process has written.
TEST(QzwFields, DefinesFieldsOnceAndAppendsEnumerationNames) {
    std::string file = fileWith(R"(# a comment
Field "Selection Name" { Id 10; Type String; Flags Name, Locate; }
Field "IP Status" {
    Type Enumeration;
    Flags Locate, General;
    Enumeration "Unset", "Unknown", "Normal";   # values 0, 1, 2
}
Field "TopM Interface List" { Type String; Flags List; }
Field "isRouter" { Type Boolean; Flags Capability, ; }
)");
    // Only this run passes -c; the later ones find the database already made.
    auto first = fields({"-c", file});
    ASSERT_EQ(first.exitCode(), 0) << first.err;

    ASSERT_EQ(QZwDbInit(), 0);
    FieldSeen sel = lookup("Selection Name"), st = lookup("IP Status"), ifs = lookup("TopM Interface List"),
              rt = lookup("isRouter");
    EXPECT_EQ(sel.id, 10u);
    EXPECT_EQ(sel.flags, static_cast<unsigned>(QZW_NAME_FIELD | QZW_LOCATE_FIELD));
    EXPECT_EQ(st.type, qzwEnumField);
    EXPECT_EQ(ifs.flags, static_cast<unsigned>(QZW_LIST_FIELD));
    EXPECT_EQ(rt.type, qzwBooleanField);
    // The declaration reads "Flags Capability, ;", so this also shows that a trailing comma is
    // accepted and adds no flag.
    EXPECT_EQ(rt.flags, static_cast<unsigned>(QZW_CAPABILITY_FIELD));
    EXPECT_EQ(enumNames(st.id), (std::vector<std::string>{"Unset", "Unknown", "Normal"}));

    // Again: nothing to do. With one more name: only that name is added,
    // after the others, so stored values keep their meaning.
    auto again = fields({file});
    EXPECT_EQ(again.exitCode(), 0) << again.err;
    // Exit status 0 would also follow a run that created something, so the output is searched for
    // the word the tool prints on creation.
    EXPECT_EQ(again.out.find("created"), std::string::npos) << again.out;
    // "Normal" already exists with value 2 and is skipped, while "Critical" is appended as value
    // 3. Leaving out Flags is no conflict, since only declared flags are required of an existing
    // field.
    std::string more = fileWith(R"(Field "IP Status" { Type Enumeration; Enumeration "Normal", "Critical"; })");
    auto added = fields({more});
    EXPECT_EQ(added.exitCode(), 0) << added.err;
    EXPECT_EQ(enumNames(st.id), (std::vector<std::string>{"Unset", "Unknown", "Normal", "Critical"}));
    EXPECT_EQ(lookup("IP Status").id, st.id);
    QZwDone();
}

// Exit status 2 means the file was refused before the database was opened; status 1 means it
// parsed but disagrees with a field already there. The database is made here directly because none
// of the runs below passes -c.
TEST(QzwFields, RefusesBadFilesAndConflictsWithoutApplyingThem) {
    ASSERT_EQ(QZwDbMakeDbDir(nullptr), 0);
    struct Case {
        const char* what;
        const char* text;
        int exit;
        const char* untouched;   // a field of the file that must not appear
    };
    // In the first case A1 is valid and the fault is in A2, so A1 must stay absent although it was
    // parsed before the fault. Id 1000 is the lowest refused value, as declared ids must be below
    // 1000.
    const Case cases[] = {
        {"syntax error late in the file", "Field \"A1\" { Type Boolean; }\nField \"A2\" { Type Bool; }\n", 2, "A1"},
        {"unknown flag", "Field \"B1\" { Type String; Flags Name, Famous; }\n", 2, "B1"},
        {"enumeration names on a text field", "Field \"C1\" { Type String; Enumeration \"x\"; }\n", 2, "C1"},
        {"id among the dynamic ones", "Field \"D1\" { Id 1000; Type String; }\n", 2, "D1"},
        {"unterminated name", "Field \"E1 { Type String; }\n", 2, "E1"},
        {"field without a type", "Field \"F1\" { Flags List; }\n", 2, "F1"},
    };
    for (const Case& c : cases) {
        auto r = fields({fileWith(c.text)});
        EXPECT_EQ(r.exitCode(), c.exit) << c.what << ": " << r.err;
        EXPECT_FALSE(r.err.empty()) << c.what;
        // Opened and closed again in each round, so this process holds no connection while the
        // tool runs.
        ASSERT_EQ(QZwDbInit(), 0);
        EXPECT_EQ(QZwDbFieldNameToFieldId(c.untouched), 0u) << c.what;
        QZwDone();
    }

    // A field that exists with another type or without a declared flag.
    ASSERT_EQ(fields({fileWith("Field \"G\" { Type Integer32; Flags General; }\n")}).exitCode(), 0);
    // G exists as Integer32 with General. The first text fails on the type; the second has the
    // right type but asks for List, which G lacks. Both are valid syntax, hence status 1 and not
    // 2.
    for (const char* conflict : {"Field \"G\" { Type String; }\n", "Field \"G\" { Type Integer32; Flags List; }\n"}) {
        auto r = fields({fileWith(conflict)});
        EXPECT_EQ(r.exitCode(), 1) << conflict;
        EXPECT_FALSE(r.err.empty());
    }
    // Verify-only reports and creates nothing.
    auto dry = fields({"-n", fileWith("Field \"H\" { Type Boolean; }\n")});
    EXPECT_EQ(dry.exitCode(), 0) << dry.err;
    EXPECT_NE(dry.out.find("would create"), std::string::npos);
    ASSERT_EQ(QZwDbInit(), 0);
    // The report alone would not prove a dry run, so the database itself is asked for H.
    EXPECT_EQ(QZwDbFieldNameToFieldId("H"), 0u);
    QZwDone();
}

// Programs refer to some base fields by fixed number, so the ids are compared as well as the
// presence of the names.
TEST(QzwFields, BaseFieldsLoadWithTheIdsProgramsRelyOn) {
    auto r = fields({"-c", QZW_BASE_FIELDS});
    ASSERT_EQ(r.exitCode(), 0) << r.err;
    ASSERT_EQ(QZwDbInit(), 0);
    EXPECT_EQ(lookup("Selection Name").id, static_cast<QZwFieldId>(QZW_SELECTION_NAME_FIELD_ID));
    EXPECT_EQ(lookup("OSI Name").id, 12u);
    EXPECT_EQ(lookup("Syntax List").id, 13u);
    for (const char* name : {"IP Hostname", "IP Address", "IP Status", "isNode", "isIP", "isInterface",
                             "TopM Node ID", "TopM Interface List", "SNMP ifType", "SNMP sysObjectID",
                             "QZW Maps Exists", "isCollection", "zrCollectionRule8"})
        EXPECT_NE(lookup(name).id, 0u) << name;
    // What the programs do with them works on a fresh station.
    QZwObjectId node = QZwDbCreateObjectByHostname("gw.example.net");
    ASSERT_NE(node, 0u) << QZwErrorMsg(QZwError());
    ASSERT_EQ(QZwDbSetFieldEnumByName(node, lookup("IP Status").id, "Normal"), 0);
    // Set by name and read back by number: "Normal" must be the third name of the enumeration,
    // value 2.
    EXPECT_EQ(QZwDbGetFieldEnumByValue(node, lookup("IP Status").id), 2);
    // Value 6 is Ethernet in the standard SNMP interface types, so the names must be listed
    // without gaps up to there. The returned string is the caller's to free.
    char* ifType = QZwDbGetEnumName(lookup("SNMP ifType").id, 6);
    EXPECT_STREQ(ifType, "ethernet-csmacd");
    free(ifType);
    QZwDone();
    // Loading the same file again changes nothing.
    auto again = fields({QZW_BASE_FIELDS});
    EXPECT_EQ(again.exitCode(), 0) << again.err;
    EXPECT_EQ(again.out.find("created"), std::string::npos);
}
