// Trace dumps of the library's tables and memory: list heads and elements,
// package and class table entries with their concrete data and attribute
// tables, descriptors as words, and raw data areas. Every line begins with
// the column's blanks; a dump that takes a depth lowers it first and goes
// into a sub-structure only while some remains.
#include <cstdio>

#include "xmp_tables.h"
#include "xmp_trace_dump.h"
#include "xmp_trace_print.h"

namespace {

using Prefix = mpapi::TracePrefix;

// The cast through uintptr_t gives printf the unsigned long that %lX takes. The 08 in the formats
// is a minimum width, so a larger address prints with more than eight digits.
unsigned long addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }
void nullLine(FILE* f, OM_uint32 column) { std::fprintf(f, "%sERROR a NULL pointer was passed\n", Prefix(column).c_str()); }

// Prints rows of up to twelve octets, each row led by the address of its first octet. Since the
// loop tests at its end, a datalen of 0 still prints one address with nothing after it. With 14
// octets the first row holds 12 and the second starts at p + 12 and holds 2.
void bytes(FILE* f, const void* pdata, OM_uint32 datalen, OM_uint32 column, bool grouped) {
    Prefix prefix(column);
    const auto* p = static_cast<const unsigned char*>(pdata);
    OM_uint32 i = 0;
    do {
        // The newline stands in front of the row, so the caller's heading line may be left open,
        // and the one after the loop closes the last row.
        std::fprintf(f, "\n%s0x%08lX : ", prefix.c_str(), addr(p + i));
        for (OM_uint32 k = 0; k < 12 && i < datalen; k++, i++) {
            if (grouped) {
                std::fprintf(f, "%02X", p[i]);
                // A blank after the fourth and eighth octet splits a full row into three groups of
                // four, as in 00112233 44556677 8899AABB.
                if (k == 3 || k == 7) std::fputc(' ', f);
            } else {
                std::fprintf(f, "%02X ", p[i]);
            }
        }
    } while (i < datalen);
    std::fputc('\n', f);
}

}  // namespace

