// Field registrations over libqzw's real object database: what is created,
// verified and appended, with the verbose lines; and enumeration values
// read by capabilities, rules and default values.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "RegDriver.h"
#include "model/Field.h"
#include "objdb_fixture.h"
#include "qzguitest_fakes.h"
#include "registration/App.h"
#include "registration/MetaSymbols.h"
#include "registration/Symtab.h"

namespace {

// The atlas's field cache stands in front of the real database.
std::map<QZwFieldId, Field*> cached;
// Leads from a Field object back to the database record it was made from; the fake Field::info
// answers from here, and gives null for an object it does not hold.
std::map<const void*, QZwFieldInfo*> infos;

// Gives the one Field object of an id, made on first use. Id 0, which stands for an unknown name
// or a failed creation, and an id without a record both give null. The record is fetched again on
// each call and replaces the earlier one in infos.
Field* fieldOf(QZwFieldId id) {
    if (id == 0) return nullptr;
    QZwFieldInfo* info = QZwDbGetFieldInfo(id);
    if (info == nullptr) return nullptr;
    // The index operator inserts a null for an id not seen before, and the reference lets the next
    // line fill that same slot.
    Field*& f = cached[id];
    if (f == nullptr) f = new Field(info->field_name, info->field_type, info->field_flags);
    infos[f] = info;
    return f;
}

class Fields : public objdb::ObjDb {
protected:
    void SetUp() override {
        // The base is set up first and torn down last, so the registry is emptied while the
        // database state of the base still exists.
        objdb::ObjDb::SetUp();
        qzfake::clear();
        regtest::installWorld();
        regtest::forgetRegistry();
        // Both maps outlive a test, while the next database may give the same ids to other fields;
        // entries left over would answer for the wrong field.
        cached.clear();
        infos.clear();
        qzfake::onCall<Field*, const char*>("Atlas::getField", [](const void*, const char* name) {
            return fieldOf(QZwDbFieldNameToFieldId(name));
        });
        // Creation goes to the real database, and the new id passes through fieldOf, so the parse
        // gets the same object that a later lookup by name would return.
        qzfake::onCall<Field*, const char*, int, unsigned int>(
            "Atlas::createField",
            [](const void*, const char* name, int type, unsigned int flags) { return fieldOf(QZwDbCreateField(name, type, flags)); });
        qzfake::onCall<QZwFieldInfo*>("Field::info", [](const void* s) -> QZwFieldInfo* {
            auto it = infos.find(s);
            return it != infos.end() ? it->second : nullptr;
        });
    }
    void TearDown() override {
        regtest::forgetRegistry();
        objdb::ObjDb::TearDown();
    }

    struct Run {
        regtest::Outcome outcome;
        std::string printed;
    };
    // Runs one verbose field parse with standard output captured. The text goes to the same file
    // each time, which is why the expected lines below name /tmp/fields.reg. A nonzero verifyOnly
    // checks the registrations without creating anything.
    Run parse(const std::string& text, int verifyOnly = 0) {
        std::string path = regtest::writeFile("fields.reg", text);
        testing::internal::CaptureStdout();
        Run r;
        r.outcome = regtest::parseFile(path, parseFieldFile, 1, verifyOnly);
        r.printed = testing::internal::GetCapturedStdout();
        return r;
    }
    // Gives an empty string when nothing was queued, so it can be streamed into an assertion
    // whether or not the parse failed.
    std::string firstMessage(const Run& r) { return r.outcome.messages.empty() ? "" : regtest::body(r.outcome.messages[0]); }
};

TEST_F(Fields, ANewFieldIsCreatedWithItsTypeAndFlags) {
    // The comma before the semicolon is deliberate: a flag list may end with one, and the flags
    // are still just Capability (4).
    Run r = parse("Field isRouter { Type Boolean; Flags Capability, ; }\n");
    EXPECT_EQ(r.outcome.errors, 0) << firstMessage(r);
    QZwFieldId id = QZwDbFieldNameToFieldId("isRouter");
    ASSERT_NE(id, 0u);
    objdb::Freer<QZwFieldInfo, QZwDbFreeFieldInfo> release;
    QZwFieldInfo* info = QZwDbGetFieldInfo(id);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->field_type, 2);
    EXPECT_EQ(info->field_flags, 4u);
    release(info);
    EXPECT_EQ(r.printed, "/tmp/fields.reg: Created Boolean field \"isRouter\"\n");
}

