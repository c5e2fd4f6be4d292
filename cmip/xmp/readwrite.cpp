// om_read and om_write: one string value of a private object moved in
// segments, so that values of any length pass through a buffer of the
// application's own size.
#include "mpapi_int.h"

using mpapi::concrete;

namespace {

// A limit of 0xFFFFFFFF means that side is unbounded; the others are inclusive. With min 2 and max
// 8, lengths 2 and 8 pass while 1 and 9 are outside.
bool outsideLength(const IMP_ATTRIBUTE* a, OM_string_length n) {
    const IMP_LIMITS& l = a->limits.value;
    return (l.min != 0xFFFFFFFFu && n < l.min) || (l.max != 0xFFFFFFFFu && n > l.max);
}

}  // namespace

extern "C" {

// Copies one segment per call and keeps no state between calls: the caller passes string_offset
// back unchanged until it returns as 0, which marks the end. elements->length is the buffer's size
// on entry and the octets copied on return, so the caller must set it again before each call.
OM_return_code _mp_read(OM_private_object subject, OM_type type, OM_value_position value_position,
                        OM_boolean local_strings, OM_string_length* string_offset,
                        OM_string* elements) {
    (void)local_strings;
    MPT_ENTRY1(LEVEL_XOM, "om_read", DT_TYPE, type);
    IMP_OBJECT* o;
    OM_return_code rc = mpapi::privateObj(subject, &o);
    const OM_string* value = nullptr;
    OM_uint32 sn = 0;
    // Each step runs only while rc is still OM_SUCCESS, so the first failure is the one reported
    // and later steps may rely on o.
    if (rc == OM_SUCCESS && !(concrete(o)->public_mask & IMP_OM_GET)) rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS && concrete(o)->func_verify) rc = concrete(o)->func_verify(o, IMP_OM_GET);
    if (rc == OM_SUCCESS && (!string_offset || !elements)) rc = OM_POINTER_INVALID;
    if (rc == OM_SUCCESS) rc = mpapi::stringValue(o, type, value_position, OM_WRONG_VALUE_POSITION, &value, &sn);
    // A zero-length buffer has no room even for the terminator; the call then succeeds with buffer
    // and offset untouched.
    if (rc == OM_SUCCESS && elements->length != 0) {
        OM_string_length len = value->length == OM_LENGTH_UNSPECIFIED ? 0 : value->length;
        // An offset past the end is clamped, which keeps the subtraction below from wrapping; such
        // a read gives an empty last segment.
        OM_string_length offset = *string_offset > len ? len : *string_offset;
        // One octet of the buffer is kept for the terminating zero. Ten octets read through a
        // buffer of 5 from offset 4 leave remaining 6 and room 4: four are copied and the offset
        // becomes 8. The next call copies the last two and sets the offset to 0.
        OM_string_length remaining = len - offset, room = elements->length - 1, n;
        // The test is strict, so a rest that exactly fills the room already counts as the last
        // segment.
        if (room < remaining) {
            n = room;
            *string_offset = offset + room;
        } else {
            n = remaining;
            *string_offset = 0;
        }
        char* out = static_cast<char*>(elements->elements);
        if (n) memcpy(out, static_cast<const char*>(value->elements) + offset, n);
        out[n] = 0;
        elements->length = n;
    }
    MPT_RC(LEVEL_XOM, "om_read", rc);
    return rc;
}

// Writes one segment into the place w->pattr_value points to. That is a bare OM_string for a
// single-valued attribute with a syntax in the table, otherwise a whole descriptor, as for an
// untyped attribute or a list element. Checks and allocation come before the first change, so a
// failure leaves the value and the offset as they were.
OM_return_code _mp_write_attr_sva(IMP_WRITE_STRUCT* w) {
    const IMP_ATTRIBUTE* a = w->pattr;
    OM_uint32 ts = mpapi::tableSyntax(a);
    bool typed = ts != 0 && !mpapi::isMulti(a);
    bool in_desc = !typed;
    OM_descriptor* desc = in_desc ? static_cast<OM_descriptor*>(w->pattr_value) : nullptr;
    OM_string* place = in_desc ? &desc->value.string : static_cast<OM_string*>(w->pattr_value);
    OM_uint32 given = w->syntax;
    if (!w->present) {
        if (ts != 0 && ts != given) return OM_WRONG_VALUE_SYNTAX;
    } else {
        OM_uint32 held = typed ? ts : mpapi::syntaxNumber(desc->syntax);
        if (!_mp_is_string_syntax(held)) return OM_WRONG_VALUE_SYNTAX;
    }
    OM_string_length len = _mp_om_str_len(w->pelements);
    if (given == OM_S_OBJECT_IDENTIFIER_STRING && len == 0) return OM_WRONG_VALUE_LENGTH;
    if (len != 0 && !w->pelements->elements) return OM_WRONG_VALUE_MAKEUP;
    bool limits = ts != 0;  // the table's limits bind every value of a typed attribute
    if (!w->present) {
        // The limits are tested against the value as it stands after this segment, so a first
        // segment shorter than the minimum is refused even if more would follow.
        if (limits && outsideLength(a, len)) return OM_WRONG_VALUE_LENGTH;
        // A first segment starts the value whatever offset came in; the offset is then set to its
        // length, ready for the next call.
        OM_string seg = {len, w->pelements->elements};
        OM_string copy;
        if (_mp_om_str_cpy(&seg, &copy) != OM_SUCCESS) return OM_MEMORY_INSUFFICIENT;
        *place = copy;
        *w->pstring_offset = len;
    } else {
        OM_string_length held = place->length == OM_LENGTH_UNSPECIFIED ? 0 : place->length;
        // Octets before the offset stay and everything behind it is dropped. With 10 held, offset
        // 4 and a segment of 3, the new length is 7. An offset beyond the end appends without a
        // gap.
        OM_string_length keep = held < *w->pstring_offset ? held : *w->pstring_offset;
        OM_string_length n = keep + len;
        if (limits && outsideLength(a, n)) return OM_WRONG_VALUE_LENGTH;
        auto* octets = static_cast<char*>(_mp_malloc(static_cast<size_t>(n) + 1, OM_FALSE));
        if (!octets) return OM_MEMORY_INSUFFICIENT;
        if (keep) memcpy(octets, place->elements, keep);
        if (len) memcpy(octets + keep, w->pelements->elements, len);
        octets[n] = 0;
        // The old octets are released only now, since the kept part was copied from them.
        _mp_free(place->elements);
        *place = OM_string{n, octets};
        *w->pstring_offset = n;
    }
    if (in_desc) {
        desc->type = a->attr_type;
        if (!w->present) desc->syntax = static_cast<OM_syntax>(given);
    }
    return OM_SUCCESS;
}