extern "C" {

// The links are printed as addresses and not followed, which lets a list walk call this once per
// element without recursing.
void _mp_debug_ll_element_dump(FILE* f, const LINK_element* e, OM_uint32 column) {
    Prefix prefix(column);
    if (!e) return nullLine(f, column);
    std::fprintf(f, "%snext  : 0x%08lX\n", prefix.c_str(), addr(e->next));
    std::fprintf(f, "%sprev  : 0x%08lX\n", prefix.c_str(), addr(e->prev));
    std::fprintf(f, "%shead  : 0x%08lX\n", prefix.c_str(), addr(e->head));
}

void _mp_debug_ll_head_dump(FILE* f, const LINK_list_head* h, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    if (!h) return nullLine(f, column);
    // depth is unsigned, so lowering it from 0 would wrap to the largest value and turn on the
    // walk that 0 is meant to suppress.
    if (depth) depth--;
    std::fprintf(f, "%sfirst      : 0x%08lX\n", prefix.c_str(), addr(h->next));
    std::fprintf(f, "%slast       : 0x%08lX\n", prefix.c_str(), addr(h->prev));
    std::fprintf(f, "%scount      : %d\n", prefix.c_str(), static_cast<int>(h->count));
    // A zero SemHandle means there is no name to show, so psem_name is read only in the other
    // branch.
    if (h->SemHandle == 0) {
        std::fprintf(f, "%ssemaphore  : NOT CREATED\n", prefix.c_str());
    } else {
        std::fprintf(f, "%ssem_handle : %lx\n", prefix.c_str(), static_cast<unsigned long>(h->SemHandle));
        std::fprintf(f, "%ssem_name   : 0x%08lX\n", prefix.c_str(), addr(h->psem_name));
        _mp_debug_string_dump(f, h->psem_name, depth, column + 2);
    }
    // A caller that passes 0 or 1 gets the head's fields alone; 2 or more leaves some depth after
    // the decrement and lists the elements too.
    if (depth == 0) return;
    // A list links back to its head; the walk stops there as at a null link.
    for (const LINK_element* e = h->next; e && e != reinterpret_cast<const LINK_element*>(h); e = e->next) {
        std::fprintf(f, "%s  link_element_address  :  0x%08lX\n", prefix.c_str(), addr(e));
        _mp_debug_ll_element_dump(f, e, column + 2);
    }
}

// The depth parameter has no name because nothing here descends by it: the five tables are shown
// by address, lowest subidentifier and count, and their entries are left to the other dumps.
void _mp_debug_pkg_entry_dump(FILE* f, const IMP_PACKAGE_ENTRY* p, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!p) return nullLine(f, column);
    std::fprintf(f, "%sll              :\n", px);
    _mp_debug_ll_element_dump(f, &p->ll, column + 2);
    // The version is the single bit 0x100 of status, so the line reads 0x00000100 or 0x00000000. A
    // status of 0xC0000100 gives the former, followed by CONTIGUOUS and MANAGEMENT.
    std::fprintf(f, "%sversion          : 0x%08X\n", px, static_cast<unsigned>(p->status & 0x100u));
    std::fprintf(f, "%sstatus           :\n", px);
    std::fprintf(f, (p->status & 0x80000000u) ? "%s  CONTIGUOUS\n" : "%s  NON-CONTIGUOUS\n", px);
    std::fprintf(f, (p->status & 0x40000000u) ? "%s  MANAGEMENT\n" : "%s  CONTENT\n", px);
    std::fprintf(f, "%sname             : %s\n", px, p->pname ? p->pname : "");
    std::fprintf(f, "%soid              :\n", px);
    _mp_debug_print_oid(f, &p->oid, column + 2);
    // Each row carries its own format, which must take the prefix string first and the address
    // second, because the loop below passes exactly those two arguments for every table.
    struct {
        const char* line;
        const void* table;
        OM_uint32 min, num;
    } tables[] = {
        {"%sclass table      : 0x%08lX\n", p->pclass_tbl, p->min_class_subid, p->num_class},
        {"%sattribute table  : 0x%08lX\n", p->pattr_tbl, p->min_attr_subid, p->num_attr},
        {"%sevent table      : 0x%08lX\n", p->pevent_tbl, p->min_event_subid, p->num_event},
        {"%sparameter table  : 0x%08lX\n", p->pparam_tbl, p->min_param_subid, p->num_param},
        {"%saction table     : 0x%08lX\n", p->paction_tbl, p->min_action_subid, p->num_action},
    };
    for (const auto& t : tables) {
        std::fprintf(f, t.line, px, addr(t.table));
        std::fprintf(f, "%s  min_subid      : %d\n", px, static_cast<int>(t.min));
        std::fprintf(f, "%s  number         : %d\n", px, static_cast<int>(t.num));
    }
}

