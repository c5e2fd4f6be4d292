// qzobjprint as a program over a real object database, with the security
// daemon deciding who may run it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "dbtools_security.h"
#include "dbtools_values.h"

namespace {

// Has to match the text in the tool's usage() character for character, so the two change together.
const char kUsage[] =
    "Usage: qzobjprint [[-e [<field id>]]\n"
    "                  [-f [<field id>]]\n"
    "                  [-o <object id>]\n"
    "                  [-s [<selection name>]]\n"
    "                  [-S]]\n";

// DBTOOLS_GOLDEN_DIR is a macro that the build has to define as a string.
std::string golden(const std::string& name) { return qztest::readFile(std::string(DBTOOLS_GOLDEN_DIR) + "/" + name); }

// Runs the built program as a process of its own, so output, error text and exit status are those
// a user would get. args is taken by value because the program path is put in front of it.
qztest::RunResult qzobjprint(std::vector<std::string> args) {
    args.insert(args.begin(), qztest::binPath("qzobjprint"));
    return qztest::runProgram(args);
}

// Starts the security daemon with security off before each test, so that the tool gets past its
// authorization check. The database is left to the tests: most call fixtureDatabase, while others
// need an empty one or none at all.
class Qzobjprint : public ::testing::Test {
protected:
    void SetUp() override { security_.start("SECURITY_LEVEL_FLAG = OFF\n"); }
    void TearDown() override {
        security_.stop();
        QZwDone();
    }
    QZwFieldValue* listValue(int type, const std::vector<int>& elems) {
        auto* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        v->is_list = 1;
        v->field_type = type;
        v->un.list_val = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
        v->un.list_val->count = static_cast<int>(elems.size());
        // One spare entry keeps the array non-null for an empty list.
        v->un.list_val->list = static_cast<QZwListFieldEntry*>(calloc(elems.size() + 1, sizeof(QZwListFieldEntry)));
        // int_val is written whatever the type, so boolean and enumeration lists count on those
        // members of un sharing its storage.
        for (size_t i = 0; i < elems.size(); ++i) v->un.list_val->list[i].un.int_val = elems[i];
        return v;
    }
    void setList(QZwObjectId o, QZwFieldId f, int type, const std::vector<int>& elems) {
        QZwFieldValue* v = listValue(type, elems);
        // EXPECT and not ASSERT, so that the value is released below even when the database
        // refuses it.
        EXPECT_EQ(0, QZwDbSetFieldValue(o, f, v)) << QZwErrorMsg(QZwError());
        QZwDbFreeFieldValue(v);
    }
    // Three objects over fields of every type and flag combination, scalar
    // and list values, an enumeration without names, an object with only its
    // name.
    void fixtureDatabase() {
        ASSERT_TRUE(qztest::openObjectDatabase());
        // The flags are chosen to reach the different branches of printFieldInfo: ifcount has none
        // and prints 0, isRouter prints Capability and Locate, Description only Global, and Ports
        // both List and Global.
        QZwFieldId ifcount = QZwDbCreateField("ifcount", qzwIntField, 0);
        QZwFieldId router = QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD | QZW_LOCATE_FIELD);
        QZwFieldId descr = QZwDbCreateField("Description", qzwStringField, QZW_GENERAL_FIELD);
        QZwFieldId status = QZwDbCreateField("Status", qzwEnumField, QZW_LOCATE_FIELD | QZW_GENERAL_FIELD);
        QZwFieldId flags = QZwDbCreateField("Flags", qzwBooleanField, QZW_LIST_FIELD);
        QZwFieldId ports = QZwDbCreateField("Ports", qzwIntField, QZW_LIST_FIELD | QZW_GENERAL_FIELD);
        QZwFieldId states = QZwDbCreateField("States", qzwEnumField, QZW_LIST_FIELD);
        // Gets no names on purpose: -e for this field has to report that it is not an enumeration,
        // while the listing of all enumerations skips it.
        QZwFieldId empty = QZwDbCreateField("Nameless", qzwEnumField, 0);
        QZwFieldId aliases = QZwDbCreateField("Aliases", qzwStringField, QZW_LIST_FIELD);
        ASSERT_TRUE(ifcount && router && descr && status && flags && ports && states && empty && aliases);
        ASSERT_TRUE(qztest::nameEnumValues(status, {"unknown", "normal", "critical"}));
        ASSERT_TRUE(qztest::nameEnumValues(states, {"unknown", "normal", "critical"}));