TEST_F(Fields, AnExistingFieldIsVerifiedOrReported) {
    field("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD);
    field("label", qzwStringField, 0);
    Run same = parse("Field isRouter { Type Boolean; Flags Capability; }\n");
    EXPECT_EQ(same.outcome.errors, 0);
    EXPECT_EQ(same.printed, "/tmp/fields.reg: Verified Boolean field \"isRouter\"\n");
    // "label" exists as a string field, so declaring it Boolean is a mismatch; a field that fails
    // this way gets no "Verified" line even in a verbose parse.
    Run other = parse("Field \"label\" { Type Boolean; Flags Capability; }\nField later { Type Boolean; }\n");
    EXPECT_EQ(other.outcome.errors, 2);
    EXPECT_EQ(firstMessage(other), "File: /tmp/fields.reg\nLine: 1\nError: Field \"label\": Type mismatch");
    EXPECT_EQ(other.printed, "");
    // Nothing is created after the first error.
    EXPECT_EQ(QZwDbFieldNameToFieldId("later"), 0u);
}

TEST_F(Fields, MissingEnumerationValuesAreAppendedInFileOrder) {
    QZwFieldId vendor = field("vendor", qzwEnumField, QZW_CAPABILITY_FIELD);
    // The constants structure takes non-const pointers. Seeding "a" leaves "b" and "c d" as the
    // values the parse has to append.
    char* a[] = {const_cast<char*>("a")};
    QZwEnumConstants one{1, a};
    ASSERT_EQ(QZwDbAppendEnumConstants(vendor, &one), 0);
    Run r = parse("Field vendor { Type Enumeration; Enumeration a, b, \"c d\"; }\n");
    EXPECT_EQ(r.outcome.errors, 0) << firstMessage(r);
    int b = QZwDbGetEnumValue(vendor, "b");
    int cd = QZwDbGetEnumValue(vendor, "c d");
    EXPECT_GT(b, 0);
    // Values are appended in the order of the file, so "c d" gets the number right after that of
    // "b".
    EXPECT_EQ(cd, b + 1);
    // The numbers are asked from the database, so the test does not depend on where its numbering
    // starts.
    EXPECT_EQ(r.printed, "/tmp/fields.reg: Verified Enumeration field \"vendor\"\n"
                         "   Verified enumeration value \"a\" (" + std::to_string(QZwDbGetEnumValue(vendor, "a")) +
                             ")\n   Defined enumeration value \"b\" (" + std::to_string(b) +
                             ")\n   Defined enumeration value \"c d\" (" + std::to_string(cd) + ")\n");
}

TEST_F(Fields, AVerifyOnlyParseCreatesNothing) {
    // The enumeration statement may come before the type of a new field.
    Run r = parse("Field kind { Enumeration x, y; Type Enumeration; }\n", 1);
    EXPECT_EQ(r.outcome.errors, 0) << firstMessage(r);
    EXPECT_EQ(QZwDbFieldNameToFieldId("kind"), 0u);
    EXPECT_EQ(r.printed, "/tmp/fields.reg: Verified new field \"kind\"\n"
                         "   Verified new enumeration value \"x\"\n   Verified new enumeration value \"y\"\n");
}

TEST_F(Fields, EnumerationValuesServeCapabilitiesRulesAndDefaults) {
    // The fields must exist before the next two parses, which look up "zeta" and "acme" as values
    // of vendor.
    parse("Field vendor { Type Enumeration; Flags Capability; Enumeration acme, zeta; }\n"
          "Field isNode { Type Boolean; Flags Capability; }\n");
    int zeta = QZwDbGetEnumValue(QZwDbFieldNameToFieldId("vendor"), "zeta");
    ASSERT_GT(zeta, 0);
    // A symbol class is accepted in an application text too. The capability names its value as a
    // bare word, while the rule further down uses a quoted string.
    regtest::Outcome sym = regtest::parseText("SymbolClass C { Capabilities { vendor = zeta; isNode; } }");
    EXPECT_EQ(sym.errors, 0);
    SymtabEntry* e = Parser::Gsyms->lookup("C", symSymbolClass);
    ASSERT_NE(e, nullptr);
    regtest::Outcome app = regtest::parseText(
        "Application \"A\" { Action x { SelectionRule vendor == \"zeta\"; }\n"
        " Enroll Configuration { Field vendor { DefaultValue acme; } } }");
    EXPECT_EQ(app.errors, 0) << (app.messages.empty() ? "" : app.messages[0]);
    App* a = Parser::apps->find("A");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->defaultConfigValues_, nullptr);
    // Type 4 is Enumeration: the default is stored as the number of "acme" in the database and not
    // as its text.
    EXPECT_EQ(a->defaultConfigValues_->fields[0].field_val->field_type, 4);
    EXPECT_EQ(a->defaultConfigValues_->fields[0].field_val->un.enum_val,
              QZwDbGetEnumValue(QZwDbFieldNameToFieldId("vendor"), "acme"));
}

}  // namespace
