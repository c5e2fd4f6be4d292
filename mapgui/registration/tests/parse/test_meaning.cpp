// What the parse builds: applications, menus, items, tools, commands,
// actions, rules and enrolments (read from the records' call log), symbol
// classes and types (the model's real records), and the guards after errors.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <map>
#include <string>

#include "ParseInternal.h"
#include "RegDriver.h"
#include "appmgr/Command.h"
#include "appmgr/PathManager.h"
#include "appmgr/Rules.h"
#include "qzguitest_fakes.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/MetaSymbols.h"
#include "registration/Symtab.h"
#include "registration/ToolItem.h"

using regtest::body;
using regtest::parseText;

namespace {

// Fixture for tests that parse a text and then look at the records it made. Model calls land in
// the qzfake log, where pointer arguments are kept as hexadecimal text; the tests turn them back
// into records with strtoull in base 16. Such a record can be read only while the registry still
// holds it, so a test must finish looking before it calls forgetRegistry.
class Meaning : public ::testing::Test {
protected:
    // Every test begins with an empty call log, an installed world, an empty registry and the same
    // nine fields. The handlers go in last, after clear and installWorld, and tests that start
    // afresh inside a loop repeat those two calls in this order.
    void SetUp() override {
        qzfake::clear();
        regtest::installWorld();
        regtest::forgetRegistry();
        regtest::clearFields();
        // The arguments are id, name, type and flags. The cases below bear out the numbers: type 1
        // is an integer, 2 a boolean, 3 a string and 4 an enumeration; flag 4 marks a capability
        // field, 2 a name field and 1 a list. So isRouter, a boolean without flag 4, is refused in
        // a selection rule, and ipNumber passes as a name field but fails for not being a string.
        regtest::addField(1, "isNode", 2, 4);
        regtest::addField(2, "isRouter", 2, 0);
        regtest::addField(3, "isHub", 2, 4);
        regtest::addField(4, "vendor", 4, 4);
        regtest::addField(5, "selName", 3, 2);
        regtest::addField(6, "ipNumber", 1, 2);
        regtest::addField(7, "comment", 3, 0);
        regtest::addField(8, "aliases", 3, 1);
        regtest::addField(9, "count", 1, 0);
        // The handler stands in for the constructor's work: it stores the kind and makes an empty
        // field list, the two members the enrolment test reads back. The object arrives as a const
        // void pointer, hence the double cast.
        qzfake::onCall<void, int>("Enrollment::Enrollment", [](const void* s, int kind) {
            Enrollment* e = const_cast<Enrollment*>(static_cast<const Enrollment*>(s));
            e->kind_ = kind;
            e->enrolledFields_ = new EnrolledFieldList;
        });
        // Gathers the enrolments in the order they are handed to the application, so a test can
        // index them by their place in the text. The handler captures this fixture and is
        // therefore installed anew for each test.
        qzfake::onCall<int, Enrollment*>("App::addEnrollment", [this](const void*, Enrollment* e) {
            enrollments.push_back(e);
            return 0;
        });
    }
    // The registry hangs on static members of Parser, so without this the names of one test would
    // count as duplicates in the next.
    void TearDown() override { regtest::forgetRegistry(); }

    // Keeps what regtest::body leaves of each message, in order. Comparing the whole vector checks
    // wording, order and number at once, so an extra message fails a test as surely as a missing
    // one.
    std::vector<std::string> bodies(const regtest::Outcome& o) {
        std::vector<std::string> out;
        for (const std::string& m : o.messages) out.push_back(body(m));
        return out;
    }

    // Null both when no application list exists yet and when the list lacks the name. It sees only
    // applications that were taken over; one with an error may still have an entry in
    // Parser::Gsyms.
    App* app(const char* name) { return Parser::apps != nullptr ? Parser::apps->find(name) : nullptr; }
    // Counts over the whole log, not over the last parse: calls of two parses in one test add up.
    size_t count(const char* call) { return qzfake::callsTo(call).size(); }

    std::vector<Enrollment*> enrollments;
};

// The expression tree as built, read back from the recorded node constructors.
std::string treeText(const void* node) {
    // Index from a node's address to its constructor call. The key is the address printed with %p,
    // because child nodes appear in the recorded arguments as text and are looked up by that text
    // unchanged. A later call for the same address replaces the earlier one.
    std::map<std::string, qzfake::Call> made;
    for (const qzfake::Call& c : qzfake::callsTo("RuleNode::RuleNode")) {
        char key[32];
        snprintf(key, sizeof key, "%p", c.self);
        made[key] = c;
    }
    // A std::function rather than auto, since the lambda calls itself by name. An address with no
    // recorded constructor shows as "?", which makes a comparison fail visibly instead of
    // crashing.
    std::function<std::string(const std::string&)> show = [&](const std::string& key) -> std::string {
        auto it = made.find(key);
        if (it == made.end()) return "?";
        const std::vector<std::string>& a = it->second.args;
        // The number of arguments tells which constructor ran: one is a constant, two are a field
        // with its binding, and more are an operator followed by its two operands.
        if (a.size() == 1) return "const(" + a[0] + ")";
        if (a.size() == 2) {
            // The field and binding are read through their recorded addresses, so both must still
            // be alive when the tree is printed. A binding without a value is a bare field and
            // prints as its name alone; with the value 1 it prints as "isNode=1".
            RuleField* f = reinterpret_cast<RuleField*>(strtoull(a[0].c_str(), nullptr, 16));
            QZwFieldBinding* b = reinterpret_cast<QZwFieldBinding*>(strtoull(a[1].c_str(), nullptr, 16));
            std::string s = f->name;
            if (b->field_val != nullptr) s += "=" + std::to_string(b->field_val->un.int_val);
            return s;
        }
        // Operator 1 is and, 2 is or, 3 is not. A negation has its operand in the second place,
        // a[2], so it returns early and never looks at a[1].
        std::string op = a[0] == "1" ? " && " : a[0] == "2" ? " || " : "!";
        if (a[0] == "3") return "!" + show(a[2]);
        return "(" + show(a[1]) + op + show(a[2]) + ")";
    };
    // The starting key has to be printed exactly as the keys of the map were.
    char key[32];
    snprintf(key, sizeof key, "%p", node);
    return show(key);
}

// ---- applications -----------------------------------------------------------------------

TEST_F(Meaning, AnErrorFreeApplicationIsTakenOverWithItsParts) {
    // One block of every common kind in a single text. The tool and the menu item both name the
    // action "go" before its block appears, so this also covers references to something defined
    // later.
    regtest::Outcome o = parseText(
        "Application \"A\" {\n"
        "  Version \"2\"; \"key\"; HelpDirectory \"/h\";\n"
        "  Description { \"one\", \"two\" }\n"
        "  Command -Initial \"/bin/a\";\n"
        "  MenuBar <10> \"File\" _F { \"Quit\" _Q f.exit; }\n"
        "  Menu \"More\" { \"Go\" f.action \"go\"; }\n"
        "  Tool \"T\" { Action \"go\" }\n"
        "  Action \"go\" { MinSelected 1; MaxSelected 2; Security; CallbackArgs \"-x\" HelpFile \"h.txt\"; }\n"
        "}\n");
    // Shows the first message on failure; the test for empty guards the index when errors were
    // counted without a message.
    EXPECT_EQ(o.errors, 0) << (o.messages.empty() ? "" : o.messages[0]);
    App* a = app("A");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->version_, "2");
    ASSERT_NE(a->description_, nullptr);
    EXPECT_STREQ(a->description_[0], "one");
    EXPECT_STREQ(a->description_[1], "two");
    // The description is an array ended by a null pointer, so two lines take three slots.
    EXPECT_EQ(a->description_[2], nullptr);
    EXPECT_EQ(a->regFile_, nullptr);  // a text has no registration file
    ASSERT_NE(a->command_, nullptr);
    EXPECT_STREQ(a->command_->commandLine, "/bin/a");
    // The -Initial option is what sets this flag.
    EXPECT_EQ(a->command_->flags, 1);
    EXPECT_STREQ(a->command_->appName, "A");
    // The MenuBar block makes a menu as well as an entry in the bar, so File and More are two.
    EXPECT_EQ(count("App::addMenu"), 2u);
    EXPECT_EQ(count("App::addMenuItem"), 3u);  // the bar entry and two items
    EXPECT_EQ(count("App::addToolItem"), 1u);
    std::vector<qzfake::Call> actions = qzfake::callsTo("App::addAction");
    ASSERT_EQ(actions.size(), 1u);
    // The log holds the action's address as text. Reading through it works because the application
    // that took the action is still registered.
    Action* go = reinterpret_cast<Action*>(strtoull(actions[0].args[0].c_str(), nullptr, 16));
    EXPECT_EQ(go->minSelected, 1);
    EXPECT_EQ(go->maxSelected, 2);
    EXPECT_EQ(go->security, 1);
    EXPECT_STREQ(go->callbackArgs, "-x");
    EXPECT_STREQ(go->helpFile, "h.txt");
    EXPECT_STREQ(go->appName, "A");
    EXPECT_STREQ(go->name_, "go");
}

