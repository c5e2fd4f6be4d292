/*
 * Builds and looks up symbol classes, which own their name, their types and their capability
 * bindings. Types take the class's capabilities when they are constructed, so capabilities have to
 * be in place before types are made, including the "Generic" one that setVariety creates. Lookups
 * walk the global symbolClasses list and compare class names exactly. Allocation failures end the
 * program through outOfMemory.
 */
#include "model/SymbolClass.h"

#include <cstring>
#include <new>

#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "model/SymbolType.h"
#include "CapabilityMerge.h"
#include "objdialogs/FieldBinding.h"
#include "widgets/Qzmap.h"

void mergeCapabilities(FieldBindList* into, const QZwFieldBindList* bindings) {
    FieldBindList incoming(bindings);
    // The merge copies only values marked as changed, and capabilities given
    // later are meant to win.
    FieldBindListIter it(&incoming);
    for (FieldBinding* b; (b = it++) != nullptr;) {
        if (b->value()) b->value()->setModified(true);
    }
    into->merge(&incoming, true, false);
}

SymbolClass::SymbolClass() = default;

SymbolClass::SymbolClass(const char* name, const QzmapShapeDesc* shape) {
    setName(name);
    if (shape) shape_ = QzmapRegisterShape(name, shape);
}

// The class owns its types: a type passed to addType must not be deleted elsewhere while it is
// listed.
SymbolClass::~SymbolClass() {
    deleteString(name_);
    delete capabilities_;
    SymbolListIter it(typeList_);
    for (SymbolType* t; (t = it++) != nullptr;) delete t;
    typeList_.clear();
}

// Copies before freeing, so passing the class's own current name works.
void SymbolClass::setName(const char* name) {
    char* copy = copyString(name);
    deleteString(name_);
    name_ = copy;
}

// The first call wins; later ones change nothing, so "Generic" is made once. Variety 1 goes
// through the line constructor, which registers a connection type, while other varieties get
// picture 0.
void SymbolClass::setVariety(int variety) {
    if (varietySet_) return;
    variety_ = variety;
    varietySet_ = 1;
    SymbolType* generic = variety == 1 ? new (std::nothrow) SymbolType("Generic", this, variety, 0, 0, 0, 0, nullptr)
                                       : new (std::nothrow) SymbolType("Generic", this, variety, 0);
    if (!generic) outOfMemory("SymbolClass::setVariety");
    // "Generic" leads the class even when types were added before.
    static_cast<_List&>(typeList_).insert(generic, 1);
}

void SymbolClass::addType(SymbolType* type) { addSymbolType(&typeList_, type); }

void SymbolClass::addCapabilities(QZwFieldBindList* bindings) {
    if (capabilities_) {
        mergeCapabilities(capabilities_, bindings);
        return;
    }
    capabilities_ = new (std::nothrow) FieldBindList(bindings);
    if (!capabilities_) outOfMemory("SymbolClass::addCapabilities");
}

const char* SymbolClass::name() const { return name_; }
int SymbolClass::shape() const { return shape_; }
int SymbolClass::variety() const { return variety_; }
SymbolList* SymbolClass::typeList() { return &typeList_; }
FieldBindList* SymbolClass::capabilities() const { return capabilities_; }

// Takes a class name or a full type name: "Net:Router" compares 3 characters and finds "Net". The
// length test keeps "Network" from matching.
SymbolClass* findSymbolClass(const char* name) {
    if (!name || !symbolClasses) return nullptr;
    const char* colon = strchr(name, ':');
    size_t len = colon ? static_cast<size_t>(colon - name) : strlen(name);
    SymbolClassListIter it(symbolClasses);
    for (SymbolClass* c; (c = it++) != nullptr;) {
        const char* n = c->name();
        if (n && strlen(n) == len && strncmp(n, name, len) == 0) return c;
    }
    return nullptr;
}

void addSymbolClass(SymbolClassList* list, SymbolClass* symbolClass) {
    if (!list || !symbolClass || list->isIn(symbolClass)) return;
    list->insert(symbolClass);
}
