// The definition language as -a takes it into an empty table: what each
// form adds to mib.odi, and the message and error-log entry of what it
// refuses.
#include "mocutil_fixture.h"

namespace moctest {
namespace {

// One run of the tool over one definition file, with everything expected of it. A file may hold
// several definitions, so a case can also show what happens to the classes after a refused one.
struct DefinitionCase {
    // Becomes part of the test's name through the function at the end of the instantiation, so it
    // must be unique and made of letters, digits and underscores only.
    const char* name;
    // Blank lines matter here: one closes a definition, so a missing or extra one changes which
    // clauses belong to which class.
    std::string input;
    // Compared as a whole, so an unexpected class or a changed order fails the case as well.
    std::string mib;       // mib.odi after the run
    std::string said;      // printed on standard output (beside the echo), "" for nothing to look for
    // Not quite the opposite of being added: MissingRegistration leaves its class out and prints
    // why, yet expects an empty log.
    std::string refused;   // the error log holds this, "" when it must be empty
};

class Definitions : public MocutilTest, public ::testing::WithParamInterface<DefinitionCase> {};

// SetUp gives every case a new directory, so the tool finds no mib.odi and starts from an empty
// table.
TEST_P(Definitions, AddedOrRefused) {
    const DefinitionCase& c = GetParam();
    put("defs", c.input);
    qztest::RunResult r = local({"-a", "defs"});
    // The status must be 0 for refused definitions too; a refusal shows only in the output, the
    // log and the table.
    EXPECT_EQ(r.exitCode(), 0) << r.err;
    EXPECT_EQ(get("mib.odi"), c.mib);
    if (!c.said.empty()) {
        // A search rather than a comparison, because the echoed input lines surround the message.
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
    }
    // An empty field is the stricter check: the log must then hold nothing, while a text only has
    // to occur somewhere in it.
    if (c.refused.empty()) {
        EXPECT_EQ(get("qzsmiberr.log"), "");
    } else {
        EXPECT_NE(get("qzsmiberr.log").find(c.refused), std::string::npos) << get("qzsmiberr.log");
    }
}

// The smallest class: its name, a registration of one arc (7), then zeros for distinguishing
// attributes, attributes, SNMP attributes and table entry.
const std::string kA = "a\n1 7\n0\n0\n0\n0\n";
// Rows follow each other with nothing between them, so kA + kB is the image of a table holding a
// and then b.
const std::string kB = "b\n1 8\n0\n0\n0\n0\n";

// Besides accepted and refused forms, the cases fix where reading resumes after an error. In
// LastClauseEndsWithComma and ErrorOnTheEndingBlankLineSkipsTheNext the error is met on the blank
// line that ends a; skipping then runs to the next blank line, which is the one after b, so b is
// lost and only c is stored. In NameTooLong the 33-character name is refused early enough for b to
// be kept, and the log entry carries no name. KeywordAcrossLines stores "3/2": identifier 3 with
// the code of INTEGER.
INSTANTIATE_TEST_SUITE_P(
    Mocutil, Definitions,
    ::testing::Values(
        DefinitionCase{"Example", kRouter, kRouterMib, "Object class has no syntax error\n\n", ""},
        DefinitionCase{"BracesWithoutBlanksAndTabs",
                       "a OBJECT CLASS\n ATTRIBUTES {1 2 3}, {\t4\t5 } ;\n REGISTERED AS {7};\n\n",
                       "a\n1 7\n0\n2\n3 1.2.3\n2 4.5\n0\n0\n", "", ""},
        DefinitionCase{"KeywordAcrossLines",
                       "a\nOBJECT\n  CLASS\n SNMP\n DISTINGUISHING\nATTRIBUTES\n { 3 }\n INTEGER\n ;\n REGISTERED\n AS\n"
                       " {\n 7\n }\n ;\n\n",
                       "a\n1 7\n0\n0\n1\n3/2\n0\n", "", ""},
        DefinitionCase{"BlankLineInsideAKeywordEndsTheDefinition",
                       "a OBJECT CLASS\n REGISTERED AS {7} ;\n TABLE\n\nb OBJECT CLASS\n REGISTERED AS {8} ;\n\n",
                       kA + kB, "", ""},
        DefinitionCase{"SecondAttributesClauseReplacesTheFirst",
                       "a OBJECT CLASS\n ATTRIBUTES {1} ;\n ATTRIBUTES {2}, {3} ;\n REGISTERED AS {7} ;\n\n",
                       "a\n1 7\n0\n2\n1 2\n1 3\n0\n0\n", "", ""},
        DefinitionCase{"SecondRegistration", "a OBJECT CLASS\n REGISTERED AS {7} ;\n REGISTERED AS {8} ;\n\n", "",
                       " REGISTERED AS  can onely have one id \nError in id  processing ",
                       "OBJECT CLASS definition has error - a"},
        DefinitionCase{"SecondTableEntryAfterComma",
                       "a OBJECT CLASS\n TABLE ENTRY {1}, {2} ;\n REGISTERED AS {7} ;\n\n", "",
                       " TABLE ENTRY can onely have one id ", "OBJECT CLASS definition has error - a"},
        DefinitionCase{"SnmpValueTooLong",
                       "a OBJECT CLASS\n SNMP DISTINGUISHING ATTRIBUTES { 1 3 } INTEGER ;\n REGISTERED AS {7} ;\n\n",
                       "", " SNMP DISTINGUISHING ATTRIBUTES TOO LONG ", "definition has error - a"},
        DefinitionCase{"EmptyValue", "a OBJECT CLASS\n ATTRIBUTES { } ;\n REGISTERED AS {7} ;\n\n", "",
                       " no identifier specified.", "definition has error - a"},
        DefinitionCase{"NoOpeningBrace", "a OBJECT CLASS\n ATTRIBUTES 1 2 } ;\n REGISTERED AS {7} ;\n\n", "",
                       " expecting '{' for objid ", "definition has error - a"},
        DefinitionCase{"NotANumber", "a OBJECT CLASS\n ATTRIBUTES { 1 x } ;\n REGISTERED AS {7} ;\n\n", "",
                       " objid has to be numeric number ", "definition has error - a"},
        DefinitionCase{"CommaInsideBraces", "a OBJECT CLASS\n ATTRIBUTES { 1, 2 } ;\n REGISTERED AS {7} ;\n\n",
                       "", "expectinf } before , ", "definition has error - a"},
        DefinitionCase{"SemicolonInsideBraces", "a OBJECT CLASS\n ATTRIBUTES { 1 2; } ;\n REGISTERED AS {7} ;\n\n",
                       "", "expectinf } before 2 ", "definition has error - a"},
        DefinitionCase{"UnknownSyntax",
                       "a OBJECT CLASS\n DISTINGUISHING ATTRIBUTES { 1 } STRING ;\n REGISTERED AS {7} ;\n\n", "",
                       " illegal syntax ", "definition has error - a"},
        DefinitionCase{"NoSeparator", "a OBJECT CLASS\n ATTRIBUTES { 1 } x ;\n REGISTERED AS {7} ;\n\n", "",
                       " expecting ; or , ", "definition has error - a"},
        DefinitionCase{"UnknownKeyword", "a OBJECT CLASS\n MEMBERS { 1 } ;\n REGISTERED AS {7} ;\n\n", "",
                       "illegal keyword \nError in keyword processing ", "definition has error - a"},
        DefinitionCase{"WrongThirdWord",
                       "a OBJECT CLASS\n SNMP DISTINGUISHING KEYS { 1 } INTEGER ;\n REGISTERED AS {7} ;\n\n", "",
                       "illegal keyword\nError in keyword processing ", "definition has error - a"},
        DefinitionCase{"BadHeader", "a OBJECT KIND\n REGISTERED AS {7} ;\n\n", "",
                       "  Expect OBJECT CLASS\nError in object class ", "definition has error - a"},
        DefinitionCase{"MissingRegistration", "a OBJECT CLASS\n ATTRIBUTES {1} ;\n\n" + std::string("b OBJECT CLASS\n REGISTERED AS {8} ;\n\n"),
                       kB, "REGISTERED AS is not specified.\n", ""},
        DefinitionCase{"LastClauseEndsWithComma",
                       "a OBJECT CLASS\n REGISTERED AS {7} ;\n ATTRIBUTES {1} ,\n\nb OBJECT CLASS\n REGISTERED AS "
                       "{8} ;\n\nc OBJECT CLASS\n REGISTERED AS {9} ;\n\n",
                       "c\n1 9\n0\n0\n0\n0\n", "OBJECT CLASS definition has error\n\n ",
                       "definition has error - a"},
        DefinitionCase{"ErrorOnTheEndingBlankLineSkipsTheNext",
                       "a OBJECT CLASS\n REGISTERED AS {7\n\nb OBJECT CLASS\n REGISTERED AS {8} ;\n\nc OBJECT CLASS\n"
                       " REGISTERED AS {9} ;\n\n",
                       "c\n1 9\n0\n0\n0\n0\n", "Error in id  processing ", "definition has error - a"},
        DefinitionCase{"LastDefinitionWithoutBlankLine",
                       "a OBJECT CLASS\n REGISTERED AS {7} ;\n\nb OBJECT CLASS\n REGISTERED AS {8} ;",
                       kA + kB, "Object class has no syntax error.\n\n", ""},
        DefinitionCase{"CommentBetweenClauses",
                       "a OBJECT CLASS\n ATTRIBUTES {1} ;\n-- the registration follows\n REGISTERED AS {7} ;\n\n",
                       "a\n1 7\n0\n1\n1 1\n0\n0\n", "", ""},
        DefinitionCase{"IndentedCommentIsText", "a OBJECT CLASS\n -- not a comment\n REGISTERED AS {7} ;\n\n", "",
                       "illegal keyword ", "definition has error - a"},
        DefinitionCase{"NameTooLong",
                       "abcdefghijklmnopqrstuvwxyz0123456 OBJECT CLASS\n REGISTERED AS {7} ;\n\nb OBJECT CLASS\n"
                       " REGISTERED AS {8} ;\n\n",
                       kB, " object class name longer than 31 characters", "definition has error - \n"},
        DefinitionCase{"ThirtyTwoNumbersFit",
                       "a OBJECT CLASS\n REGISTERED AS {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 "
                       "24 25 26 27 28 29 30 31 32} ;\n\n",
                       "a\n32 1.2.3.4.5.6.7.8.9.10.11.12.13.14.15.16.17.18.19.20.21.22.23.24.25.26.27.28.29.30.31."
                       "32\n0\n0\n0\n0\n",
                       "", ""},
        DefinitionCase{"ThirtyThreeNumbersRefused",
                       "a OBJECT CLASS\n REGISTERED AS {1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 "
                       "24 25 26 27 28 29 30 31 32 33} ;\n\n",
                       "", " objid has more than 32 numbers ", "definition has error - a"},
        DefinitionCase{"ElevenSnmpAttributesRefused",
                       "a OBJECT CLASS\n SNMP DISTINGUISHING ATTRIBUTES {1} INTEGER, {2} INTEGER, {3} INTEGER, {4} "
                       "INTEGER, {5} INTEGER, {6} INTEGER, {7} INTEGER, {8} INTEGER, {9} INTEGER, {10} INTEGER, {11} "
                       "INTEGER ;\n REGISTERED AS {7} ;\n\n",
                       "", " more than 10 SNMP DISTINGUISHING ATTRIBUTES ", "definition has error - a"},
        DefinitionCase{"ZeroSnmpIdentifierRefused",
                       "a OBJECT CLASS\n SNMP DISTINGUISHING ATTRIBUTES {0} INTEGER ;\n REGISTERED AS {7} ;\n\n", "",
                       " SNMP DISTINGUISHING ATTRIBUTES identifier can not be 0 ", "definition has error - a"},
        DefinitionCase{"ZeroTableEntryComponentRefused",
                       "a OBJECT CLASS\n TABLE ENTRY {1 0 3} ;\n REGISTERED AS {7} ;\n\n", "",
                       " TABLE ENTRY component can not be 0 ", "definition has error - a"},
        DefinitionCase{"ZeroInRegistrationIsFine", "a OBJECT CLASS\n REGISTERED AS {1 0 7} ;\n\n",
                       "a\n3 1.0.7\n0\n0\n0\n0\n", "", ""},
        DefinitionCase{"CutOffByTheEndOfTheFile", "a OBJECT CLASS\n REGISTERED AS {7} ;\n ATTRIBUTES {1} ,\n", "",
                       "cut off by the end of the file", "definition has error - a"},
        DefinitionCase{"LastLineOfBlanksWithoutLineEnd", "a OBJECT CLASS\n REGISTERED AS {7} ;\n   ", kA, "", ""}),
    [](const ::testing::TestParamInfo<DefinitionCase>& info) { return std::string(info.param.name); });

// Each definition is correct by itself and clashes with a stored class in a single way, so each
// one brings out a different message from oc_check_duplicate.
TEST_F(MocutilTest, DuplicatesStayOutOfTheTable) {
    // The order counts: b must be the last class, since a clash with the registration of the last
    // one is worded differently from a clash with an earlier one.
    put("mib.odi", kA + kB);
    // One refused by its name, one by the registration of a middle class and
    // one by that of the last class.
    put("defs",
        "a OBJECT CLASS\n REGISTERED AS {9} ;\n\nc OBJECT CLASS\n REGISTERED AS {7} ;\n\n"
        "d OBJECT CLASS\n REGISTERED AS {8} ;\n\n");
    qztest::RunResult r = local({"-a", "defs"});
    // The three texts differ only in the word "name" and in where the blank stands before the line
    // ends. None is contained in another, so each check proves its own branch: first the name,
    // then the registration 7 of a, then the registration 8 of b.
    EXPECT_NE(r.out.find(" duplicate object class name\n \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" duplicate object class name \n\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(" duplicate object class \n \n"), std::string::npos) << r.out;
    // The table must come out byte for byte as it went in, with neither the new classes nor a
    // replacement of a.
    EXPECT_EQ(get("mib.odi"), kA + kB);
    // The whole log is compared: every refused definition is listed in input order, followed by a
    // reason that differs from the one for syntax errors.
    EXPECT_EQ(get("qzsmiberr.log"),
              "a OBJECT CLASS \n  REGISTERED AS {9}  ;\n\nDuplicate object class - a\n\n"
              "c OBJECT CLASS \n  REGISTERED AS {7}  ;\n\nDuplicate object class - c\n\n"
              "d OBJECT CLASS \n  REGISTERED AS {8}  ;\n\nDuplicate object class - d\n\n");
}

// Shows that a log entry is built from the record as filled so far, not from the text of the
// definition.
TEST_F(MocutilTest, RejectedClassIsLoggedAsFarAsItWasRead) {
    // The second table entry is the error, so the registration after it is never taken in,
    // although it is correct.
    put("defs", "a OBJECT CLASS\n ATTRIBUTES {1 2} ;\n TABLE ENTRY {3} , {4} ;\n REGISTERED AS {7} ;\n\n");
    local({"-a", "defs"});
    // {3} was stored before {4} was refused and therefore appears, while REGISTERED AS has empty
    // braces instead of {7}.
    EXPECT_EQ(get("qzsmiberr.log"),
              "a OBJECT CLASS \n  ATTRIBUTES    {1 2} ;\n  TABLE ENTRY   {3} ;\n  REGISTERED AS {}  ;\n\n"
              "OBJECT CLASS definition has error - a\n\n ");
}

// Separates what can be stored from what can be listed: both syntaxes are accepted and kept, but
// the listing has no name for them.
TEST_F(MocutilTest, UnlistableSyntaxIsShownAsUnknown) {
    put("defs", "a OBJECT CLASS\n DISTINGUISHING ATTRIBUTES {1} OCTETSTRING , {2} OBJECTID ;\n REGISTERED AS {7} ;\n\n");
    // The run must succeed before anything else is worth checking, because the listing below reads
    // the table it leaves; hence ASSERT and not EXPECT.
    ASSERT_EQ(local({"-a", "defs"}).exitCode(), 0);
    // The codes 4 and 6 are in the file, so nothing is lost in storing. "1 2/6" is one arc, 2,
    // with the code of OBJECTID.
    EXPECT_EQ(get("mib.odi"), "a\n1 7\n2\n1 1/4\n1 2/6\n0\n0\n0\n");
    // A second process in the same directory, so the class goes through mib.odi and back before it
    // is listed.
    local({"-L", "list"});
    // Both attributes keep their identifiers and order; only the syntax names are replaced by the
    // text for unknown ones.
    EXPECT_EQ(get("list"),
              "a OBJECT CLASS \n  DISTINGUISHING ATTRIBUTES    {1}  Unknown syntax  ,\n"
              "                {2}  Unknown syntax  ;\n  REGISTERED AS {7}  ;\n\n");
}

}  // namespace
}  // namespace moctest
