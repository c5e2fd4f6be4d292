/*
 * Builds symbol types, registers their pictures with the map widget and finds types by their
 * "class:type" name. Each constructor runs init first, which records the class, takes the class's
 * capabilities and builds both names, and then settles the picture. Lookups go from the global
 * symbolClasses list into each matching class's own type list, so a type can be found only after
 * it has been added to a class there.
 */
#include "model/SymbolType.h"

#include <cstring>
#include <new>

#include "CapabilityMerge.h"
#include "appmgr/AppManager.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/SymbolClass.h"
#include "objdialogs/FieldBinding.h"
#include "widgets/Qzmap.h"

namespace {

// The widget answers 1 + index, or a negative value when it could not
// register; a failed registration draws the widget's default (0).
int pictureOf(int registered) { return registered > 0 ? registered : 0; }

}  // namespace

// The capabilities are taken from the class as they stand now; bindings added to the class later
// do not reach this type. symbolClass_ has to be set before setName, which reads the class name
// from it.
void SymbolType::init(const char* name, SymbolClass* symbolClass, int variety) {
    symbolClass_ = symbolClass;
    variety_ = variety;
    FieldBindList* classCaps = symbolClass ? symbolClass->capabilities() : nullptr;
    capabilities_ = classCaps ? classCaps->capabilityBindList() : nullptr;
    setName(name);
}

SymbolType::SymbolType(const char* name, SymbolClass* symbolClass, int variety, int picture) {
    init(name, symbolClass, variety);
    picture_ = picture;
}

SymbolType::SymbolType(const char* name, SymbolClass* symbolClass, int variety, int lineStyle, int lineWidth,
                       int dashOffset, int dashCount, const char* dashList) {
    init(name, symbolClass, variety);
    picture_ = pictureOf(QzmapRegisterConnType(name, lineStyle, lineWidth, dashOffset, dashCount, dashList));
}

// Without a description nothing is registered and the picture stays 0.
SymbolType::SymbolType(const char* name, SymbolClass* symbolClass, int variety, Display* display,
                       const QzmapIconTypeDesc* desc) {
    init(name, symbolClass, variety);
    picture_ = desc ? pictureOf(QzmapRegisterIconType(display, name, desc)) : 0;
}

SymbolType::SymbolType(const char* name, SymbolClass* symbolClass, int variety, Display* display,
                       const char* fileBase, int numSizes, const unsigned char* sizes, int cursorSize) {
    init(name, symbolClass, variety);
    QzmapIconTypeDesc desc;
    desc.fileBase = const_cast<char*>(fileBase);
    desc.numSizes = numSizes;
    desc.sizes = const_cast<unsigned char*>(sizes);
    desc.cursorSize = cursorSize;
    picture_ = pictureOf(QzmapRegisterIconType(display, name, &desc));
}

SymbolType::~SymbolType() {
    deleteString(name_);
    deleteString(fullName_);
    FieldBindList::freeBindList(capabilities_);
}

// Builds the full name from the class name at this moment: "Net" and "Router" need 3 + 1 + 6 + 1 =
// 11 bytes for "Net:Router" and its terminator. A missing class or type name counts as empty,
// giving ":Router" or "Net:". The old strings are freed only after the new ones exist, so the
// type's own name may be passed in.
void SymbolType::setName(const char* name) {
    char* copy = copyString(name);
    const char* cls = symbolClass_ && symbolClass_->name() ? symbolClass_->name() : "";
    const char* type = copy ? copy : "";
    size_t n = strlen(cls) + 1 + strlen(type) + 1;
    char* full = new (std::nothrow) char[n];
    if (!full) outOfMemory("SymbolType::setName");
    strcpy(full, cls);
    strcat(full, ":");
    strcat(full, type);
    deleteString(name_);
    deleteString(fullName_);
    name_ = copy;
    fullName_ = full;
}