// One faulty text with the complete list of messages it must give, in order. The name is also the
// source of the test's name.
struct GuardCase {
    const char* name;
    const char* text;
    std::vector<std::string> messages;
};

// Meaning is already a gtest Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring a second Test base.
class Guards : public Meaning, public ::testing::WithParamInterface<GuardCase> {};

// Checks three things for each text: the exact messages, that the application is not listed, and
// that no action was handed to it. The last holds because every action in the table contains the
// error itself; an action block completed before an error elsewhere is a different matter.
TEST_P(Guards, AnApplicationWithAnyErrorIsNotTakenOver) {
    const GuardCase& c = GetParam();
    regtest::Outcome o = parseText(c.text);
    EXPECT_EQ(bodies(o), c.messages);
    EXPECT_EQ(app("A"), nullptr);
    EXPECT_EQ(count("App::addAction"), 0u);
}

// Several rows carry more than one fault, to show that the parse goes on after an error of meaning
// and reports in the order of the text. In "name fields" the first three names give one message
// each and selName none. In "negative" the bounds -1 and -2 are also in the wrong order, yet only
// the two sign errors are expected. The enrolled field message ends in a newline of its own, which
// belongs to the expected text.
const GuardCase guardCases[] = {
    {"bounds", "Application \"A\" { Action \"x\" { MinSelected 3; MaxSelected 2; } }",
     {"Error: Action \"x\": MinSelected 3 > MaxSelected 2."}},
    {"negative", "Application \"A\" { Action \"x\" { MinSelected -1; MaxSelected -2; } }",
     {"Error: Action \"x\": MinSelected must be >= 0.", "Error: Action \"x\": MaxSelected must be >= 0."}},
    {"self parent", "Application \"A\" : \"A\" { }", {"Error: Application \"A\": Parent application cannot be self"}},
    {"precedence", "Application \"A\" { Menu M { <101> \"I\" f.exit; } }",
     {"Error: Menu item precedence not in range <0>..<100>."}},
    {"missing action", "Application \"A\" { Menu M { \"I\" f.action; } }", {"Error: f.action: Missing action identifier"}},
    {"missing menu", "Application \"A\" { Menu M { \"I\" f.menu; } }", {"Error: f.menu: Missing menu identifier"}},
    {"unknown kind", "Application \"A\" { Menu M { \"I\" f.odd; } }",
     {"Error: Internal error: Unknown function \"odd\""}},
    {"name fields", "Application \"A\" { NameField nope, comment, ipNumber, selName; }",
     {"Error: Unknown field \"nope\"", "Error: Field \"comment\" is not a name field.",
      "Error: Sorry, \"ipNumber\" is not a string type name field."}},
    {"rule fields", "Application \"A\" { Action x { SelectionRule isRouter || nope || count; } }",
     {"Error: Field \"isRouter\" is not a capability field.", "Error: Unknown field \"nope\"",
      "Error: Field \"count\" is not a capability field."}},
    {"rule values", "Application \"A\" { Action x { SelectionRule isNode == 2 && vendor == 1 && isNode == \"x\"; } }",
     {"Error: 2 is not a valid value for boolean field \"isNode\"",
      "Error: \"vendor\" is not a boolean capability field.", "Error: \"isNode\" is not an enumerated type"}},
    {"enumerated value", "Application \"A\" { Action x { SelectionRule vendor != \"nobody\"; } }",
     {"Error: \"nobody\" is not a valid enumerated value for field \"vendor\""}},
    {"unknown enrolled field", "Application \"A\" { Enroll Describe { If isNode { Field nope { Label \"l\"; } } } }",
     {"Error: \"nope\": Unknown field\n"}},
    {"default outside configuration", "Application \"A\" { Enroll Add { If isNode { Field count { DefaultValue 1; } } } }",
     {"Error: DEFAULTVALUE only valid in ENROLL CONFIGURATION block."}},
    {"default values",
     "Application \"A\" { Enroll Configuration { Field isNode { DefaultValue 2; } Field aliases { DefaultValue "
     "\"a\"; } Field count { DefaultValue \"x\"; } Field comment { DefaultValue 3; } Field vendor { DefaultValue "
     "\"v\"; } } }",
     {"Error: 2 is not a valid value for boolean field \"isNode\"",
      "Error: DefaultValue cannot be specified for list fields.",
      "Error: \"count\" is neither an enumerated type nor a string.",
      "Error: \"comment\" is not a boolean or integer field.",
      "Error: \"v\" is not a valid enumerated value for field \"vendor\""}},
    {"syntax error in an action", "Application \"A\" { Action x { MinSelected \"1\"; } }", {"Error: syntax error"}},
};

