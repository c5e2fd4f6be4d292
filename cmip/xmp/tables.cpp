// The private structure of an object and the walks over its class's
// attribute table: slot sizes, presence bits, and finding attributes by
// number or type.
#include "mpapi_int.h"

namespace {

constexpr size_t kAlign = alignof(void*);
// Rounds up to a multiple of kAlign: with 8-byte pointers 12 becomes 16, while 16 and 0 stay as
// they are.
constexpr size_t roundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }

// The structure opens with one pointer, then the presence words, then padding so that the first
// slot is aligned. With 8-byte pointers, 5 attributes give 8 + 4 = 12, rounded to 16; 40
// attributes need two words and fill the 16 exactly.
size_t headerSize(OM_uint32 num_attr) {
    return roundUp(sizeof(void*) + _mp_mask_words(num_attr) * sizeof(OM_uint32));
}

// Attribute numbers start at 1 and the table at 0. Number 0 means "none" or "start" elsewhere here
// and must not be passed in, nor is the upper bound checked.
const IMP_ATTRIBUTE* attrAt(const IMP_OBJECT* o, OM_uint32 index) {
    return &o->pri.pce->pdata->pattr_table[index - 1];
}

// Shared walk behind the two type queries. The slot address is not stored anywhere: it is the sum
// of the sizes of the slots before the match, so each attribute passed must add its size. On
// failure the three outputs are cleared.
OM_return_code typeQuery(IMP_OBJECT* pobj, OM_type type, OM_uint32* pindex, OM_uint32* ppresent,
                         void** paddr, bool hidden_too) {
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(pobj);
    if (cd && pobj->pri.ps) {
        char* addr = static_cast<char*>(_mp_ps_first_slot(pobj->pri.pce, pobj->pri.ps));
        for (OM_uint32 i = 1; i <= cd->num_attr; i++) {
            const IMP_ATTRIBUTE* a = &cd->pattr_table[i - 1];
            if (a->attr_type == type) {
                // A hidden attribute is reported exactly like an unknown type, unless the caller
                // asked for hidden ones too.
                if (!hidden_too && (a->attr_syntax & IMP_HIDDEN)) break;
                *pindex = i;
                *ppresent = _mp_attr_present(pobj, i);
                *paddr = addr;
                return OM_SUCCESS;
            }
            addr += _mp_syntax_size(a->attr_syntax);
        }
    }
    *pindex = 0;
    *ppresent = 0;
    *paddr = nullptr;
    return OM_NO_SUCH_TYPE;
}

}  // namespace

namespace mpapi {

// Adds up the slots before the given number, so number 1 yields the first slot. The object must
// already have its private structure, and the number must be in the class's range.
void* slotOf(IMP_OBJECT* o, OM_uint32 index) {
    char* addr = static_cast<char*>(_mp_ps_first_slot(o->pri.pce, o->pri.ps));
    for (OM_uint32 i = 1; i < index; i++) addr += _mp_syntax_size(attrAt(o, i)->attr_syntax);
    return addr;
}

}  // namespace mpapi

