// The records a parse makes and nobody takes are freed, once: under the leak
// checker, over the real records, for inputs that end or fail inside an
// application block; and what the registry did take stays alive and whole.
#include <gtest/gtest.h>
#include <string.h>

#include <ostream>
#include <string>
#include <vector>

#include "ParseInternal.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "registration/ToolItem.h"

#include "leak_checker.h"

// Built only where the leak checker is (the build files say so).
#ifndef QZTEST_LEAK_CHECKER
#error "this test needs the leak checker"
#endif

namespace {

struct LeakCase {
    const char* name;
    std::vector<const char*> texts;  // parsed in turn, in one process
    bool clean;                      // the last parse has no error
    std::vector<const char*> keeps;  // pieces walkApplication still reads
};

void PrintTo(const LeakCase& c, std::ostream* os) { *os << c.name; }

// Every menu, item, tool and action of the application "A", kept by the
// global table whether it was registered or not, is readable: an item's
// cascade and action point at live records. Gives the labels seen.
std::string walkApplication(const char* name) {
    SymtabEntry* entry = Parser::Gsyms != nullptr ? Parser::Gsyms->lookup(name, symApplication) : nullptr;
    if (entry == nullptr || entry->object == nullptr) return "<none>";
    App* app = static_cast<App*>(entry->object);
    std::string seen;
    if (app->menuItems() != nullptr) {
        MenuItemListIter it(app->menuItems());
        for (MenuItem* item = it++; item != nullptr; item = it++) {
            seen += std::string(item->itemId()) + "(";
            ItemFuncListIter fit(item->functions());
            for (ItemFunction* f = fit++; f != nullptr; f = fit++) {
                if (f->type == funcTypeMenu) seen += std::string("menu ") + static_cast<Menu*>(f->value)->name();
                if (f->type == funcTypeAction) seen += std::string("action ") + static_cast<Action*>(f->value)->name();
            }
            seen += ") ";
        }
    }
    if (app->toolItems() != nullptr) {
        ToolItemListIter it(app->toolItems());
        for (ToolItem* tool = it++; tool != nullptr; tool = it++) {
            seen += std::string("tool ") + tool->itemId() + "(";
            ItemFuncListIter fit(tool->functions());
            for (ItemFunction* f = fit++; f != nullptr; f = fit++)
                if (f->type == funcTypeAction) seen += std::string("action ") + static_cast<Action*>(f->value)->name();
            seen += ") ";
        }
    }
    if (app->menus() != nullptr && app->menus()->find("More") != nullptr) seen += "menu More ";
    if (app->actions() != nullptr && app->actions()->find("go") != nullptr)
        seen += std::string("go=") + (app->actions()->find("go")->callbackArgs != nullptr ? "args" : "none");
    return seen;
}

const char goodApp[] =
    "Application \"A\" {\n"
    "  MenuBar <10> \"File\" _F { \"Quit\" f.exit; \"Sub\" f.menu \"More\"; }\n"
    "  Menu \"More\" { \"Go\" f.action \"go\"; \"Shell\" ! \"ls\"; }\n"
    "  Tool \"T\" { Action \"go\" LabelColor \"red\" }\n"
    "  Action \"go\" { MinSelected 1; CallbackArgs \"-x\" HelpFile \"h.txt\"; }\n"
    "}\n";

class Leaks : public ::testing::TestWithParam<LeakCase> {};

TEST_P(Leaks, NothingOwnedByNobodyAndTheKeptRecordsLive) {
    const LeakCase& c = GetParam();
    int errors = 0;
    for (const char* text : c.texts) {
        Parser p(text, parseAppText, 0, 0, 0);
        errors = p.errors;
    }
    char** messages = getParserErrors(1);
    if (messages != nullptr) {
        for (char** m = messages; *m != nullptr; ++m) free(*m);
        free(messages);
    }
    EXPECT_EQ(errors == 0, c.clean);
    // Reading every kept record would trip the address checker on one freed
    // too early.
    std::string seen = walkApplication("A");
    for (const char* piece : c.keeps) EXPECT_NE(seen.find(piece), std::string::npos) << piece << " in " << seen;
    EXPECT_FALSE(qztest::leaksFoundNow()) << c.name << " leaves records owned by nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, Leaks,
    ::testing::Values(
        LeakCase{"good_file", {goodApp}, true,
                 {"File(menu File)", "File->Quit()", "File->Sub(menu More)", "More->Go(action go)", "More->Shell()",
                  "tool T(action go)", "menu More", "go=args"}},
        LeakCase{"ends_inside_menu",
                 {"Application \"A\" {\n  Menu \"More\" { \"Go\" f.action \"go\"; \"Shell\" ! \"ls\";\n"}, false,
                 {"More->Go(action go)", "More->Shell()"}},
        LeakCase{"ends_inside_menubar", {"Application \"A\" {\n  MenuBar \"File\" { \"Quit\" f.exit;\n"}, false,
                 {"File(menu File)", "File->Quit()"}},
        LeakCase{"ends_inside_action",
                 {"Application \"A\" {\n  Menu \"More\" { \"Go\" f.action \"go\"; }\n"
                  "  Action \"solo\" { MinSelected 1; CallbackArgs \"-x\"\n"},
                 false, {"More->Go(action go)", "menu More"}},
        LeakCase{"ends_inside_tool",
                 {"Application \"A\" {\n  Action \"go\" { }\n  Tool \"T\" { Action \"go\" LabelColor \"red\"\n"},
                 false, {"go=none"}},
        // The blocks before the error were taken; the application is not.
        LeakCase{"syntax_error_after_complete_blocks",
                 {"Application \"A\" {\n"
                  "  MenuBar \"File\" { \"Sub\" f.menu \"More\"; }\n"
                  "  Menu \"More\" { \"Go\" f.action \"go\"; }\n"
                  "  Tool \"T\" { Action \"go\" }\n"
                  "  Action \"go\" { CallbackArgs \"-x\" }\n"
                  "  Version 3;\n"
                  "}\n"},
                 false,
                 {"File(menu File)", "File->Sub(menu More)", "More->Go(action go)", "tool T(action go)", "menu More",
                  "go=args"}},
        // After the error no block is taken: the menus and actions no kept
        // item points at go, those a kept item points at stay.
        LeakCase{"complete_blocks_after_a_syntax_error",
                 {"Application \"A\" {\n"
                  "  Version 3;\n"
                  "  MenuBar \"File\" { \"Sub\" f.menu \"More\"; }\n"
                  "  Menu \"More\" { \"Go\" f.action \"go\"; }\n"
                  "  Menu \"Alone\" { \"Quit\" f.exit; }\n"
                  "  Tool \"T\" { Action \"go\" }\n"
                  "  Action \"go\" { CallbackArgs \"-x\" }\n"
                  "  Action \"unused\" { MinSelected 2; }\n"
                  "}\n"},
                 false, {"File(menu File)", "File->Sub(menu More)", "More->Go(action go)", "Alone->Quit()"}},
        // An enrolment the end of the input cuts short after its record was
        // made.
        LeakCase{"ends_inside_enrolment", {"Application \"A\" {\n  Enroll Add { If 1 { Scale 3;"}, false, {}},
        // Further blocks of a registered name are read into the sink; the
        // third one's menus and items it holds already, so they go.
        LeakCase{"blocks_of_a_registered_name", {goodApp, goodApp, goodApp}, true, {"More->Go(action go)"}}),
    [](const ::testing::TestParamInfo<LeakCase>& info) { return std::string(info.param.name); });

}  // namespace
