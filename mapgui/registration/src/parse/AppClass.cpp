// The meaning of symbol registrations: symbol classes with their outlines,
// symbol types with their bitmap sizes and line patterns, and capabilities.
#include <ftw.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>

#include "appmgr/PathManager.h"
#include "model/Containers.h"
#include "qzwdb.h"
#include "registration/MetaSymbols.h"
#include "registration/Parser.h"
#include "registration/Symtab.h"
#include "ParseInternal.h"

namespace regparse {

namespace {

// Builds symbol classes and symbol types from registration statements and files them in the global
// symbol table. Statements gather outline points, capabilities, sizes, dashes and layout on the
// current parser, and classEnd or typeEnd moves them into the finished object and then resets the
// parser. Class statements go to a sink when the class is a duplicate or can't be made. Types find
// their picture sizes by matching file names, either in the built-in bitmap list or by walking a
// directory.
Parser* P() { return Parser::current; }

// Gives outline statements a target even when no class is open.
MetaSymbolClass* currentClass() { return P()->symbolClass != nullptr ? P()->symbolClass : sinkClass(); }

void appendCapability(const QZwFieldInfo* info, QZwFieldValue* value) {
    // A value that couldn't be allocated adds no binding.
    if (value == nullptr) return;
    QZwFieldBinding binding{info->field_id, value};
    P()->addBinding(&binding);
}

// Sizes found for the file base, ascending, without repeats.
void addSize(int size) {
    Parser* p = P();
    // Sizes are stored in one byte, so just the low eight bits are kept, and the comparisons below
    // use that stored form.
    unsigned char s = static_cast<unsigned char>(size & 0xff);
    if (p->sizeCount >= parserMaxSizes) return;
    int i = 0;
    while (i < p->sizeCount && p->sizes[i] < s) ++i;
    if (i < p->sizeCount && p->sizes[i] == s) return;
    // Opens a gap for the new size; source and target overlap, so memcpy would not do. Adding 24
    // to 16 and 32 stops at index 1 and moves one byte, giving 16, 24, 32.
    memmove(p->sizes + i + 1, p->sizes + i, static_cast<size_t>(p->sizeCount - i));
    p->sizes[i] = s;
    ++p->sizeCount;
}

// A picture file's base name: it ends in "p" and holds a second "."; the
// size is the number between its first and second ".".
void takeSizeOf(const char* baseName) {
    size_t n = strlen(baseName);
    if (n == 0 || baseName[n - 1] != 'p') return;
    const char* first = strchr(baseName, '.');
    if (first == nullptr) return;
    const char* second = strchr(first + 1, '.');
    if (second == nullptr) return;
    // For "tank.24.bp" the text between the two dots is "24", so 24 is added. "tank.bp" has no
    // second dot and was turned away above.
    addSize(atoi(std::string(first + 1, second).c_str()));
}

const char* baseNameOf(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// Shared through a global because ftw hands its callback no argument of the caller's own.
std::string absolutePrefix;  // the absolute file base and "." during a walk

int walkEntry(const char* path, const struct stat* status, int type) {
    // A non-zero return ends the walk; once the size table is full, further files can't add
    // anything.
    if (P()->sizeCount >= parserMaxSizes) return 1;
    if (type != FTW_F || status == nullptr || !S_ISREG(status->st_mode)) return 0;
    // The comparison covers the whole path. ftw also goes into subdirectories, and
    // "/maps/old/tank.24.bp" does not match the prefix "/maps/tank.".
    if (strncmp(path, absolutePrefix.c_str(), absolutePrefix.size()) == 0) takeSizeOf(baseNameOf(path));
    return 0;
}

// Starts the size list afresh, so no sizes remain from an earlier type. An empty or null base
// leaves it empty.
void collectSizes(const char* base) {
    Parser* p = P();
    p->sizeCount = 0;
    if (base == nullptr || *base == '\0') return;
    if (base[0] != '/') {
        // The added dot keeps "tank" from also matching "tank2.24.bp".
        std::string prefix = std::string(base) + ".";
        for (int i = 1; i < Parser::numBitmaps && p->sizeCount < parserMaxSizes; ++i) {
            const char* name = baseNameOf(Parser::bitmapDir[i]);
            if (strncmp(name, prefix.c_str(), prefix.size()) == 0) takeSizeOf(name);
        }
        return;
    }
    absolutePrefix = std::string(base) + ".";
    std::string directory(base, strrchr(base, '/'));
    // A base directly under the root, such as "/tank", leaves nothing before its last slash.
    if (directory.empty()) directory = "/";
    // The 16 limits how many directories ftw may hold open at once.
    ftw(directory.c_str(), walkEntry, 16);
}

}  // namespace

// ---- classes ------------------------------------------------------------------------------

void classOpen(char* name) {
    Parser* p = P();
    SymtabEntry* entry = Parser::Gsyms->define(name, symSymbolClass);
    // The sink stays in place for a duplicate or a failed definition, so the block's statements
    // can't change the class defined first.
    p->symbolClass = sinkClass();
    if (entry == nullptr) {
        parserOutOfMemory();
    } else if (entry->flags & symDefined) {
        parserWarning(regText(38, "SymbolClass \"%s\": Duplicate definition ignored"), entry->name);
    } else {
        verboseLine(39, "%s: Symbol class \"%s\"\n", p->path != nullptr ? p->path : "", entry->name);
        MetaSymbolClass* symbolClass = static_cast<MetaSymbolClass*>(entry->object);
        // If a type named this class earlier, typeEnd has already set its entry and name and
        // inserted it. Doing so again would put it in the list twice.
        if ((entry->flags & symReferenced) == 0) {
            symbolClass->entry = entry;
            symbolClass->setName(entry->name);
            Parser::symClasses->insert(symbolClass);
        }
        entry->flags |= symDefined;
        p->symbolClass = symbolClass;
    }
    p->clearBindings();
    free(name);
}

void classEnd() {
    Parser* p = P();
    MetaSymbolClass* symbolClass = currentClass();
    QZwFieldBindList* capabilities = p->takeBindings();
    if (symbolClass != sinkClass()) {
        // The counter is raised by arc and segment, so any accepted outline statement suppresses
        // the default square.
        if (symbolClass->shapeStatements == 0) {
            // The default outline: the square from (-1, -1) to (1, 1).
            static const XPoint square[] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
            symbolClass->setSegments(square, 4, 1);
        }
        // The value -1 means that no statement set it, and the class then keeps what it had. The
        // same holds for the layout below.
        if (p->statusSource != -1) symbolClass->defaultStatusSource = p->statusSource;
        if (capabilities != nullptr) symbolClass->addCapabilities(capabilities);
        if (p->layout != -1) symbolClass->defaultLayout = p->layout;
    }
    if (capabilities != nullptr) QZwDbFreeFieldBindList(capabilities);
    // Comes last because the status source and layout are still read from the parser above.
    p->reset();
}

void arc(XPoint origin, XPoint size, XPoint rotation) {
    Parser* p = P();
    // A scale of 0 counts as not yet given, so the scale statement has to precede the outline.
    if (p->scale == 0) {
        parserError("%s", regText(40, "Scale must be defined before Arc"));
        return;
    }
    currentClass()->addArc(origin, size, rotation, p->scale);
    ++currentClass()->shapeStatements;
}

void pointsStart() { P()->clearPoints(); }

void point(XPoint pt) { P()->pushPoint(pt.x, pt.y); }

void segment() {
    Parser* p = P();
    if (p->scale == 0) {
        parserError("%s", regText(41, "Scale must be defined before Segment"));
        // Points gathered for the refused segment must not run into the next one.
        p->clearPoints();
        return;
    }
    XPoint* points = p->takePoints();
    if (points == nullptr) {
        parserOutOfMemory();
        return;
    }
    // The count is still read from the parser after the points were taken, so clearPoints has to
    // wait until this call is done.
    currentClass()->setSegments(points, p->pointCount, p->scale);
    ++currentClass()->shapeStatements;
    free(points);
    p->clearPoints();
}

void variety(int v) { currentClass()->declaredVariety = v; }

// Kept on the parser rather than on a class, since both classEnd and typeEnd read it.
void statusSource(int s) { P()->statusSource = s; }

void layout(int l) { P()->layout = l; }

// ---- capabilities ------------------------------------------------------------------------

void capabilityFlag(char* name) {
    if (QZwFieldInfo* info = capabilityField(name)) {
        if (info->field_type != 2)
            parserError(regText(27, "\"%s\" is not a boolean capability field."), name);
        else
            appendCapability(info, newValue(0, 2, 1, 1));
    }
    free(name);
}

void capabilityText(char* name, char* value) {
    if (QZwFieldInfo* info = capabilityField(name)) {
        if (info->field_type != 4) {
            parserError(regText(25, "\"%s\" is not an enumerated type"), name);
        } else {
            // A negative answer means the field has no value of that name; the error quotes both
            // strings, so they are freed afterwards.
            int v = QZwDbGetEnumValue(info->field_id, value);
            if (v < 0)
                parserError(regText(26, "\"%s\" is not a valid enumerated value for field \"%s\""), value, name);
            else
                appendCapability(info, newValue(0, 4, v, 1));
        }
    }
    free(name);
    free(value);
}

void capabilityInteger(char* name, int n) {
    if (QZwFieldInfo* info = capabilityField(name)) {
        if (info->field_type != 2)
            parserError(regText(27, "\"%s\" is not a boolean capability field."), name);
        else if (n != 0 && n != 1)
            parserError(regText(37, "%d is not a valid value for boolean field \"%s\""), n, name);
        else
            appendCapability(info, newValue(0, 2, n, 1));
    }
    free(name);
}

// ---- types ----------------------------------------------------------------------------------

void typeStart() { P()->clearBindings(); }

// The parser takes over name and frees an earlier base. It stays as written until typeEnd, which
// looks for sizes and builds the full path from it.
void fileBase(char* name) {
    free(P()->fileBase);
    P()->fileBase = name;
}

// Cut to one byte like the stored sizes, so that typeEnd can compare the two directly.
void cursorSize(int n) { P()->cursorSize = static_cast<unsigned char>(n & 0xff); }

void lineStyle(int style) { P()->lineStyle = style; }

void dashesStart() { P()->clearDashes(); }

void dash(int n) { P()->pushDash(n); }

// Does the whole work of a type here, because its names arrive only at the end, after the
// statements that describe it. Both names are freed on every path.
void typeEnd(char* className, char* typeName) {
    Parser* p = P();
    QZwFieldBindList* capabilities = p->takeBindings();
    SymtabEntry* ce = Parser::Gsyms->define(className, symSymbolClass);
    // Types are keyed by class and type together, so "Unit:Tank" and "Ship:Tank" are different
    // entries. The type itself is given the short name below.
    std::string full = std::string(className != nullptr ? className : "") + ":" + (typeName != nullptr ? typeName : "");
    SymtabEntry* te = ce != nullptr ? Parser::Gsyms->define(full.c_str(), symSymbol) : nullptr;
    if (ce == nullptr || te == nullptr) {
        parserOutOfMemory();
    } else {
        MetaSymbolClass* symbolClass = static_cast<MetaSymbolClass*>(ce->object);
        // A type may come before its class, even in another file.
        if ((ce->flags & (symDefined | symReferenced)) == 0) {
            // Marks the class as known but not defined, which tells a later classOpen to fill it
            // without inserting it again.
            ce->flags |= symReferenced;
            symbolClass->entry = ce;
            symbolClass->setName(ce->name);
            Parser::symClasses->insert(symbolClass);
        }
        if (te->flags & symDefined) {
            parserWarning(regText(42, "SymbolType \"%s\": Duplicate definition ignored"), te->name);
        } else {
            verboseLine(43, "%s: Symbol type \"%s\"\n", p->path != nullptr ? p->path : "", te->name);
            te->flags |= symDefined;
            MetaSymbolType* type = static_cast<MetaSymbolType*>(te->object);
            type->entry = te;
            type->symbolClass_ = symbolClass;
            type->setName(typeName);
            type->setDefaultStatusSource(p->statusSource);
            type->setDefaultLayout(p->layout);
            if (capabilities != nullptr) {
                type->addCapabilities(capabilities);
                // The type has been given the list, so the free at the end must pass it by. A
                // duplicate type leaves the pointer set and its list is freed there.
                capabilities = nullptr;
            }
            type->lineStyle = p->lineStyle;
            free(type->dashes);
            type->dashes = p->takeDashes();
            // A count without an array would be wrong, so it becomes 0 when there are no dashes.
            type->dashCount = type->dashes != nullptr ? p->dashCount : 0;
            // Uses the base as written: a relative one is looked up in the built-in list, not in a
            // directory, so it must not have the bitmap directory added yet.
            collectSizes(p->fileBase);
            type->sizeCount = p->sizeCount;
            memcpy(type->sizes, p->sizes, sizeof type->sizes);
            // With sizes 16, 24, 32 and a cursor size of 24 the index becomes 1. If no size
            // matches, it stays at the first.
            type->cursorIndex = 0;
            for (int i = 0; i < p->sizeCount; ++i)
                if (p->sizes[i] == p->cursorSize) type->cursorIndex = i;
            free(type->fileBase);
            type->fileBase = nullptr;
            if (p->fileBase != nullptr) {
                const char* directory = pathmgr != nullptr ? pathmgr->directory(bitmapPath) : nullptr;
                // An absolute base is kept as it is, and so is a relative one when no bitmap
                // directory is known; otherwise the directory is put in front.
                std::string path = p->fileBase[0] == '/' || directory == nullptr
                                       ? std::string(p->fileBase)
                                       : std::string(directory) + "/" + p->fileBase;
                type->fileBase = strdup(path.c_str());
            }
            symbolClass->addType(type);
        }
    }
    if (capabilities != nullptr) QZwDbFreeFieldBindList(capabilities);
    free(className);
    free(typeName);
    // Everything the type needed from the parser has been copied or taken by now, so the next
    // block can start clean.
    p->reset();
}

}  // namespace regparse
