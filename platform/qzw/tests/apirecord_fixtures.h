// Map API records for the codec tests: builders of malloc'd records (a block
// per pointer, as the library hands them out) and a text form of each record
// that shows every field, so two records compare by their texts.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "qzwapirecords.h"
#include "qzwdb.h"

namespace qzwapitest {

// Builds map API records on the heap and renders records as text, so that a test can compare two
// of them as strings. The builders rest on calloced, which leaves unset fields zero or null, and
// the caller owns the nested blocks they return. The dump functions descend through nested records
// and print leaves with t and n. A null pointer prints as "~", and where a style, type or variety
// field selects among alternatives, only the selected one is read.
template <class T>
T* calloced(size_t n = 1) {
    return static_cast<T*>(calloc(n, sizeof(T)));
}

// Null stays null, which lets stringValue build a string value that has no text.
inline char* dup(const char* s) { return s ? strdup(s) : nullptr; }

// is_list stays 0 from calloced, so dumpValue reads string_val directly.
inline QZwFieldValue* stringValue(const char* s) {
    auto* v = calloced<QZwFieldValue>();
    v->field_type = qzwStringField;
    v->un.string_val = dup(s);
    return v;
}

// The type is a parameter because integers, Booleans and enumerations share int_val.
inline QZwFieldValue* intValue(int type, int n, int modified = 0) {
    auto* v = calloced<QZwFieldValue>();
    v->field_type = type;
    v->un.int_val = n;
    v->modified = modified;
    return v;
}

// Only the second entry is selected, so a flag that is lost or lands on the wrong entry changes
// the text.
inline QZwFieldValue* stringListValue(const char* a, const char* b) {
    auto* v = calloced<QZwFieldValue>();
    v->is_list = 1;
    v->field_type = qzwStringField;
    v->un.list_val = calloced<QZwListFieldValue>();
    v->un.list_val->count = 2;
    v->un.list_val->list = calloced<QZwListFieldEntry>(2);
    v->un.list_val->list[0].un.string_val = dup(a);
    v->un.list_val->list[1].un.string_val = dup(b);
    v->un.list_val->list[1].selected = 1;
    return v;
}

// Entry i holds -i, so n = 3 gives 0, -1, -2 and the order shows in the text. With n = 0 the list
// header exists but its array is null.
inline QZwFieldValue* intListValue(int n) {
    auto* v = calloced<QZwFieldValue>();
    v->is_list = 1;
    v->field_type = qzwIntField;
    v->un.list_val = calloced<QZwListFieldValue>();
    v->un.list_val->count = n;
    v->un.list_val->list = n ? calloced<QZwListFieldEntry>(static_cast<size_t>(n)) : nullptr;
    for (int i = 0; i < n; ++i) v->un.list_val->list[i].un.int_val = -i;
    return v;
}

// Every kind of value: string, null string, integer, Boolean, enumeration,
// string list, an empty integer list, a list value with no list, no value.
inline QZwFieldBindList* richBindings() {
    // count, the array size and the indices filled below must agree; a new binding changes all
    // three.
    auto* l = calloced<QZwFieldBindList>();
    l->count = 9;
    l->fields = calloced<QZwFieldBinding>(9);
    // Each binding takes over the value block built for it, so every value belongs to one binding.
    l->fields[0] = {3, stringValue("gateway")};
    l->fields[1] = {4, stringValue(nullptr)};
    l->fields[2] = {5, intValue(qzwIntField, -7, 1)};
    l->fields[3] = {6, intValue(qzwBooleanField, 1)};
    l->fields[4] = {7, intValue(qzwEnumField, 3)};
    l->fields[5] = {8, stringListValue("a", "")};
    l->fields[6] = {9, intListValue(0)};
    // un.list_val is left null, which dumpValue shows as "~"; the empty list above has a header
    // and shows as "[]".
    auto* bare = calloced<QZwFieldValue>();
    bare->is_list = 1;
    bare->field_type = qzwBooleanField;
    l->fields[7] = {10, bare};
    // Pairs the largest 32-bit id with a missing value, to cover the top of the id range and a
    // null field_val at once.
    l->fields[8] = {0xffffffffu, nullptr};
    return l;
}

// The smallest useful list: one string value under field id 1.
inline QZwFieldBindList* oneName(const char* name) {
    auto* l = calloced<QZwFieldBindList>();
    l->count = 1;
    l->fields = calloced<QZwFieldBinding>(1);
    l->fields[0] = {1, stringValue(name)};
    return l;
}

// ---- text forms ----------------------------------------------------------------

inline std::string t(const char* s) { return s ? "\"" + std::string(s) + "\"" : "~"; }
// Takes a long so that one function serves the different integer fields; narrower signed values
// widen without change.
inline std::string n(long v) { return std::to_string(v); }

// For example, intValue(type, -7, 1) gives "{0 T -7 m1}", where T is the number of the type.
inline std::string dumpValue(const QZwFieldValue* v) {
    if (!v) return "~";
    std::string out = "{" + n(v->is_list) + " " + n(v->field_type) + " ";
    // is_list must be tested before un is read, since it tells whether list_val or a plain value
    // was stored.
    if (v->is_list) {
        if (!v->un.list_val) {
            out += "~";
        } else {
            out += "[";
            for (int i = 0; i < v->un.list_val->count; ++i) {
                const QZwListFieldEntry& e = v->un.list_val->list[i];
                // Entries carry no type of their own; the field_type of the whole value decides.
                // stringListValue("a", "") prints ["a"/0 ""/1 ].
                out += (v->field_type == qzwStringField ? t(e.un.string_val) : n(e.un.int_val)) + "/" +
                       n(e.selected) + " ";
            }
            out += "]";
        }
    } else {
        out += v->field_type == qzwStringField ? t(v->un.string_val) : n(v->un.int_val);
    }
    return out + " m" + n(v->modified) + "}";
}

// Overloads are chosen by pointer type, so a null argument must be a typed pointer; a bare nullptr
// would be ambiguous. This one comes before the records that embed bindings because plain
// functions see only overloads declared earlier.
inline std::string dump(const QZwFieldBindList* l) {
    if (!l) return "~";
    std::string out = "<" + n(l->count);
    // Prints id=value in array order, so the same bindings in another order give a different text.
    for (int i = 0; i < l->count; ++i) out += " " + n(l->fields[i].field_id) + "=" + dumpValue(l->fields[i].field_val);
    return out + ">";
}

inline std::string dumpTexts(char** v) {
    if (!v) return "~";
    std::string out = "(";
    // The null entry is the only end mark, so a vector must have one. An empty vector prints "()"
    // and a null one "~".
    for (char** p = v; *p; ++p) out += t(*p) + " ";
    return out + ")";
}

inline std::string dump(const QZwMapInfo* m) {
    if (!m) return "~";
    return t(m->map_name) + " " + n(m->permissions) + " " + n(m->creation_time) + " " + n(m->last_closed_time) +
           " " + n(m->root_submap_id);
}

inline std::string dump(const QZwAppRegInfo* a) {
    if (!a) return "~";
    // Both text vectors go through dumpTexts and the bindings through dump, so a null in any of
    // them shows as "~" without hiding the other fields.
    return t(a->parent_name) + t(a->reg_file) + t(a->command) + n(static_cast<long>(a->process_flags)) +
           dumpTexts(a->description) + dumpTexts(a->copyright) + t(a->version) + t(a->help_directory) +
           dump(a->name_fields);
}

inline std::string dump(const QZwActionRegInfo* a) {
    if (!a) return "~";
    // The comma keeps the two limits apart: without it, 1 and 12 would read the same as 11 and 2.
    return t(a->selection_rule) + n(a->min_selected) + "," + n(a->max_selected) + t(a->command) +
           n(static_cast<long>(a->process_flags)) + dump(a->name_fields) + t(a->callback_args) + t(a->help_file);
}

inline std::string dump(const QZwMenuItemRegInfo* m) {
    if (!m) return "~";
    return t(m->label) + t(m->mnemonic) + t(m->accelerator) + n(m->precedence);
}

inline std::string dump(const QZwToolPalRegInfo* p) {
    if (!p) return "~";
    return n(p->precedence) + t(p->label) + n(p->iconType) + t(p->iconColor) + t(p->iconFile) + t(p->dragBitmap) +
           t(p->labelColor) + n(p->selMechanism) + t(p->actionId);
}

// Takes a reference because lists and symbols hold objects by value; the pointer overload below
// adds the null case.
inline std::string dumpObject(const QZwObjectInfo& o) {
    return "[" + n(o.object_id) + " " + n(o.child_submap_id) + " " + n(o.num_symbols) + " " + n(o.object_status) +
           " " + n(o.compound_status) + " " + n(o.op_scope) + " " + dump(o.field_values) + "]";
}

inline std::string dump(const QZwObjectInfo* o) { return o ? dumpObject(*o) : "~"; }

inline std::string dump(const QZwObjectList* l) {
    if (!l) return "~";
    // The count comes first, so an empty list prints "0" and stays distinct from a null one.
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) out += dumpObject(l->objects[i]);
    return out;
}