// Takes ownership of the bindings: they are either kept as the type's list or freed after merging,
// so the caller must not use or free them afterwards. SymbolClass::addCapabilities differs, as it
// does not free its argument.
void SymbolType::addCapabilities(QZwFieldBindList* bindings) {
    if (!capabilities_) {
        capabilities_ = bindings;
        return;
    }
    FieldBindList merged(capabilities_);
    mergeCapabilities(&merged, bindings);
    QZwFieldBindList* list = merged.capabilityBindList();
    FieldBindList::freeBindList(capabilities_);
    // The list was handed over, as when the type had none.
    FieldBindList::freeBindList(bindings);
    // The replacement list was taken from the merge before the old one was freed.
    capabilities_ = list;
}

const char* SymbolType::name() const { return name_; }
const char* SymbolType::fullName() const { return fullName_; }
int SymbolType::picture() const { return picture_; }
SymbolClass* SymbolType::symbolClass() const { return symbolClass_; }
QZwFieldBindList* SymbolType::capabilities() const { return capabilities_; }
int SymbolType::variety() const { return variety_; }
int SymbolType::defaultStatusSource() const { return defaultStatusSource_; }
void SymbolType::setDefaultStatusSource(int source) { defaultStatusSource_ = source; }
int SymbolType::defaultLayout() const { return defaultLayout_; }
void SymbolType::setDefaultLayout(int layout) { defaultLayout_ = layout; }

// Splits at the first colon, so "Net:A:B" means type "A:B" of class "Net", and a name without a
// colon finds nothing. The search goes on after a matching class that lacks the type, in case
// another class has the same name.
SymbolType* findSymbolType(const char* fullName) {
    if (!fullName || !symbolClasses) return nullptr;
    const char* colon = strchr(fullName, ':');
    if (!colon) return nullptr;
    size_t classLen = static_cast<size_t>(colon - fullName);
    const char* typeName = colon + 1;
    SymbolClassListIter classes(symbolClasses);
    for (SymbolClass* c; (c = classes++) != nullptr;) {
        const char* n = c->name();
        if (!n || strlen(n) != classLen || strncmp(n, fullName, classLen) != 0) continue;
        SymbolListIter types(c->typeList());
        for (SymbolType* t; (t = types++) != nullptr;) {
            if (t->name() && strcmp(t->name(), typeName) == 0) return t;
        }
    }
    return nullptr;
}

// Answers null until the application manager exists, even for a known type.
SymbolType* symbolTypeByName(const char* fullName) {
    if (!appmgr) return nullptr;
    return findSymbolType(fullName);
}

// Consumes desc and its two arrays, which must come from new and new[], even when the class is
// unknown and null is returned. The new type belongs to its class, so the caller must not delete
// it.
SymbolType* createSymbolType(const char* className, const char* typeName, QzmapIconTypeDesc* desc) {
    SymbolClass* c = findSymbolClass(className);
    SymbolType* type = nullptr;
    if (c) {
        type = new (std::nothrow) SymbolType(typeName, c, c->variety(), disp, desc);
        if (!type) outOfMemory("createSymbolType");
        c->addType(type);
    }
    if (desc) {
        delete[] desc->fileBase;
        delete[] desc->sizes;
        delete desc;
    }
    return type;
}

// Looks only at the first class of variety 1. Its first type is normally the "Generic" one, which
// setVariety puts at the front.
SymbolType* defaultConnSymbolType() {
    if (!symbolClasses) return nullptr;
    SymbolClassListIter it(symbolClasses);
    for (SymbolClass* c; (c = it++) != nullptr;) {
        if (c->variety() == 1) {
            SymbolListIter types(c->typeList());
            return types++;
        }
    }
    return nullptr;
}

// Only the same pointer counts as a duplicate. Two types with equal names can both be listed, and
// findSymbolType then returns the one it meets first.
void addSymbolType(SymbolList* list, SymbolType* type) {
    if (!list || !type || list->isIn(type)) return;
    list->insert(type);
}
