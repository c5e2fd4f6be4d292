// XDR filters of the map API's records.
#include "qzwapixdr.h"

#include <cstdlib>

#include "xdr_counted.h"

using qzwxdr::countedArray;
using qzwxdr::optional;
using qzwxdr::textVector;
using qzwxdr::wideLong;
using qzwxdr::wideULong;

namespace {

// Smallest encodings of the array elements (every text and pointer empty):
// the decoder refuses a count that the bytes left could not hold.
enum : u_int {
    kMinBinding = 8,
    kMinListEntry = 8,
    kMinText = 4,
    kMinObjectInfo = 28,
    kMinObjectStatus = 12,
    kMinSymbolId = 4,
    kMinSymbolInfo = 84,
    kMinSymbolStatus = 12,
    kMinSymbolVerify = 16,
    kMinSymbolCreate = 56,
    kMinSubmapInfo = 36,
    kMinSubmapCreate = 32,
    kMinErrorInfo = 8,
    kMinFieldId = 4
};

bool_t uints(XDR* x, unsigned int* v) { return xdr_u_int(x, v); }

bool_t listEntry(XDR* x, QZwListFieldEntry* e, int fieldType) {
    if (fieldType == qzwStringField) {
        if (!xdr_qzw_text(x, &e->un.string_val)) return FALSE;
    } else if (!xdr_int(x, &e->un.int_val)) {
        return FALSE;
    }
    return xdr_int(x, &e->selected);
}

// The elements of a list value, whose kind the enclosing value's field type
// tells: a counted array written out here because its element filter needs it.
bool_t listValue(XDR* x, QZwListFieldValue* l, int fieldType) {
    bool own = fieldType == qzwStringField;
    switch (x->x_op) {
    case XDR_ENCODE: {
        if (l->count < 0 || (l->count > 0 && !l->list)) return FALSE;
        u_int n = static_cast<u_int>(l->count);
        if (!xdr_u_int(x, &n)) return FALSE;
        for (u_int i = 0; i < n; ++i)
            if (!listEntry(x, &l->list[i], fieldType)) return FALSE;
        return TRUE;
    }
    case XDR_DECODE: {
        u_int n = 0;
        l->list = nullptr;
        l->count = 0;
        if (!xdr_u_int(x, &n)) return FALSE;
        if (n == 0) return TRUE;
        if (n > qzwxdr::remaining(x) / kMinListEntry) return FALSE;
        auto* base = static_cast<QZwListFieldEntry*>(calloc(n, sizeof(QZwListFieldEntry)));
        if (!base) return FALSE;
        l->list = base;
        l->count = static_cast<int>(n);
        for (u_int i = 0; i < n; ++i)
            if (!listEntry(x, &base[i], fieldType)) return FALSE;
        return TRUE;
    }
    case XDR_FREE:
        if (l->list && own)
            for (int i = 0; i < l->count; ++i) {
                free(l->list[i].un.string_val);
                l->list[i].un.string_val = nullptr;
            }
        free(l->list);
        l->list = nullptr;
        l->count = 0;
        return TRUE;
    }
    return FALSE;
}

bool_t position(XDR* x, QZwSymbolPosition* p) {
    if (!xdr_int(x, &p->placement)) return FALSE;
    if (p->placement == 2) return xdr_u_int(x, &p->un.pred_symbol);
    return xdr_int(x, &p->un.coords.x) && xdr_int(x, &p->un.coords.y) &&
           xdr_int(x, &p->un.coords.width) && xdr_int(x, &p->un.coords.height);
}

bool_t objectInfo(XDR* x, QZwObjectInfo* o) {
    return xdr_u_int(x, &o->object_id) && xdr_u_int(x, &o->child_submap_id) &&
           xdr_int(x, &o->num_symbols) && xdr_int(x, &o->object_status) &&
           xdr_int(x, &o->compound_status) && xdr_int(x, &o->op_scope) &&
           optional<QZwFieldBindList>(x, &o->field_values, xdr_QZwFieldBindList);
}

bool_t objectStatus(XDR* x, QZwObjectStatus* s) {
    return xdr_u_int(x, &s->object_id) && xdr_int(x, &s->status) && xdr_int(x, &s->error);
}

bool_t symbolInfo(XDR* x, QZwSymbolInfo* s) {
    if (!xdr_u_int(x, &s->symbol_id) || !xdr_u_int(x, &s->submap_id) || !objectInfo(x, &s->object) ||
        !xdr_qzw_text(x, &s->symbol_label) || !xdr_int(x, &s->symbol_status) ||
        !xdr_int(x, &s->status_source) || !xdr_u_int(x, &s->plane) || !xdr_int(x, &s->hidden) ||
        !xdr_qzw_text(x, &s->symbol_type) || !xdr_int(x, &s->symbol_variety))
        return FALSE;
    if (s->symbol_variety == 2) {
        QZwConnInfo& c = s->var_un.conninfo;
        if (!xdr_u_int(x, &c.endpoint1_id) || !xdr_u_int(x, &c.endpoint2_id) ||
            !xdr_int(x, &c.is_meta_conn))
            return FALSE;
    } else if (!position(x, &s->var_un.position)) {
        return FALSE;
    }
    return xdr_int(x, &s->behavior) &&
           countedArray<char*>(x, &s->apps.names, &s->apps.count, kMinText, xdr_qzw_text, true);
}

bool_t symbolStatus(XDR* x, QZwSymbolStatus* s) {
    return xdr_u_int(x, &s->symbol_id) && xdr_int(x, &s->status) && xdr_int(x, &s->error);
}

bool_t symbolVerify(XDR* x, QZwSymbolVerify* s) {
    return xdr_u_int(x, &s->symbol_id) && xdr_u_int(x, &s->submap_id) && xdr_u_int(x, &s->object_id) &&
           xdr_int(x, &s->verified);
}

bool_t endpoint(XDR* x, int* style, QZwSymbolId* id, int* index) {
    if (!xdr_int(x, style)) return FALSE;
    return *style == QZwEndpointByIndex ? xdr_int(x, index) : xdr_u_int(x, id);
}

bool_t symbolCreate(XDR* x, QZwSymbolCreateInfo* s) {
    if (!xdr_int(x, &s->submap_name_style)) return FALSE;
    if (!(s->submap_name_style == QZwSubmapByParent ? xdr_u_int(x, &s->submap_un.parent_id)
                                                    : xdr_u_int(x, &s->submap_un.submap_id)))
        return FALSE;
    if (!xdr_int(x, &s->object_name_style)) return FALSE;
    if (!(s->object_name_style == QZwObjectByName
              ? optional<QZwFieldBinding>(x, &s->obj_un.object_name, xdr_QZwFieldBinding)
              : xdr_u_int(x, &s->obj_un.object_id)))
        return FALSE;
    if (!xdr_qzw_text(x, &s->label) || !xdr_u_int(x, &s->status) || !xdr_int(x, &s->status_source) ||
        !xdr_qzw_text(x, &s->symbol_type) || !xdr_int(x, &s->symbol_variety))
        return FALSE;
    if (s->symbol_variety == 2) {
        auto& e = s->sc_var_un.endpoints;
        if (!endpoint(x, &e.endpoint1_name_style, &e.un_endpoint1.symbol_id, &e.un_endpoint1.symbol_index) ||
            !endpoint(x, &e.endpoint2_name_style, &e.un_endpoint2.symbol_id, &e.un_endpoint2.symbol_index))
            return FALSE;
    } else if (!optional<QZwSymbolPosition>(x, &s->sc_var_un.position, xdr_QZwSymbolPosition)) {
        return FALSE;
    }
    return xdr_u_int(x, &s->flags) && xdr_qzw_text(x, &s->object_comments) && xdr_int(x, &s->error) &&
           xdr_u_int(x, &s->symbol_id);
}

bool_t submapInfo(XDR* x, QZwSubmapInfo* s) {
    return xdr_u_int(x, &s->submap_id) && xdr_qzw_text(x, &s->submap_name) &&
           xdr_int(x, &s->submap_policy) && xdr_qzw_text(x, &s->app_name) && xdr_int(x, &s->submap_type) &&
           xdr_u_int(x, &s->parent_object_id) && xdr_int(x, &s->layout_style) &&
           xdr_int(x, &s->layout_on) && xdr_qzw_text(x, &s->bg_graphics);
}

bool_t submapCreate(XDR* x, QZwSubmapCreateInfo* s) {
    return xdr_u_int(x, &s->parentObject) && xdr_int(x, &s->submapPolicy) && xdr_int(x, &s->submapType) &&
           xdr_qzw_text(x, &s->submapName) && xdr_int(x, &s->layout) && xdr_u_int(x, &s->flags) &&
           xdr_int(x, &s->error) && xdr_u_int(x, &s->submap_id);
}

bool_t errorInfo(XDR* x, QZwErrorInfo* e) { return xdr_int(x, &e->error) && xdr_u_int(x, &e->symbolId); }

}  // namespace