inline std::string dump(const QZwObjectStatusList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    // Each entry reads id/status/error, for example " 5/2/0".
    for (int i = 0; i < l->count; ++i)
        out += " " + n(l->objects[i].object_id) + "/" + n(l->objects[i].status) + "/" + n(l->objects[i].error);
    return out;
}

inline std::string dump(const QZwSymbolIdList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) out += " " + n(l->symbol_ids[i]);
    return out;
}

inline std::string dump(const QZwSymbolPosition* p) {
    if (!p) return "~";
    // Placement 2 stores a predecessor symbol, the others coordinates and a size: "p2 after 14"
    // against "p1 10,20 30x40".
    if (p->placement == 2) return "p2 after " + n(p->un.pred_symbol);
    return "p" + n(p->placement) + " " + n(p->un.coords.x) + "," + n(p->un.coords.y) + " " +
           n(p->un.coords.width) + "x" + n(p->un.coords.height);
}

// The object is embedded by value and so goes to dumpObject, with its bindings inside.
inline std::string dumpSymbol(const QZwSymbolInfo& s) {
    std::string out = "{" + n(s.symbol_id) + " " + n(s.submap_id) + dumpObject(s.object) + t(s.symbol_label) +
                      n(s.symbol_status) + "/" + n(s.status_source) + " pl" + n(s.plane) + " h" + n(s.hidden) +
                      t(s.symbol_type) + " v" + n(s.symbol_variety) + " ";
    // Variety 2 keeps endpoints in var_un; any other value is read as a position. That position is
    // embedded, so its address is never null and "~" cannot appear here.
    if (s.symbol_variety == 2)
        out += n(s.var_un.conninfo.endpoint1_id) + "-" + n(s.var_un.conninfo.endpoint2_id) + " meta" +
               n(s.var_un.conninfo.is_meta_conn);
    else
        out += dump(&s.var_un.position);
    out += " b" + n(s.behavior) + " apps" + n(s.apps.count);
    // apps.count bounds the loop, so names needs no null end mark; a null name prints "~".
    for (int i = 0; i < s.apps.count; ++i) out += t(s.apps.names[i]);
    return out + "}";
}

