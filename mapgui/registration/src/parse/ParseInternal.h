// What the generated scanner and grammar share with the parse: the scanner's
// entry points, the character layer, and the meaning of each construct that
// the grammar's actions call. Private to the registration parse.
#pragma once

#include <stdio.h>
#include <X11/Xlib.h>

#include <stdexcept>

class Action;
class App;
class MetaSymbolClass;
class MetaSymbolType;
class Parser;
class Rule;
class RuleNode;
struct EnrolledField;
struct QZwFieldInfo;
struct QZwFieldValue;
struct FunctionKeyword;
struct ItemFunction;

// ---- scanner -------------------------------------------------------------------
int zrreglex();
int zrregparse();
extern int zrregdebug;
// Starts (first parse) or restarts the scanner on a new stream; any buffered
// input of the previous parse is dropped and normal mode is taken up again.
void scannerRestart(FILE* input);
// One character of the input, a whole multibyte character of the locale when
// it has them (0 for bytes the locale cannot decode), EOF at end of input.
// The current parse's line count follows the newlines read and pushed back.
int readChar();
void unreadChar(int c);
// The row of the function table named by a word of "f." (any case) and a
// function name, or null.
FunctionKeyword* lookupFunction(const char* word);
const char* zrregTokenName(int token);
// Frees the scanner's buffers (tests, exit).
void scannerRelease();
// True once a read of the current input has failed (reported then, as the
// one error of that input).
bool scannerInputFailed();

// The scanner's unrecoverable conditions end only the parse in progress.
struct ScannerFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Catalogue texts of the parser's set.
const char* regText(int number, const char* fallback);
// The field type's name as messages show it.
const char* fieldTypeName(int type);

// ---- the local name table ----------------------------------------------------------
class Symtab;
// A menu, menu item, tool or action the application took over (its add
// call said so). Marks live until the record's table is released.
void markHeld(const void* record);
// Frees the menus, menu items, tools and actions of an application's name
// table that nothing the registry keeps can reach: a record is kept when it
// was marked held, or a kept item, tool or menu points at it (cascades,
// actions, a menu's items). Everything else, all of it after an error or an
// input that ends inside the block, is nobody's. Called before the table goes.
void releaseUnheldRecords(Symtab* table);
// Empties the table, leaving every record to whoever holds it.
void forgetEntries(Symtab* table);

// ---- meaning: shared -------------------------------------------------------------
namespace regparse {

// The throw-away records that ignored definitions are read into.
App* sinkApp();
Action* sinkAction();
EnrolledField* sinkEnrolledField();
MetaSymbolClass* sinkClass();
MetaSymbolType* sinkType();
// The name the current application was defined with (its table entry's).
const char* appName();
// The field cache's description of a field, or null.
QZwFieldInfo* cachedField(const char* name);
// The same for a capability: unknown fields and fields without the
// capability flag are reported; null then.
QZwFieldInfo* capabilityField(const char* name);
// A new value (malloc layout, libqzw frees it).
QZwFieldValue* newValue(int isList, int type, int value, int modified);
// A rule of the tree, shared through the manager's rule table.
Rule* internRule(RuleNode* tree);
// A progress line of a verbose parse (catalogue text, printf arguments).
void verboseLine(int number, const char* fallback, ...);

// Parse kinds an application or an expression may appear in.
void appStart();
void expressionStart();
// The end of a string expression: the rule, when no error was counted.
void expressionEnd(RuleNode* tree);

// ---- applications ------------------------------------------------------------------
void appOpen(char* name, char* parent);
void appEnd();
void linesStart();
void pushLine(char* text);
void setDescription(int empty);
void setCopyright(int empty);
void setVerificationKey(char* text);
void setHelpDirectory(char* path);
void setVersion(char* text);
void namesStart();
void nameField(char* name);
void namesEnd();
void commandNew();
void commandFlag(int flag);
void commandEnd(char* line);
void menuBarOpen(int precedence, char* name, char* mnemonic);
void menuBarEnd();
void objectMenuOpen();
void objectMenuEnd();
void menuOpen(char* name);
void menuEnd();
// A menu item is complete; `function` null when none could be built.
void menuItem(int precedence, char* label, int bitmap, char* mnemonic, char* accelerator, ItemFunction* function);
ItemFunction* shellFunction(char* command);
// Deletes a function nothing took, with the text of a shell command.
void deleteFunction(ItemFunction* function);
ItemFunction* namedFunction(FunctionKeyword* row, char* argument);
void toolOpen(int precedence, char* name);
void toolIcon(int kind, char* value);
void toolLabelColor(char* value);
void toolDragBitmap(char* value);
void mechanismClear();
void mechanismSet(int flag);
void toolAction(char* name);
void toolEnd();
void checkPrecedence(int value);

// ---- actions, rules, enrolments ----------------------------------------------------
void actionOpen(char* name);
void actionEnd();
void selectionRule(RuleNode* tree);
void minSelected(int n);
void maxSelected(int n);
void security();
void callbackArgs(char* text);
void enrollKind(int kind);
void ruleOpen(RuleNode* tree);
void connectRuleOpen(RuleNode* first, RuleNode* second);
void ruleEnd();
void configOpen();
void bindingsStart();
void configEnd(int empty);
void scale(int n);
void initialVerify(int on);
void helpFile(char* path);
void helpIndex(char* path);
void fieldEnrollOpen(char* name);
void fieldEnrollBlockEnd();
void fieldEnrollEnd();
void noDisplay(int on);
void immediateVerify(int on);
void fieldLabel(char* text);
void geometry(int x, int y, int width, int height);
void editPolicy(int policy);
void listDisplayPolicy(int policy);
void listSelectionPolicy(int policy);
void integerDisplayPolicy(int policy);
void editPosition(int position);
void defaultString(char* text);
void defaultInteger(int n);

// Expressions: each operand yields a node, or null after an error in it.
RuleNode* constantNode(int n);
RuleNode* fieldNode(char* name);
RuleNode* compareString(char* name, int notEqual, char* text);
RuleNode* compareInteger(char* name, int notEqual, int n);
RuleNode* andNode(RuleNode* left, RuleNode* right);
RuleNode* orNode(RuleNode* left, RuleNode* right);
RuleNode* notNode(RuleNode* operand);
void deleteTree(RuleNode* tree);

// ---- symbol classes and types ------------------------------------------------------
void classOpen(char* name);
void classEnd();
void pointsStart();
void point(XPoint p);
void arc(XPoint origin, XPoint size, XPoint rotation);
void segment();
void variety(int v);
void statusSource(int s);
void layout(int l);
void capabilityFlag(char* name);
void capabilityText(char* name, char* value);
void capabilityInteger(char* name, int n);
void typeStart();
void typeEnd(char* className, char* typeName);
void fileBase(char* name);
void cursorSize(int n);
void lineStyle(int style);
void dashesStart();
void dash(int n);

// ---- fields ------------------------------------------------------------------------
void fieldOpen(char* name);
void fieldType(int type);
void fieldFlag(unsigned int flag);
void enumCheck();
void enumName(char* name);
void fieldEnd();

}  // namespace regparse
