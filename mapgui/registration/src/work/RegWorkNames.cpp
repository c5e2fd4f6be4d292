// The name lists of the application records and the registration writer:
// field names of bindings and back, and copies of text arrays. Every result
// is a new malloc block the caller frees.
#include <stdlib.h>

#include "model/Atlas.h"
#include "model/Field.h"
#include "model/Globals.h"
#include "qztext.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "registration/RegWork.h"

namespace {

// Turns a field binding list into an array of names, turns such names back into bindings, and
// duplicates text arrays. The text arrays carry no count: they end with a null pointer, and
// copyStrings, fieldIdList and freeStrings walk up to it. Only names and ids pass through; the
// values of bindings do not.
const char unknownField[] = "<<unknown field>>";

}  // namespace

char** RegWork::fieldNames(QZwFieldBindList* bindings) {
    if (atlas == nullptr || bindings == nullptr || bindings->count <= 0 || bindings->fields == nullptr)
        return nullptr;
    int n = bindings->count;
    // One zeroed slot more than there are names: 3 bindings give 4 slots, the last being the end
    // mark. It also lets freeStrings stop at the first unfilled slot when a copy fails halfway.
    char** names = static_cast<char**>(calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
    if (names == nullptr)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        Field* field = atlas->getField(bindings->fields[i].field_id);
        // A field without a name keeps its place under the placeholder, so names[i] still belongs
        // to binding i.
        const char* name = field != nullptr && field->name() != nullptr ? field->name() : unknownField;
        names[i] = _QZstrdup(name);
        if (names[i] == nullptr) {
            freeStrings(names);
            return nullptr;
        }
    }
    return names;
}

QZwFieldBindList* RegWork::fieldIdList(char** names) {
    if (names == nullptr || names[0] == nullptr || atlas == nullptr)
        return nullptr;
    int n = 0;
    while (names[n] != nullptr)
        ++n;
    auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
    if (list == nullptr)
        return nullptr;
    list->fields = static_cast<QZwFieldBinding*>(calloc(static_cast<size_t>(n), sizeof(QZwFieldBinding)));
    if (list->fields == nullptr) {
        free(list);
        return nullptr;
    }
    list->count = n;
    for (int i = 0; i < n; ++i) {
        Field* field = atlas->getField(static_cast<const char*>(names[i]));
        // A name the atlas does not find stays in the list with id 0, so the count still equals
        // the number of names.
        list->fields[i].field_id = field != nullptr ? field->fieldId() : 0;
        list->fields[i].field_val = nullptr;
    }
    return list;
}

char** RegWork::copyStrings(char** strings) {
    if (strings == nullptr)
        return nullptr;
    int n = 0;
    while (strings[n] != nullptr)
        ++n;
    // An empty array gives a one-slot array holding just the end mark, not null; fieldIdList
    // returns null for the same input.
    char** copy = static_cast<char**>(calloc(static_cast<size_t>(n) + 1, sizeof(char*)));
    if (copy == nullptr)
        return nullptr;
    for (int i = 0; i < n; ++i) {
        copy[i] = _QZstrdup(strings[i]);
        if (copy[i] == nullptr) {
            freeStrings(copy);
            return nullptr;
        }
    }
    return copy;
}

void RegWork::freeStrings(char** strings) {
    if (strings == nullptr)
        return;
    for (char** s = strings; *s != nullptr; ++s)
        free(*s);
    free(strings);
}
