// One parse of one registration (an application, symbol or field file, a
// selection-rule text or an application text), the process-wide tables that
// all parses fill, and the queued error and warning messages that the
// registry loader prints once the files are read.
#pragma once

#include <stdio.h>
#include <X11/Xlib.h>

#include "qzlist.h"
#include "qzwtypes.h"

class Action;
class App;
class AppList;
class Command;
class Enrollment;
class Menu;
class MenuItem;
class MetaSymbolClass;
class MetaSymbolType;
class Rule;
class SymbolClassList;
class Symtab;
class ToolItem;
struct EnrolledField;
struct ItemFunction;
struct SymtabEntry;

// What a parse reads (the constructor's kind).
enum ParseKind {
    parseAppFile = 0,
    parseSymbolFile = 1,
    parseFieldFile = 2,
    parseStringExpression = 3,  // the source is the text itself
    parseAppText = 4,           // the source is the text itself
};

// Message types of the queue.
enum { parserPlain = 0, parserWarningType = 1, parserErrorType = 2 };

// Limits of the parse state.
enum {
    parserStringSlots = 128,  // 127 of them used
    parserPointSlots = 127,
    parserDashSlots = 127,
    parserMaxSizes = 30,
    parserBindingStep = 100,  // bindings and enumeration names grow by this
};

class Parser {
public:
    // Parses the whole input: a path for the file kinds (null reads standard
    // input), the text for the two text kinds. `verbose` prints progress lines
    // on standard output; `verifyOnly` checks field registrations against the
    // object database without creating anything; `wantBitmaps` builds the
    // bitmap file list first (symbol registrations).
    Parser(const char* source, int kind, int verbose, int verifyOnly, int wantBitmaps);
    // Closes the input, frees the per-application table and the path; clears
    // Parser::current when it is this parse.
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // Stacks of the parse state. A push onto a full stack is ignored; the
    // take calls return new arrays in the reverse order of pushing.
    void clearStrings();
    void pushString(const char* text);
    // A new null-terminated array of copies.
    char** takeStrings();
    void clearPoints();
    void pushPoint(int x, int y);
    XPoint* takePoints();
    void clearDashes();
    // Stacks the low byte of n.
    void pushDash(int n);
    unsigned char* takeDashes();
    void clearBindings();
    // Copies the binding's two words.
    void addBinding(const QZwFieldBinding* binding);
    // A new list holding a copy of the bindings, null when there are none;
    // the parse's list is emptied.
    QZwFieldBindList* takeBindings();
    void clearEnumNames();
    void addEnumName(const char* name);

    // Ends a construct (application, symbol class or type): current records,
    // marks, stacks, file base and sizes cleared, status source and layout -1,
    // scale 0, a new empty per-application table.
    void reset();

    // The shared checks with this parse's file and line; the first adds to
    // the warnings, the second to the errors.
    int checkMenuItemAttributes(MenuItem* stored, int precedence, const char* mnemonic, const char* accelerator);
    int checkMenuItemFunction(MenuItem* stored, ItemFunction* function);

    // The list of every regular file below the bitmap directory, built once
    // per process; its first entry is the marker "<<BITMAPS>>".
    static void loadBitmapDir();

    // Shared by every parse; made by the first parse that needs them.
    static int started;              // the scanner has been started
    static Parser* current;          // the parse in progress, not owned
    static Symtab* Gsyms;            // applications, symbol classes and types
    static SymbolClassList* symClasses;
    static AppList* apps;            // applications taken over or named as parents
    static char** bitmapDir;
    static int bitmapDirSize;        // capacity
    static int numBitmaps;

    // Outcome and input.
    int kind = parseAppFile;
    char* path = nullptr;  // owned; null for the text kinds
    int line = 1;
    FILE* input = nullptr;
    int succeeded = 0;  // 1 when the parse counted no error
    int errors = 0;
    int warnings = 0;

    Symtab* localSyms = nullptr;  // owned: menus, items, tools and actions of one application
    SymtabEntry* lastEntry = nullptr;