extern "C" {

bool_t xdr_QZwFieldValue(XDR* x, QZwFieldValue* v) {
    if (!xdr_int(x, &v->is_list) || !xdr_int(x, &v->field_type)) return FALSE;
    if (v->is_list != 0 && v->is_list != 1) return FALSE;
    if (v->is_list) {
        // The filter of the elements needs the field type, so the pointer is
        // written out here rather than through optional().
        bool_t present = v->un.list_val != nullptr;
        if (x->x_op == XDR_FREE) {
            if (v->un.list_val) {
                listValue(x, v->un.list_val, v->field_type);
                free(v->un.list_val);
                v->un.list_val = nullptr;
            }
        } else {
            if (x->x_op == XDR_DECODE) v->un.list_val = nullptr;
            if (!xdr_bool(x, &present)) return FALSE;
            if (present) {
                if (x->x_op == XDR_DECODE) {
                    v->un.list_val = static_cast<QZwListFieldValue*>(calloc(1, sizeof(QZwListFieldValue)));
                    if (!v->un.list_val) return FALSE;
                }
                if (!listValue(x, v->un.list_val, v->field_type)) return FALSE;
            }
        }
    } else if (v->field_type == qzwStringField) {
        if (!xdr_qzw_text(x, &v->un.string_val)) return FALSE;
    } else if (!xdr_int(x, &v->un.int_val)) {
        return FALSE;
    }
    return xdr_int(x, &v->modified);
}

bool_t xdr_QZwFieldBinding(XDR* x, QZwFieldBinding* b) {
    return xdr_u_int(x, &b->field_id) && optional<QZwFieldValue>(x, &b->field_val, xdr_QZwFieldValue);
}

bool_t xdr_QZwFieldBindList(XDR* x, QZwFieldBindList* l) {
    return countedArray<QZwFieldBinding>(x, &l->fields, &l->count, kMinBinding, xdr_QZwFieldBinding, true);
}

bool_t xdr_QZwMapInfo(XDR* x, QZwMapInfo* m) {
    return xdr_qzw_text(x, &m->map_name) && xdr_int(x, &m->permissions) && wideLong(x, &m->creation_time) &&
           wideLong(x, &m->last_closed_time) && xdr_u_int(x, &m->root_submap_id);
}

bool_t xdr_QZwAppRegInfo(XDR* x, QZwAppRegInfo* a) {
    return xdr_qzw_text(x, &a->parent_name) && xdr_qzw_text(x, &a->reg_file) && xdr_qzw_text(x, &a->command) &&
           wideULong(x, &a->process_flags) && textVector(x, &a->description) &&
           textVector(x, &a->copyright) && xdr_qzw_text(x, &a->version) &&
           xdr_qzw_text(x, &a->help_directory) &&
           optional<QZwFieldBindList>(x, &a->name_fields, xdr_QZwFieldBindList);
}

bool_t xdr_QZwActionRegInfo(XDR* x, QZwActionRegInfo* a) {
    return xdr_qzw_text(x, &a->selection_rule) && xdr_int(x, &a->min_selected) &&
           xdr_int(x, &a->max_selected) && xdr_qzw_text(x, &a->command) && wideULong(x, &a->process_flags) &&
           optional<QZwFieldBindList>(x, &a->name_fields, xdr_QZwFieldBindList) &&
           xdr_qzw_text(x, &a->callback_args) && xdr_qzw_text(x, &a->help_file);
}

bool_t xdr_QZwMenuItemRegInfo(XDR* x, QZwMenuItemRegInfo* m) {
    return xdr_qzw_text(x, &m->label) && xdr_qzw_text(x, &m->mnemonic) && xdr_qzw_text(x, &m->accelerator) &&
           xdr_int(x, &m->precedence);
}

bool_t xdr_QZwToolPalRegInfo(XDR* x, QZwToolPalRegInfo* t) {
    return xdr_int(x, &t->precedence) && xdr_qzw_text(x, &t->label) && xdr_int(x, &t->iconType) &&
           xdr_qzw_text(x, &t->iconColor) && xdr_qzw_text(x, &t->iconFile) && xdr_qzw_text(x, &t->dragBitmap) &&
           xdr_qzw_text(x, &t->labelColor) && xdr_int(x, &t->selMechanism) && xdr_qzw_text(x, &t->actionId);
}

bool_t xdr_QZwObjectInfo(XDR* x, QZwObjectInfo* o) { return objectInfo(x, o); }

bool_t xdr_QZwObjectList(XDR* x, QZwObjectList* l) {
    return countedArray<QZwObjectInfo>(x, &l->objects, &l->count, kMinObjectInfo, objectInfo, true);
}

bool_t xdr_QZwObjectStatusList(XDR* x, QZwObjectStatusList* l) {
    return countedArray<QZwObjectStatus>(x, &l->objects, &l->count, kMinObjectStatus, objectStatus, false);
}

bool_t xdr_QZwSymbolIdList(XDR* x, QZwSymbolIdList* l) {
    return countedArray<QZwSymbolId>(x, &l->symbol_ids, &l->count, kMinSymbolId, uints, false);
}

bool_t xdr_QZwSymbolInfo(XDR* x, QZwSymbolInfo* s) { return symbolInfo(x, s); }

bool_t xdr_QZwSymbolList(XDR* x, QZwSymbolList* l) {
    return countedArray<QZwSymbolInfo>(x, &l->symbols, &l->count, kMinSymbolInfo, symbolInfo, true);
}

bool_t xdr_QZwSymbolPosition(XDR* x, QZwSymbolPosition* p) { return position(x, p); }

bool_t xdr_QZwSymbolCreateList(XDR* x, QZwSymbolCreateList* l) {
    return countedArray<QZwSymbolCreateInfo>(x, &l->symbols, &l->count, kMinSymbolCreate, symbolCreate, true);
}

bool_t xdr_QZwSymbolStatusList(XDR* x, QZwSymbolStatusList* l) {
    return countedArray<QZwSymbolStatus>(x, &l->symbols, &l->count, kMinSymbolStatus, symbolStatus, false);
}

bool_t xdr_QZwSymbolVerifyList(XDR* x, QZwSymbolVerifyList* l) {
    return countedArray<QZwSymbolVerify>(x, &l->symbols, &l->count, kMinSymbolVerify, symbolVerify, false);
}

bool_t xdr_QZwSymbolTypeList(XDR* x, QZwSymbolTypeList* l) {
    return countedArray<char*>(x, &l->symbol_types, &l->count, kMinText, xdr_qzw_text, true);
}

bool_t xdr_QZwSubmapInfo(XDR* x, QZwSubmapInfo* s) { return submapInfo(x, s); }

bool_t xdr_QZwSubmapList(XDR* x, QZwSubmapList* l) {
    return countedArray<QZwSubmapInfo>(x, &l->submaps, &l->count, kMinSubmapInfo, submapInfo, true);
}

bool_t xdr_QZwSubmapCreateList(XDR* x, QZwSubmapCreateList* l) {
    return countedArray<QZwSubmapCreateInfo>(x, &l->submaps, &l->count, kMinSubmapCreate, submapCreate, true);
}

bool_t xdr_QZwErrorList(XDR* x, QZwErrorList* l) {
    return xdr_int(x, &l->result) &&
           countedArray<QZwErrorInfo>(x, &l->errors, &l->count, kMinErrorInfo, errorInfo, false);
}

// The single records behind the lists above, and the object database's field
// descriptions, enumeration names and field id lists, each encoded as it is
// inside the lists that hold it.

bool_t xdr_QZwFieldInfo(XDR* x, QZwFieldInfo* f) {
    return xdr_u_int(x, &f->field_id) && xdr_qzw_text(x, &f->field_name) && xdr_int(x, &f->field_type) &&
           xdr_u_int(x, &f->field_flags);
}

bool_t xdr_QZwEnumConstants(XDR* x, QZwEnumConstants* c) {
    return countedArray<char*>(x, &c->names, &c->count, kMinText, xdr_qzw_text, true);
}

bool_t xdr_QZwSymbolCreateInfo(XDR* x, QZwSymbolCreateInfo* s) { return symbolCreate(x, s); }

bool_t xdr_QZwFieldIdList(XDR* x, QZwFieldIdList* l) {
    return countedArray<QZwFieldId>(x, &l->field_ids, &l->count, kMinFieldId, uints, false);
}

bool_t xdr_QZwObjectStatus(XDR* x, QZwObjectStatus* s) { return objectStatus(x, s); }

bool_t xdr_QZwSymbolStatus(XDR* x, QZwSymbolStatus* s) { return symbolStatus(x, s); }

}  // extern "C"