        QZwObjectId a = QZwDbCreateObjectBySelectionName("alpha");
        QZwObjectId b = QZwDbCreateObjectBySelectionName("beta");
        QZwObjectId g = QZwDbCreateObjectBySelectionName("gamma");
        ASSERT_TRUE(a && b && g);
        ASSERT_EQ(0, QZwDbSetFieldIntegerValue(a, ifcount, -3));
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(a, router, 1));
        // The %s and the quotes must come out unchanged, which they do only while values are
        // printed as arguments and never as a format.
        ASSERT_EQ(0, QZwDbSetFieldStringValue(a, descr, "core router, %s and \"quotes\""));
        ASSERT_EQ(0, QZwDbSetFieldEnumByValue(a, status, 2));
        setList(a, flags, qzwBooleanField, {0, 1});
        setList(a, ports, qzwIntField, {161, 162, 65535});
        setList(a, states, qzwEnumField, {1, 0});
        ASSERT_EQ(0, QZwDbSetFieldBooleanValue(b, router, 0));
        // Beta covers the empty cases, a string without characters and a list without entries;
        // gamma gets no value beyond its name.
        ASSERT_EQ(0, QZwDbSetFieldStringValue(b, descr, ""));
        setList(b, ports, qzwIntField, {});
        QZwFieldValue* al = stringList({"b1", "beta.example"});
        ASSERT_EQ(0, QZwDbSetFieldValue(b, aliases, al));
        QZwDbFreeFieldValue(al);
        // The tests use these by position: 0 is alpha and 1 is beta.
        ids_ = {a, b, g};
        enumField_ = status;
        emptyEnum_ = empty;
        stringField_ = descr;
    }

    SecurityDaemon security_;
    std::vector<QZwObjectId> ids_;
    QZwFieldId enumField_ = 0, emptyEnum_ = 0, stringField_ = 0;
};

