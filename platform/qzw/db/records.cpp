// Making, copying and freeing the records that callers receive.
//
// A field value goes out as one malloc block holding the record, its list and
// its texts, so that callers may free it with one plain free(). The free call
// below tells such inner pointers from separately allocated ones (which
// callers put into records they build or change) by whether they lie inside
// the record's own block.
#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "internal.h"

namespace qzwdb {

// Asks for at least one byte, since calloc may answer a size of zero with null; a null result
// therefore means only that memory ran out, and the error is then set. Records start zeroed, so a
// pointer that is not filled in later is null and the free calls skip it.
void* zalloc(size_t n) {
    void* p = calloc(1, n ? n : 1);
    if (!p) fail(QZW_ERR_NO_MEMORY);
    return p;
}

// A null text gives null without an error, so a caller that must notice a failed copy has to test
// its source as well, as _QZwDbCopyFieldInfo does.
char* dupText(const char* text) {
    if (!text) return nullptr;
    char* t = strdup(text);
    if (!t) fail(QZW_ERR_NO_MEMORY);
    return t;
}

char* dupText(const std::string& text) { return dupText(text.c_str()); }

// An empty vector gives a list with count 0, not null; null means only that memory ran out. The
// two blocks made here are those that QZwDbFreeObjectIdList frees.
QZwObjectIdList* makeIdList(const std::vector<QZwObjectId>& ids) {
    auto* l = static_cast<QZwObjectIdList*>(zalloc(sizeof(QZwObjectIdList)));
    if (!l) return nullptr;
    // The id array is its own block, even when empty, as callers expect.
    l->object_ids = static_cast<QZwObjectId*>(zalloc(ids.size() * sizeof(QZwObjectId)));
    if (!l->object_ids) {
        free(l);
        return nullptr;
    }
    // The data pointer of an empty vector may be null, which memcpy must not be given even for
    // zero bytes.
    if (!ids.empty()) memcpy(l->object_ids, ids.data(), ids.size() * sizeof(QZwObjectId));
    l->count = static_cast<int>(ids.size());
    return l;
}

namespace {

// Rounds up to a multiple of the strictest alignment; the mask works because alignments are powers
// of two. With 16, a size of 1 gives 16, 16 stays 16 and 17 gives 32.
size_t alignUp(size_t n) { return (n + alignof(max_align_t) - 1) & ~(alignof(max_align_t) - 1); }

}  // namespace

// Works in two passes: the first adds up the block's size, the second fills it, and both must
// count the same parts or the texts run past the end. The order is record, list header, entries,
// texts. A single-valued field takes only the first element; without elements its value stays zero
// or null.
QZwFieldValue* makeValue(const FieldDef& f, const std::vector<Element>& elems) {
    bool isList = f.isList();
    bool text = f.type == qzwStringField;
    size_t size = alignUp(sizeof(QZwFieldValue));
    size_t listAt = size, entriesAt = 0;
    if (isList) {
        size += alignUp(sizeof(QZwListFieldValue));
        entriesAt = size;
        size += alignUp(elems.size() * sizeof(QZwListFieldEntry));
    }
    // Texts come last because characters need no alignment and can be packed without gaps. A list
    // of "ab" and "c" adds 3 + 2 = 5 bytes here, terminators included.
    size_t textsAt = size;
    if (text)
        for (const Element& e : elems)
            if (e.hasText) size += e.text.size() + 1;
    char* block = static_cast<char*>(zalloc(size));
    if (!block) return nullptr;
    auto* v = reinterpret_cast<QZwFieldValue*>(block);
    v->is_list = isList ? 1 : 0;
    v->field_type = f.type;
    char* texts = block + textsAt;
    // Hands out the next free place among the texts and moves on past the terminator. A null text
    // takes no space and stays null, while an empty one takes one byte, so the two remain
    // distinct.
    auto putText = [&](const Element& e) -> char* {
        if (!e.hasText) return nullptr;
        char* t = texts;
        memcpy(t, e.text.c_str(), e.text.size() + 1);
        texts += e.text.size() + 1;
        return t;
    };
    if (isList) {
        auto* l = reinterpret_cast<QZwListFieldValue*>(block + listAt);
        auto* entries = reinterpret_cast<QZwListFieldEntry*>(block + entriesAt);
        l->count = static_cast<int>(elems.size());
        // Without entries the computed address may be the very end of the block, which
        // QZwDbFreeFieldValue could take for a separate allocation and free.
        l->list = elems.empty() ? nullptr : entries;
        for (size_t i = 0; i < elems.size(); ++i) {
            if (text) entries[i].un.string_val = putText(elems[i]);
            else entries[i].un.int_val = static_cast<int>(elems[i].num);
            entries[i].selected = elems[i].selected;
        }
        v->un.list_val = l;
    } else if (!elems.empty()) {
        if (text) v->un.string_val = putText(elems[0]);
        else v->un.int_val = static_cast<int>(elems[0].num);
    }
    return v;
}

}  // namespace qzwdb