// Runs the table once per row; the lambda turns the row's name into a test name.
INSTANTIATE_TEST_SUITE_P(Errors, Guards, ::testing::ValuesIn(guardCases),
                         [](const ::testing::TestParamInfo<GuardCase>& i) {
                             std::string n = i.param.name;
                             // gtest accepts only letters, digits and underscores here, so "self
                             // parent" becomes "self_parent". Names differing only in punctuation
                             // would collide. The cast is needed because isalnum is undefined for
                             // negative char values.
                             for (char& ch : n)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(Meaning, WarningsKeepTheApplication) {
    // Two warnings in the application, then an action with a repeated command, then a second block
    // for the same action whose only statement is wrong.
    regtest::Outcome o = parseText(
        "Application \"A\" { Command \"a\"; Command \"b\"; Menu M { \"I\" f.exit \"arg\"; }\n"
        " Action x { Command \"c\"; Command \"d\"; } Action x { MinSelected -5; } }");
    EXPECT_EQ(bodies(o), (std::vector<std::string>{"Warning: Application Command ignored, already defined.",
                                                   "Warning: f.exit: Argument ignored",
                                                   "Warning: Action Command ignored, already defined.",
                                                   "Warning: Action \"x\": Duplicate definition ignored",
                                                   "Error: Action \"x\": MinSelected must be >= 0."}));
    // The duplicate's block went to the sink, yet its error counts.
    EXPECT_EQ(app("A"), nullptr);
    // The next text uses the name A again and must meet it as a new one.
    regtest::forgetRegistry();
    o = parseText("Application \"A\" { Command \"a\"; Command \"b\"; Menu M { \"I\" f.exit \"arg\"; } }");
    // One warning for the second Command and one for the argument of f.exit; neither keeps the
    // application out.
    EXPECT_EQ(o.warnings, 2);
    EXPECT_NE(app("A"), nullptr);
    ASSERT_NE(app("A")->command_, nullptr);
    // The first command wins, as the warning about the second one says.
    EXPECT_STREQ(app("A")->command_->commandLine, "a");
}

TEST_F(Meaning, TheSameApplicationTwiceIsIgnoredSilently) {
    // Unlike a repeated action, a repeated application gives no warning. Its block is still parsed
    // in full, so the wrong MinSelected in the second text is reported, but neither that error nor
    // the new version touches the registered record.
    EXPECT_EQ(parseText("Application \"A\" { Version \"1\"; }").errors, 0);
    regtest::Outcome second = parseText("Application \"A\" { Version \"2\"; Action x { MinSelected -1; } }");
    EXPECT_EQ(second.messages.size(), 1u);  // only the sink action's own error
    EXPECT_STREQ(app("A")->version_, "1");
    regtest::Outcome third = parseText("Application \"A\" { Version \"3\"; }");
    EXPECT_TRUE(third.messages.empty());
    EXPECT_STREQ(app("A")->version_, "1");
}

TEST_F(Meaning, AParentIsListedWhenFirstNamedAndSharesItsCommandTable) {
    // P is never defined here; naming it as a parent is enough to create and list it.
    EXPECT_EQ(parseText("Application \"C\" : \"P\" { Command \"c\"; }").errors, 0);
    App* p = app("P");
    App* c = app("C");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->parentName_, "P");
    // The same pointer, not an equal table: a command added through either application is seen by
    // both.
    EXPECT_EQ(c->commandTable_, p->commandTable_);
    // Defining the parent later adds nothing twice; an error in it no longer
    // takes it out (it was listed as a parent).
    regtest::Outcome later = parseText("Application \"P\" { Action x { MinSelected -1; } }");
    EXPECT_EQ(later.errors, 1);
    EXPECT_EQ(app("P"), p);
}

TEST_F(Meaning, RepeatedItemsCollectFunctionsOfOneKind) {
    // Four entries for one item "Open". The first sets precedence 5 and mnemonic _O; the second
    // repeats the precedence and adds a function; the third adds a shell command. The fourth
    // disagrees on precedence and mnemonic, which are warnings, and asks for a menu where actions
    // were collected, which is an error.
    regtest::Outcome o = parseText(
        "Application \"A\" { MenuBar <10> \"File\" _F {\n"
        "  <5> \"Open\" _O f.action \"a1\";\n"
        "  <5> \"Open\" f.action \"a2\";\n"
        "  \"Open\" ! \"ls\";\n"
        "  <7> \"Open\" _P Ctrl<Key>o f.menu \"m\";\n"
        "} }");
    EXPECT_EQ(bodies(o), (std::vector<std::string>{
                             "Application: A\nMenu: File\nItem: Open\nWarning: Precedence 7 ignored, already defined as 5",
                             "Application: A\nMenu: File\nItem: Open\nWarning: Mnemonic _P ignored; already defined as _O",
                             "Application: A\nMenu: File\nItem: Open\nError: Menu item previously defined as action or "
                             "shell command"}));
    EXPECT_EQ(o.warnings, 2);
    EXPECT_EQ(o.errors, 1);
    // The error keeps A out of Parser::apps, but the global table still has its entry, so the
    // items can be examined.
    SymtabEntry* e = Parser::Gsyms->lookup("A", symApplication);
    ASSERT_NE(e, nullptr);
    std::vector<qzfake::Call> items = qzfake::callsTo("App::addMenuItem");
    // One call for the bar entry File and one for Open: the repeated entries do not add the item
    // again.
    ASSERT_EQ(items.size(), 2u);
    MenuItem* open = reinterpret_cast<MenuItem*>(strtoull(items[1].args[0].c_str(), nullptr, 16));
    EXPECT_STREQ(open->label_, "Open");
    EXPECT_STREQ(open->menuName_, "File");
    EXPECT_EQ(open->precedence_, 5);
    // Stored without the underscore that introduces it in the text.
    EXPECT_STREQ(open->mnemonic_, "O");
    ASSERT_NE(open->functions_, nullptr);
    // a1, a2 and the shell command; the refused f.menu is not among them. Shell commands count as
    // actions, which is why the three can share one list.
    EXPECT_EQ(open->functions_->size(), 3);
    EXPECT_EQ(open->functions_->kind(), funcAction);
    MenuItem* bar = reinterpret_cast<MenuItem*>(strtoull(items[0].args[0].c_str(), nullptr, 16));
    EXPECT_TRUE(bar->isMenuBarItem());
    EXPECT_EQ(bar->precedence_, 10);
    // The bar entry's function opens its menu, so its list is of the cascade kind.
    EXPECT_EQ(bar->functions_->kind(), funcCascade);
}

TEST_F(Meaning, ItemsCarryTheirMarks) {
    // Three marks in one text: a bar entry called Help, a label that starts with @ and so names a
    // bitmap, and an item of the object menu. ObjectMenu has no bar entry, hence three items and
    // not four.
    regtest::Outcome o = parseText(
        "Application \"A\" { MenuBar \"Help\" { @\"/b/pic\" f.nothing; }\n"
        " ObjectMenu { \"Look\" f.new_map; } }");
    EXPECT_EQ(o.errors, 0);
    std::vector<qzfake::Call> items = qzfake::callsTo("App::addMenuItem");
    ASSERT_EQ(items.size(), 3u);
    MenuItem* help = reinterpret_cast<MenuItem*>(strtoull(items[0].args[0].c_str(), nullptr, 16));
    MenuItem* pic = reinterpret_cast<MenuItem*>(strtoull(items[1].args[0].c_str(), nullptr, 16));
    MenuItem* look = reinterpret_cast<MenuItem*>(strtoull(items[2].args[0].c_str(), nullptr, 16));
    EXPECT_TRUE(help->isHelpItem());
    EXPECT_TRUE(pic->isBitmapLabel());
    EXPECT_FALSE(pic->isObjectMenuItem());
    EXPECT_TRUE(look->isObjectMenuItem());
    EXPECT_STREQ(look->menuName_, "ObjectMenu");
    // -1 stands for no precedence written.
    EXPECT_EQ(look->precedence_, -1);
    std::vector<qzfake::Call> ids = qzfake::callsTo("MenuItem::setItemId");
    ASSERT_EQ(ids.size(), 3u);
    // An item's id is its menu's name, an arrow and its label. The log puts string arguments in
    // quotes, which is why the expected text contains them.
    EXPECT_EQ(ids[1].args[0], "\"Help->/b/pic\"");
    EXPECT_EQ(ids[2].args[0], "\"ObjectMenu->Look\"");
    EXPECT_EQ(look->functions_->first()->builtin()->name, std::string("new_map"));
}

TEST_F(Meaning, ToolsTakeTheirStatements) {
    // Icon, colour, bitmap and action follow one another without semicolons, and values are given
    // both as plain words and as quoted strings.
    regtest::Outcome o = parseText(
        "Application \"A\" { Tool <3> \"T\" { Icon Gif \"t.gif\" LabelColor blue DragBitmap \"d\"\n"
        " SelectionMechanism double-click, drag-drop Action \"go\" } Action go { } }");
    EXPECT_EQ(o.errors, 0);
    std::vector<qzfake::Call> tools = qzfake::callsTo("App::addToolItem");
    ASSERT_EQ(tools.size(), 1u);
    ToolItem* t = reinterpret_cast<ToolItem*>(strtoull(tools[0].args[0].c_str(), nullptr, 16));
    EXPECT_EQ(t->iconKind(), toolIconGif);
    EXPECT_EQ(t->precedence(), 3);
    // Only the low three bits are compared: the two named mechanisms must be set and the remaining
    // one clear, whatever the higher bits hold.
    EXPECT_EQ(t->flags() & 7u, static_cast<unsigned>(toolDoubleClick | toolDragDrop));
    ASSERT_EQ(t->functions()->size(), 1);
    // The tool names the action before its block, and the reference still leads to the action of
    // that name.
    EXPECT_STREQ(t->functions()->first()->action()->name_, "go");
    EXPECT_EQ(qzfake::callsTo("ToolItem::setIconFile")[0].args[0], "\"t.gif\"");
    EXPECT_EQ(qzfake::callsTo("ToolItem::setLabelColor")[0].args[0], "\"blue\"");
}

TEST_F(Meaning, NameFieldsBecomeTheApplicationsOrTheActions) {
    // The action lists the same field twice, once quoted and once bare, to show that both
    // spellings are accepted.
    EXPECT_EQ(parseText("Application \"A\" { NameField selName; Action x { NameField \"selName\", selName; } }").errors, 0);
    // This local hides the fixture's app() for the rest of the test.
    std::vector<qzfake::Call> app = qzfake::callsTo("App::setNameField");
    std::vector<qzfake::Call> act = qzfake::callsTo("Action::setNameField");
    ASSERT_EQ(app.size(), 1u);
    ASSERT_EQ(act.size(), 1u);
    QZwFieldBindList* a = reinterpret_cast<QZwFieldBindList*>(strtoull(app[0].args[0].c_str(), nullptr, 16));
    QZwFieldBindList* b = reinterpret_cast<QZwFieldBindList*>(strtoull(act[0].args[0].c_str(), nullptr, 16));
    ASSERT_EQ(a->count, 1);
    // 5 is the id SetUp gave selName. The binding names a field only, so it has no value.
    EXPECT_EQ(a->fields[0].field_id, 5u);
    EXPECT_EQ(a->fields[0].field_val, nullptr);
    // The list keeps both mentions; repeated fields are not merged.
    EXPECT_EQ(b->count, 2);
}

TEST_F(Meaning, OperatorsGroupAsTheGrammarSays) {
    // And and or have equal rank and group from the left, so "isNode || isHub && isNode" puts the
    // or innermost, unlike C. An inequality is built as a negated equality, and a leading ! covers
    // the whole comparison: "! isNode != 1" becomes two negations around isNode=1. A number is
    // reduced to 0 or 1, so 7 gives const(1).
    struct {
        const char* rule;
        const char* tree;
    } cases[] = {
        {"isNode || isHub && isNode", "((isNode || isHub) && isNode)"},
        {"isNode && isHub || isNode", "((isNode && isHub) || isNode)"},
        {"!isNode && isHub", "(!isNode && isHub)"},
        {"!(isNode && isHub)", "!(isNode && isHub)"},
        {"isNode == 1", "isNode=1"},
        {"isNode != 0", "!isNode=0"},
        {"! isNode != 1", "!!isNode=1"},
        {"1 || 0", "(const(1) || const(0))"},
        {"7", "const(1)"},
    };
    for (const auto& c : cases) {
        // Each rule needs a log of its own: treeText looks nodes up by address, and an address may
        // be used again by a later rule.
        qzfake::clear();
        regtest::installWorld();
        Parser p(c.rule, parseStringExpression, 0, 0, 0);
        EXPECT_EQ(p.errors, 0) << c.rule;
        ASSERT_NE(p.resultRule, nullptr) << c.rule;
        EXPECT_EQ(treeText(p.resultRule->tree), c.tree) << c.rule;
    }
    // An unknown field leaves no rule at all rather than the valid half of the expression.
    Parser bad("isNode && nope", parseStringExpression, 0, 0, 0);
    EXPECT_EQ(bad.resultRule, nullptr);
    EXPECT_EQ(bad.succeeded, 0);
    // Collects the messages of the failed parse so that they are not left over for a later one.
    regtest::takeMessages();
}

TEST_F(Meaning, EnrolmentsKeepTheirFieldsAndConfigurationDefaults) {
    // The first enrolment covers every field statement, the second takes two conditions, and the
    // third is a configuration block, which has fields but no If.
    regtest::Outcome o = parseText(
        "Application \"A\" {\n"
        " Enroll Describe, Add { If isNode { Scale 2; InitialVerify On; HelpFile \"f\"; HelpIndex \"i\";\n"
        "   Field selName { Label \"Name\"; Geometry 1, 2; EditPolicy NoEdit; ListSelectionPolicy Multiple;\n"
        "     IntegerDisplayPolicy Hex; EditPosition 4; NoDisplay On; ImmediateVerify On; ListDisplayPolicy "
        "SelectionListBox; }\n"
        "   Field count { Geometry 1, 2, 3, 4; } } }\n"
        " Enroll Connect { If isNode, isHub { } }\n"
        " Enroll Configuration { Field count { DefaultValue 7; } Field selName { DefaultValue \"s\"; }\n"
        "   Field isNode { } }\n"
        "}");
    EXPECT_EQ(o.errors, 0) << (o.messages.empty() ? "" : o.messages[0]);
    ASSERT_EQ(enrollments.size(), 3u);
    Enrollment* d = enrollments[0];
    // Describe and Add in one statement make a single enrolment of a combined kind, not two.
    EXPECT_EQ(d->kind_, EnrollAddDescribe);
    EXPECT_EQ(d->scale, 2);
    EXPECT_EQ(d->initialVerify_, 1);
    EXPECT_STREQ(d->helpFile_, "f");
    EXPECT_STREQ(d->helpIndex_, "i");
    EXPECT_NE(d->rule, nullptr);
    ASSERT_EQ(d->enrolledFields_->size(), 2);
    EnrolledFieldListIter it(d->enrolledFields_);
    EnrolledField* name = it++;
    EnrolledField* cnt = it++;
    EXPECT_EQ(name->fieldId(), 5u);
    EXPECT_STREQ(name->label(), "Name");
    int x, y, w, h;
    name->geometry(&x, &y, &w, &h);
    // Geometry with two numbers gives a position only; width and height come back as 0.
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({1, 2, 0, 0}));
    EXPECT_EQ(name->editPolicy(), fieldNoEdit);
    EXPECT_EQ(name->listSelectionPolicy(), fieldSelectMultiple);
    EXPECT_EQ(name->integerDisplayPolicy(), fieldShowHex);
    EXPECT_EQ(name->editPosition(), 4);
    EXPECT_EQ(name->noDisplay(), 1);
    EXPECT_EQ(name->immediateVerify(), 1);
    cnt->geometry(&x, &y, &w, &h);
    EXPECT_EQ(std::vector<int>({x, y, w, h}), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(enrollments[1]->kind_, EnrollConnect);
    // The second condition of the If, isHub, is kept as a rule of its own beside the first.
    EXPECT_NE(enrollments[1]->secondRule, nullptr);
    EXPECT_EQ(enrollments[2]->kind_, EnrollConfiguration);
    EXPECT_EQ(enrollments[2]->rule, nullptr);
    App* a = app("A");
    ASSERT_NE(a, nullptr);
    // The defaults of the configuration block are gathered on the application, one per field in
    // the order of the text: count, selName, isNode.
    QZwFieldBindList* values = a->defaultConfigValues_;
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count, 3);
    // 9 is the id SetUp gave count, and the field type 1 below is its integer type.
    EXPECT_EQ(values->fields[0].field_id, 9u);
    EXPECT_EQ(values->fields[0].field_val->un.int_val, 7);
    EXPECT_EQ(values->fields[0].field_val->field_type, 1);
    EXPECT_STREQ(values->fields[1].field_val->un.string_val, "s");
    // Without a default: an empty value of the field's type, marked modified.
    EXPECT_EQ(values->fields[2].field_val->field_type, 2);
    EXPECT_EQ(values->fields[2].field_val->un.bool_val, 0);
    EXPECT_EQ(values->fields[2].field_val->modified, 1);
}