// nattr must not exceed the entries behind pattr, as nothing in the table marks its end. Entries
// are shown numbered from 1, the same numbering by which the private structure dump asks for an
// attribute.
void _mp_debug_attribute_dump(FILE* f, OM_uint32 nattr, const IMP_ATTRIBUTE* pattr, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!pattr) return nullLine(f, column);
    for (OM_uint32 i = 0; i < nattr; i++) {
        const IMP_ATTRIBUTE& a = pattr[i];
        std::fprintf(f, "%sAttribute [%d]\n", px, static_cast<int>(i + 1));
        std::fprintf(f, "%s  type            : ", px);
        _mp_debug_print_type(f, a.attr_type, 0);
        std::fprintf(f, "%s  syntax          : ", px);
        // attr_syntax packs the syntax number in its low ten bits and flags above them, so the
        // number is masked out before printing. For example 0xC001 shows syntax 1, then MULTIVALUE
        // for 0x8000 and MANDATORY for 0x4000.
        _mp_debug_print_syntax(f, a.attr_syntax & 0x3FFu, 0);
        if (a.attr_syntax & 0x8000) std::fprintf(f, "%s                  :   MULTIVALUE\n", px);
        if (a.attr_syntax & 0x4000) std::fprintf(f, "%s                  :   MANDATORY\n", px);
        // The mask 0x3800 spans three bits, 0x2000, 0x1000 and 0x0800, and they are shown together
        // as one hex value to tell which of them are set.
        if (a.attr_syntax & 0x3800)
            std::fprintf(f, "%s                  :   EXCLUSIVE 0x%04X\n", px, static_cast<unsigned>(a.attr_syntax & 0x3800));
        if (a.attr_syntax & 0x400) std::fprintf(f, "%s                  :   HIDDEN\n", px);
        std::fprintf(f, "%s  label           : %s\n", px, a.pname ? a.pname : "");
        std::fprintf(f, "%s  limits/class    :\n", px);
        // The syntax decides how limits is read: an object attribute has the identifier of a root
        // class there, any other syntax a pair of numbers. The test must use the masked number, or
        // a flag such as MULTIVALUE would hide an object syntax.
        if ((a.attr_syntax & 0x3FFu) == OM_S_OBJECT) {
            _mp_debug_print_oid(f, &a.limits.root_class.oid, column + 4);
        } else {
            std::fprintf(f, "%s    min/pkg_id    : %d\n", px, static_cast<int>(a.limits.value.min));
            std::fprintf(f, "%s    max/class_id  : %d\n", px, static_cast<int>(a.limits.value.max));
        }
        std::fprintf(f, "%s  mva max         : 0x%08X\n", px, static_cast<unsigned>(a.mva_max));
        std::fprintf(f, "%s  copy method     : 0x%08lX\n", px, addr(a.attr_copy));
        std::fprintf(f, "%s  destroy method  : 0x%08lX\n", px, addr(a.attr_destroy));
        std::fprintf(f, "%s  get method      : 0x%08lX\n", px, addr(a.attr_get));
        std::fprintf(f, "%s  put method      : 0x%08lX\n", px, addr(a.attr_put));
        std::fprintf(f, "%s  verify method   : 0x%08lX\n", px, addr(reinterpret_cast<const void*>(a.attr_verify)));
        std::fprintf(f, "%s  expand          : %s", px, a.expand ? "TRUE\n" : "FALSE\n");
        std::fprintf(f, "%s  tag_type        : 0x%08X\n", px, static_cast<unsigned>(a.tag_type));
        std::fprintf(f, "%s  tag_value       : %d\n", px, static_cast<int>(a.tag_value));
    }
}

void _mp_debug_concrete_dump(FILE* f, const IMP_CONCRETE_DATA* c, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!c) return nullLine(f, column);
    if (depth) depth--;
    std::fprintf(f, "%snum_attr          : %d\n", px, static_cast<int>(c->num_attr));
    std::fprintf(f, "%spattr_table       : 0x%08lX\n", px, addr(c->pattr_table));
    // The table is entered only if depth is left after the decrement, so a direct call needs at
    // least 2. num_attr is passed as the table's length.
    if (depth && c->pattr_table) _mp_debug_attribute_dump(f, c->num_attr, c->pattr_table, depth, column + 2);
    std::fprintf(f, "%spublic_mask       :\n", px);
    _mp_debug_public_mask_dump(f, c->public_mask, column + 18);
    // A generic lambda, so that one cast serves method pointers of differing types; they do not
    // convert to const void* by themselves as object pointers do.
    auto fn = [](auto p) { return addr(reinterpret_cast<const void*>(p)); };
    std::fprintf(f, "%sfunc1             : 0x%08lX\n", px, fn(c->func1));
    std::fprintf(f, "%sfunc2             : 0x%08lX\n", px, fn(c->func2));
    std::fprintf(f, "%sdelete_method     : 0x%08lX\n", px, fn(c->delete_method));
    std::fprintf(f, "%sfunc_verify       : 0x%08lX\n", px, fn(c->func_verify));
    std::fprintf(f, "%sinit_method       : 0x%08lX\n", px, fn(c->init_method));
    std::fprintf(f, "%spack_method       : 0x%08lX\n", px, fn(c->pack_method));
    std::fprintf(f, "%sunpack_method     : 0x%08lX\n", px, fn(c->unpack_method));
    std::fprintf(f, "%svalidation_method : 0x%08lX\n", px, fn(c->validation_method));
    static const char* const kTypes[] = {"CHOICE", "EXTERNAL", "SEQUENCE", "SET", "NONE"};
    std::fprintf(f, "%sclass_type        : ", px);
    // Class types count from 1 while the array counts from 0: 1 prints CHOICE and 5 prints NONE.
    // The range test keeps 0, 6 and other values from indexing outside the array.
    if (c->class_type >= 1 && c->class_type <= 5)
        std::fprintf(f, "%s\n", kTypes[c->class_type - 1]);
    else
        std::fprintf(f, "UNKNOWN VALUE [%d]\n", static_cast<int>(c->class_type));
}

