// One parse of one registration: its state, its stacks, the process-wide
// tables every parse fills, and the list of the bitmap directory's files.
#include "registration/Parser.h"

#include <errno.h>
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <new>

#include "appmgr/Command.h"
#include "appmgr/PathManager.h"
#include "model/Containers.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "registration/Enrollment.h"
#include "registration/Symtab.h"
#include "ParseInternal.h"

// Constructing a Parser runs the whole parse: it creates the process-wide tables if they are
// missing, opens a text, a file or stdin, and hands the stream to the scanner and the generated
// parser. While that runs, values collect on the push and add stacks and leave through the take
// methods, which pass ownership to the caller. Message functions find the running parse through
// current, and the count they keep in errors decides succeeded. reset gives the next application
// block a new symbol table, and the destructor frees what was not taken while leaving the
// process-wide tables in place.
int Parser::started = 0;
Parser* Parser::current = nullptr;
Symtab* Parser::Gsyms = nullptr;
SymbolClassList* Parser::symClasses = nullptr;
AppList* Parser::apps = nullptr;
char** Parser::bitmapDir = nullptr;
int Parser::bitmapDirSize = 0;
int Parser::numBitmaps = 0;

namespace {

// Placed first in the list, so bitmapDir is non-null after a load even when the directory is
// missing or empty.
const char bitmapMarker[] = "<<BITMAPS>>";

// Returns non-zero when memory runs out. The array grows by 50 slots, so the 51st entry takes it
// from 50 to 100; a failed realloc leaves the old array and its size valid.
int appendBitmap(const char* path) {
    if (Parser::numBitmaps >= Parser::bitmapDirSize) {
        int size = Parser::bitmapDirSize + 50;
        void* grown = realloc(Parser::bitmapDir, sizeof(char*) * static_cast<size_t>(size));
        if (grown == nullptr) return 1;
        Parser::bitmapDir = static_cast<char**>(grown);
        Parser::bitmapDirSize = size;
    }
    // ftw owns the path it passes to its callback, so the list needs its own copy.
    char* copy = strdup(path);
    if (copy == nullptr) return 1;
    Parser::bitmapDir[Parser::numBitmaps++] = copy;
    return 0;
}

// The trace level: the first character of YYDEBUG when it is a digit.
int traceLevel() {
    const char* value = getenv("YYDEBUG");
    if (value != nullptr && value[0] >= '0' && value[0] <= '9') return value[0] - '0';
    return 0;
}

}  // namespace

// Callback for ftw, where zero continues the walk and anything else ends it, so a failed append
// stops the listing. FTW_F can also cover devices and pipes, hence the S_ISREG test.
int addDir(const char* path, const struct stat* status, int type) {
    (void)status;
    if (type != FTW_F) return 0;
    struct stat st;
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    return appendBitmap(path);
}

// A non-null bitmapDir means an earlier parse has already loaded the list, so the directory is not
// walked again.
void Parser::loadBitmapDir() {
    if (bitmapDir != nullptr) return;
    if (appendBitmap(bitmapMarker) != 0) return;
    const char* directory = pathmgr != nullptr ? pathmgr->directory(bitmapPath) : nullptr;
    // ftw descends into subdirectories and may hold up to 16 directories open. Its result is not
    // used: a walk that stops early leaves the entries found so far.
    if (directory != nullptr) ftw(directory, addDir, 16);
}

Parser::Parser(const char* source, int kind, int verbose, int verifyOnly, int wantBitmaps)
    : kind(kind), verbose(verbose), verifyOnly(verifyOnly) {
    // Set before anything can fail, because parserError and parserWarning count into the parse
    // that current names.
    current = this;
    if (Gsyms == nullptr) Gsyms = new (std::nothrow) Symtab;
    if (symClasses == nullptr) symClasses = new (std::nothrow) SymbolClassList;
    if (apps == nullptr) apps = new (std::nothrow) AppList;
    if (Gsyms == nullptr || symClasses == nullptr || apps == nullptr) return;
    if (wantBitmaps) {
        loadBitmapDir();
        // The marker alone would have made the list non-null, so null here means that memory ran
        // out.
        if (bitmapDir == nullptr) return;
    }
    localSyms = new (std::nothrow) Symtab;
    if (localSyms == nullptr) return;

    if (kind == parseStringExpression || kind == parseAppText) {
        // A text parses exactly as a file of the same content would.
        static char empty[1] = "";
        const char* text = source != nullptr ? source : "";
        size_t length = strlen(text);
        // fmemopen may refuse a length of zero, so empty text opens a one-byte buffer and the next
        // line reads that byte away, leaving the stream at its end. The text is not copied, which
        // is enough because parsing finishes inside this constructor.
        input = length > 0 ? fmemopen(const_cast<char*>(text), length, "r") : fmemopen(empty, 1, "r");
        if (input != nullptr && length == 0) (void)fgetc(input);
    } else if (source == nullptr) {
        input = stdin;
    } else {
        path = strdup(source);
        if (path != nullptr) input = fopen(source, "r");
    }
    if (input == nullptr) {
        // A file listed but not opened is named, so that its definitions
        // are not missed without a word.
        if (path != nullptr)
            parserReport(parserErrorType, path, 0, "Cannot open the registration: %s", strerror(errno));
        // parserReport only queues the message, so the error is counted by hand. With no path, as
        // when a text stream fails to open, the count is the only trace.
        ++errors;
        return;
    }
    scannerRestart(input);
    zrregdebug = traceLevel();
    try {
        // The return value is not used: a failure that is not counted in errors would pass as
        // success.
        zrregparse();
    } catch (const ScannerFailure& failure) {
        // An exception leaving the constructor would skip the destructor and leave current
        // pointing at a dead object. Reporting it here also counts it as an error.
        parserError("%s", failure.what());
    }
    succeeded = errors == 0 ? 1 : 0;
}

