// om_get: a private object turned into a public copy the application reads
// directly, one allocation sized exactly by counting passes: the descriptor
// arrays of the object and of its sub-objects, depth first, then the octets
// of every copied string, each followed by a zero octet.
#include <cstring>
#include "mpapi_int.h"

using mpapi::concrete;

namespace {

// Both passes run the same walk: control id 0 only adds up objects, descriptors and data octets,
// any other id writes. Both must take the same branches, because the block written to is sized
// from those totals.
bool counting(const IMP_GETSTRUCT* g) { return g->control.cntrl_id == 0; }

// Does not count anything itself: oneValue and _mp_internal_get add to desc_count, so a new caller
// has to do the same. With a null v the value field stays as allocated.
void putDesc(IMP_GETSTRUCT* g, OM_type type, OM_uint32 syntax, const OM_value* v) {
    if (counting(g)) return;
    OM_descriptor* d = g->control.obj_info.descptr++;
    d->type = type;
    d->syntax = static_cast<OM_syntax>(syntax);
    if (v) d->value = *v;
}

void putString(IMP_GETSTRUCT* g, OM_type type, OM_uint32 syntax, const OM_string* s) {
    OM_string_length len = _mp_om_str_len(s);
    OM_uint32 threshold = mpP_long_string_threshold;
    // A long string gets a descriptor with its length and a null pointer, and no data octets. With
    // the default threshold of 4096, a string of 4095 octets is copied and takes 4096 with its
    // zero octet, while one of 4096 is only described. A threshold of 0 copies every length.
    if (threshold != 0 && len >= threshold) {
        OM_value v{};
        v.string = OM_string{len, nullptr};
        putDesc(g, type, syntax | OM_S_LONG_STRING, &v);
        return;
    }
    if (counting(g)) {
        g->control.count.data_count += len + 1;
        return;
    }
    char* data = g->control.obj_info.dataptr;
    if (len) memcpy(data, s->elements, len);
    g->control.obj_info.dataptr += len + 1;  // the zero octet is already there
    OM_value v{};
    v.string = OM_string{len, data};
    putDesc(g, type, syntax, &v);
}

OM_return_code subObject(OM_type type, OM_object h, IMP_GETSTRUCT* g) {
    // The descriptor then carries the original private handle, not a copy, and nothing below it is
    // walked or counted.
    if (g->params.exclusions & OM_EXCLUDE_SUBOBJECTS) {
        OM_value v{};
        v.object.object = h;
        putDesc(g, type, OM_S_OBJECT | OM_S_PRIVATE, &v);
        return OM_SUCCESS;
    }
    // The parent's descriptor goes at the current position and points to the next free array.
    // Writing then moves into that array and afterwards resumes just behind the parent's
    // descriptor.
    OM_descriptor* at = g->control.obj_info.descptr;
    OM_descriptor* array = g->control.obj_info.nextobjptr;
    OM_value v{};
    v.object.object = array;
    putDesc(g, type, OM_S_OBJECT, &v);
    // The caller's filters apply to the top object only; a sub-object is copied whole. They are
    // put back afterwards for the parent's remaining attributes.
    OM_exclusions saved = g->params.exclusions;
    g->params.exclusions = OM_NO_EXCLUSIONS;
    if (!counting(g)) g->control.obj_info.descptr = array;
    OM_return_code rc = _mp_internal_get(mpapi::recordOf(h), g);
    if (!counting(g)) {
        g->control.obj_info.descptr = at + 1;
        array->syntax |= OM_S_SERVICE_GENERATED;
    }
    g->params.exclusions = saved;
    return rc;
}

// One value: its syntax number and where it is (a typed slot or a descriptor's value).
OM_return_code oneValue(OM_type type, OM_uint32 sn, const void* slot, bool in_desc, IMP_GETSTRUCT* g) {
    // Counted once here for every outcome below, so each path has to write exactly one descriptor,
    // even when it has no value to give.
    if (counting(g)) g->control.count.desc_count++;
    if (g->params.exclusions & OM_EXCLUDE_VALUES) {
        putDesc(g, type, sn | OM_S_NO_VALUE, nullptr);
        return OM_SUCCESS;
    }
    const OM_value* dv = in_desc ? static_cast<const OM_value*>(slot) : nullptr;
    OM_value v{};
    switch (sn) {
        case OM_S_BOOLEAN:
        case OM_S_INTEGER:
        case OM_S_ENUMERATION:
            v.integer = dv ? dv->integer : *static_cast<const OM_sint32*>(slot);
            putDesc(g, type, sn, &v);
            return OM_SUCCESS;
        case OM_S_REAL:
            v.real = dv ? dv->real : *static_cast<const OM_real*>(slot);
            putDesc(g, type, sn, &v);
            return OM_SUCCESS;
        case OM_S_NULL:
            putDesc(g, type, sn, nullptr);
            return OM_SUCCESS;
        case OM_S_OBJECT:
            return subObject(type, dv ? dv->object.object : *static_cast<const OM_object*>(slot), g);
        default:
            break;
    }
    if (_mp_is_string_syntax(sn)) {
        putString(g, type, sn, dv ? &dv->string : static_cast<const OM_string*>(slot));
        return OM_SUCCESS;
    }
    // A syntax not handled above still fills its counted place, marked as having no value.
    putDesc(g, type, sn | OM_S_NO_VALUE, nullptr);
    return OM_SUCCESS;
}

}  // namespace

