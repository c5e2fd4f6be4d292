// The message queue of the registration parses and the checks of a menu
// item's second definition, which the parse and the menu managers share.
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "qzcat.h"
#include "registration/MenuItem.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "ParseInternal.h"

// Messages are formatted here and queued in ParserErrs until getParserErrors lists them.
// parserError and parserWarning take the file and line from Parser::current and count into that
// parse, while parserReport and the menu item messages use the place they are given and count
// nothing. Both routes meet in append, which builds the final text. The two menu item checks
// compare a new definition with the stored one, queue a message for each conflict and return how
// many they queued, leaving the counting to the caller.
QZ_DECLARE_MSG_CATALOG(_qzwMsg);

// Shared by the whole process, so messages outlive the Parser that caused them.
ParserErrList ParserErrs;

namespace {

const char separator[] = "\n------------------------------\n";

// The whole formatted text, whatever its length.
std::string formatted(const char* format, va_list args) {
    if (format == nullptr) return std::string();
    va_list copy;
    // The measuring call uses up its argument list, so it works on a copy and leaves args for the
    // second call.
    va_copy(copy, args);
    int n = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0) return std::string();
    // One more than the length, for the terminator vsnprintf writes: "Out of memory" measures 13,
    // is written into 14 and is cut back to 13.
    std::string text(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<size_t>(n));
    return text;
}

void append(int type, const char* file, int line, const std::string& body) {
    std::string entry = separator;
    if (file != nullptr) {
        entry += "File: ";
        entry += file;
        entry += "\n";
        if (line != 0) entry += "Line: " + std::to_string(line) + "\n";
    }
    if (type == parserWarningType) entry += "Warning: ";
    if (type == parserErrorType) entry += "Error: ";
    entry += body;
    entry += separator;
    char* text = strdup(entry.c_str());
    // A non-zero result means the queue did not take the text, so it is still ours to free.
    if (text != nullptr && ParserErrs.insert(text) != 0) free(text);
}

// The current parse's file and line; the text kinds have neither.
void currentPlace(const char** file, int* line) {
    Parser* p = Parser::current;
    *file = nullptr;
    *line = 0;
    // A parse of stdin passes this test but has a null path, so its messages show neither file nor
    // line.
    if (p == nullptr || p->kind == parseStringExpression || p->kind == parseAppText) return;
    *file = p->path;
    *line = p->line;
}

// Plain messages are not counted, nor are those sent while no parse is running.
void countIn(int type) {
    Parser* p = Parser::current;
    if (p == nullptr) return;
    if (type == parserErrorType) ++p->errors;
    if (type == parserWarningType) ++p->warnings;
}

void reportCurrent(int type, const char* format, va_list args) {
    const char* file;
    int line;
    currentPlace(&file, &line);
    append(type, file, line, formatted(format, args));
    countIn(type);
}

std::string itemPrefix(const char* app, const char* menu, const char* item) {
    std::string prefix;
    if (app != nullptr) prefix += std::string("Application: ") + app + "\n";
    if (menu != nullptr) prefix += std::string("Menu: ") + menu + "\n";
    if (item != nullptr) prefix += std::string("Item: ") + item + "\n";
    return prefix;
}

// The level word must follow the Application, Menu and Item lines, so it is added here and append
// is given parserPlain; passing the type on would print it a second time, ahead of them.
void itemMessage(int type, const char* file, int line, const char* app, const char* menu, const char* item,
                 const char* format, va_list args) {
    std::string body = itemPrefix(app, menu, item);
    if (type == parserWarningType) body += "Warning: ";
    if (type == parserErrorType) body += "Error: ";
    body += formatted(format, args);
    append(parserPlain, file, line, body);
}

// Names the item from the stored definition, which must not be null.
void itemMessageF(int type, const char* file, int line, MenuItem* stored, const char* format, ...) {
    va_list args;
    va_start(args, format);
    itemMessage(type, file, line, stored->appName(), stored->menuName(), stored->label(), format, args);
    va_end(args);
}

wchar_t firstCharacter(const char* text) {
    mbstate_t state{};
    wchar_t wc = 0;
    size_t n = mbrtowc(&wc, text, strlen(text), &state);
    // Bytes that form no character in the current locale count as their first byte, taken
    // unsigned: 0xE9 gives 233, not -23. Empty text also ends here and gives 0.
    if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) return static_cast<unsigned char>(text[0]);
    return wc;
}

}  // namespace

// Leaves the parse's counters alone, so a caller that means failure must count it, as the Parser
// constructor does.
void parserReport(int type, const char* file, int line, const char* format, ...) {
    va_list args;
    va_start(args, format);
    append(type, file, line, formatted(format, args));
    va_end(args);
}