TEST_F(Meaning, ALongDescriptionKeepsItsLast127Lines) {
    std::string text = "Application \"A\" { Description {";
    // Writes 130 lines, each followed by a comma, the last one included.
    for (int i = 1; i <= 130; ++i) text += " \"line " + std::to_string(i) + "\",";
    text += " } }";
    EXPECT_EQ(parseText(text).errors, 0);
    App* a = app("A");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->description_, nullptr);
    int n = 0;
    while (a->description_[n] != nullptr) ++n;
    EXPECT_EQ(n, 127);
    EXPECT_STREQ(a->description_[0], "line 4");
    EXPECT_STREQ(a->description_[126], "line 130");
}

// The statements go inside an application block; the two vectors are the lines expected
// afterwards, and the rule for an empty one holds for both.
struct LinesCase {
    const char* statements;
    std::vector<std::string> description;  // empty: none
    std::vector<std::string> copyright;
};

// A list of lines may end in a comma; its lines stay in their order, and an
// empty block clears what an earlier one set.
TEST_F(Meaning, LineListsKeepTheirLinesWithOrWithoutATrailingComma) {
    const LinesCase cases[] = {
        {"Description { \"a\", \"b\", }", {"a", "b"}, {}},
        {"Description { \"a\", \"b\" }", {"a", "b"}, {}},
        {"Description { \"a\", }", {"a"}, {}},
        {"Description { \"a\",\n \"b\",\n }", {"a", "b"}, {}},
        {"Copyright { \"c1\", \"c2\", }", {}, {"c1", "c2"}},
        {"Description { \"d\", } Copyright { \"c\", }", {"d"}, {"c"}},
        {"Description { \"a\", \"b\", } Description { }", {}, {}},
    };
    // Copies a null-ended array into a vector. A null array and one holding only its end mark both
    // give an empty vector, so the cases do not tell the two apart.
    auto lines = [](char** texts) {
        std::vector<std::string> out;
        for (char** t = texts; t != nullptr && *t != nullptr; ++t) out.push_back(*t);
        return out;
    };
    for (const LinesCase& c : cases) {
        // Each round defines A again, and a registered A would make the new block be ignored.
        regtest::forgetRegistry();
        regtest::Outcome o = parseText(std::string("Application \"A\" { ") + c.statements + " }");
        EXPECT_EQ(o.errors, 0) << c.statements;
        App* a = app("A");
        ASSERT_NE(a, nullptr) << c.statements;
        EXPECT_EQ(lines(a->description_), c.description) << c.statements;
        EXPECT_EQ(lines(a->copyright_), c.copyright) << c.statements;
    }
}