using namespace qzwdb;

// ---- freeing ----------------------------------------------------------------------

extern "C" void QZwDbFreeFieldValue(QZwFieldValue* value) {
    if (!value) return;
    const char* begin = reinterpret_cast<const char*>(value);
    // The usable size may exceed the size asked for, but no other allocation lies within it. The
    // value itself must be the start of a malloc block.
    const char* end = begin + malloc_usable_size(value);
    // True for a pointer that needs a free of its own: not null and outside the record's block.
    auto own = [&](const void* p) {
        return p && !(static_cast<const char*>(p) >= begin && static_cast<const char*>(p) < end);
    };
    if (value->is_list) {
        QZwListFieldValue* l = value->un.list_val;
        if (l) {
            // Texts go before the entries, and the entries before the header, because each is
            // reached through the next. The field type alone decides whether an entry is read as a
            // pointer.
            if (l->list && value->field_type == qzwStringField)
                for (int i = 0; i < l->count; ++i)
                    if (own(l->list[i].un.string_val)) free(l->list[i].un.string_val);
            if (own(l->list)) free(l->list);
            if (own(l)) free(l);
        }
    } else if (value->field_type == qzwStringField && own(value->un.string_val)) {
        free(value->un.string_val);
    }
    free(value);
}

extern "C" void QZwDbFreeFieldBindList(QZwFieldBindList* list) {
    if (!list) return;
    if (list->fields)
        for (int i = 0; i < list->count; ++i) QZwDbFreeFieldValue(list->fields[i].field_val);
    free(list->fields);
    free(list);
}

extern "C" void _QZwSortFieldBindList(QZwFieldBindList* list) {
    if (!list || !list->fields || list->count < 2) return;
    // Only the bindings move, their value pointers with them. Equal field ids keep their order: 7,
    // 3, 7 becomes 3, then the first 7, then the second.
    std::stable_sort(list->fields, list->fields + list->count,
                     [](const QZwFieldBinding& a, const QZwFieldBinding& b) { return a.field_id < b.field_id; });
}

extern "C" void QZwDbFreeObjectIdList(QZwObjectIdList* list) {
    if (!list) return;
    free(list->object_ids);
    free(list);
}

extern "C" void QZwDbFreeObjectFieldList(QZwObjectFieldList* list) {
    if (!list) return;
    if (list->objects)
        for (int i = 0; i < list->count; ++i) QZwDbFreeFieldValue(list->objects[i].field_value);
    free(list->objects);
    free(list);
}

extern "C" void QZwDbFreeFieldInfo(QZwFieldInfo* info) {
    if (!info) return;
    free(info->field_name);
    free(info);
}

extern "C" void QZwDbFreeFieldList(QZwFieldList* list) {
    if (!list) return;
    // The entries lie inside one array, so only their names are freed one by one;
    // QZwDbFreeFieldInfo would also free the entry itself.
    if (list->field_list)
        for (int i = 0; i < list->count; ++i) free(list->field_list[i].field_name);
    free(list->field_list);
    free(list);
}