void parserError(const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportCurrent(parserErrorType, format, args);
    va_end(args);
}

void parserWarning(const char* format, ...) {
    va_list args;
    va_start(args, format);
    reportCurrent(parserWarningType, format, args);
    va_end(args);
}

// The text goes through "%s" so that a percent sign in it is not read as a format.
void reportSyntaxError(const char* text) { parserError("%s", text); }

void parserOutOfMemory() { parserError("Out of memory"); }

void reportRegistrationProblem(int level, const char* file, int line, const char* app, const char* menu,
                               const char* item, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // Level 1 is a warning; every other value is an error.
    itemMessage(level == 1 ? parserWarningType : parserErrorType, file, line, app, menu, item, format, args);
    va_end(args);
}

// Returns a null-ended array holding the queue's own pointers, not copies. An empty queue gives an
// array with just the null; a null result means malloc failed, and then the queue is not cleared
// even if asked.
char** getParserErrors(int clear) {
    int count = ParserErrs.size();
    char** texts = static_cast<char**>(malloc(sizeof(char*) * (static_cast<size_t>(count) + 1)));
    if (texts == nullptr) return nullptr;
    int i = 0;
    ParserErrListIter it(ParserErrs);
    for (char* text = ++it; text != nullptr && i < count; text = ++it) texts[i++] = text;
    texts[i] = nullptr;
    if (clear) ParserErrs.clear();
    return texts;
}

void menuItemMessage(int type, const char* file, int line, const char* app, const char* menu, const char* item,
                     const char* format, ...) {
    va_list args;
    va_start(args, format);
    itemMessage(type, file, line, app, menu, item, format, args);
    va_end(args);
}

// Returns 0 to 3 warnings. A property is compared only when both definitions give it, and the
// stored value is never changed here.
int checkMenuItemAttributes(const char* file, int line, MenuItem* stored, int precedence, const char* mnemonic,
                            const char* accelerator) {
    if (stored == nullptr) return 0;
    int warnings = 0;
    // A negative precedence means none was given. With 3 stored, a new 5 warns "Precedence 5
    // ignored, already defined as 3".
    if (precedence >= 0 && stored->precedence() >= 0 && precedence != stored->precedence()) {
        itemMessageF(parserWarningType, file, line, stored, "Precedence %d ignored, already defined as %d",
                     precedence, stored->precedence());
        ++warnings;
    }
    if (mnemonic != nullptr && stored->mnemonic() != nullptr) {
        wchar_t given = firstCharacter(mnemonic);
        wchar_t kept = firstCharacter(stored->mnemonic());
        // Only the first characters count, so "Open" and "O" agree. An empty mnemonic yields 0 and
        // is not compared.
        if (given != 0 && kept != 0 && given != kept) {
            itemMessageF(parserWarningType, file, line, stored, "Mnemonic _%lc ignored; already defined as _%lc",
                         static_cast<wint_t>(given), static_cast<wint_t>(kept));
            ++warnings;
        }
    }
    if (accelerator != nullptr && stored->accelerator() != nullptr &&
        strcmp(accelerator, stored->accelerator()) != 0) {
        itemMessageF(parserWarningType, file, line, stored, "Accelerator '%s' ignored; already defined as '%s'",
                     accelerator, stored->accelerator());
        ++warnings;
    }
    return warnings;
}

int checkMenuItemFunction(const char* file, int line, MenuItem* stored, ItemFunction* function) {
    if (stored == nullptr || function == nullptr) return 0;
    ItemFuncList* functions = stored->functions();
    // An item without functions has no kind yet, so whichever comes first is accepted.
    if (functions == nullptr || functions->size() == 0) return 0;
    int existing = functions->kind();
    // More functions of the same kind are fine; only mixing kinds is an error.
    if (existing == function->kind) return 0;
    const char* text = existing == funcCascade   ? "Menu item previously defined as menu cascade with f.menu"
                       : existing == funcBuiltin ? "Menu item previously defined as internal function"
                                                 : "Menu item previously defined as action or shell command";
    itemMessageF(parserErrorType, file, line, stored, "%s", text);
    return 1;
}

const char* regText(int number, const char* fallback) { return _qzwMsg(7, number, fallback); }

// Type codes and message numbers run in different orders, type 1 using message 4, so one cannot be
// computed from the other.
const char* fieldTypeName(int type) {
    switch (type) {
    case 1: return regText(4, "Integer");
    case 2: return regText(1, "Boolean");
    case 3: return regText(2, "String");
    case 4: return regText(3, "Enumeration");
    default: return regText(5, "Undefined");
    }
}