// One menu item as written, with what it must hold afterwards. Mnemonics are given without the
// underscore.
struct ItemCase {
    const char* item;
    const char* mnemonic;     // null: none
    const char* accelerator;  // null: none
    int kind;                 // of the item's function
};

// An item's label or mnemonic followed straight by its function has no
// accelerator; one written between them is the item's.
TEST_F(Meaning, AnItemHasAnAcceleratorOnlyWhenOneIsWrittenBeforeItsFunction) {
    // The rows vary what stands around the function: no blank after !, a line break before it, and
    // capital letters in F.Exit. In the last row the ! inside "Alt<Key>s!t" belongs to the
    // accelerator, and only the ! after the blank starts the shell command.
    const ItemCase cases[] = {
        {"\"Q\" _Q f.exit;", "Q", nullptr, funcBuiltin},
        {"\"Q\" _Q F.Exit;", "Q", nullptr, funcBuiltin},
        {"\"Q\" _Q\n   f.exit;", "Q", nullptr, funcBuiltin},
        {"\"R\" _R f.action \"go\";", "R", nullptr, funcAction},
        {"\"S\" _S !\"ls\";", "S", nullptr, funcAction},
        {"\"S\" _S ! \"ls\";", "S", nullptr, funcAction},
        {"\"Q\" f.exit;", nullptr, nullptr, funcBuiltin},
        {"\"S\" !\"ls\";", nullptr, nullptr, funcAction},
        {"\"Q\" _Q Ctrl<Key>q f.exit;", "Q", "Ctrl<Key>q", funcBuiltin},
        {"\"S\" _S Alt<Key>s !\"ls\";", "S", "Alt<Key>s", funcAction},
        {"\"S\" Alt<Key>s!t !\"ls\";", nullptr, "Alt<Key>s!t", funcAction},
    };
    for (const ItemCase& c : cases) {
        // The log must hold only this row's calls, as the item is taken from index 0 and exactly
        // one is expected; the registry is emptied because every row defines A.
        qzfake::clear();
        regtest::installWorld();
        regtest::forgetRegistry();
        // The action "go" is defined in each text for the row that refers to it. Nothing else adds
        // an item, since a Menu block, unlike a MenuBar block, has no bar entry.
        regtest::Outcome o =
            parseText(std::string("Application \"A\" { Menu \"M\" {\n ") + c.item + "\n } Action go { } }");
        EXPECT_EQ(o.errors, 0) << c.item;
        std::vector<qzfake::Call> items = qzfake::callsTo("App::addMenuItem");
        ASSERT_EQ(items.size(), 1u) << c.item;
        MenuItem* item = reinterpret_cast<MenuItem*>(strtoull(items[0].args[0].c_str(), nullptr, 16));
        if (c.mnemonic == nullptr)
            EXPECT_EQ(item->mnemonic_, nullptr) << c.item;
        else
            EXPECT_STREQ(item->mnemonic_, c.mnemonic) << c.item;
        if (c.accelerator == nullptr)
            EXPECT_EQ(item->accelerator_, nullptr) << c.item << " has " << std::string(item->accelerator_ ? item->accelerator_ : "");
        else
            EXPECT_STREQ(item->accelerator_, c.accelerator) << c.item;
        ASSERT_NE(item->functions_, nullptr);
        EXPECT_EQ(item->functions_->size(), 1) << c.item;
        EXPECT_EQ(item->functions_->kind(), c.kind) << c.item;
    }
}

