// Loading the symbol registrations: every file of the symbol directory is
// parsed, then the parsed classes and types become the map's symbol classes
// and types. A class that only a symbol type named, and no file defined,
// makes nothing; its types are reported.
#include <new>

#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "objdialogs/FieldBinding.h"
#include "registration/MetaSymbols.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "src/loading/RegFileList.h"
#include "widgets/Qzmap.h"

namespace {

// Last resort for the child layout, used when neither the symbol type nor its class sets one.
enum { defaultChildLayout = 2 };  // RowColumn

// A parsed class can exist merely because a type named it; only the symDefined flag on its symbol
// table entry shows that a definition was read. No entry counts as undefined.
bool isDefined(const MetaSymbolClass* parsed) {
    return parsed->entry != nullptr && (parsed->entry->flags & symDefined) != 0;
}

// A new library list with copies of the bindings; null for none.
QZwFieldBindList* copyBindings(QZwFieldBindList* list) {
    if (list == nullptr)
        return nullptr;
    FieldBindList copy(list);
    return copy.toBindList();
}

// Gives one message per parsed type, each naming the class and the type that is dropped. An
// undefined class without types passes without a message.
void reportUndefinedClass(MetaSymbolClass* parsed) {
    SymbolListIter it(parsed->typeList());
    for (SymbolType* t = it++; t != nullptr; t = it++) {
        if (dynamic_cast<MetaSymbolType*>(t) == nullptr)
            continue;
        parserReport(parserErrorType, nullptr, 0, "Undefined Symbol Class \"%s\". Symbol \"%s\" ignored\n",
                     parsed->name(), t->name());
    }
}

// The class's declared variety, not the type, picks the constructor: connections take a line style
// and dashes, everything else takes an icon's file base, sizes and cursor. Null means memory ran
// out.
SymbolType* makeType(SymbolClass* made, MetaSymbolClass* parsed, MetaSymbolType* type) {
    SymbolType* t;
    if (parsed->declaredVariety == metaConnectionClass)
        t = new (std::nothrow) SymbolType(type->name(), made, metaConnectionClass, type->lineStyle, 0, 0,
                                          type->dashCount,
                                          type->dashCount > 0 ? reinterpret_cast<const char*>(type->dashes) : nullptr);
    else
        t = new (std::nothrow) SymbolType(type->name(), made, metaIconClass, disp, type->fileBase, type->sizeCount,
                                          type->sizes, type->cursorIndex);
    if (t == nullptr)
        return nullptr;
    int source = type->defaultStatusSource();
    // A negative value means the type did not set it, and the class's value applies. Layout has
    // one more step: type -1 and class 3 give 3, while type -1 and class -1 give
    // defaultChildLayout, 2.
    t->setDefaultStatusSource(source >= 0 ? source : parsed->defaultStatusSource);
    int layout = type->defaultLayout();
    if (layout < 0)
        layout = parsed->defaultLayout >= 0 ? parsed->defaultLayout : defaultChildLayout;
    t->setDefaultLayout(layout);
    QZwFieldBindList* capabilities = copyBindings(type->capabilities());
    if (capabilities != nullptr)
        t->addCapabilities(capabilities);
    return t;
}

// The model's class for a defined parsed class, with its types; null when
// memory runs out.
SymbolClass* makeClass(MetaSymbolClass* parsed) {
    // Only an icon class is given a shape; a connection class is made with null in its place.
    SymbolClass* made;
    if (parsed->declaredVariety == metaConnectionClass) {
        made = new (std::nothrow) SymbolClass(parsed->name(), nullptr);
    } else {
        QzmapShapeDesc shape;
        shape.kind = parsed->shapeKind;
        shape.extent = parsed->shapeScale;
        shape.count = parsed->shapeCount;
        shape.data = static_cast<short*>(parsed->shapeData);
        made = new (std::nothrow) SymbolClass(parsed->name(), &shape);
    }
    if (made == nullptr)
        return nullptr;
    FieldBindList* classCapabilities = parsed->capabilities();
    if (classCapabilities != nullptr) {
        QZwFieldBindList* copy = classCapabilities->toBindList();
        if (copy != nullptr) {
            made->addCapabilities(copy);
            FieldBindList::freeBindList(copy);
        }
    }
    made->setVariety(parsed->declaredVariety);
    // The class's own default type takes the class's defaults.
    SymbolListIter own(made->typeList());
    if (SymbolType* generic = own()) {
        generic->setDefaultStatusSource(parsed->defaultStatusSource);
        generic->setDefaultLayout(parsed->defaultLayout >= 0 ? parsed->defaultLayout : defaultChildLayout);
    }
    SymbolListIter it(parsed->typeList());
    for (SymbolType* t = it++; t != nullptr; t = it++) {
        MetaSymbolType* type = dynamic_cast<MetaSymbolType*>(t);
        if (type == nullptr)
            continue;
        SymbolType* madeType = makeType(made, parsed, type);
        if (madeType == nullptr) {
            // Gives up the half-built class, since the caller receives null and could not free it.
            delete made;
            return nullptr;
        }
        made->addType(madeType);
    }
    return made;
}

}  // namespace

// Works in two stages, because a type in one file may name a class that a later file defines: only
// after all files are parsed is it known which classes stay undefined. Returns -1 only when memory
// runs out; parse errors are reported, not returned.
int AppManager::loadSymbols(int verbose, int checkOnly, int buildBitmapList) {
    const char* directory = pathmgr != nullptr ? pathmgr->directory(symbolPath) : nullptr;
    if (directory != nullptr)
        collectRegFiles(directory, "Symbol");
    for (int i = 0; i < regFileCount(); ++i) {
        { Parser parse(regFiles()[i], parseSymbolFile, verbose, checkOnly, buildBitmapList); }
        if (verbose)
            printRegErrors();
    }
    // Emptied before the checkOnly return, so no path leaves these files in the list for a later
    // load.
    clearRegFiles();
    if (checkOnly)
        return 0;
    if (Parser::symClasses != nullptr) {
        if (symbolClasses == nullptr)
            symbolClasses = new (std::nothrow) SymbolClassList;
        if (symbolClasses == nullptr)
            return -1;
        SymbolClassListIter it(Parser::symClasses);
        for (SymbolClass* c = it++; c != nullptr; c = it++) {
            MetaSymbolClass* parsed = dynamic_cast<MetaSymbolClass*>(c);
            if (parsed == nullptr)
                continue;
            if (!isDefined(parsed)) {
                reportUndefinedClass(parsed);
                continue;
            }
            SymbolClass* made = makeClass(parsed);
            // Classes added in earlier rounds stay in symbolClasses; a failure does not undo them.
            if (made == nullptr)
                return -1;
            addSymbolClass(symbolClasses, made);
        }
    }
    // In verbose mode errors were printed file by file. Otherwise they are printed together here,
    // after the undefined classes have been reported as well.
    if (!verbose)
        printRegErrors();
    return 0;
}