inline std::string dump(const QZwSymbolInfo* s) { return s ? dumpSymbol(*s) : "~"; }

inline std::string dump(const QZwSymbolList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) out += dumpSymbol(l->symbols[i]);
    return out;
}

// Several choices are made independently here: submap, object, variety and, for variety 2, each
// endpoint. Each selector is printed before the value it selects, so equal numbers under different
// styles still give different texts.
inline std::string dumpCreate(const QZwSymbolCreateInfo& s) {
    std::string out;
    out += "{s" + n(s.submap_name_style) + ":" +
           n(s.submap_name_style == QZwSubmapByParent ? s.submap_un.parent_id : s.submap_un.submap_id);
    out += " o" + n(s.object_name_style) + ":";
    // By name, the object is given through a pointer to a binding, which may be null; otherwise it
    // is a plain id.
    if (s.object_name_style == QZwObjectByName)
        out += s.obj_un.object_name ? n(s.obj_un.object_name->field_id) + "=" +
                                          dumpValue(s.obj_un.object_name->field_val)
                                    : "~";
    else
        out += n(s.obj_un.object_id);
    out += t(s.label) + n(s.status) + "/" + n(s.status_source) + t(s.symbol_type) + " v" + n(s.symbol_variety);
    // Each endpoint has its own style, so one may be an index while the other is a symbol id: "e"
    // with the style, a colon and the number.
    if (s.symbol_variety == 2) {
        const auto& e = s.sc_var_un.endpoints;
        out += " e" + n(e.endpoint1_name_style) + ":" +
               (e.endpoint1_name_style == QZwEndpointByIndex ? n(e.un_endpoint1.symbol_index)
                                                             : n(e.un_endpoint1.symbol_id));
        out += " e" + n(e.endpoint2_name_style) + ":" +
               (e.endpoint2_name_style == QZwEndpointByIndex ? n(e.un_endpoint2.symbol_index)
                                                             : n(e.un_endpoint2.symbol_id));
    } else {
        // Unlike in dumpSymbol, the position is a pointer here, so a missing one prints "~".
        out += " " + dump(s.sc_var_un.position);
    }
    out += " f" + n(s.flags) + t(s.object_comments) + " err" + n(s.error) + " id" + n(s.symbol_id) + "}";
    return out;
}