TEST_F(Meaning, MenusActionsAndToolsAreNamedPerApplication) {
    // Both the menu and the tool of A are written twice, with only the second tool block giving a
    // precedence.
    EXPECT_EQ(parseText("Application \"A\" { Menu \"Edit\" { \"X\" f.exit; } Menu \"Edit\" { \"Y\" f.exit; }\n"
                        " Tool \"T\" { ; } Tool <9> \"T\" { ; } }")
                  .errors,
              0);
    EXPECT_EQ(parseText("Application \"B\" { Menu \"Edit\" { \"X\" f.exit; } }").errors, 0);
    std::vector<qzfake::Call> menus = qzfake::callsTo("App::addMenu");
    // addMenu is called for each block, three times over the two parses, so the number of calls is
    // not the number of menus; the recorded addresses tell which calls concern the same one.
    ASSERT_EQ(menus.size(), 3u);
    // One menu for the two blocks of A, another for B.
    EXPECT_EQ(menus[0].args[0], menus[1].args[0]);
    EXPECT_NE(menus[0].args[0], menus[2].args[0]);
    std::vector<qzfake::Call> tools = qzfake::callsTo("App::addToolItem");
    ASSERT_EQ(tools.size(), 2u);
    EXPECT_EQ(tools[0].args[0], tools[1].args[0]);
    ToolItem* t = reinterpret_cast<ToolItem*>(strtoull(tools[1].args[0].c_str(), nullptr, 16));
    // The second block fills in the precedence on the tool the first block made.
    EXPECT_EQ(t->precedence(), 9);
}

TEST_F(Meaning, VerboseParsesPrintTheirProgress) {
    // The last argument of parseFile turns the progress lines on. Output is captured around the
    // parse alone, and the comparison is exact, so anything else printed would fail the test.
    std::string path = regtest::writeFile("v.reg", "Application \"V\" : \"P\" { }\n");
    testing::internal::CaptureStdout();
    regtest::parseFile(path, parseAppFile, 1);
    std::string apps = testing::internal::GetCapturedStdout();
    EXPECT_EQ(apps, path + ": Application \"V\" : \"P\"\n");
    path = regtest::writeFile("s.reg", "SymbolClass K { }\nSymbolType K : L { }\n");
    testing::internal::CaptureStdout();
    // A class prints under its own name, a type under its class and name joined by a colon.
    regtest::parseFile(path, parseSymbolFile, 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              path + ": Symbol class \"K\"\n" + path + ": Symbol type \"K:L\"\n");
}