void _mp_debug_class_entry_dump(FILE* f, const IMP_PACKAGE_CLASS_ENTRY* e, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!e) return nullLine(f, column);
    if (depth) depth--;
    std::fprintf(f, "%ssubclass   :\n", px);
    _mp_debug_print_oid(f, &e->subclass, column + 2);
    std::fprintf(f, "%ssuperclass :\n", px);
    _mp_debug_print_oid(f, &e->superclass, column + 2);
    std::fprintf(f, "%spname      : [%s]\n", px, e->pname ? e->pname : "");
    std::fprintf(f, "%sclass data : 0x%08lX\n", px, addr(e->pdata));
    // Both this function and the concrete dump lower the depth. Starting with 3, the concrete data
    // is entered with 2 and its attribute table with 1; starting with 2, the concrete data is
    // shown but its table only by address; starting with 1, the dump ends here.
    if (depth && e->pdata) _mp_debug_concrete_dump(f, e->pdata, depth, column + 2);
}

void _mp_debug_desc_dump(FILE* f, const OM_descriptor* d, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    if (!d) {
        std::fprintf(f, "%s ERROR a NULL pointer was passed\n", prefix.c_str());
        return;
    }
    // The first 64 bits of the value are viewed as two words whatever the syntax says, so nothing
    // the value may point to is followed. The null test has to come first, as this line computes
    // an address inside the descriptor.
    const auto* w = reinterpret_cast<const OM_uint32*>(&d->value);
    std::fprintf(f, "%stype   : 0x%08X\n", prefix.c_str(), static_cast<unsigned>(d->type));
    std::fprintf(f, "%ssyntax : 0x%08X\n", prefix.c_str(), static_cast<unsigned>(d->syntax));
    std::fprintf(f, "%svalue  : 0x%08X 0x%08X\n", prefix.c_str(), w[0], w[1]);
}

void _mp_debug_rmem_data_dump(FILE* f, const void* pdata, OM_uint32 datalen, OM_uint32 column) {
    if (!pdata) return nullLine(f, column);
    // The heading has no newline of its own, because bytes() begins its first row with one.
    std::fprintf(f, "%s[%d BYTES]", Prefix(column).c_str(), static_cast<int>(datalen));
    bytes(f, pdata, datalen, column, false);
}

void _mp_debug_ram_data_dump(FILE* f, const void* pdata, OM_uint32 datalen, OM_uint32 column) {
    if (!pdata) return nullLine(f, column);
    // Here the heading ends its line, so the newline that starts the first row leaves an empty
    // line between heading and data.
    std::fprintf(f, "%s[%d BYTES]\n", Prefix(column).c_str(), static_cast<int>(datalen));
    bytes(f, pdata, datalen, column, true);
}

}  // extern "C"