namespace {

// What a statement left half made when the input ended or an error cut it
// short before its closing action handed it on: a command, an enrolment, a
// field enrolment, a value and the bindings not taken yet.
void releasePending(Parser& p) {
    delete p.command;
    p.command = nullptr;
    delete p.enrollment;
    p.enrollment = nullptr;
    // The sink is a shared stand-by object and not this parse's to free, so the pointer is merely
    // dropped. Any other field gives up its label first, then itself.
    if (p.enrolledField != regparse::sinkEnrolledField()) {
        if (p.enrolledField != nullptr) free(p.enrolledField->label_);
        delete p.enrolledField;
    }
    p.enrolledField = nullptr;
    QZwDbFreeFieldValue(p.pendingValue);
    p.pendingValue = nullptr;
    p.clearBindings();
}

}  // namespace

// Contents go before their containers: releasePending frees the values inside bindings, and
// clearEnumNames the names, before the arrays are freed. stdin stays open for the process.
Parser::~Parser() {
    if (input != nullptr && input != stdin) fclose(input);
    input = nullptr;
    releasePending(*this);
    clearStrings();
    clearEnumNames();
    free(enumNames);
    free(bindings);
    free(fileBase);
    free(ownField.field_name);
    // Input that ends inside an application block leaves its records here.
    releaseUnheldRecords(localSyms);
    delete localSyms;
    free(path);
    if (current == this) current = nullptr;
}

// ---- stacks -------------------------------------------------------------------------

void Parser::clearStrings() {
    for (int i = 0; i < stringCount; ++i) free(strings[i]);
    stringCount = 0;
}

// Stores a copy. Null text is ignored, and so is text arriving once parserStringSlots - 1 strings
// are held, so the last slot is never filled.
void Parser::pushString(const char* text) {
    if (stringCount >= parserStringSlots - 1 || text == nullptr) return;
    char* copy = strdup(text);
    if (copy == nullptr) {
        parserOutOfMemory();
        return;
    }
    strings[stringCount++] = copy;
}

// Returns the strings in reverse order of pushing, ended by a null: pushing c, b, a yields a, b,
// c. The caller then owns the array and the strings. If malloc fails, they stay on the stack for
// clearStrings.
char** Parser::takeStrings() {
    char** lines = static_cast<char**>(malloc(sizeof(char*) * (static_cast<size_t>(stringCount) + 1)));
    if (lines == nullptr) return nullptr;
    for (int i = 0; i < stringCount; ++i) lines[i] = strings[stringCount - 1 - i];
    lines[stringCount] = nullptr;
    stringCount = 0;
    return lines;
}

void Parser::clearPoints() { pointCount = 0; }

void Parser::pushPoint(int x, int y) {
    if (pointCount >= parserPointSlots) return;
    points[pointCount].x = static_cast<short>(x);
    points[pointCount].y = static_cast<short>(y);
    ++pointCount;
}

// Reverses the points like takeStrings but leaves pointCount alone, so the caller can still read
// how many there are. The extra element keeps the size above zero, so null means only that memory
// ran out.
XPoint* Parser::takePoints() {
    XPoint* taken = static_cast<XPoint*>(malloc(sizeof(XPoint) * (static_cast<size_t>(pointCount) + 1)));
    if (taken == nullptr) return nullptr;
    for (int i = 0; i < pointCount; ++i) taken[i] = points[pointCount - 1 - i];
    return taken;
}

void Parser::clearDashes() { dashCount = 0; }

// Only the low byte is kept, so 300 is stored as 44. Dashes beyond parserDashSlots are ignored.
void Parser::pushDash(int n) {
    if (dashCount >= parserDashSlots) return;
    dashes[dashCount++] = static_cast<unsigned char>(n & 0xff);
}

unsigned char* Parser::takeDashes() {
    unsigned char* taken = static_cast<unsigned char*>(malloc(static_cast<size_t>(dashCount) + 1));
    if (taken == nullptr) return nullptr;
    for (int i = 0; i < dashCount; ++i) taken[i] = dashes[dashCount - 1 - i];
    return taken;
}

void Parser::clearBindings() {
    // Values not taken with the bindings are nobody's once dropped.
    for (int i = 0; i < bindingCount; ++i) QZwDbFreeFieldValue(bindings[i].field_val);
    bindingCount = 0;
}