inline std::string dump(const QZwSymbolCreateInfo* s) { return s ? dumpCreate(*s) : "~"; }

inline std::string dump(const QZwSymbolCreateList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) out += dumpCreate(l->symbols[i]);
    return out;
}

inline std::string dump(const QZwSymbolStatusList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    // The same id/status/error form as the single-record overload at the end, with a blank before
    // each entry.
    for (int i = 0; i < l->count; ++i)
        out += " " + n(l->symbols[i].symbol_id) + "/" + n(l->symbols[i].status) + "/" + n(l->symbols[i].error);
    return out;
}

inline std::string dump(const QZwSymbolVerifyList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) {
        const QZwSymbolVerify& v = l->symbols[i];
        // The slashes keep the four numbers apart, and verified comes last.
        out += " " + n(v.symbol_id) + "/" + n(v.submap_id) + "/" + n(v.object_id) + "/" + n(v.verified);
    }
    return out;
}

inline std::string dump(const QZwSymbolTypeList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    // No blank is needed between the names, because t puts quotes around each.
    for (int i = 0; i < l->count; ++i) out += t(l->symbol_types[i]);
    return out;
}

// The style and the on flag of the layout are printed as a pair, "style/on".
inline std::string dumpSubmap(const QZwSubmapInfo& s) {
    return "{" + n(s.submap_id) + t(s.submap_name) + n(s.submap_policy) + t(s.app_name) + n(s.submap_type) + " " +
           n(s.parent_object_id) + " " + n(s.layout_style) + "/" + n(s.layout_on) + t(s.bg_graphics) + "}";
}

inline std::string dump(const QZwSubmapInfo* s) { return s ? dumpSubmap(*s) : "~"; }

inline std::string dump(const QZwSubmapList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) out += dumpSubmap(l->submaps[i]);
    return out;
}

inline std::string dump(const QZwSubmapCreateList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    for (int i = 0; i < l->count; ++i) {
        const QZwSubmapCreateInfo& s = l->submaps[i];
        // error and submap_id are printed as well, so two requests that differ only in their
        // outcome compare as different.
        out += "{" + n(s.parentObject) + " " + n(s.submapPolicy) + " " + n(s.submapType) + t(s.submapName) +
               n(s.layout) + " f" + n(s.flags) + " " + n(s.error) + " " + n(s.submap_id) + "}";
    }
    return out;
}

inline std::string dump(const QZwErrorList* l) {
    if (!l) return "~";
    // result precedes the count: a result of 0 with one error 3 on symbol 8 reads "0 1 3:8".
    std::string out = n(l->result) + " " + n(l->count);
    for (int i = 0; i < l->count; ++i) out += " " + n(l->errors[i].error) + ":" + n(l->errors[i].symbolId);
    return out;
}


// Gives a single value the same name as the other records, so code written against dump can take
// it too.
inline std::string dump(const QZwFieldValue* v) { return dumpValue(v); }

inline std::string dump(const QZwFieldInfo* f) {
    if (!f) return "~";
    return n(f->field_id) + t(f->field_name) + " " + n(f->field_type) + " " + n(f->field_flags);
}

inline std::string dump(const QZwEnumConstants* c) {
    if (!c) return "~";
    std::string out = n(c->count);
    // A null name within count prints "~" and keeps its place.
    for (int i = 0; i < c->count; ++i) out += " " + t(c->names[i]);
    return out;
}

inline std::string dump(const QZwFieldIdList* l) {
    if (!l) return "~";
    std::string out = n(l->count);
    // Order counts: ids 4, 9 print "2 4 9", while 9, 4 print "2 9 4".
    for (int i = 0; i < l->count; ++i) out += " " + n(l->field_ids[i]);
    return out;
}

inline std::string dump(const QZwObjectStatus* s) {
    // The conditional covers the whole sum, so a null record is never dereferenced.
    return s ? n(s->object_id) + "/" + n(s->status) + "/" + n(s->error) : "~";
}

inline std::string dump(const QZwSymbolStatus* s) {
    // Matches the entries of the status list, without the leading blank.
    return s ? n(s->symbol_id) + "/" + n(s->status) + "/" + n(s->error) : "~";
}

}  // namespace qzwapitest