TEST_F(Meaning, AnActionSharesAnEqualCommandOfTheTable) {
    // The table answers with the command it holds for an equal line.
    static Command* held = nullptr;
    // held is static so that these handlers can use it without a capture. It remembers only the
    // last command added, which is enough for this text.
    qzfake::onCall<void, Command*>("CommandList::add", [](const void*, Command* c) { held = c; });
    qzfake::onCall<Command*, Command*>("CommandList::find", [](const void*, Command* c) -> Command* {
        return held != nullptr && strcmp(held->commandLine, c->commandLine) == 0 ? held : nullptr;
    });
    // The table has to exist before the application's Command statement is read, so it is made
    // when the application is constructed.
    qzfake::onCall<void>("App::App", [](const void* s) { ((App*)s)->commandTable_ = new CommandList; });
    std::string path = regtest::writeFile("cmd.reg", "Application \"A\" { Command \"run\"; Action x { Command \"run\"; } "
                                                     "Action y { Command \"other\"; } }");
    // Parsed from a file, not a text, so that the application also gets a registration file to
    // remember.
    EXPECT_EQ(regtest::parseFile(path, parseAppFile).errors, 0);
    App* a = app("A");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->regFile_, path.c_str());
    std::vector<qzfake::Call> added = qzfake::callsTo("App::addAction");
    ASSERT_EQ(added.size(), 2u);
    Action* x = reinterpret_cast<Action*>(strtoull(added[0].args[0].c_str(), nullptr, 16));
    Action* y = reinterpret_cast<Action*>(strtoull(added[1].args[0].c_str(), nullptr, 16));
    // Same pointer: the action's equal line was answered by the table, and the application's own
    // command is used.
    EXPECT_EQ(x->command, a->command_);
    ASSERT_NE(y->command, nullptr);
    EXPECT_NE(y->command, a->command_);
    EXPECT_STREQ(y->command->appName, "A");
    // "run" is added once for the application and "other" once for y; the action x adds nothing.
    EXPECT_EQ(qzfake::callsTo("CommandList::add").size(), 2u);
    // The static outlives the test, so the pointer is dropped here rather than carried into a
    // repeated run.
    held = nullptr;
}

// ---- symbol classes and types ------------------------------------------------------------

class Symbols : public Meaning {
protected:
    // Looks in the global table, which exists only after something was parsed. A class that was
    // merely referenced by a type is found too.
    MetaSymbolClass* cls(const char* name) {
        SymtabEntry* e = Parser::Gsyms->lookup(name, symSymbolClass);
        return e != nullptr ? static_cast<MetaSymbolClass*>(e->object) : nullptr;
    }
    // The key is the full name, class and type joined by a colon, as in "Net:Router".
    MetaSymbolType* type(const char* full) {
        SymtabEntry* e = Parser::Gsyms->lookup(full, symSymbol);
        return e != nullptr ? static_cast<MetaSymbolType*>(e->object) : nullptr;
    }
};

TEST_F(Symbols, ClassesGetTheirOutlines) {
    // Four classes for four ways to an outline: none given, an arc, an arc followed by segments,
    // and a segment followed by an arc.
    regtest::Outcome o = parseText(
        "SymbolClass Plain { }\n"
        "SymbolClass Round { Scale 10; Arc Origin (0, 0) Size (20, 20) Rotation 360; Variety Connection;\n"
        "  DefaultStatusSource Compound; DefaultLayout Star; Capabilities { isNode; vendor = 1; isHub = 0; } }\n"
        "SymbolClass Turn { Scale 4; Arc Origin (1, 2) Size (3, 4) Rotation 45, 90; Segment (1, 1) To (2, 2);\n"
        "  Segment (0, 0) To (1, 0) To (1, 1); }\n"
        "SymbolClass Back { Scale 4; Segment (0, 0); Arc Origin (0, 0) Size (1, 1) Rotation 5; }\n",
        parseAppText);
    // An error in a class does not drop it, unlike an application: Round is still found below,
    // with its outline and capabilities.
    EXPECT_EQ(bodies(o), (std::vector<std::string>{"Error: \"vendor\" is not a boolean capability field."}));
    MetaSymbolClass* plain = cls("Plain");
    ASSERT_NE(plain, nullptr);
    // Without any shape a class gets a square of four points with corners at 1 and -1, at scale 1.
    EXPECT_EQ(plain->shapeKind, outlinePolyline);
    EXPECT_EQ(plain->shapeScale, 1);
    ASSERT_EQ(plain->shapeCount, 4);
    // shapeData is untyped; shapeKind says whether it holds points or arcs and has to be checked
    // before the cast.
    XPoint* sq = static_cast<XPoint*>(plain->shapeData);
    EXPECT_EQ(sq[0].x, -1);
    EXPECT_EQ(sq[0].y, 1);
    EXPECT_EQ(sq[3].x, -1);
    EXPECT_EQ(sq[3].y, -1);
    EXPECT_EQ(plain->defaultLayout, -1);
    MetaSymbolClass* round = cls("Round");
    ASSERT_NE(round, nullptr);
    ASSERT_EQ(round->shapeKind, outlineArcs);
    ASSERT_EQ(round->shapeCount, 1);
    XArc* a = static_cast<XArc*>(round->shapeData);
    // X counts arc angles in sixty-fourths of a degree, so 360 becomes 360 * 64 = 23040. With a
    // single Rotation number the start angle is 0 and the number is the extent.
    EXPECT_EQ(std::vector<int>({a->x, a->y, a->width, a->height, a->angle1, a->angle2}),
              std::vector<int>({0, 0, 20, 20, 0, 23040}));
    EXPECT_EQ(round->declaredVariety, metaConnectionClass);
    EXPECT_EQ(round->defaultStatusSource, 2);
    EXPECT_EQ(round->defaultLayout, 4);
    ASSERT_NE(round->capabilities(), nullptr);
    MetaSymbolClass* turn = cls("Turn");
    // The kind written last decides: Turn ends in segments and is a polyline, Back ends in an arc.
    // Of Turn's two segments the last one, with three points, is the outline.
    ASSERT_EQ(turn->shapeKind, outlinePolyline);
    ASSERT_EQ(turn->shapeCount, 3);
    XPoint* pts = static_cast<XPoint*>(turn->shapeData);
    // The stack gives the points back last first.
    EXPECT_EQ(pts[0].x, 1);
    EXPECT_EQ(pts[0].y, 1);
    EXPECT_EQ(pts[2].x, 0);
    // The arc is still kept although it is not the outline. Two Rotation numbers are start and
    // extent: 45 * 64 = 2880 and 90 * 64 = 5760.
    EXPECT_EQ(turn->arcs[0].angle1, 2880);
    EXPECT_EQ(turn->arcs[0].angle2, 5760);
    MetaSymbolClass* back = cls("Back");
    ASSERT_EQ(back->shapeKind, outlineArcs);
    EXPECT_EQ(back->shapeCount, 1);
    ASSERT_NE(Parser::symClasses, nullptr);
    EXPECT_EQ(Parser::symClasses->size(), 4);
}