// Copies the struct but not what it points to: once added, field_val belongs to the stack and
// clearBindings frees it. If growing fails, nothing is added.
void Parser::addBinding(const QZwFieldBinding* binding) {
    if (binding == nullptr) return;
    if (bindingCount >= bindingCapacity) {
        int capacity = bindingCapacity + parserBindingStep;
        void* grown = realloc(bindings, sizeof(QZwFieldBinding) * static_cast<size_t>(capacity));
        if (grown == nullptr) {
            parserOutOfMemory();
            return;
        }
        bindings = static_cast<QZwFieldBinding*>(grown);
        bindingCapacity = capacity;
    }
    bindings[bindingCount++] = *binding;
}

// Null means either no bindings or no memory; only the second reports an error and keeps the
// bindings on the stack.
QZwFieldBindList* Parser::takeBindings() {
    if (bindingCount == 0) return nullptr;
    QZwFieldBindList* list = static_cast<QZwFieldBindList*>(malloc(sizeof(QZwFieldBindList)));
    QZwFieldBinding* copy =
        static_cast<QZwFieldBinding*>(malloc(sizeof(QZwFieldBinding) * static_cast<size_t>(bindingCount)));
    if (list == nullptr || copy == nullptr) {
        free(list);
        free(copy);
        parserOutOfMemory();
        return nullptr;
    }
    memcpy(copy, bindings, sizeof(QZwFieldBinding) * static_cast<size_t>(bindingCount));
    list->count = bindingCount;
    list->fields = copy;
    // The values now belong to the list, and a zero count keeps clearBindings from freeing them.
    bindingCount = 0;
    return list;
}

void Parser::clearEnumNames() {
    for (int i = 0; i < enumNameCount; ++i) free(enumNames[i]);
    enumNameCount = 0;
}

void Parser::addEnumName(const char* name) {
    if (name == nullptr) return;
    if (enumNameCount >= enumNameCapacity) {
        int capacity = enumNameCapacity + parserBindingStep;
        void* grown = realloc(enumNames, sizeof(char*) * static_cast<size_t>(capacity));
        if (grown == nullptr) {
            parserOutOfMemory();
            return;
        }
        enumNames = static_cast<char**>(grown);
        enumNameCapacity = capacity;
    }
    char* copy = strdup(name);
    if (copy == nullptr) {
        parserOutOfMemory();
        return;
    }
    enumNames[enumNameCount++] = copy;
}

void Parser::reset() {
    // The application's table goes with this block: what the application
    // did not take (all of it after an error) is nobody's.
    Symtab* done = localSyms;
    // Must come before the assignments below, which would otherwise overwrite the only pointers to
    // half-made objects.
    releasePending(*this);
    symbolClass = nullptr;
    symbolType = nullptr;
    clearStrings();
    clearPoints();
    clearDashes();
    clearBindings();
    clearEnumNames();
    lineStyle = 0;
    bindingField = 0;
    pendingValue = nullptr;
    capabilityField = nullptr;
    enrolledFieldInfo = nullptr;
    free(fileBase);
    fileBase = nullptr;
    sizeCount = 0;
    cursorIndex = 0;
    memset(sizes, 0, sizeof sizes);
    cursorSize = 0;
    scale = 0;
    statusSource = -1;
    layout = -1;
    app = nullptr;
    parentApp = nullptr;
    command = nullptr;
    // These pointers are dropped without deleting anything; the table's records are settled by
    // releaseUnheldRecords below.
    menuBarItem = nullptr;
    menuItem = nullptr;
    tool = nullptr;
    action = nullptr;
    function = nullptr;
    menu = nullptr;
    bitmapLabel = 0;
    inObjectMenu = 0;
    enrollment = nullptr;
    enrollKind = 0;
    enrolledField = nullptr;
    lastEntry = nullptr;
    Symtab* fresh = new (std::nothrow) Symtab;
    // Has to run while the table still has its entries, since they are the way to the records.
    releaseUnheldRecords(done);
    if (fresh == nullptr) {
        // The old table goes on empty: what it kept is the application's.
        forgetEntries(done);
        parserOutOfMemory();
        return;
    }
    delete done;
    localSyms = fresh;
}

int Parser::checkMenuItemAttributes(MenuItem* stored, int precedence, const char* mnemonic,
                                    const char* accelerator) {
    const char* file = kind == parseStringExpression || kind == parseAppText ? nullptr : path;
    int n = ::checkMenuItemAttributes(file, file != nullptr ? line : 0, stored, precedence, mnemonic, accelerator);
    warnings += n;
    return n;
}

int Parser::checkMenuItemFunction(MenuItem* stored, ItemFunction* entry) {
    const char* file = kind == parseStringExpression || kind == parseAppText ? nullptr : path;
    int n = ::checkMenuItemFunction(file, file != nullptr ? line : 0, stored, entry);
    // A conflict counts as an error, so it alone makes the parse fail.
    errors += n;
    return n;
}