extern "C" {

// Bytes of one slot; every slot keeps pointer alignment.
OM_uint32 _mp_syntax_size(OM_uint16 syntax) {
    // Tested first because a multivalued attribute keeps an IMP_MVA in its slot whatever its
    // syntax. The allocation size and the slot walks all rely on this function, so a changed size
    // moves every later slot.
    if (syntax & IMP_MULTIVALUE) return roundUp(sizeof(IMP_MVA));
    OM_uint32 s = syntax & OM_S_SYNTAX;
    // With no syntax given the slot holds a whole descriptor, since the value alone would not tell
    // its type.
    if (s == 0) return roundUp(sizeof(OM_descriptor));
    if (s == OM_S_REAL) return roundUp(sizeof(OM_real));
    if (s <= 29 && _mp_is_string_syntax(s)) return roundUp(sizeof(OM_string));
    if (s <= 29) return roundUp(sizeof(OM_uint32));
    return roundUp(sizeof(void*));
}

// Bit 0 of the first word belongs to no attribute, as numbers start at 1. So 31 attributes fit one
// word, but 32 need two: number 32 is bit 0 of the second.
OM_uint32 _mp_mask_words(OM_uint32 num_attr) { return num_attr < 32 ? 1 : num_attr / 32 + 1; }

// Counts hidden attributes too, as they own slots like the others.
OM_uint32 _mp_ps_size(const IMP_PACKAGE_CLASS_ENTRY* pce) {
    const IMP_CONCRETE_DATA* cd = pce->pdata;
    size_t size = headerSize(cd->num_attr);
    for (OM_uint32 i = 0; i < cd->num_attr; i++) size += _mp_syntax_size(cd->pattr_table[i].attr_syntax);
    return static_cast<OM_uint32>(size);
}

OM_uint32* _mp_ps_mask(void* ps) {
    return reinterpret_cast<OM_uint32*>(static_cast<char*>(ps) + sizeof(void*));
}

void* _mp_ps_first_slot(const IMP_PACKAGE_CLASS_ENTRY* pce, void* ps) {
    return static_cast<char*>(ps) + headerSize(pce->pdata->num_attr);
}

// Number 33, for example, is bit 1 of word 1. The result is exactly 0 or 1.
OM_boolean _mp_attr_present(IMP_OBJECT* pobj, OM_uint32 index) {
    return (_mp_ps_mask(pobj->pri.ps)[index / 32] >> (index % 32)) & 1u;
}

// Changes the bit alone; the slot's contents are left to the caller.
void _mp_attr_set_present(IMP_OBJECT* pobj, OM_uint32 index, OM_boolean present) {
    OM_uint32& w = _mp_ps_mask(pobj->pri.ps)[index / 32];
    if (present)
        w |= 1u << (index % 32);
    else
        w &= ~(1u << (index % 32));
}

const IMP_ATTRIBUTE* _mp_obj_attr(const IMP_OBJECT* pobj, OM_uint32 index) { return attrAt(pobj, index); }

// Steps through the visible attributes, with the caller's three variables as the cursor. Start
// with *pindex at 0; afterwards pass index and address back unchanged, because the next address is
// computed from them.
OM_type _mp_index_query(IMP_OBJECT* pobj, OM_uint32* pindex, OM_uint32* ppresent, void** paddr) {
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(pobj);
    // *ppresent is a filter on entry and a result on return. A caller that wants absent attributes
    // as well must reset it before each call, since a present attribute leaves it at 1.
    bool only_present = *ppresent == 1;
    OM_uint32 i = *pindex;
    char* addr;
    if (i == 0)
        addr = cd ? static_cast<char*>(_mp_ps_first_slot(pobj->pri.pce, pobj->pri.ps)) : nullptr;
    else
        addr = static_cast<char*>(*paddr) + _mp_syntax_size(attrAt(pobj, i)->attr_syntax);
    for (i++; cd && i <= cd->num_attr; i++) {
        const IMP_ATTRIBUTE* a = &cd->pattr_table[i - 1];
        // The first hidden attribute ends the walk, so visible ones have to stand before it in the
        // table.
        if (a->attr_syntax & IMP_HIDDEN) break;
        OM_boolean present = _mp_attr_present(pobj, i);
        if (only_present && !present) {
            // A skipped attribute still occupies its slot, so the address moves on regardless.
            addr += _mp_syntax_size(a->attr_syntax);
            continue;
        }
        *pindex = i;
        *ppresent = present;
        *paddr = addr;
        return a->attr_type;
    }
    *pindex = 0;
    *ppresent = 0;
    *paddr = nullptr;
    return OM_NO_MORE_TYPES;
}

OM_return_code _mp_type_query(IMP_OBJECT* pobj, OM_type type, OM_uint32* pindex, OM_uint32* ppresent,
                              void** paddr) {
    return typeQuery(pobj, type, pindex, ppresent, paddr, false);
}

OM_return_code _mp_hidden_type_query(IMP_OBJECT* pobj, OM_type type, OM_uint32* pindex,
                                     OM_uint32* ppresent, void** paddr) {
    return typeQuery(pobj, type, pindex, ppresent, paddr, true);
}

// Works from the class alone, without an object, and finds hidden attributes too. The result
// points into the class's own table and is not the caller's to free.
const IMP_ATTRIBUTE* _mp_attribute_locate(OM_type type, const IMP_PACKAGE_CLASS_ENTRY* ppce) {
    const IMP_CONCRETE_DATA* cd = ppce ? ppce->pdata : nullptr;
    if (!cd) return nullptr;
    for (OM_uint32 i = 0; i < cd->num_attr; i++)
        if (cd->pattr_table[i].attr_type == type) return &cd->pattr_table[i];
    return nullptr;
}

// A null list stands for every type, whereas a list holding just the terminator matches none.
OM_boolean _mp_typelist_search(const OM_type* ptypes, OM_type type) {
    if (!ptypes) return OM_TRUE;
    for (; *ptypes != OM_NO_MORE_TYPES; ptypes++)
        if (*ptypes == type) return OM_TRUE;
    return OM_FALSE;
}

// Decodes the first subidentifier after the package's octets, seven bits per octet, high bit set
// while more follow: 0x81 0x48 gives (1 << 7) | 0x48 = 200. The package's octets are only counted,
// not compared. A class identifier that is no longer than the package's yields 0.
OM_return_code _mp_get_class_sub_id(OM_object_identifier pkg_oid, OM_object_identifier class_oid,
                                    OM_uint32* psubid) {
    OM_uint32 v = 0;
    const OM_uint8* p = static_cast<const OM_uint8*>(class_oid.elements);
    OM_string_length n = _mp_om_str_len(&class_oid);
    for (OM_string_length i = _mp_om_str_len(&pkg_oid); i < n; i++) {
        v = (v << 7) | (p[i] & 0x7F);
        if (!(p[i] & 0x80)) break;
    }
    *psubid = v;
    return OM_SUCCESS;
}

}  // extern "C"