extern "C" {

OM_return_code _mp_get_sva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_GETSTRUCT* pget_struct) {
    // Values are stored in three ways: a list element with its own syntax, a whole descriptor with
    // its own syntax (table syntax 0), or a bare typed slot whose syntax comes from the attribute
    // table.
    OM_uint32 ts = mpapi::tableSyntax(pattr);
    if (mpapi::isMulti(pattr)) {
        auto* e = static_cast<IMP_MVA_VALUE*>(pattr_value);
        return oneValue(pattr->attr_type, mpapi::syntaxNumber(e->element.syntax), &e->element.value, true,
                        pget_struct);
    }
    if (ts == 0) {
        auto* d = static_cast<OM_descriptor*>(pattr_value);
        return oneValue(pattr->attr_type, mpapi::syntaxNumber(d->syntax), &d->value, true, pget_struct);
    }
    return oneValue(pattr->attr_type, ts, pattr_value, false, pget_struct);
}

OM_return_code _mp_get_mva_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value,
                                     IMP_GETSTRUCT* pget_struct) {
    auto* list = static_cast<IMP_MVA*>(pattr_value);
    IMP_GETSTRUCT* g = pget_struct;
    // A list that holds values yields one descriptor without a value, whatever the position range
    // says; an empty list yields none.
    if (g->params.exclusions & OM_EXCLUDE_MULTIPLES) {
        if (!list->next) return OM_SUCCESS;
        OM_exclusions saved = g->params.exclusions;
        g->params.exclusions |= OM_EXCLUDE_VALUES;
        OM_return_code rc = _mp_get_sva_attribute(pattr, list->next, g);
        g->params.exclusions = saved;
        return rc;
    }
    OM_uint32 pos = 0;
    for (LINK_element* e = list->next; e; e = e->next, pos++) {
        // Positions start at 0, and the limit is exclusive: initial 1 and limiting 3 pick the
        // second and third values. Skipped values are not counted either.
        if ((g->params.exclusions & OM_EXCLUDE_ALL_BUT_THESE_VALUES) &&
            (pos < g->params.initial_value || pos >= g->params.limiting_value))
            continue;
        OM_return_code rc = _mp_get_sva_attribute(pattr, e, g);
        if (rc != OM_SUCCESS) return rc;
    }
    return OM_SUCCESS;
}

OM_return_code _mp_get_attribute(const IMP_ATTRIBUTE* pattr, void* pattr_value, IMP_GETSTRUCT* pget_struct) {
    return mpapi::isMulti(pattr) ? _mp_get_mva_attribute(pattr, pattr_value, pget_struct)
                                 : _mp_get_sva_attribute(pattr, pattr_value, pget_struct);
}

OM_return_code _mp_internal_get(IMP_OBJECT* pobj, IMP_GETSTRUCT* g) {
    if (counting(g)) {
        g->control.count.obj_count++;
    } else {
        // Before writing, a private copy of the state counts this object's own descriptors, with
        // sub-objects left as handles so that the count does not descend into them.
        IMP_GETSTRUCT own = *g;
        own.params.exclusions |= OM_EXCLUDE_SUBOBJECTS;
        own.control.cntrl_id = 0;
        own.control.count = {0, 0, 0};
        _mp_internal_get(pobj, &own);
        // Reserves this array before any sub-object asks for space. Of the two extra descriptors,
        // the first stays unwritten and, being zero, ends this array; the second is the hidden
        // descriptor of the next one.
        g->control.obj_info.nextobjptr += own.control.count.desc_count + 2;
        OM_descriptor* h = g->control.obj_info.descptr - 1;
        h->type = pobj->int_desc.type;
        h->syntax = static_cast<OM_syntax>(pobj->int_desc.syntax & ~OM_S_PRIVATE);
        // The value's storage holds the hidden record: written through a
        // copy, as the object pointer does not share its type.
        IMP_HIDDEN_VALUE hv;
        std::memcpy(&hv, &h->value.object, sizeof hv);
        hv.object = _mp_obj_ws(pobj);
        std::memcpy(&h->value.object, &hv, sizeof hv);
    }
    OM_exclusions ex = g->params.exclusions;
    // The class comes first, from the record's external descriptor and not from the attribute walk
    // below. It is copied directly, so the long string threshold does not apply to it.
    if (!(ex & OM_EXCLUDE_ALL_BUT_THESE_TYPES) || _mp_typelist_search(g->params.included_types, OM_CLASS)) {
        const OM_string* cls = &pobj->ext_desc.value.string;
        if (counting(g)) {
            g->control.count.desc_count++;
            if (!(ex & OM_EXCLUDE_VALUES)) g->control.count.data_count += cls->length + 1;
        } else if (ex & OM_EXCLUDE_VALUES) {
            putDesc(g, OM_CLASS, OM_S_OBJECT_IDENTIFIER_STRING | OM_S_NO_VALUE, nullptr);
        } else {
            char* data = g->control.obj_info.dataptr;
            memcpy(data, cls->elements, cls->length);
            g->control.obj_info.dataptr += cls->length + 1;
            OM_value v{};
            v.string = OM_string{cls->length, data};
            putDesc(g, OM_CLASS, OM_S_OBJECT_IDENTIFIER_STRING, &v);
        }
    }
    OM_uint32 i = 0, present = 1;
    void* slot = nullptr;
    while (OM_type type = _mp_index_query(pobj, &i, &present, &slot)) {
        present = 1;
        if ((ex & OM_EXCLUDE_ALL_BUT_THESE_TYPES) && !_mp_typelist_search(g->params.included_types, type))
            continue;
        OM_return_code rc = _mp_get_attribute(_mp_obj_attr(pobj, i), slot, g);
        if (rc != OM_SUCCESS) return rc;
    }
    return OM_SUCCESS;
}