    int stringCount = 0;
    char* strings[parserStringSlots] = {};
    MetaSymbolClass* symbolClass = nullptr;
    MetaSymbolType* symbolType = nullptr;
    int pointCount = 0;
    XPoint points[parserPointSlots] = {};
    int dashCount = 0;
    unsigned char dashes[parserDashSlots] = {};
    int lineStyle = 0;  // 0 solid, 1 dash

    int bindingCapacity = 0;
    int bindingCount = 0;
    QZwFieldBinding* bindings = nullptr;
    QZwFieldId bindingField = 0;  // the field enrolment's binding
    QZwFieldValue* pendingValue = nullptr;

    int fieldExists = 0;
    QZwFieldInfo ownField = {};  // a field registration's field not yet in the database
    QZwFieldInfo* field = nullptr;            // the field registration's current description
    QZwFieldInfo* capabilityField = nullptr;  // the last field name of an expression or capability
    QZwFieldInfo* enrolledFieldInfo = nullptr;

    int enumNameCount = 0;
    char** enumNames = nullptr;
    int enumNameCapacity = 0;

    char* fileBase = nullptr;
    int sizeCount = 0;
    int cursorIndex = 0;
    unsigned char sizes[parserMaxSizes] = {};
    unsigned char cursorSize = 0;

    int scale = 0;            // 0: not set
    int statusSource = -1;    // -1: not set
    int layout = -1;          // -1: not set

    App* app = nullptr;
    App* parentApp = nullptr;
    Command* command = nullptr;
    MenuItem* menuBarItem = nullptr;
    MenuItem* menuItem = nullptr;
    ToolItem* tool = nullptr;
    Action* action = nullptr;
    ItemFunction* function = nullptr;
    Menu* menu = nullptr;
    int bitmapLabel = 0;
    int inObjectMenu = 0;
    Rule* resultRule = nullptr;  // a string expression parsed without error

    Enrollment* enrollment = nullptr;
    int enrollKind = 0;
    EnrolledField* enrolledField = nullptr;

    int verbose = 0;
    int verifyOnly = 0;
};

// The queued message texts, in the order they were added.
class ParserErrList : public _List {
public:
    ParserErrList() {}
    ~ParserErrList() override {}
    int insert(char* text) { return _List::insert(text); }
    void remove(char* text) { _List::remove(text); }
};

class ParserErrListIter : public _ListIter {
public:
    explicit ParserErrListIter(ParserErrList* l) : _ListIter(l) {}
    explicit ParserErrListIter(ParserErrList& l) : _ListIter(l) {}
    char* operator()() { return static_cast<char*>(_ListIter::operator()()); }
    char* operator++() { return static_cast<char*>(_ListIter::operator++()); }
    char* operator++(int) { return static_cast<char*>(_ListIter::operator++(0)); }
};

// The process's message queue (made before main, destroyed at exit).
extern ParserErrList ParserErrs;

// Asks the scanner for accelerator mode after a menu item's label.
extern int lookForAccelerator;

// Appends one entry: the separator line, "File: " and "Line: " when a file
// (and a line other than 0) is given, "Warning: " or "Error: " by type
// (nothing for a plain entry), the formatted text, the separator again.
void parserReport(int type, const char* file, int line, const char* format, ...);
// An error or warning of the current parse, with its file and line (none for
// the text kinds); counted in the parse.
void parserError(const char* format, ...);
void parserWarning(const char* format, ...);
// "syntax error" and "yacc stack overflow".
void reportSyntaxError(const char* text);
// parserError("Out of memory").
void parserOutOfMemory();
// The registration message of the menu managers and the work area: as
// menuItemMessage (level 1 warning, 2 error), for AppManager::printRegErrors.
void reportRegistrationProblem(int level, const char* file, int line, const char* app, const char* menu,
                               const char* item, const char* format, ...);
// A new null-terminated array of the queued texts (null when it cannot be
// made). With `clear` set the queue is emptied and the texts are the
// caller's to free.
char** getParserErrors(int clear);