extern "C" void QZwDbFreeEnumConstants(QZwEnumConstants* names) {
    if (!names) return;
    if (names->names)
        for (int i = 0; i < names->count; ++i) free(names->names[i]);
    free(names->names);
    free(names);
}

extern "C" void QZwDbFreeFieldIdList(QZwFieldIdList* list) {
    if (!list) return;
    free(list->field_ids);
    free(list);
}

// For a binding allocated by itself, such as a copy from _QZwDbCopyFieldBinding; an element of a
// bind list's array is not a block that can be freed.
extern "C" void QZwDbFreeFieldBinding(QZwFieldBinding* binding) {
    if (!binding) return;
    QZwDbFreeFieldValue(binding->field_val);
    free(binding);
}

// ---- copying ----------------------------------------------------------------------

extern "C" QZwFieldValue* _QZwDbCopyFieldValue(const QZwFieldValue* value) {
    _QZwError = 0;
    if (!value) return failWith<QZwFieldValue*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    // Only the type and the list flag are filled in, as makeValue reads nothing else of the
    // definition. The copy is one block even where the source's parts were allocated separately.
    FieldDef f;
    f.type = value->field_type;
    f.flags = value->is_list ? QZW_LIST_FIELD : 0;
    std::vector<Element> elems;
    bool text = value->field_type == qzwStringField;
    auto add = [&](int num, const char* s, int selected) {
        Element e;
        e.num = num;
        e.hasText = text && s;
        if (e.hasText) e.text = s;
        e.selected = selected;
        elems.push_back(std::move(e));
    };
    if (value->is_list) {
        const QZwListFieldValue* l = value->un.list_val;
        // A missing header or entry array yields no elements, whatever the count says, so the
        // copy's count is then 0.
        if (l && l->list)
            for (int i = 0; i < l->count; ++i)
                add(l->list[i].un.int_val, text ? l->list[i].un.string_val : nullptr,
                    l->list[i].selected);
    } else {
        add(value->un.int_val, text ? value->un.string_val : nullptr, 0);
    }
    QZwFieldValue* copy = makeValue(f, elems);
    if (copy) {
        // Elements do not carry this mark, so makeValue leaves it zero.
        copy->modified = value->modified;
        // A list header without elements stays a list header, as given.
        if (value->is_list && !value->un.list_val) copy->un.list_val = nullptr;
    }
    return copy;
}

extern "C" QZwFieldBinding* _QZwDbCopyFieldBinding(const QZwFieldBinding* binding) {
    _QZwError = 0;
    if (!binding) return failWith<QZwFieldBinding*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    auto* b = static_cast<QZwFieldBinding*>(zalloc(sizeof(QZwFieldBinding)));
    if (!b) return nullptr;
    b->field_id = binding->field_id;
    if (binding->field_val) {
        b->field_val = _QZwDbCopyFieldValue(binding->field_val);
        // The source value is not null here, so null means the copy failed, with the error already
        // set.
        if (!b->field_val) {
            free(b);
            return nullptr;
        }
    }
    return b;
}

extern "C" QZwFieldInfo* _QZwDbCopyFieldInfo(const QZwFieldInfo* info) {
    _QZwError = 0;
    if (!info) return failWith<QZwFieldInfo*>(QZW_ERR_BAD_ARGUMENT, nullptr);
    auto* c = static_cast<QZwFieldInfo*>(zalloc(sizeof(QZwFieldInfo)));
    if (!c) return nullptr;
    *c = *info;
    // The assignment also copied the source's name pointer; it is cleared so that the two records
    // never share a text that each would free.
    c->field_name = nullptr;
    // A source without a name is copied as such; only a failed copy of an existing name ends the
    // call.
    if (info->field_name && !(c->field_name = dupText(info->field_name))) {
        free(c);
        return nullptr;
    }
    return c;
}
