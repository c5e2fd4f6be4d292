// The meaning of application blocks: the application and its parent,
// commands, texts, name fields, menu-bar entries, menus, menu items and
// tools; and the sinks and helpers the other constructs share.
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>

#include <new>
#include <string>

#include "appmgr/AppManager.h"
#include "appmgr/Command.h"
#include "appmgr/Rules.h"
#include "model/Atlas.h"
#include "model/Field.h"
#include "qzwdb.h"
#include "model/Globals.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "registration/Menu.h"
#include "registration/MenuFunctions.h"
#include "registration/MenuItem.h"
#include "registration/MetaSymbols.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "registration/ToolItem.h"
#include "ParseInternal.h"

namespace regparse {

namespace {

// Set by appOpen for a first definition and cleared by appEnd. It stays null while a repeated
// block is read into the sink.
SymtabEntry* appEntry = nullptr;   // the current application's
// Gives menuItem the menu name that it puts in front of each label, so it has to follow p->menu
// when a menu opens or closes.
SymtabEntry* menuEntry = nullptr;  // the current menu's
const char objectMenuName[] = "ObjectMenu";

Parser* P() { return Parser::current; }

bool isSink(App* app) { return app == nullptr || app == sinkApp(); }

}  // namespace

// Each sink is one object, made on first use and kept for the whole run. Its address serves as the
// mark of an ignored definition, so code tests for it by comparing pointers; a second instance
// would slip past isSink.
App* sinkApp() {
    static App* sink = new App;
    return sink;
}

Action* sinkAction() {
    static Action* sink = new Action;
    return sink;
}

EnrolledField* sinkEnrolledField() {
    static EnrolledField* sink = new EnrolledField;
    return sink;
}

MetaSymbolClass* sinkClass() {
    static MetaSymbolClass* sink = new MetaSymbolClass;
    return sink;
}

MetaSymbolType* sinkType() {
    static MetaSymbolType* sink = new MetaSymbolType;
    return sink;
}

// Yields an empty string rather than null when no application is open or the block is being
// ignored, so the result can go straight to strdup and the setters.
const char* appName() { return appEntry != nullptr && !isSink(P()->app) ? appEntry->name : ""; }

QZwFieldInfo* cachedField(const char* name) {
    if (atlas == nullptr || name == nullptr) return nullptr;
    Field* field = atlas->getField(name);
    return field != nullptr ? field->info() : nullptr;
}

// Besides returning the description, this leaves it in the parser's capabilityField. After an
// error that member keeps its former value, so rely on the returned pointer.
QZwFieldInfo* capabilityField(const char* name) {
    QZwFieldInfo* info = cachedField(name);
    if (info == nullptr) {
        parserError(regText(11, "Unknown field \"%s\""), name);
        return nullptr;
    }
    if ((info->field_flags & 4) == 0) {
        parserError(regText(29, "Field \"%s\" is not a capability field."), name);
        return nullptr;
    }
    P()->capabilityField = info;
    return info;
}

QZwFieldValue* newValue(int isList, int type, int value, int modified) {
    // The storage starts zeroed, so members not set below are null or 0. It has to come from
    // calloc, not new, because the library releases it with free.
    QZwFieldValue* v = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
    if (v == nullptr) {
        parserOutOfMemory();
        return nullptr;
    }
    v->is_list = isList;
    v->field_type = type;
    v->un.int_val = value;
    v->modified = modified;
    return v;
}

// Takes over the tree in every case. The returned rule may be an older one that the table already
// held, so callers must use the result and must not delete it as if it were their own.
Rule* internRule(RuleNode* tree) {
    Rule* rule = new (std::nothrow) Rule;
    if (rule == nullptr) {
        deleteTree(tree);
        parserOutOfMemory();
        return nullptr;
    }
    rule->setExpression(tree);
    RuleTab* table = appmgr != nullptr ? appmgr->ruleTable() : nullptr;
    if (table != nullptr) {
        Rule* held = table->insert(rule);
        // A different pointer means an equal rule was there first: ours is dropped and the held
        // one is shared. Null leaves us with our own rule.
        if (held != nullptr && held != rule) {
            delete rule;
            rule = held;
        }
    }
    return rule;
}

// The catalogue text is used as the printf format, so a translation must keep the same conversions
// in the same order as the fallback. Each line is flushed at once, which keeps progress visible
// during a long parse.
void verboseLine(int number, const char* fallback, ...) {
    if (P() == nullptr || !P()->verbose) return;
    va_list args;
    va_start(args, fallback);
    vfprintf(stdout, regText(number, fallback), args);
    va_end(args);
    fflush(stdout);
}

// ---- the application ------------------------------------------------------------------

void appStart() {
    int kind = P()->kind;
    if (kind != parseAppFile && kind != parseAppText) parserError("%s", regText(6, "Application registration unexpected."));
}

// Takes over both strings. Everything kept beyond this call uses the names in the symbol table
// entries, which is why the two can be freed at the end.
void appOpen(char* name, char* parent) {
    Parser* p = P();
    SymtabEntry* entry = Parser::Gsyms->define(name, symApplication);
    // Start from the sink, so that a failed table entry or a repeated definition still gives the
    // following statements an object to write to.
    p->app = sinkApp();
    p->parentApp = nullptr;
    appEntry = nullptr;
    if (entry == nullptr) {
        parserOutOfMemory();
    } else if ((entry->flags & symDefined) == 0) {
        // A second block of a defined name is read into the sink, silently.
        entry->flags |= symDefined;
        App* app = static_cast<App*>(entry->object);
        appEntry = entry;
        // A parent named earlier is listed under its name already.
        if ((entry->flags & symReferenced) == 0) app->setName(entry->name);
        if (p->path != nullptr) app->setRegFile(p->path);
        p->app = app;
        if (parent != nullptr && strcmp(parent, entry->name) != 0) {
            SymtabEntry* pe = Parser::Gsyms->define(parent, symApplication);
            if (pe == nullptr) {
                parserOutOfMemory();
            } else {
                App* parentApp = static_cast<App*>(pe->object);
                // If A names parent B before B's own block is read, B is named, listed and marked
                // symReferenced here. When B's block comes later, appOpen skips the naming and
                // appEnd skips the listing, so B is in the list once. A parent that is already
                // defined needs neither step.
                if ((pe->flags & (symDefined | symReferenced)) == 0) {
                    pe->flags |= symReferenced;
                    parentApp->setName(pe->name);
                    Parser::apps->add(parentApp);
                }
                app->setParentName(pe->name);
                // Parent and children share one command table; the
                // child's own goes with the change.
                if (app->commandTable() != parentApp->commandTable()) app->setCommandTable(parentApp->commandTable());
                p->parentApp = parentApp;
            }
        } else if (parent != nullptr) {
            parserError(regText(7, "Application \"%s\": Parent application cannot be self"), entry->name);
        }
        const char* file = p->path != nullptr ? p->path : "";
        if (p->parentApp != nullptr)
            verboseLine(8, "%s: Application \"%s\" : \"%s\"\n", file, entry->name, parent);
        else
            verboseLine(9, "%s: Application \"%s\"\n", file, entry->name);
    }
    free(name);
    free(parent);
}

void appEnd() {
    Parser* p = P();
    // An application is listed only if its whole block was read without error. One marked
    // symReferenced was listed when a child named it, and adding it again would make a duplicate.
    if (p->errors == 0 && !isSink(p->app) && appEntry != nullptr && (appEntry->flags & symReferenced) == 0)
        Parser::apps->add(p->app);
    appEntry = nullptr;
    menuEntry = nullptr;
    // The reset comes last because the test above still needs the error count and the application
    // of this block.
    p->reset();
}

// ---- texts --------------------------------------------------------------------------------

void linesStart() { P()->clearStrings(); }

void pushLine(char* text) {
    P()->pushString(text);
    free(text);
}

// A nonzero empty clears the description; otherwise the lines gathered by pushLine since
// linesStart are handed over.
void setDescription(int empty) { P()->app->setDescription(empty ? nullptr : P()->takeStrings()); }

void setCopyright(int empty) { P()->app->setCopyright(empty ? nullptr : P()->takeStrings()); }

void setVerificationKey(char* text) {
    P()->app->setVerificationKey(text);
    free(text);
}

void setHelpDirectory(char* path) {
    P()->app->setHelpDirectory(path);
    free(path);
}

void setVersion(char* text) {
    P()->app->setVersion(text);
    free(text);
}

// ---- name fields -----------------------------------------------------------------------

void namesStart() { P()->clearBindings(); }

// A usable field must be in the cache, carry flag 2 and have type 3. The checks run in that order
// and stop at the first failure, so a name gives at most one error. Flags 3 would pass the second
// check, as 3 & 2 is 2.
void nameField(char* name) {
    QZwFieldInfo* info = cachedField(name);
    if (info == nullptr)
        parserError(regText(11, "Unknown field \"%s\""), name);
    else if ((info->field_flags & 2) == 0)
        parserError(regText(12, "Field \"%s\" is not a name field."), name);
    else if (info->field_type != 3)
        parserError(regText(13, "Sorry, \"%s\" is not a string type name field."), name);
    else {
        QZwFieldBinding binding{info->field_id, nullptr};
        P()->addBinding(&binding);
    }
    free(name);
}

// The bindings go to the open action if there is one, else to the application. After an error the
// collected list is thrown away and the names already set stay in place.
void namesEnd() {
    Parser* p = P();
    if (p->errors != 0) {
        p->clearBindings();
        return;
    }
    QZwFieldBindList* list = p->takeBindings();
    // The sinks of second definitions keep nothing; a record the parse fills
    // is its own (never a copy sharing its lists), so the list a second
    // statement replaces is freed.
    if (p->action != nullptr ? p->action == sinkAction() : isSink(p->app)) {
        QZwDbFreeFieldBindList(list);
        return;
    }
    // Fetch the old list before the setter runs, as afterwards nothing points at it any more. It
    // is freed only if it differs from the new one.
    QZwFieldBindList* replaced = p->action != nullptr ? p->action->nameField() : p->app->nameField();
    if (p->action != nullptr)
        p->action->setNameField(list);
    else
        p->app->setNameField(list);
    if (replaced != list) QZwDbFreeFieldBindList(replaced);
}

// ---- commands ----------------------------------------------------------------------------

void commandNew() {
    Command* command = new (std::nothrow) Command;
    if (command == nullptr) parserOutOfMemory();
    // One an error cut short before its end is nobody's.
    delete P()->command;
    P()->command = command;
}

void commandFlag(int flag) {
    // There is no command when its allocation failed; the flags are then ignored and commandEnd
    // just frees the line.
    if (P()->command != nullptr) P()->command->flags |= flag;
}

// Takes over line on every path. The finished command becomes the application's own when no action
// is open, else the action's. The first definition wins: a later one draws a warning and is
// deleted together with its line.
void commandEnd(char* line) {
    Parser* p = P();
    Command* command = p->command;
    // Detach the command at once. It is about to be deleted or handed to an owner, and commandNew
    // deletes whatever it still finds in this member.
    p->command = nullptr;
    if (command == nullptr) {
        free(line);
        return;
    }
    free(command->commandLine);
    command->commandLine = line;
    App* app = p->app;
    CommandList* table = app->commandTable();
    if (p->action == nullptr) {
        if (app->command() != nullptr) {
            parserWarning("%s", regText(10, "Application Command ignored, already defined."));
            delete command;
            return;
        }
        command->appName = strdup(appName());
        app->setCommand(command);
        if (table != nullptr) table->add(command);
        return;
    }
    Action* action = p->action;
    if (action->command != nullptr) {
        parserWarning("%s", regText(24, "Action Command ignored, already defined."));
        delete command;
        return;
    }
    // Equal commands of actions are shared through the table: the new one is deleted and the
    // action points at the held one. The search needs the command line, so it comes after that has
    // been set.
    Command* held = table != nullptr ? table->find(command) : nullptr;
    if (held != nullptr) {
        delete command;
        action->command = held;
        return;
    }
    command->appName = strdup(appName());
    if (table != nullptr) table->add(command);
    action->command = command;
}

// ---- menus ------------------------------------------------------------------------------------

void checkPrecedence(int value) {
    // Both ends are allowed: 0 and 100 pass, -1 and 101 are reported.
    if (value < 0 || value > 100)
        parserError(regText(16, "Menu item precedence not in range <%d>..<%d>."), 0, 100);
}

namespace {

// Finds or creates the menu record for a name. With define set it is marked defined and gets the
// application's name; without it the menu is only referred to, which lets a function point at a
// menu whose block comes later. The two flags together make sure the name is set once, whichever
// use comes first.
Menu* menuNamed(const char* name, int define, SymtabEntry** found) {
    SymtabEntry* entry = P()->localSyms->define(name, symMenu);
    if (entry == nullptr) {
        parserOutOfMemory();
        return nullptr;
    }
    Menu* menu = static_cast<Menu*>(entry->object);
    if (define) {
        if ((entry->flags & symDefined) == 0) {
            if ((entry->flags & symReferenced) == 0) menu->setName(entry->name);
            entry->flags |= symDefined;
            menu->setAppName(appName());
        }
    } else if ((entry->flags & (symDefined | symReferenced)) == 0) {
        entry->flags |= symReferenced;
        menu->setName(entry->name);
    }
    if (found != nullptr) *found = entry;
    return menu;
}

// Takes over the function: if there is no list, or the list refuses it by returning 0, it is
// deleted here.
void addFunction(ItemFuncList* list, ItemFunction* function) {
    if (list == nullptr || list->add(function) == 0) deleteFunction(function);
}

}  // namespace

// One name yields two records, a menu item for the bar and the menu it opens, kept apart in the
// table by their symbol kind. A repeated name reuses both and only has its attributes checked
// against the first definition.
void menuBarOpen(int precedence, char* name, char* mnemonic) {
    Parser* p = P();
    SymtabEntry* entry = p->localSyms->define(name, symMenuItem);
    if (entry == nullptr) {
        parserOutOfMemory();
        free(name);
        free(mnemonic);
        return;
    }
    MenuItem* item = static_cast<MenuItem*>(entry->object);
    if (entry->flags & symDefined) {
        p->checkMenuItemAttributes(item, precedence, mnemonic, nullptr);
    } else {
        entry->flags |= symDefined;
        item->setItemId(entry->name);
        item->setLabel(entry->name);
        item->setPrecedence(precedence);
        if (mnemonic != nullptr) item->setMnemonic(mnemonic);
        item->setInMenu();
        item->setAppName(appName());
        // Only a result of 1 means the application took the item. Without the mark,
        // releaseUnheldRecords may free it along with the name table.
        if (p->app->addMenuItem(item) == 1) markHeld(item);
    }
    if (strcmp(entry->name, regText(14, "Help")) == 0) item->setHelpItem();
    SymtabEntry* me = p->localSyms->lookup(entry->name, symMenu);
    // This must be read before menuNamed, which sets the flag itself. For a first "File" it is
    // false and the cascade is added; for a second "File" it is true, so the item does not get the
    // same cascade twice.
    bool wasDefined = me != nullptr && (me->flags & symDefined) != 0;
    Menu* menu = menuNamed(entry->name, 1, &me);
    if (menu != nullptr && !wasDefined) {
        ItemFunction* cascade = new (std::nothrow) ItemFunction(funcCascade, funcTypeMenu, menu);
        if (cascade != nullptr) addFunction(item->functions(), cascade);
    }
    p->menu = menu;
    menuEntry = me;
    p->menuBarItem = item;
    free(name);
    free(mnemonic);
}

void menuBarEnd() {
    Parser* p = P();
    // After an error the menu is neither added nor marked, which leaves it to be freed with the
    // name table's other unheld records.
    if (p->errors == 0 && p->menu != nullptr && p->app->addMenu(p->menu) == 1) markHeld(p->menu);
    p->menu = nullptr;
    p->menuBarItem = nullptr;
    menuEntry = nullptr;
}

void objectMenuOpen() { P()->inObjectMenu = 1; }

void objectMenuEnd() { P()->inObjectMenu = 0; }

void menuOpen(char* name) {
    SymtabEntry* entry = nullptr;
    P()->menu = menuNamed(name, 1, &entry);
    menuEntry = entry;
    free(name);
}

void menuEnd() {
    Parser* p = P();
    if (p->errors == 0 && p->menu != nullptr && p->app->addMenu(p->menu) == 1) markHeld(p->menu);
    p->menu = nullptr;
    menuEntry = nullptr;
}

// Takes over the four strings and the function. The accelerator differs from the label and
// mnemonic: a new item is handed the pointer itself, so it is freed here only when the item
// existed already or no entry could be made.
void menuItem(int precedence, char* label, int bitmap, char* mnemonic, char* accelerator, ItemFunction* function) {
    Parser* p = P();
    const char* menuName = p->inObjectMenu ? objectMenuName : menuEntry != nullptr ? menuEntry->name : "";
    // The menu name is part of the key, so "File->Close" and "Window->Close" are separate items,
    // while a second "Close" in the same menu finds the first. Inside the object menu the prefix
    // is always "ObjectMenu".
    std::string path = std::string(menuName) + "->" + (label != nullptr ? label : "");
    SymtabEntry* entry = p->localSyms->define(path.c_str(), symMenuItem);
    if (entry == nullptr) {
        parserOutOfMemory();
        free(label);
        free(mnemonic);
        free(accelerator);
        deleteFunction(function);
        return;
    }
    MenuItem* item = static_cast<MenuItem*>(entry->object);
    if (entry->flags & symDefined) {
        p->checkMenuItemAttributes(item, precedence, mnemonic, accelerator);
        free(accelerator);
    } else {
        entry->flags |= symDefined;
        item->setItemId(entry->name);
        item->setLabel(label);
        item->setPrecedence(precedence);
        if (mnemonic != nullptr) item->setMnemonic(mnemonic);
        item->setAccelerator(accelerator);
        item->setAppName(appName());
        item->setMenuName(menuName);
        if (bitmap) item->setBitmapLabel();
        if (p->app->addMenuItem(item) == 1) markHeld(item);
        // Object menu items are only flagged, whereas others join the open menu's list. This
        // happens for new items alone, so a repeated one is not listed twice.
        if (p->inObjectMenu)
            item->setObjectMenuItem();
        else if (p->menu != nullptr && p->menu->items() != nullptr)
            p->menu->items()->add(item);
    }
    p->menuItem = item;
    if (function != nullptr) {
        // Zero from the check means the function may be added. Any other result leaves it without
        // an owner, so it is deleted.
        if (p->checkMenuItemFunction(item, function) == 0)
            addFunction(item->functions(), function);
        else
            deleteFunction(function);
    }
    free(label);
    free(mnemonic);
}

// The other kinds point at an action, a menu or a row of the function table, none of which belongs
// to the function, so only a shell command's text is freed. Null is accepted.
void deleteFunction(ItemFunction* function) {
    // A shell command's text is the function's own.
    if (function != nullptr && function->kind == funcAction && function->type == funcTypeCommand) free(function->value);
    delete function;
}

// Takes over the command text, which deleteFunction later frees. On failure the text is freed here
// and null returned, which menuItem accepts as an item without a function.
ItemFunction* shellFunction(char* command) {
    ItemFunction* f = new (std::nothrow) ItemFunction(funcAction, funcTypeCommand, command);
    if (f == nullptr) {
        parserOutOfMemory();
        free(command);
    }
    return f;
}

namespace {

// Lets menu items and tools name an action ahead of its own definition: the record is made on
// first mention and marked symReferenced, so its name is set just once.
Action* actionNamed(const char* name) {
    SymtabEntry* entry = P()->localSyms->define(name, symAction);
    if (entry == nullptr) {
        parserOutOfMemory();
        return nullptr;
    }
    Action* action = static_cast<Action*>(entry->object);
    if ((entry->flags & (symDefined | symReferenced)) == 0) {
        entry->flags |= symReferenced;
        action->setName(entry->name);
    }
    return action;
}

}  // namespace

// Builds the function for a word of the function table and takes over argument. The result holds a
// pointer to the record or the table row, never to the argument, so the text can be freed at the
// end. Null means that nothing could be built.
ItemFunction* namedFunction(FunctionKeyword* row, char* argument) {
    ItemFunction* f = nullptr;
    const char* name = row->name != nullptr ? row->name : "";
    switch (row->kind) {
    case functionAction:
        if (argument == nullptr) {
            parserError(regText(17, "f.%s: Missing action identifier"), name);
        } else if (Action* action = actionNamed(argument)) {
            f = new (std::nothrow) ItemFunction(funcAction, funcTypeAction, action);
        }
        break;
    case functionMenu:
        if (argument == nullptr) {
            parserError(regText(18, "f.%s: Missing menu identifier"), name);
        } else if (Menu* menu = menuNamed(argument, 0, nullptr)) {
            f = new (std::nothrow) ItemFunction(funcCascade, funcTypeMenu, menu);
        }
        break;
    case functionBuiltin:
        // Action and menu functions need an identifier, but for built-in ones the row's flag
        // decides. A missing argument is an error and gives no function; a surplus one draws a
        // warning and the function is still made.
        if (argument == nullptr && (row->flags & fnTakesArgument) != 0) {
            parserError(regText(19, "f.%s: Missing argument"), name);
            break;
        }
        if (argument != nullptr && (row->flags & fnTakesArgument) == 0)
            parserWarning(regText(20, "f.%s: Argument ignored"), name);
        f = new (std::nothrow) ItemFunction(funcBuiltin, funcTypeBuiltin, row);
        break;
    default:
        parserError(regText(21, "Internal error: Unknown function \"%s\""), name);
        break;
    }
    free(argument);
    return f;
}

// ---- tools ----------------------------------------------------------------------------------

void toolOpen(int precedence, char* name) {
    // A tool named twice gets the same record back, and the later values overwrite the earlier
    // ones; there is no comparison as there is for menu items.
    Parser* p = P();
    SymtabEntry* entry = p->localSyms->define(name, symTool);
    // The name can go already, since the code below works with the entry's name.
    free(name);
    if (entry == nullptr) {
        parserOutOfMemory();
        p->tool = nullptr;
        return;
    }
    entry->flags |= symDefined;
    ToolItem* tool = static_cast<ToolItem*>(entry->object);
    tool->setItemId(entry->name);
    tool->setLabel(entry->name);
    tool->setPrecedence(precedence);
    tool->setAppName(appName());
    p->tool = tool;
}

void toolIcon(int kind, char* value) {
    if (ToolItem* tool = P()->tool) {
        tool->setIconKind(kind);
        // The same text is read as a colour for a solid icon and as a file for every other kind.
        if (kind == toolIconSolid)
            tool->setIconColor(value);
        else
            tool->setIconFile(value);
    }
    free(value);
}

void toolLabelColor(char* value) {
    if (P()->tool != nullptr) P()->tool->setLabelColor(value);
    free(value);
}

void toolDragBitmap(char* value) {
    if (P()->tool != nullptr) P()->tool->setDragBitmap(value);
    free(value);
}

void mechanismClear() {
    // Only the three mechanism bits are removed; other flags of the tool survive.
    if (ToolItem* tool = P()->tool)
        tool->setFlags(tool->flags() & ~static_cast<unsigned>(toolSingleClick | toolDoubleClick | toolDragDrop));
}

// Adds to the mechanisms already set, and mechanismClear is what removes them. The flag is
// compared for equality, so pass one mechanism per call, not a combination.
void mechanismSet(int flag) {
    ToolItem* tool = P()->tool;
    if (tool == nullptr) return;
    if (flag == toolSingleClick) tool->setSingleClick();
    if (flag == toolDoubleClick) tool->setDoubleClick();
    if (flag == toolDragDrop) tool->setDragDrop();
}

void toolAction(char* name) {
    ToolItem* tool = P()->tool;
    // Without an open tool the action is not looked up, so no entry is created for a name that
    // nothing would use.
    Action* action = tool != nullptr ? actionNamed(name) : nullptr;
    if (action != nullptr) {
        ItemFunction* f = new (std::nothrow) ItemFunction(funcAction, funcTypeAction, action);
        if (f != nullptr) addFunction(tool->functions(), f);
    }
    free(name);
}

void toolEnd() {
    Parser* p = P();
    // 0: the list holds the tool already.
    if (p->errors == 0 && p->tool != nullptr && p->app->addToolItem(p->tool) >= 0) markHeld(p->tool);
    p->tool = nullptr;
}

}  // namespace regparse
