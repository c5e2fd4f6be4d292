// The registration language as tables: tokens of the scanner, outcomes of
// the grammar, the message layout and the shared menu-item checks.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <string>

#include "ParseInternal.h"
#include "RegDriver.h"
#include "qzguitest_fakes.h"
#include "registration/App.h"
#include "registration/MenuItem.h"
#include "registration/Symtab.h"

using regtest::body;
using regtest::parseText;
using regtest::tokens;

namespace {

// Runs texts through the scanner alone and through whole parses, and compares token strings, error
// counts, queued messages and the calls the fakes recorded. Tables drive the parameterized suites,
// which share one base fixture that empties the fakes and the registry before a test and the
// registry again after it. The parser leaves its results in shared state: the application list,
// the message queue and the accelerator mode. Taking the messages empties their queue, so a test
// that takes them twice sees only the newer ones. The last tests call the message, symbol table
// and menu item helpers directly.
class Language : public ::testing::Test {
protected:
    void SetUp() override {
        qzfake::clear();
        regtest::installWorld();
        regtest::forgetRegistry();
    }
    void TearDown() override { regtest::forgetRegistry(); }
};

// ---- scanner --------------------------------------------------------------------------

struct TokenCase {
    const char* text;
    // Counted from 0, so 0 switches right after the first token, which is the label in those rows;
    // -1 never asks for the mode.
    int accelAfter;
    const char* expected;
};

// One row is one scan without the grammar; the mode switch that the grammar would make after a
// label is imitated through accelAfter.
class Scanner : public Language, public ::testing::WithParamInterface<TokenCase> {};

TEST_P(Scanner, GivesTheTokensOfItsRules) {
    const TokenCase& c = GetParam();
    // The input is printed on failure because these cases carry only an index as their name.
    EXPECT_EQ(tokens(c.text, c.accelAfter), c.expected) << "input: " << c.text;
}

const TokenCase tokenCases[] = {
    // keywords in any case, whole words only
    {"Application \"x\"", -1, "APPLICATION STRING(x) @1"},
    {"application 'x'", -1, "APPLICATION STRING(x) @1"},
    {"APPLICATIONS", -1, "IDENTIFIER(APPLICATIONS) @1"},
    {"General HelpFile xhelpindex String stringtype Icon Connection", -1,
     "GLOBAL XHELPFILE XHELPINDEX STRINGTYPE STRINGTYPE ICONVARIETY CONNECTIONVARIETY @1"},
    {"-Initial -SHARED -restart double-click Single-Click DRAG-DROP", -1,
     "F_INITIAL F_SHARED F_RESTART DOUBLECLICK SINGLECLICK DRAGDROP @1"},
    {"-Sharedx", -1, "F_SHARED IDENTIFIER(x) @1"},
    {"double", -1, "IDENTIFIER(double) @1"},
    // functions in any case; an unknown name is an identifier
    {"f.Action F.ACTION f.EXIT", -1, "FUNCTION(action) FUNCTION(action) FUNCTION(exit) @1"},
    {"f.nosuch f. f.exit.x", -1, "IDENTIFIER(f.nosuch) IDENTIFIER(f.) IDENTIFIER(f.exit.x) @1"},
    // numbers
    {"-5", -1, "INTVAL(-5) @1"},
    {"- 5", -1, "LEXERR INTVAL(5) @1"},
    {"TRUE tRuE false 007", -1, "INTVAL(1) INTVAL(1) INTVAL(0) INTVAL(7) @1"},
    {"2147483647 -2147483648", -1, "INTVAL(2147483647) INTVAL(-2147483648) @1"},
    {"12abc", -1, "INTVAL(12) IDENTIFIER(abc) @1"},
    // strings
    {"\"a\\\"b\"", -1, "STRING(a\"b) @1"},
    {"'say \"hi\"'", -1, "STRING(say \"hi\") @1"},
    {"\"two\nlines\" x", -1, "STRING(two\nlines) IDENTIFIER(x) @2"},
    {"\"jo\\\nined\" x", -1, "STRING(joined) IDENTIFIER(x) @2"},
    {"\"a\\n\\\\\"", -1, "STRING(an\\) @1"},
    {"\"open", -1, "STRING(open) @1"},
    {"\"\"", -1, "STRING() @1"},
    // comments and white space
    {"a // note", -1, "IDENTIFIER(a) @1"},
    {"a // note\nb", -1, "IDENTIFIER(a) IDENTIFIER(b) @2"},
    {"/* one\n ** two **/ x /* open", -1, "IDENTIFIER(x) @2"},
    {"a\\\nb\t c", -1, "IDENTIFIER(a) IDENTIFIER(b) IDENTIFIER(c) @2"},
    {"a\r\nb", -1, "IDENTIFIER(a) LEXERR IDENTIFIER(b) @2"},
    // operators and the characters that start nothing
    {"&& || = == ! != : ; < > @ { } ( ) ,", -1,
     "OP_AND OP_OR OP_ASSIGN OP_EQUAL OP_NOT OP_NOT_EQUAL COLON SEMICOLON LANGLE RANGLE AT_SIGN LCURL RCURL "
     "LPAREN RPAREN COMMA @1"},
    {"& | . / * ~ # $ % + ? [ ] ^ `", -1,
     "LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR LEXERR @1"},
    {"\x80 \xff", -1, "LEXERR LEXERR @1"},
    // mnemonics
    {"_F x", -1, "MNEMONIC(F) IDENTIFIER(x) @1"},
    {"_F{ x", -1, "MNEMONIC(F{) IDENTIFIER(x) @1"},
    {"_Fi\nx", -1, "MNEMONIC(Fi) IDENTIFIER(x) @2"},
    {"_ x", -1, "LEXERR IDENTIFIER(x) @1"},
    {"_", -1, "LEXERR @1"},
    // accelerator mode after a label
    {"\"Exit\" _E Ctrl<Key>E f.exit;", 0,
     "STRING(Exit) MNEMONIC(E) ACCELERATOR(Ctrl<Key>E) FUNCTION(exit) SEMICOLON @1"},
    {"\"Run\" _R Ctrl<Key>R f.action \"go\";", 0,
     "STRING(Run) MNEMONIC(R) ACCELERATOR(Ctrl<Key>R) FUNCTION(action) STRING(go) SEMICOLON @1"},
    {"\"Sh\" _S Ctrl<Key>S ! \"ls\";", 0,
     "STRING(Sh) MNEMONIC(S) ACCELERATOR(Ctrl<Key>S) OP_NOT STRING(ls) SEMICOLON @1"},
    {"\"Help\" <Key>F1 f.exit;", 0, "STRING(Help) ACCELERATOR(<Key>F1) FUNCTION(exit) SEMICOLON @1"},
    {"\"X\" Alt<Key>x!y f.exit;", 0, "STRING(X) ACCELERATOR(Alt<Key>x!y) FUNCTION(exit) SEMICOLON @1"},
    {"\"X\" ~Ctrl<Key>x   \n;", 0, "STRING(X) ACCELERATOR(~Ctrl<Key>x) SEMICOLON @2"},
    {"\"X\" Ctrl<Key>f fx F.exit;", 0, "STRING(X) ACCELERATOR(Ctrl<Key>f fx) FUNCTION(exit) SEMICOLON @1"},
    {"\"X\" f.exit;", 0, "STRING(X) FUNCTION(exit) SEMICOLON @1"},
    {"\"X\" !\"ls\";", 0, "STRING(X) OP_NOT STRING(ls) SEMICOLON @1"},
    {"\"X\" _M\n // c\n 5 f.exit", 0, "STRING(X) MNEMONIC(M) LEXERR FUNCTION(exit) @3"},
    // a mnemonic followed by the function (or by the shell's "!") leaves no
    // room for an accelerator, whatever the white space between them
    {"\"Exit\" _E f.exit;", 0, "STRING(Exit) MNEMONIC(E) FUNCTION(exit) SEMICOLON @1"},
    {"\"Exit\" _E\tF.EXIT;", 0, "STRING(Exit) MNEMONIC(E) FUNCTION(exit) SEMICOLON @1"},
    {"\"Exit\" _E\n  f.exit;", 0, "STRING(Exit) MNEMONIC(E) FUNCTION(exit) SEMICOLON @2"},
    {"\"Run\" _R f.action \"go\";", 0, "STRING(Run) MNEMONIC(R) FUNCTION(action) STRING(go) SEMICOLON @1"},
    {"\"Sh\" _S !\"ls\";", 0, "STRING(Sh) MNEMONIC(S) OP_NOT STRING(ls) SEMICOLON @1"},
    {"\"Sh\" _S ! \"ls\";", 0, "STRING(Sh) MNEMONIC(S) OP_NOT STRING(ls) SEMICOLON @1"},
    // ... while an unknown "f." word there is taken for an accelerator
    {"\"X\" _X f.nosuch;", 0, "STRING(X) MNEMONIC(X) ACCELERATOR(f.nosuch;) @1"},
    {"\"X\" ; f.exit", 0, "STRING(X) LEXERR FUNCTION(exit) @1"},
};

// Without a name generator the cases are numbered by position, so a row inserted in the middle
// renames the ones after it.
INSTANTIATE_TEST_SUITE_P(Tokens, Scanner, ::testing::ValuesIn(tokenCases));

// 2147483648 is one more than the largest int. The scanner still hands the grammar a number token,
// with value 0, so the statement goes on parsing; it is the separate error that makes the parse
// fail.
TEST_F(Language, NumbersOutsideIntAreAnErrorOfTheirLine) {
    std::string path = regtest::writeFile("range.reg", "Application \"A\" {\n Tool <2147483648> \"t\" { ; }\n}\n");
    regtest::Outcome o = regtest::parseFile(path, parseAppFile);
    EXPECT_EQ(o.succeeded, 0);
    ASSERT_GE(o.messages.size(), 1u);
    EXPECT_EQ(body(o.messages[0]), "File: " + path + "\nLine: 2\nError: Number 2147483648 is out of range");
    EXPECT_EQ(tokens("-99999999999"), "INTVAL(0) @1");
}

struct RangeCase {
    // Becomes the test name once other characters are replaced, so two rows must still differ
    // after that.
    const char* name;
    const char* text;
    int kind;
    int line;  // 0: a text, whose messages have no file and line
    // The digits as written in the text, sign included, since the message quotes them and not a
    // converted value.
    const char* number;
};

// One row is one parse that must fail with exactly one error, whose message is compared in full.
class OutOfRange : public Language, public ::testing::WithParamInterface<RangeCase> {};

// Whatever construct holds it, a number beyond int is its line's error (a
// zero in its place would pass for a valid value) and the definition it is
// in is not taken over.
TEST_P(OutOfRange, IsAnErrorAtItsLine) {
    const RangeCase& c = GetParam();
    regtest::Outcome o = parseText(c.text, c.kind);
    // Exactly one error: the 0 passed on in place of the number must not cause a second complaint
    // from the grammar or the checks.
    EXPECT_EQ(o.errors, 1);
    EXPECT_EQ(o.succeeded, 0);
    ASSERT_EQ(o.messages.size(), 1u);
    // A text parsed as one of the file kinds is reported under /tmp/text.reg with its line; the
    // text kinds have neither, so the prefix stays empty.
    std::string where = c.line > 0 ? "File: /tmp/text.reg\nLine: " + std::to_string(c.line) + "\n" : "";
    EXPECT_EQ(body(o.messages[0]), where + "Error: Number " + c.number + " is out of range");
    ASSERT_NE(Parser::apps, nullptr);
    EXPECT_EQ(Parser::apps->find("A"), nullptr);
    // The action holding the number was parsed to its end in some rows, yet it must not be
    // attached to an application.
    EXPECT_TRUE(qzfake::callsTo("App::addAction").empty());
}

const RangeCase rangeCases[] = {
    {"large negative bound", "Application \"A\" {\n Action x {\n  MinSelected -99999999999;\n }\n}\n", parseAppFile,
     3, "-99999999999"},
    {"one below int", "Application \"A\" {\n Action x { MaxSelected\n -2147483649; }\n}\n", parseAppFile, 3,
     "-2147483649"},
    {"beyond long long", "Application \"A\" {\n\n Tool <99999999999999999999> \"t\" { ; }\n}\n", parseAppFile, 3,
     "99999999999999999999"},
    {"in an application text", "Application \"A\" { Action x { MinSelected -99999999999; } }", parseAppText, 0,
     "-99999999999"},
    {"symbol scale", "SymbolClass \"C\" {\n Scale -99999999999;\n}\n", parseSymbolFile, 2, "-99999999999"},
    {"expression", "1 && -99999999999", parseStringExpression, 0, "-99999999999"},
};

INSTANTIATE_TEST_SUITE_P(Numbers, OutOfRange, ::testing::ValuesIn(rangeCases),
                         [](const ::testing::TestParamInfo<RangeCase>& i) {
                             // Test names may hold only letters, digits and underscores, so "one
                             // below int" becomes "one_below_int". The cast to unsigned char
                             // matters because isalnum is undefined for negative values.
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The cut drops 809 of the 9000 characters, but the scanner still reads on to the closing quote;
// otherwise they would show up as an identifier before x.
TEST_F(Language, StringsKeepTheirFirst8191Bytes) {
    std::string text = "\"" + std::string(9000, 'a') + "\" x";
    std::string t = tokens(text);
    EXPECT_EQ(t, "STRING(" + std::string(8191, 'a') + ") IDENTIFIER(x) @1");
}

TEST_F(Language, MultibyteCharactersStayWhole) {
    // Decoding depends on the character type locale, so the test stops here if the UTF-8 one is
    // not installed.
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    // The mnemonic takes three characters in five bytes and ends at the space, so none of its
    // multibyte characters is split.
    EXPECT_EQ(tokens("\"\xc3\xa9t\xc3\xa9\" _\xc3\x89t\xc3\xa9 x"), "STRING(\xc3\xa9t\xc3\xa9) MNEMONIC(\xc3\x89t\xc3\xa9) IDENTIFIER(x) @1");
    EXPECT_EQ(tokens("\"X\" Ctrl<Key>\xc3\xa9 f.exit", 0), "STRING(X) ACCELERATOR(Ctrl<Key>\xc3\xa9) FUNCTION(exit) @1");
    // A byte the locale cannot decode is character 0: the text ends there.
    EXPECT_EQ(tokens("\"a\xff" "b\" x"), "STRING(a) IDENTIFIER(x) @1");
    // The locale belongs to the whole process; it is set back so that later tests scan bytes in
    // the "C" locale again.
    setlocale(LC_CTYPE, "C");
}

// ---- grammar ----------------------------------------------------------------------------

struct SyntaxCase {
    const char* name;
    const char* text;
    int kind;
    int errors;
    // The part of the errors whose message ends in "syntax error"; the others come from checks on
    // text that the grammar accepted. "mixed kinds" has 2 errors, 1 of them syntactic.
    int syntaxErrors;
};

// One row is one parse; the row tells how many errors it gives in all and how many of them are the
// grammar's own.
class Grammar : public Language, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(Grammar, AcceptsExactlyTheLanguage) {
    const SyntaxCase& c = GetParam();
    regtest::Outcome o = parseText(c.text, c.kind);
    EXPECT_EQ(o.errors, c.errors) << c.text;
    int syntax = 0;
    const std::string tail = "Error: syntax error";
    for (const std::string& m : o.messages) {
        std::string b = body(m);
        // Only the end is compared, because file kinds put "File:" and "Line:" in front. The size
        // check must come first, since the subtraction would wrap for a shorter message.
        if (b.size() >= tail.size() && b.compare(b.size() - tail.size(), tail.size(), tail) == 0) ++syntax;
    }
    EXPECT_EQ(syntax, c.syntaxErrors) << c.text;
    // One parse counts as one success at most, also for an empty text; a single error of whatever
    // sort makes it 0.
    EXPECT_EQ(o.succeeded, c.errors == 0 ? 1 : 0);
}

// A row with 0 errors fixes what the language allows, such as a missing semicolon between tool
// statements, while a menu item does need one. The two fields in "fields" give 1 error and not 2,
// as no further field is created after the first failure.
const SyntaxCase syntaxCases[] = {
    {"empty", "", parseAppText, 0, 0},
    {"only comments", "// nothing\n/* at all */", parseAppText, 0, 0},
    {"empty application", "Application \"A\" {}", parseAppText, 0, 0},
    {"application without block", "Application \"A\";", parseAppText, 1, 1},
    {"two applications", "Application \"A\" {} Application \"B\" {}", parseAppText, 1, 1},
    {"parent", "Application A : P { ; ; }", parseAppText, 0, 0},
    {"empty tool", "Application \"A\" { Tool \"t\" {} }", parseAppText, 1, 1},
    {"tool with empty statement", "Application \"A\" { Tool <5> \"t\" { ; } }", parseAppText, 0, 0},
    {"tool statements without semicolons",
     "Application \"A\" { Tool \"t\" { Icon Bitmap \"b\" LabelColor red DragBitmap \"d\" "
     "SelectionMechanism single-click, drag-drop Action \"a\" } }",
     parseAppText, 0, 0},
    {"item without semicolon", "Application \"A\" { Menu \"M\" { \"I\" f.action \"a\" } }", parseAppText, 1, 1},
    {"commands", "Application \"A\" { Command -Restart -Shared \"run\"; Action \"x\" { Command \"go\"; } }",
     parseAppText, 0, 0},
    {"command without text", "Application \"A\" { Command -Restart; }", parseAppText, 1, 1},
    {"description with trailing comma", "Application \"A\" { Description { \"a\", \"b\", } }", parseAppText, 0, 0},
    {"empty lists", "Application \"A\" { Description {} Copyright { } Menu M {} ObjectMenu {} Action x {} }",
     parseAppText, 0, 0},
    {"menu bar", "Application \"A\" { MenuBar <10> \"File\" _F { <5> \"Open\" _O f.exit; @\"bm\" f.nothing; ; } }",
     parseAppText, 0, 0},
    {"verification key", "Application \"A\" { \"key\"; Version \"1\"; HelpDirectory \"h\"; }", parseAppText, 0, 0},
    {"symbols", "SymbolClass C { Scale 1; Variety Icon; } SymbolType C : T { CursorSize 5 LineStyle Dash; }",
     parseSymbolFile, 0, 0},
    {"class without block", "SymbolClass C;", parseSymbolFile, 1, 1},
    // No object database here: each new field fails to be made.
    {"fields", "Field a { Type Boolean; Flags ; } Field b { Flags List, ; }", parseFieldFile, 1, 0},
    {"mixed kinds", "Field a { } SymbolClass C { }", parseFieldFile, 2, 1},
    {"expression", "1 && (0 || !1)", parseStringExpression, 0, 0},
    {"expression with identifier operand", "isNode == isRouter", parseStringExpression, 1, 1},
    {"lone lexical error", "#", parseAppText, 1, 1},
};

INSTANTIATE_TEST_SUITE_P(Syntax, Grammar, ::testing::ValuesIn(syntaxCases),
                         [](const ::testing::TestParamInfo<SyntaxCase>& i) {
                             // The same renaming as for the number cases: "two applications"
                             // becomes "two_applications".
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// After an error yacc stays in recovery until three tokens in a row have been accepted, and
// reports no new syntax error meanwhile. The count of errors is therefore not the count of bad
// statements.
TEST_F(Language, ANewSyntaxErrorIsReportedOnlyAfterThreeTokens) {
    // After the first error "; Version" are two tokens: the second bad value
    // is dropped silently.
    regtest::Outcome close = parseText("Application \"A\" { Version 1; Version 2; Version \"v\"; }");
    EXPECT_EQ(close.errors, 1);
    // "; Version \"v\" ;" are four: the next one is reported.
    regtest::Outcome apart = parseText("Application \"A\" { Version 1; Version \"v\"; Version 2; }");
    EXPECT_EQ(apart.errors, 2);
}

// An application is taken over when its block closes, before the parser sees what follows. Here
// the error comes after that, so A stays registered although the parse as a whole fails; an error
// inside A gives the opposite result in the suite below.
TEST_F(Language, TheFirstApplicationOfTwoIsTakenOverBeforeTheError) {
    regtest::Outcome o = parseText("Application \"A\" {} Application \"B\" {}");
    EXPECT_EQ(o.errors, 1);
    ASSERT_NE(Parser::apps, nullptr);
    EXPECT_NE(Parser::apps->find("A"), nullptr);
    EXPECT_EQ(Parser::apps->find("B"), nullptr);
}

struct FirstOfTwoCase {
    const char* name;
    // Points into firstOfTwoTexts, whose strings must stay alive and unchanged as long as the
    // cases run.
    const char* text;
};

// One row is a file with two applications, the first of them broken in its own way and the second
// valid.
class FirstOfTwo : public Language, public ::testing::WithParamInterface<FirstOfTwoCase> {};

// An error in the first of two applications of one file registers neither,
// and nothing of them reaches the registry, while another file's
// application is registered.
TEST_P(FirstOfTwo, AnErrorInTheFirstRegistersNeitherButOtherFilesAre) {
    std::string bad = regtest::writeFile("two.reg", GetParam().text);
    regtest::Outcome o = regtest::parseFile(bad, parseAppFile);
    EXPECT_GE(o.errors, 1);
    // The parse must fail as a whole, even where the grammar recovers and goes on to read a
    // complete second application.
    EXPECT_EQ(o.succeeded, 0);
    // (Items still go into the record of their application; that record
    // is never registered.)
    for (const char* call : {"App::addMenu", "App::addToolItem", "App::addAction"})
        EXPECT_TRUE(qzfake::callsTo(call).empty()) << call;
    // The next file is parsed in the same process without a reset, which shows that the failed
    // state ends with the parse that set it.
    std::string good = regtest::writeFile("other.reg", "Application \"Other\" { Menu \"M\" { \"I\" f.exit; } }\n");
    EXPECT_EQ(regtest::parseFile(good, parseAppFile).errors, 0);
    ASSERT_NE(Parser::apps, nullptr);
    EXPECT_EQ(Parser::apps->find("First"), nullptr);
    EXPECT_EQ(Parser::apps->find("Second"), nullptr);
    EXPECT_NE(Parser::apps->find("Other"), nullptr);
    // The size is checked as well as the names, so an entry listed under some other name would be
    // noticed.
    EXPECT_EQ(Parser::apps->size(), 1);
}

// Each error comes before the parts of the first application, so that none
// of them may be attached; the second application is complete and valid.
const char secondApp[] = "Application \"Second\" { Menu \"N\" { \"J\" f.exit; } Action \"b\" { } }\n";
// The errors in order: a number where Version takes a string, a stray string in the header, a
// character that starts no token, a menu that is never closed, an item without its semicolon and a
// number beyond int. They are string objects because the second application is joined to each at
// run time.
const std::string firstOfTwoTexts[] = {
    std::string("Application \"First\" {\n Version 1;\n Menu \"M\" { \"I\" f.exit; }\n Tool \"T\" { ; }\n"
                " Action \"a\" { }\n}\n") + secondApp,
    std::string("Application \"First\" \"x\" {\n Menu \"M\" { \"I\" f.exit; }\n}\n") + secondApp,
    std::string("Application \"First\" {\n #\n Menu \"M\" { \"I\" f.exit; }\n}\n") + secondApp,
    std::string("Application \"First\" {\n Menu \"M\" { \"I\" f.exit; \n") + secondApp,
    std::string("Application \"First\" {\n Menu \"M\" { \"I\" f.exit }\n Action \"a\" { }\n}\n") + secondApp,
    std::string("Application \"First\" {\n Tool <2147483648> \"T\" { ; }\n Action \"a\" { }\n}\n") + secondApp,
};

// The pointers are taken during start-up, which works because firstOfTwoTexts is defined earlier
// in the same file and so is initialized first.
const FirstOfTwoCase firstOfTwoCases[] = {
    {"statement", firstOfTwoTexts[0].c_str()},  {"header", firstOfTwoTexts[1].c_str()},
    {"lexical", firstOfTwoTexts[2].c_str()},    {"unclosed_menu", firstOfTwoTexts[3].c_str()},
    {"item", firstOfTwoTexts[4].c_str()},       {"number_range", firstOfTwoTexts[5].c_str()},
};

// These names are used unchanged, so each must already consist of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Files, FirstOfTwo, ::testing::ValuesIn(firstOfTwoCases),
                         [](const ::testing::TestParamInfo<FirstOfTwoCase>& i) { return std::string(i.param.name); });

// The limit is on the length of a flat list, not on nesting: 300 lines overflow the parser's stack
// while 200 fit. The overflow is reported as one ordinary error in the queue, and the next parse
// works again.
TEST_F(Language, ADeepListOverflowsTheStack) {
    std::string text = "Application \"A\" { Description {";
    for (int i = 0; i < 300; ++i) text += " \"l\",";
    text += " } }";
    regtest::Outcome o = parseText(text);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(body(o.messages[0]), "Error: yacc stack overflow");
    // 200 lines fit.
    text = "Application \"A\" { Description {";
    for (int i = 0; i < 200; ++i) text += " \"l\",";
    text += " } }";
    EXPECT_EQ(parseText(text).errors, 0);
}

TEST_F(Language, YydebugTracesTheParseOnStandardOutput) {
    // The variable is read anew by a parse and not just once per process, so setting it here is
    // enough.
    setenv("YYDEBUG", "1", 1);
    testing::internal::CaptureStdout();
    parseText("Application \"A\" {}");
    std::string trace = testing::internal::GetCapturedStdout();
    // Removed at once, so that the parses of later tests print no trace.
    unsetenv("YYDEBUG");
    EXPECT_NE(trace.find("Shifting token APPLICATION"), std::string::npos) << trace.substr(0, 400);
    EXPECT_NE(trace.find("Reducing"), std::string::npos);
    testing::internal::CaptureStdout();
    // A value that does not start with a digit leaves the trace off, so nothing at all is printed.
    setenv("YYDEBUG", "x", 1);
    parseText("Application \"A\" {}");
    unsetenv("YYDEBUG");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// The grammar must switch the scanner before the token after a label is fetched as lookahead. Both
// forms of label are tried, the quoted text and the "@" bitmap, as each needs the switch.
TEST_F(Language, AcceleratorModeStartsBeforeTheTokenAfterTheLabel) {
    // Read in normal mode, "Ctrl" would be an identifier and a syntax error.
    regtest::Outcome o = parseText("Application \"A\" { Menu \"M\" { \"Quit\" Ctrl<Key>q f.exit; "
                                   "@\"pic\" <Key>F2 f.exit; } }");
    EXPECT_EQ(o.errors, 0);
    std::vector<qzfake::Call> set = qzfake::callsTo("MenuItem::setAccelerator");
    ASSERT_EQ(set.size(), 2u);
    // The fakes record a string argument with quotes around it, hence the escaped quotes in the
    // expected text.
    EXPECT_EQ(set[0].args[0], "\"Ctrl<Key>q\"");
    EXPECT_EQ(set[1].args[0], "\"<Key>F2\"");
}

TEST_F(Language, ATextParsesAsAFileOfTheSameContent) {
    const std::string text = "Application \"A\" {\n Version 1;\n Menu \"M\" { \"I\" f.exit \"x\"; }\n}\n";
    std::string path = regtest::writeFile("same.reg", text);
    regtest::Outcome file = regtest::parseFile(path, parseAppFile);
    // The registry is emptied between the two parses, so the second starts from the same state as
    // the first and cannot report leftovers.
    regtest::forgetRegistry();
    regtest::Outcome mem = parseText(text, parseAppText);
    EXPECT_EQ(file.errors, mem.errors);
    EXPECT_EQ(file.warnings, mem.warnings);
    ASSERT_EQ(file.messages.size(), 2u);
    ASSERT_EQ(mem.messages.size(), 2u);
    EXPECT_EQ(body(file.messages[0]), "File: " + path + "\nLine: 2\nError: syntax error");
    EXPECT_EQ(body(mem.messages[0]), "Error: syntax error");
    EXPECT_EQ(body(file.messages[1]), "File: " + path + "\nLine: 3\nWarning: f.exit: Argument ignored");
    EXPECT_EQ(body(mem.messages[1]), "Warning: f.exit: Argument ignored");
}

TEST_F(Language, EachParseStartsAtLineOneInNormalMode) {
    {
        Parser first("1 &&\n\n1", parseStringExpression, 0, 0, 0);
        EXPECT_EQ(first.line, 3);
        EXPECT_EQ(first.succeeded, 1);
    }
    // A parse that ends right after a label leaves no accelerator mode.
    regtest::Outcome cut = parseText("Application \"A\" { Menu \"M\" { \"I\"");
    EXPECT_EQ(cut.errors, 1);
    // If the mode had survived the cut text, this "1" would be read as the start of an accelerator
    // and the expression would fail.
    Parser second("1", parseStringExpression, 0, 0, 0);
    EXPECT_EQ(second.line, 1);
    EXPECT_EQ(second.succeeded, 1);
    EXPECT_EQ(lookForAccelerator, 0);
}

// These texts are grammatical; it is the kind given to the parse that rules them out, so the
// message names the construct and is not a syntax error. The same application is accepted as a
// text and as an application file.
TEST_F(Language, ConstructsOfTheWrongKindOfInputAreErrors) {
    regtest::Outcome app = parseText("Application \"A\" {}", parseSymbolFile);
    ASSERT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(body(app.messages[0]), "File: /tmp/text.reg\nLine: 1\nError: Application registration unexpected.");
    regtest::Outcome expr = parseText("1", parseAppText);
    ASSERT_EQ(expr.messages.size(), 1u);
    EXPECT_EQ(body(expr.messages[0]), "Error: String expression unexpected.");
    EXPECT_EQ(parseText("Application \"A\" {}", parseAppFile).errors, 0);
}

// The message has a "File:" line but no "Line:", since reading never started. The reason at its
// end is the system's text for the failed open.
TEST_F(Language, AMissingFileIsOneErrorNamingIt) {
    regtest::Outcome o = regtest::parseFile("/tmp/no/such.reg", parseAppFile);
    EXPECT_EQ(o.errors, 1);
    EXPECT_EQ(o.succeeded, 0);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(body(o.messages[0]), "File: /tmp/no/such.reg\nError: Cannot open the registration: No such file or directory");
}

TEST_F(Language, AnUnreadableFileIsOneErrorOfThatFile) {
    // A directory opens but cannot be read.
    regtest::Outcome o = regtest::parseFile("/tmp", parseAppFile);
    EXPECT_EQ(o.errors, 1);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(body(o.messages[0]), "File: /tmp\nLine: 1\nError: Cannot read the registration: Is a directory");
    // The next parse reads normally.
    EXPECT_EQ(parseText("Application \"B\" {}").errors, 0);
}

// ---- messages, table and checks ---------------------------------------------------------

TEST_F(Language, MessagesHaveTheirLayout) {
    // A line of 0 drops the "Line:" row, and a null file drops both rows even when a line is
    // given, as the 7 below shows. The plain type puts no "Error:" or "Warning:" before the text.
    parserReport(parserErrorType, "/r/app.reg", 12, "syntax error");
    parserReport(parserWarningType, "/r/app.reg", 0, "w %d", 5);
    parserReport(parserPlain, nullptr, 7, "%s", "plain");
    std::vector<std::string> m = regtest::takeMessages();
    ASSERT_EQ(m.size(), 3u);
    const std::string sep = "\n------------------------------\n";
    EXPECT_EQ(m[0], sep + "File: /r/app.reg\nLine: 12\nError: syntax error" + sep);
    EXPECT_EQ(m[1], sep + "File: /r/app.reg\nWarning: w 5" + sep);
    EXPECT_EQ(m[2], sep + "plain" + sep);
    EXPECT_TRUE(regtest::takeMessages().empty());
    // A long argument is formatted in full.
    std::string longText(20000, 'z');
    // 20000 characters must come through whole, so the formatted length may not be bounded by a
    // fixed buffer.
    parserReport(parserErrorType, nullptr, 0, "%s", longText.c_str());
    m = regtest::takeMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(body(m[0]), "Error: " + longText);
}

// The first Command stays in force and the second only warns. Warnings do not count against
// success, so the application is still registered.
TEST_F(Language, AWarningOfATextHasNoFileOrLine) {
    regtest::Outcome o = parseText("Application \"A\" { Command \"a\"; Command \"b\"; }");
    EXPECT_EQ(o.warnings, 1);
    EXPECT_EQ(o.succeeded, 1);
    ASSERT_EQ(o.messages.size(), 1u);
    EXPECT_EQ(body(o.messages[0]), "Warning: Application Command ignored, already defined.");
}

TEST_F(Language, GetParserErrorsKeepsOrEmptiesTheQueue) {
    parserReport(parserPlain, nullptr, 0, "one");
    // With 0 the entries stay queued: the caller frees the array but not the strings in it, which
    // takeMessages reads again below.
    char** kept = getParserErrors(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept[0], nullptr);
    EXPECT_EQ(kept[1], nullptr);
    free(kept);
    EXPECT_EQ(regtest::takeMessages().size(), 1u);
    // An empty queue gives an array holding just the closing null, not a null pointer, so callers
    // can loop without a check and must still free it.
    char** none = getParserErrors(1);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], nullptr);
    free(none);
}

// The same name may stand for a menu and an item at once, since the kind is part of the key.
// Defining an existing pair returns its entry, so pointers taken earlier keep naming the same
// thing.
TEST_F(Language, SymtabKeysAreNameAndKind) {
    Symtab table;
    SymtabEntry* menu = table.define("File", symMenu);
    SymtabEntry* item = table.define("File", symMenuItem);
    ASSERT_NE(menu, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_NE(menu, item);
    EXPECT_EQ(table.define("File", symMenu), menu);
    EXPECT_EQ(table.lookup("File", symMenu), menu);
    EXPECT_EQ(table.lookup("File", symTool), nullptr);
    EXPECT_EQ(menu->flags, 0);
    // Defining an entry of a real kind creates its object too; only the undefined kind below has
    // none.
    EXPECT_NE(menu->object, nullptr);
    SymtabEntry* undefined = table.define("u", symUndefined);
    EXPECT_EQ(undefined->object, nullptr);
    // A table this full must still find its last entry, whatever the lookup does with many keys.
    for (int i = 0; i < 500; ++i) table.define(("n" + std::to_string(i)).c_str(), symAction);
    EXPECT_NE(table.lookup("n499", symAction), nullptr);
    EXPECT_STREQ(symtabKindName(symMenuItem), "Menu Item");
    EXPECT_STREQ(symtabKindName(0), "Undefined");
    // Numbers outside the known kinds, here 8 and -1, give a fixed text and are not used as an
    // index.
    EXPECT_STREQ(symtabKindName(8), "UNKNOWN");
    EXPECT_STREQ(symtabKindName(-1), "UNKNOWN");
}

TEST_F(Language, MenuItemMessagesTakeNamesAsPlainText) {
    // Only the message is a format. The names hold "%s" and "%n" to prove they are printed as they
    // are; formatted, they would take arguments nobody passed. The null menu leaves out its row.
    menuItemMessage(parserWarningType, "/f", 3, "App %s", nullptr, "100%n", "Precedence %d ignored", 4);
    std::vector<std::string> m = regtest::takeMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(body(m[0]), "File: /f\nLine: 3\nApplication: App %s\nItem: 100%n\nWarning: Precedence 4 ignored");
    reportRegistrationProblem(2, nullptr, 0, "A", "M", nullptr, "bad %s", "x");
    m = regtest::takeMessages();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(body(m[0]), "Application: A\nMenu: M\nError: bad x");
}

// One stored menu item, a later definition of the same item, and the warnings the difference must
// give.
struct AttributeCase {
    // -1 means that no precedence was given; on either side it keeps the comparison from warning.
    int storedPrecedence;
    const char* storedMnemonic;
    const char* storedAccelerator;
    int precedence;
    const char* mnemonic;
    const char* accelerator;
    // In the order of the checks: precedence, then mnemonic, then accelerator. An empty list means
    // the definitions agree or one side left the value open.
    std::vector<std::string> warnings;
};

TEST_F(Language, ASecondDefinitionWarnsOfEachDifferingAttribute) {
    // Mnemonics are compared by their first character, which must be decoded: the two accented
    // letters in the fourth row share their first byte and would look equal bytewise.
    setlocale(LC_CTYPE, "C.UTF-8");
    // In the first row "Open" agrees with the stored "O" because only the first character counts;
    // in the second "o" differs from "O", so case matters. The second row stores no accelerator
    // and the last an empty mnemonic, and neither gives a warning for the new value.
    const AttributeCase cases[] = {
        {5, "O", "Ctrl<Key>o", 5, "Open", "Ctrl<Key>o", {}},
        {5, "O", nullptr, 6, "o", "Ctrl<Key>o", {"Precedence 6 ignored, already defined as 5",
                                                 "Mnemonic _o ignored; already defined as _O"}},
        {-1, nullptr, "a", 7, "X", "b", {"Accelerator 'b' ignored; already defined as 'a'"}},
        {3, "\xc3\xa9", nullptr, -1, "\xc3\xa8", nullptr, {"Mnemonic _\xc3\xa8 ignored; already defined as _\xc3\xa9"}},
        {3, "", nullptr, -1, "x", nullptr, {}},
    };
    for (const AttributeCase& c : cases) {
        MenuItem item;
        item.precedence_ = c.storedPrecedence;
        item.mnemonic_ = const_cast<char*>(c.storedMnemonic);
        item.accelerator_ = const_cast<char*>(c.storedAccelerator);
        item.appName_ = const_cast<char*>("A");
        item.menuName_ = const_cast<char*>("File");
        item.label_ = const_cast<char*>("Open");
        // The result is the number of warnings queued: 2 for the second row, where 6 meets the
        // stored 5 and "o" meets "O".
        int n = checkMenuItemAttributes("/f", 9, &item, c.precedence, c.mnemonic, c.accelerator);
        std::vector<std::string> m = regtest::takeMessages();
        EXPECT_EQ(n, static_cast<int>(c.warnings.size()));
        ASSERT_EQ(m.size(), c.warnings.size());
        for (size_t i = 0; i < m.size(); ++i)
            EXPECT_EQ(body(m[i]), "File: /f\nLine: 9\nApplication: A\nMenu: File\nItem: Open\nWarning: " + c.warnings[i]);
        // The check only reports; the first definition keeps its values.
        EXPECT_EQ(item.precedence_, c.storedPrecedence);
    }
    // Without an item there is nothing to compare, so the result is 0.
    EXPECT_EQ(checkMenuItemAttributes("/f", 1, nullptr, 1, "a", "b"), 0);
    setlocale(LC_CTYPE, "C");
}

// An item is a cascade, an internal function or an action, and the kind of its first function
// decides what may be added. The message names the kind already there, not the new one.
TEST_F(Language, AFunctionOfAnotherKindIsAConflict) {
    struct {
        int existing;
        int added;
        const char* text;
    } cases[] = {
        {funcCascade, funcAction, "Menu item previously defined as menu cascade with f.menu"},
        {funcBuiltin, funcCascade, "Menu item previously defined as internal function"},
        {funcAction, funcBuiltin, "Menu item previously defined as action or shell command"},
        {funcAction, funcAction, nullptr},
        {0, funcBuiltin, nullptr},
    };
    for (const auto& c : cases) {
        MenuItem item;
        ItemFuncList list;
        ItemFunction first(c.existing, 0, nullptr);
        // 0 stands for an item without functions; its list stays empty, so the first function of
        // any kind is accepted.
        if (c.existing != 0) list.add(&first);
        item.functions_ = &list;
        ItemFunction entry(c.added, 0, nullptr);
        // Gives 1 for a conflict and 0 otherwise; two actions on one item, as in the fourth row,
        // do not conflict.
        EXPECT_EQ(checkMenuItemFunction(nullptr, 0, &item, &entry), c.text != nullptr ? 1 : 0);
        std::vector<std::string> m = regtest::takeMessages();
        ASSERT_EQ(m.size(), c.text != nullptr ? 1u : 0u);
        if (c.text != nullptr) {
            EXPECT_EQ(body(m[0]), std::string("Error: ") + c.text);
        }
        // A null entry is no conflict either, whatever the item holds.
        EXPECT_EQ(checkMenuItemFunction(nullptr, 0, &item, nullptr), 0);
        // The list is destroyed before the item, being declared after it, so the pointer is
        // cleared while both still exist.
        item.functions_ = nullptr;
    }
}

}  // namespace
