// The meaning of field registrations: each declared field is checked against
// the object database, and what is missing is created there.
#include <stdlib.h>
#include <string.h>

#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "qzwdb.h"
#include "registration/Parser.h"
#include "ParseInternal.h"

namespace regparse {

namespace {

Parser* P() { return Parser::current; }

const char* fileOf(Parser* p) { return p->path != nullptr ? p->path : ""; }

// The library keeps only its latest error, so call this straight after the failing call, before
// another database call can replace the reason.
const char* errorText() { return QZwErrorMsg(QZwError()); }

// A negative result from the lookup means the field has no such value. In a verify-only parse both
// outcomes are just printed and the database is left as it is. Otherwise a missing value is
// created, and a failure on one name does not stop the names after it.
void checkEnumerations(Parser* p) {
    QZwFieldInfo* field = p->field;
    for (int i = 0; i < p->enumNameCount; ++i) {
        const char* name = p->enumNames[i];
        int value = QZwDbGetEnumValue(field->field_id, name);
        if (p->verifyOnly) {
            if (value < 0)
                verboseLine(60, "   Verified new enumeration value \"%s\"\n", name);
            else
                verboseLine(61, "   Verified enumeration value \"%s\" (%d)\n", name, value);
            continue;
        }
        if (value >= 0) {
            verboseLine(61, "   Verified enumeration value \"%s\" (%d)\n", name, value);
            continue;
        }
        // Each name is appended in a list of its own, so a failure can be reported against that
        // one name. The cast is there because the library's list holds non-const pointers.
        char* names[1] = {const_cast<char*>(name)};
        QZwEnumConstants one{1, names};
        // A successful append does not give the number the name received, so it is looked up
        // again. A name that still cannot be found counts as a failure too.
        if (QZwDbAppendEnumConstants(field->field_id, &one) != 0 ||
            (value = QZwDbGetEnumValue(field->field_id, name)) < 0) {
            parserError(regText(50, "Error setting enumeration value \"%s\" for field \"%s\": %s"), name,
                        field->field_name, errorText());
            continue;
        }
        verboseLine(62, "   Defined enumeration value \"%s\" (%d)\n", name, value);
    }
}

}  // namespace

// Takes over name: it is freed when the field exists, otherwise it becomes the name in ownField
// and lives until the next fieldOpen.
void fieldOpen(char* name) {
    Parser* p = P();
    Field* existing = atlas != nullptr ? atlas->getField(name) : nullptr;
    QZwFieldInfo* info = existing != nullptr ? existing->info() : nullptr;
    // The name left by the previous declaration must be freed before the next line wipes the only
    // pointer to it.
    free(p->ownField.field_name);
    p->ownField = QZwFieldInfo{};
    if (info != nullptr) {
        // This points at the cache's own record, not a copy. While fieldExists is set, fieldType
        // and fieldFlag therefore only compare and never write through it.
        p->field = info;
        p->fieldExists = 1;
        free(name);
    } else {
        p->ownField.field_name = name;
        p->field = &p->ownField;
        p->fieldExists = 0;
    }
    p->clearEnumNames();
}

void fieldType(int type) {
    Parser* p = P();
    if (!p->fieldExists)
        p->field->field_type = type;
    else if (p->field->field_type != type)
        parserError(regText(52, "Field \"%s\": Type mismatch"), p->field->field_name);
}

// For a new field the flags add up; for an existing one the flag must be present already. With
// flags 3, flag 2 passes (3 & 2 is 2) and flag 8 is reported (3 & 8 is 0). Flags the field has
// beyond those declared go unmentioned.
void fieldFlag(unsigned int flag) {
    Parser* p = P();
    if (!p->fieldExists) {
        p->field->field_flags |= flag;
        return;
    }
    if (p->field->field_flags & flag) return;
    const char* name = p->field->field_name;
    switch (flag) {
    case 1: parserError(regText(53, "Field \"%s\": not a LIST field."), name); break;
    case 2: parserError(regText(54, "Field \"%s\": not a NAME field."), name); break;
    case 8: parserError(regText(55, "Field \"%s\": not a LOCATE field."), name); break;
    case 16: parserError(regText(56, "Field \"%s\": not a GLOBAL DISPLAY field."), name); break;
    default: parserError(regText(57, "Field \"%s\": not a CAPABILITY field."), name); break;
    }
}

void enumCheck() {
    Parser* p = P();
    if (p->fieldExists && p->field->field_type != 4)
        parserError(regText(58, "Enumeration definition ignored; field \"%s\" is not an enumeration"),
                    p->field->field_name);
}

void enumName(char* name) {
    P()->addEnumName(name);
    free(name);
}

void fieldEnd() {
    Parser* p = P();
    QZwFieldInfo* field = p->field;
    if (field == nullptr) return;
    // From the first error on, nothing more is created.
    if (p->fieldExists || p->errors != 0) {
        if (p->errors == 0)
            verboseLine(47, "%s: Verified %s field \"%s\"\n", fileOf(p), fieldTypeName(field->field_type),
                        field->field_name);
    } else if (p->verifyOnly) {
        verboseLine(44, "%s: Verified new field \"%s\"\n", fileOf(p), field->field_name);
    } else {
        Field* made = atlas != nullptr ? atlas->createField(field->field_name, field->field_type, field->field_flags)
                                       : nullptr;
        if (made != nullptr && made->info() != nullptr) {
            // Move on to the created record: the enumeration step below needs its field_id, which
            // the parsed ownField never had.
            p->field = field = made->info();
            verboseLine(46, "%s: Created %s field \"%s\"\n", fileOf(p), fieldTypeName(field->field_type),
                        field->field_name);
        } else {
            parserError(regText(45, "Cannot create %s field \"%s\": %s"), fieldTypeName(field->field_type),
                        field->field_name, errorText());
        }
    }
    // The error count is read again here, since the creation above may just have failed. Names
    // collected for a field of another type are dropped without being used.
    if (field->field_type == 4 && p->errors == 0 && p->enumNameCount > 0) checkEnumerations(p);
    p->clearEnumNames();
    p->field = nullptr;
    p->fieldExists = 0;
}

}  // namespace regparse