OM_return_code _mp_get(OM_private_object original, OM_exclusions exclusions,
                       OM_type_list included_types, OM_boolean local_strings,
                       OM_value_position initial_value, OM_value_position limiting_value,
                       OM_public_object* copy, OM_value_position* total_number) {
    MPT_ENTRY1(LEVEL_XOM, "om_get", DT_EXCLUSIONS, exclusions);
    IMP_OBJECT* o;
    OM_return_code rc = mpapi::privateObj(original, &o);
    if (rc == OM_SUCCESS && (!(concrete(o)->public_mask & IMP_OM_GET) || concrete(o)->num_attr == 0))
        rc = OM_FUNCTION_DECLINED;
    // The total is required in every case, the copy pointer only when descriptors are wanted.
    if (rc == OM_SUCCESS && (!total_number || (!copy && !(exclusions & OM_EXCLUDE_DESCRIPTORS))))
        rc = OM_POINTER_INVALID;
    if (rc != OM_SUCCESS) {
        MPT_RC(LEVEL_XOM, "om_get", rc);
        return rc;
    }
    IMP_GETSTRUCT g = {};
    // Sub-objects are excluded here whatever the caller asked, so the total covers the top
    // object's descriptors alone, its class included.
    g.params = {exclusions | OM_EXCLUDE_SUBOBJECTS, included_types, local_strings, initial_value, limiting_value};
    _mp_internal_get(o, &g);
    *total_number = g.control.count.desc_count;
    if (exclusions & OM_EXCLUDE_DESCRIPTORS) {
        MPT_RC(LEVEL_XOM, "om_get", OM_SUCCESS);
        return OM_SUCCESS;
    }
    // The second count starts from zero with the caller's own exclusions, and so takes in the
    // sub-objects that will be copied.
    g = IMP_GETSTRUCT{};
    g.params = {exclusions, included_types, local_strings, initial_value, limiting_value};
    _mp_internal_get(o, &g);
    // A top object of 3 descriptors with one sub-object of 2 gives 2 * 2 + 5 = 9. After the two
    // leading descriptors, the top array is at 2 to 4, the sub-object's at 7 and 8, and the
    // strings start at 11.
    size_t descs = 2 * static_cast<size_t>(g.control.count.obj_count) + g.control.count.desc_count;
    size_t data_at = offsetof(IMP_OBJECT, ext_desc) + descs * sizeof(OM_descriptor);
    size_t size = data_at + g.control.count.data_count;
    if (size < sizeof(IMP_OBJECT)) size = sizeof(IMP_OBJECT);
    IMP_OBJECT* pub = nullptr;
    rc = _mp_create_serv_obj(size, nullptr, OM_TRUE, _mp_obj_ws(o), &pub);
    if (rc == OM_SUCCESS) {
        g.control.cntrl_id = 1;
        g.control.obj_info.descptr = &pub->ext_desc;
        // Starts at the top array itself; _mp_internal_get moves it past that array before
        // anything is written there.
        g.control.obj_info.nextobjptr = &pub->ext_desc;
        g.control.obj_info.dataptr = reinterpret_cast<char*>(pub) + data_at;
        rc = _mp_internal_get(o, &g);
        if (rc != OM_SUCCESS) {
            _mp_delete_serv_obj(pub);
        } else {
            // Sub-object arrays also get the service-generated flag, but only the top one gets the
            // mark.
            pub->ext_desc.syntax |= OM_S_SERVICE_GENERATED;
            mpapi::hidden(pub)->padding = IMP_TOP_LEVEL_MARK;
            *copy = mpapi::handleOf(pub);
        }
    }
    MPT_RC(LEVEL_XOM, "om_get", rc);
    return rc;
}

}  // extern "C"