OM_return_code _mp_write_attr_mva(IMP_WRITE_STRUCT* w) {
    auto* list = static_cast<IMP_MVA*>(w->pattr_value);
    OM_uint32 n = list->count;
    // This must precede the range check, as it turns OM_ALL_VALUES into the append position. In a
    // list of three values, 0 to 2 continue an existing value, 3 appends and 4 is refused.
    if (w->value_position == OM_ALL_VALUES) w->value_position = n;
    if (w->value_position > n) return OM_WRONG_VALUE_POSITION;
    if (w->value_position == n) {
        // The new value is built in a local descriptor first, so a rejected segment never touches
        // the list.
        OM_descriptor d = {w->pattr->attr_type, w->syntax, OM_value{}};
        IMP_WRITE_STRUCT inner = *w;
        inner.pattr_value = &d;
        inner.present = OM_FALSE;
        OM_return_code rc = _mp_write_attr_sva(&inner);
        if (rc != OM_SUCCESS) return rc;
        IMP_MVA_VALUE* e = _mp_build_mv_value(&d);
        if (!e) {
            // Without an element nothing else refers to the copied string, so it is freed here.
            _mp_free(d.value.string.elements);
            return OM_MEMORY_INSUFFICIENT;
        }
        return _mp_link_add_to_end(&e->link, list);
    }
    auto* e = reinterpret_cast<IMP_MVA_VALUE*>(_mp_link_get_at_pos(list, w->value_position));
    IMP_WRITE_STRUCT inner = *w;
    inner.pattr_value = &e->element;
    inner.present = OM_TRUE;
    OM_return_code rc = _mp_write_attr_sva(&inner);
    if (rc == OM_SUCCESS) e->element.syntax = w->syntax;
    return rc;
}

OM_return_code _mp_write_attribute(IMP_WRITE_STRUCT* w) {
    OM_return_code rc = mpapi::isMulti(w->pattr) ? _mp_write_attr_mva(w) : _mp_write_attr_sva(w);
    // The presence bit is set only after success; a failed first write leaves the attribute
    // absent.
    if (rc == OM_SUCCESS) _mp_attr_set_present(w->pobj, w->index, OM_TRUE);
    return rc;
}

OM_return_code _mp_write(OM_private_object subject, OM_type type, OM_value_position value_position,
                         OM_syntax syntax, OM_string_length* string_offset, OM_string elements) {
    MPT_ENTRY1(LEVEL_XOM, "om_write", DT_TYPE, type);
    IMP_OBJECT* o;
    OM_return_code rc = mpapi::privateObj(subject, &o);
    if (rc == OM_SUCCESS && !(concrete(o)->public_mask & IMP_OM_PUT)) rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS) {
        // Syntaxes that exist but hold no string are told apart from numbers that name no known
        // syntax.
        if (syntax == OM_S_BOOLEAN || syntax == OM_S_INTEGER || syntax == OM_S_NULL || syntax == OM_S_REAL ||
            syntax == OM_S_ENUMERATION || syntax == OM_S_OBJECT)
            rc = OM_WRONG_VALUE_SYNTAX;
        else if (!_mp_is_string_syntax(syntax))
            rc = OM_NO_SUCH_SYNTAX;
    }
    if (rc == OM_SUCCESS && type == OM_CLASS) rc = OM_FUNCTION_DECLINED;
    if (rc == OM_SUCCESS && !string_offset) rc = OM_POINTER_INVALID;
    if (rc == OM_SUCCESS) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        rc = _mp_type_query(o, type, &index, &present, &slot);
        if (rc == OM_SUCCESS) {
            IMP_WRITE_STRUCT w = {_mp_obj_attr(o, index), slot, value_position, syntax, string_offset,
                                  &elements, present, o, index};
            rc = _mp_write_attribute(&w);
        }
    }
    MPT_RC(LEVEL_XOM, "om_write", rc);
    return rc;
}

}  // extern "C"