// The reports contain object and field ids, so adding a field or object to fixtureDatabase, or
// changing the order there, can make the golden files differ. "-S -S" shares its file with "-S"
// because a repeated option is accepted.
TEST_F(Qzobjprint, ReportsMatchTheGoldenFiles) {
    fixtureDatabase();
    struct Case {
        std::vector<std::string> args;
        const char* golden;
    };
    const std::string b = std::to_string(ids_[1]);
    const std::vector<Case> cases = {
        {{}, "all_objects.out"},
        {{"-o", std::to_string(ids_[0])}, "object_alpha.out"},
        {{"-s", "beta"}, "selection_beta.out"},
        {{"-s"}, "selection_names.out"},
        {{"-f"}, "fields.out"},
        {{"-f", std::to_string(enumField_)}, "field_status.out"},
        {{"-e"}, "enums.out"},
        {{"-S"}, "summary.out"},
        {{"-S", "-S"}, "summary.out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        auto r = qzobjprint(c.args);
        EXPECT_EQ(0, r.exitCode());
        EXPECT_EQ("", r.err);
        EXPECT_EQ(golden(c.golden), r.out);
    }
}

// A command line the tool cannot read ends with the usage and 1 before the
// database is opened; only the usage asked for ends well.
TEST_F(Qzobjprint, WrongOptionsGiveTheUsageAndExitOne) {
    fixtureDatabase();
    const std::vector<std::vector<std::string>> cases = {
        {"-f", "-e"}, {"-o", "5", "-S"}, {"-ff"}, {"-e", "-"}, {"-s", "-x"}, {"-x"}, {"-o"}, {"-S", "-f"},
        {"-?"},       {"-h"},        {"extra"},     {"--all"}, {"-h", "-e"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
        auto r = qzobjprint(args);
        // The usage counts as asked for only when the option stands alone. "-h -e" must end with
        // 1, since -h is not among the options getopt is given.
        const bool asked = args.size() == 1 && (args[0] == "-?" || args[0] == "-h");
        EXPECT_EQ(asked ? 0 : 1, r.exitCode());
        // Asked for or not, the same text goes to standard error and standard output stays empty;
        // only the status differs.
        EXPECT_EQ(kUsage, r.err);
        EXPECT_EQ("", r.out);
    }
}

// Both streams are compared in full. For "nosuch" the heading still reaches standard output, while
// standard error holds two messages, one from the name lookup and one from printObject.
TEST_F(Qzobjprint, UnknownObjectsFieldsAndNamesAreReportedAndExitOne) {
    fixtureDatabase();
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    };
    const std::vector<Case> cases = {
        {{"-o", "999999"}, "", "\n****** NO SUCH OBJECT ID ******\n\n"},
        {{"-o", "12abc"}, "", "\n****** NO SUCH OBJECT ID ******\n\n"},
        {{"-f", "4321"}, "", "\nField id 4321, unknown.\n"},
        {{"-e", std::to_string(stringField_)}, "", "\n****** FIELD NOT OF TYPE qzwEnumField ******\n\n"},
        {{"-e", "4321"}, "", "\n****** FIELD NOT OF TYPE qzwEnumField ******\n\n"},
        // The database has no list at all for an enumeration without names.
        {{"-e", std::to_string(emptyEnum_)}, "", "\n****** FIELD NOT OF TYPE qzwEnumField ******\n\n"},
        {{"-s", "nosuch"},
         "\t\tOBJECTID\t\tSELECTION NAME\n",
         "Object nosuch not found.\n\n****** NO SUCH OBJECT ID ******\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        auto r = qzobjprint(c.args);
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ(c.out, r.out);
        EXPECT_EQ(c.err, r.err);
    }
}

// An empty database still has a list of objects: its count is printed.
TEST_F(Qzobjprint, AnEmptyDatabasePrintsItsCounts) {
    // Makes the database but defines no fields or objects of its own.
    ASSERT_EQ(0, QZwDbMakeDbDir("default"));
    for (const char* opt : {"", "-S", "-s"}) {
        SCOPED_TRACE(opt);
        // An empty opt means no argument at all; passing "" on would give the tool an extra
        // operand and lead to the usage.
        auto r = *opt ? qzobjprint({opt}) : qzobjprint({});
        EXPECT_EQ(0, r.exitCode()) << r.err;
        // The option is part of the file name: empty.out, empty-S.out and empty-s.out.
        EXPECT_EQ(golden(std::string("empty") + opt + ".out"), r.out);
    }
}

// Creates no database, so it depends on starting without one left behind by another test.
TEST_F(Qzobjprint, AMissingDatabaseExitsOne) {
    for (const char* opt : {"", "-S", "-f"}) {
        SCOPED_TRACE(opt);
        auto r = *opt ? qzobjprint({opt}) : qzobjprint({});
        EXPECT_EQ(1, r.exitCode());
        EXPECT_EQ("\nCould not connect to database.\n", r.err);
        EXPECT_EQ("", r.out);
    }
}

// Security on and nobody logged on: refused before anything else, exit 2,
// even for a wrong command line.
TEST_F(Qzobjprint, RefusedByTheSecurityServiceExitsTwo) {
    fixtureDatabase();
    // start() stops the daemon from SetUp first, so this one replaces it with the new setting.
    security_.start("SECURITY_LEVEL_FLAG = ON\n");
    // With "-x" the order of checks shows: were the options read first, the result would be the
    // usage and 1.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{}, {"-x"}}) {
        auto r = qzobjprint(args);
        EXPECT_EQ(2, r.exitCode());
        // Only the first line and the start of the figures are compared, because the service's
        // error text and status number are not fixed here. Position 0 means that nothing was
        // printed before the refusal.
        EXPECT_EQ(0u, r.err.find("zrs_isClientAuthorized(): permission denied for \"qzobjprint\".\n")) << r.err;
        EXPECT_NE(std::string::npos, r.err.find(" authorized=0, status=")) << r.err;
        EXPECT_EQ("", r.out);
    }
}

}  // namespace