TEST_F(Symbols, ShapesNeedAScaleAndDuplicatesAreIgnored) {
    // The segment follows a Scale of 0 and is refused like the arc before it, so a scale of 0
    // counts as none. The repeated class and type each carry a statement that would show if the
    // duplicate were applied.
    regtest::Outcome o = parseText(
        "SymbolClass C { Arc Origin (0, 0) Size (1, 1) Rotation 1; Scale 0; Segment (1, 1); }\n"
        "SymbolClass C { Scale 3; }\n"
        "SymbolType C : T { }\nSymbolType C : T { FileBase x; }\n",
        parseAppText);
    EXPECT_EQ(bodies(o), (std::vector<std::string>{"Error: Scale must be defined before Arc",
                                                   "Error: Scale must be defined before Segment",
                                                   "Warning: SymbolClass \"C\": Duplicate definition ignored",
                                                   "Warning: SymbolType \"C:T\": Duplicate definition ignored"}));
    EXPECT_EQ(cls("C")->shapeScale, 1);  // the default square
    // The duplicate's FileBase did not reach the first record.
    EXPECT_EQ(type("C:T")->fileBase, nullptr);
}

TEST_F(Symbols, ATypeBeforeItsClassListsTheClassAsReferenced) {
    // No SymbolClass block for Net appears; two types name it as their class.
    regtest::Outcome o = parseText(
        "SymbolType Net : Router { LineStyle Dash; LineDashPattern 4, 2, 1; DefaultLayout Bus; "
        "DefaultStatusSource Symbol; Capabilities { isNode = 1; } }\nSymbolType Net : Hub { }",
        parseAppText);
    EXPECT_EQ(o.errors, 0);
    SymtabEntry* e = Parser::Gsyms->lookup("Net", symSymbolClass);
    ASSERT_NE(e, nullptr);
    // Exactly this flag: the class was referenced and never defined.
    EXPECT_EQ(e->flags, symReferenced);
    MetaSymbolType* t = type("Net:Router");
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->name(), "Router");
    EXPECT_STREQ(t->fullName(), "Net:Router");
    EXPECT_EQ(t->lineStyle, 1);
    ASSERT_EQ(t->dashCount, 3);
    // The dash lengths come back last first, like the points of a segment: 4, 2, 1 is stored as 1,
    // 2, 4.
    EXPECT_EQ(std::vector<int>({t->dashes[0], t->dashes[1], t->dashes[2]}), std::vector<int>({1, 2, 4}));
    EXPECT_EQ(t->defaultLayout(), 3);
    EXPECT_EQ(t->defaultStatusSource(), 3);
    ASSERT_NE(t->capabilities(), nullptr);
    EXPECT_EQ(t->capabilities()->count, 1);
    MetaSymbolType* hub = type("Net:Hub");
    // -1 means the type states no value of its own.
    EXPECT_EQ(hub->defaultLayout(), -1);
    EXPECT_EQ(hub->defaultStatusSource(), -1);
    // Both types hang on the one class record that the first reference made.
    EXPECT_EQ(static_cast<MetaSymbolClass*>(e->object)->typeList()->size(), 2);
    EXPECT_EQ(Parser::symClasses->size(), 1);
}

TEST_F(Symbols, BitmapSizesComeFromTheFilesOfTheBase) {
    // The results are not checked, so directories left by an earlier run do no harm. The parent
    // has to come before sub.
    mkdir("/tmp/bitmaps", 0755);
    mkdir("/tmp/bitmaps/sub", 0755);
    // writeFile takes names below /tmp, so f + 5 skips the "/tmp/" in front. The files are chosen
    // to test the matching: routerX has another base, the router in sub belongs to another
    // directory, and 20 exists in bitmaps only with the ending .m.
    for (const char* f : {"/tmp/bitmaps/router.32.p", "/tmp/bitmaps/sub/router.20.p", "/tmp/bitmaps/router.20.m",
                          "/tmp/bitmaps/routerX.16.p", "/tmp/bitmaps/router.08.p"})
        regtest::writeFile(f + 5, "x");
    setenv("QZwBitmapDir", "/tmp/bitmaps", 1);
    pathmgr = new PathManager;
    // The list is the process's: drop one an earlier test made.
    for (int i = 0; i < Parser::numBitmaps; ++i) free(Parser::bitmapDir[i]);
    // The array, its pointer and both counters have to be reset together; a parse then builds the
    // list anew from the directories made above.
    free(Parser::bitmapDir);
    Parser::bitmapDir = nullptr;
    Parser::numBitmaps = Parser::bitmapDirSize = 0;
    std::string path = regtest::writeFile("sym.reg",
                                          "SymbolType C : R { FileBase router; CursorSize 32 }\n"
                                          "SymbolType C : A { FileBase \"/tmp/bitmaps/sub/router\"; CursorSize 7 }\n");
    regtest::Outcome o = regtest::parseFile(path, parseSymbolFile);
    EXPECT_EQ(o.errors, 0);
    MetaSymbolType* r = type("C:R");
    ASSERT_NE(r, nullptr);
    // From router.08.p, router.20.m and router.32.p, in rising order whatever order the directory
    // gives. CursorSize 32 is therefore found at index 2.
    ASSERT_EQ(r->sizeCount, 3);
    EXPECT_EQ(std::vector<int>({r->sizes[0], r->sizes[1], r->sizes[2]}), std::vector<int>({8, 20, 32}));
    EXPECT_EQ(r->cursorIndex, 2);
    // The plain name router was completed with the bitmap directory.
    EXPECT_STREQ(r->fileBase, "/tmp/bitmaps/router");
    MetaSymbolType* a = type("C:A");
    ASSERT_EQ(a->sizeCount, 1);
    EXPECT_EQ(a->sizes[0], 20);
    // The base has only size 20, so the unmatched CursorSize 7 still leaves a usable index, 0.
    EXPECT_EQ(a->cursorIndex, 0);
    // The list is made once: a file added later is not seen.
    int listed = Parser::numBitmaps;
    regtest::writeFile("bitmaps/router.40.p", "x");
    regtest::parseText("SymbolType C : S { FileBase router; }", parseAppText);
    EXPECT_EQ(Parser::numBitmaps, listed);
    // The first entry is a marker, not a file name, so numBitmaps is not the number of files.
    EXPECT_STREQ(Parser::bitmapDir[0], "<<BITMAPS>>");
    delete pathmgr;
    // pathmgr is global; a pointer left to the deleted object would reach the tests that run
    // later.
    pathmgr = nullptr;
}

}  // namespace
