// The test driver of the registration parse.
#include "RegDriver.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <map>

#include "ParseInternal.h"
#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "grammar.hpp"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "qzguitest_fakes.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/MetaSymbols.h"
#include "registration/Symtab.h"
#include "registration/ToolItem.h"

namespace regtest {

namespace {

// Never destroyed: the fields live as long as the process, so a leak check at
// its end finds them held.
std::map<std::string, Field*>& fieldsByName = *new std::map<std::string, Field*>;
// Keyed by the Field's address, because the Field::info handler gets only the object it is called
// on. addField fills this map along with fieldsByName, and clearFields empties both.
std::map<const void*, QZwFieldInfo*>& infoByField = *new std::map<const void*, QZwFieldInfo*>;

// Replaces an owned C string: the old text is freed and a fresh copy stored, so the caller keeps
// its own. The slot must hold null or malloc'd memory; a null text leaves it null.
void keep(char*& slot, const char* text) {
    free(slot);
    slot = text != nullptr ? strdup(text) : nullptr;
}

}  // namespace

// Scans the text without the grammar and returns token names separated by spaces, values in
// parentheses, then " @" and the final line number. accelAfter is the zero-based index of the
// token after which lookForAccelerator is raised: 0 affects the scan of the second token, and a
// negative value never matches.
std::string tokens(const std::string& text, int accelAfter) {
    // An empty parse makes a current parse for the line count.
    Parser holder("", parseStringExpression, 0, 0, 0);
    // Drops whatever messages are queued by now, so that a later takeMessages() does not return
    // those of the empty parse.
    takeMessages();
    FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
    if (in == nullptr) return "<no stream>";
    scannerRestart(in);
    // The closing " @" count is read from this field, so it has to start at 1 whatever the empty
    // parse left in it.
    holder.line = 1;
    std::string out;
    for (int i = 0;; ++i) {
        int t = zrreglex();
        if (t == 0) break;
        if (!out.empty()) out += " ";
        out += zrregTokenName(t);
        switch (t) {
        case T_INTVAL: out += "(" + std::to_string(zrreglval.num) + ")"; break;
        case T_STRING:
        case T_IDENTIFIER:
        case T_MNEMONIC:
        case T_ACCELERATOR:
            out += "(" + std::string(zrreglval.str != nullptr ? zrreglval.str : "<null>") + ")";
            // The token's text belongs to whoever reads the token. It is already copied into the
            // output, and freeing a null is harmless.
            free(zrreglval.str);
            break;
        case T_FUNCTION: out += "(" + std::string(zrreglval.fn->name) + ")"; break;
        default: break;
        }
        if (i == accelAfter) lookForAccelerator = 1;
        // Ends the loop if the scanner never returns 0.
        if (i > 100000) break;
    }
    out += " @" + std::to_string(holder.line);
    // The flag is a global; left raised, it would carry over into the next scan.
    lookForAccelerator = 0;
    fclose(in);
    return out;
}

// Empties the parser's message queue into a vector. The array ends at a null pointer, and both it
// and its strings are freed here; a null array means no messages.
std::vector<std::string> takeMessages() {
    std::vector<std::string> out;
    char** texts = getParserErrors(1);
    if (texts == nullptr) return out;
    for (char** t = texts; *t != nullptr; ++t) {
        out.push_back(*t);
        free(*t);
    }
    free(texts);
    return out;
}

// Strips one separator from each end, where present: separator, "bad name", separator gives "bad
// name". The size test before the second strip keeps the subtraction from wrapping on short text,
// so an entry that is only one separator gives an empty string.
std::string body(const std::string& entry) {
    const std::string sep = "\n------------------------------\n";
    std::string s = entry;
    if (s.compare(0, sep.size(), sep) == 0) s.erase(0, sep.size());
    if (s.size() >= sep.size() && s.compare(s.size() - sep.size(), sep.size(), sep) == 0) s.erase(s.size() - sep.size());
    return s;
}

Outcome parseText(const std::string& text, int kind) {
    // The file kinds name their input: the text goes into a file first.
    if (kind == parseAppFile || kind == parseSymbolFile || kind == parseFieldFile)
        return parseFile(writeFile("text.reg", text), kind);
    Outcome o;
    {
        // The counts are copied while the Parser lives, and the messages are taken after the block
        // has destroyed it, so anything reported during destruction is included.
        Parser p(text.c_str(), kind, 0, 0, 0);
        o.errors = p.errors;
        o.warnings = p.warnings;
        o.succeeded = p.succeeded;
    }
    o.messages = takeMessages();
    return o;
}

Outcome parseFile(const std::string& path, int kind, int verbose, int verifyOnly) {
    Outcome o;
    {
        // The last argument is 1 for parseSymbolFile and 0 for the other kinds.
        Parser p(path.c_str(), kind, verbose, verifyOnly, kind == parseSymbolFile);
        o.errors = p.errors;
        o.warnings = p.warnings;
        o.succeeded = p.succeeded;
    }
    o.messages = takeMessages();
    return o;
}

// A file of the same name is overwritten, and the path is returned even when the file could not be
// opened.
std::string writeFile(const std::string& name, const std::string& content) {
    std::string path = "/tmp/" + name;
    FILE* f = fopen(path.c_str(), "w");
    if (f != nullptr) {
        fwrite(content.data(), 1, content.size(), f);
        fclose(f);
    }
    return path;
}

// Gives the recording fakes enough behaviour for a parse to read back what it stored. Calling it
// again refills the function table and registers the handlers anew, but keeps an existing atlas.
void installWorld() {
    static const struct {
        const char* name;
        int kind;
        int flags;
    } rows[] = {{"action", functionAction, fnTakesArgument}, {"menu", functionMenu, fnTakesArgument},
                {"nothing", functionBuiltin, 0},             {"exit", functionBuiltin, 0},
                {"new_map", functionBuiltin, 0},             {"odd", 7, 0},
                {"takes", functionBuiltin, fnTakesArgument}};
    int n = 0;
    for (const auto& r : rows) {
        Functions[n] = FunctionKeyword{r.name, r.kind, r.flags, 0, 0, nullptr, 0, nullptr};
        ++n;
    }
    // Bounds the search in findFunction below, which ignores case: "MENU" finds "menu". The result
    // points into Functions itself, not at a copy.
    NumFunctions = n;
    qzfake::onCall<FunctionKeyword*, const char*>("findFunction", [](const void*, const char* name) -> FunctionKeyword* {
        for (int i = 0; i < NumFunctions; ++i)
            if (strcasecmp(Functions[i].name, name) == 0) return &Functions[i];
        return nullptr;
    });

    using qzfake::onCall;
    onCall<void, const char*>("App::setName", [](const void* s, const char* v) { keep(((App*)s)->name_, v); });
    onCall<void, const char*>("App::setParentName",
                              [](const void* s, const char* v) { keep(((App*)s)->parentName_, v); });
    onCall<void, const char*>("App::setRegFile", [](const void* s, const char* v) { keep(((App*)s)->regFile_, v); });
    onCall<void, const char*>("App::setVersion", [](const void* s, const char* v) { keep(((App*)s)->version_, v); });
    // Unlike the names above, the array is stored as passed, without a copy, so it must outlive
    // its use through the App.
    onCall<void, char**>("App::setDescription", [](const void* s, char** v) { ((App*)s)->description_ = v; });
    onCall<void, char**>("App::setCopyright", [](const void* s, char** v) { ((App*)s)->copyright_ = v; });
    onCall<void, const char*>("Menu::setName", [](const void* s, const char* v) { keep(((Menu*)s)->name_, v); });
    onCall<void, const char*>("Action::setName", [](const void* s, const char* v) { keep(((Action*)s)->name_, v); });
    onCall<void, const char*>("MenuItem::setLabel",
                              [](const void* s, const char* v) { keep(((MenuItem*)s)->label_, v); });
    onCall<void, const char*>("MenuItem::setMnemonic",
                              [](const void* s, const char* v) { keep(((MenuItem*)s)->mnemonic_, v); });
    onCall<void, const char*>("MenuItem::setAppName",
                              [](const void* s, const char* v) { keep(((MenuItem*)s)->appName_, v); });
    onCall<void, const char*>("MenuItem::setMenuName",
                              [](const void* s, const char* v) { keep(((MenuItem*)s)->menuName_, v); });
    // Takes over the pointer instead of copying it, so the text must be malloc'd and the caller
    // must not free it.
    onCall<void, char*>("MenuItem::setAccelerator", [](const void* s, char* v) {
        free(((MenuItem*)s)->accelerator_);
        ((MenuItem*)s)->accelerator_ = v;
    });
    // Each item gets its own empty list, so functions_ is never shared between items.
    onCall<void>("MenuItem::MenuItem", [](const void* s) { ((MenuItem*)s)->functions_ = new ItemFuncList; });
    onCall<void>("ToolItem::ToolItem", [](const void* s) { ((ToolItem*)s)->functions_ = new ItemFuncList; });
    // The application takes every menu, item and action it is given, as the
    // real one does with a name it does not hold yet: the parse keeps what
    // was taken and frees the rest.
    onCall<int, Menu*>("App::addMenu", [](const void*, Menu*) { return 1; });
    onCall<int, MenuItem*>("App::addMenuItem", [](const void*, MenuItem*) { return 1; });
    onCall<int, Action*>("App::addAction", [](const void*, Action*) { return 1; });
    onCall<void, RuleNode*>("Rule::setExpression", [](const void* s, RuleNode* t) { ((Rule*)s)->tree = t; });
    // A null name is looked up as the empty string, since a std::string key cannot be built from
    // null. Here case matters, unlike in findFunction.
    onCall<Field*, const char*>("Atlas::getField", [](const void*, const char* name) -> Field* {
        auto it = fieldsByName.find(name != nullptr ? name : "");
        return it != fieldsByName.end() ? it->second : nullptr;
    });
    onCall<QZwFieldInfo*>("Field::info", [](const void* s) -> QZwFieldInfo* {
        auto it = infoByField.find(s);
        return it != infoByField.end() ? it->second : nullptr;
    });
    if (atlas == nullptr) atlas = new Atlas(0, 0, 0, 0, 0, 0);
}

// Adding a name twice makes the newer field the one found by name; the older stays in infoByField
// and is still released by clearFields.
void addField(unsigned int id, const char* name, int type, unsigned int flags) {
    Field* f = new Field(name, type, flags);
    QZwFieldInfo* info = new QZwFieldInfo{id, strdup(name), type, flags};
    fieldsByName[name] = f;
    infoByField[f] = info;
}

// Walks infoByField because it holds every added field, including those whose name was reused.
// Field pointers obtained earlier are invalid afterwards.
void clearFields() {
    for (auto& [f, info] : infoByField) {
        free(info->field_name);
        delete info;
        // The key is a void pointer, so it is cast back for the Field destructor to run.
        delete static_cast<const Field*>(f);
    }
    fieldsByName.clear();
    infoByField.clear();
}

// Drops the static tables that outlive a single Parser, along with pending messages. Fields, the
// atlas and the function table stay. Repeated calls are harmless, as the pointers are null by
// then.
void forgetRegistry() {
    delete Parser::Gsyms;
    Parser::Gsyms = nullptr;
    delete Parser::apps;
    Parser::apps = nullptr;
    delete Parser::symClasses;
    Parser::symClasses = nullptr;
    takeMessages();
}

}  // namespace regtest
