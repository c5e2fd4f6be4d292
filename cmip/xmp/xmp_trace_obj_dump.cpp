// Trace dumps of workspaces and objects: the workspace record, an object's
// internal record, an object by its handle, a private object's structure
// attribute by attribute, one value slot, and a descriptor with its value.
// Once a private structure is shown, the private objects in it are shown in
// full: the depth is passed on there but never stops the dump.
#include <cstdio>
#include <ctime>

#include "mpapi_int.h"
#include "xmp_trace_dump.h"
#include "xmp_trace_print.h"

namespace {

using Prefix = mpapi::TracePrefix;

unsigned long addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }
// The two texts differ by one blank before ERROR; blank selects the form that the object and
// descriptor dumps print, false the form of the workspace and value dumps.
void nullLine(FILE* f, OM_uint32 column, bool blank) {
    std::fprintf(f, blank ? "%s ERROR a NULL pointer was passed\n" : "%sERROR a NULL pointer was passed\n",
                 Prefix(column).c_str());
}
// Views the start of the value as 32-bit words, and callers read the first two. Nothing is tested
// here, so d must not be null.
const OM_uint32* words(const OM_descriptor* d) { return reinterpret_cast<const OM_uint32*>(&d->value); }

void descLine(FILE* f, const char* px, const OM_descriptor* d) {
    std::fprintf(f, "%s  0x%08X 0x%08X 0x%08X 0x%08X\n", px, static_cast<unsigned>(d->type),
                 static_cast<unsigned>(d->syntax), words(d)[0], words(d)[1]);
}

// The caller has already lowered the depth. An object dump started with 1 arrives here with 0 and
// shows just the address of the private data, while one started with 2 goes into the structure.
void privateLines(FILE* f, const IMP_OBJECT* o, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    std::fprintf(f, "%sprivate object information\n", prefix.c_str());
    std::fprintf(f, "%s  private data      : 0x%08lX\n", prefix.c_str(), addr(o->pri.ps));
    if (depth && o->pri.ps) _mp_debug_generic_ps_dump(f, o, depth, column + 2);
    // The class table entry is printed as an address only, so a null one does no harm here; the
    // structure dump makes its own test before reading it.
    std::fprintf(f, "%s  class table entry : 0x%08lX\n", prefix.c_str(), addr(o->pri.pce));
}

// d must point into a descriptor array that ends with type 0, since no count is passed and that
// entry alone ends the loop.
void publicLines(FILE* f, const OM_descriptor* d, OM_uint32 column) {
    std::fprintf(f, "%spublic object information\n", Prefix(column).c_str());
    for (;; d++) {
        _mp_debug_rmem_desc_dump(f, d, column + 2);
        // The test follows the dump, so the closing descriptor is shown as well.
        if (d->type == 0) break;
    }
}

}  // namespace

extern "C" {

void _mp_debug_ws_dump(FILE* f, const IMP_WS_TABLE* ws, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!ws) return nullLine(f, column, false);
    std::fprintf(f, "%sfunctions            : 0X%08lX\n", px, addr(ws->functions));
    std::fprintf(f, "%sshutdown             : %s", px, ws->shutdown ? "TRUE\n" : "FALSE\n");
    std::fprintf(f, "%spid                  : %d\n", px, static_cast<int>(ws->pid));
    // As the loop passes the prefix and one address to every row's format, a new list needs just a
    // row with those two conversions.
    struct {
        const char* line;
        const LINK_list_head* head;
    } lists[] = {{"%spublic object list   : 0X%08lX\n", ws->ppublic_ll},
                 {"%sprivate object list  : 0X%08lX\n", ws->pprivate_ll},
                 {"%spackage list         : 0X%08lX\n", ws->ppackage_ll}};
    for (const auto& l : lists) {
        std::fprintf(f, l.line, px, addr(l.head));
        // The fixed depth of 1 becomes 0 inside the list dump, which then returns before its walk:
        // the workspace shows the first, last, count and semaphore of a list but not its elements.
        // A null head gets the list dump's error line.
        _mp_debug_ll_head_dump(f, l.head, 1, column + 2);
    }
    std::fprintf(f, "%sws linked list       :\n", px);
    _mp_debug_ll_element_dump(f, &ws->ll, column + 2);
}

// Takes the internal record itself, unlike the dump by handle below, and so needs no lookup. The
// link, internal and external descriptors are printed at any depth; the depth matters only for a
// private object's structure.
void _mp_debug_object_dump(FILE* f, const IMP_OBJECT* o, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!o) return nullLine(f, column, true);
    if (depth) depth--;
    std::fprintf(f, "%slink descriptor     : 0x%08lX\n", px, addr(o));
    _mp_debug_ll_element_dump(f, &o->link_desc.ll, column + 2);
    std::fprintf(f, "%sinternal descriptor : 0x%08lX\n", px, addr(&o->int_desc));
    descLine(f, px, &o->int_desc);
    std::fprintf(f, "%sexternal descriptor : 0x%08lX\n", px, addr(&o->ext_desc));
    _mp_debug_rmem_desc_dump(f, &o->ext_desc, column + 2);
    // The external descriptor's private flag chooses the rest. A public object's descriptors lie
    // directly behind ext_desc, so their walk starts one past it; a private object is described by
    // its record instead.
    if (o->ext_desc.syntax & OM_S_PRIVATE)
        privateLines(f, o, depth, column);
    else
        publicLines(f, &o->ext_desc + 1, column);
}

void _mp_debug_ext_object_dump(FILE* f, OM_object h, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    uintptr_t small = reinterpret_cast<uintptr_t>(h);
    static const char* const kStatus[] = {"MP_NO_WORKSPACE", "MP_INVALID_SESSION", "MP_INSUFFICIENT_RESOURCES"};
    // A handle may carry a small status number in place of an address, and this is sorted out
    // before anything reads through it. The value 2, for example, prints MP_INVALID_SESSION. Zero
    // falls outside the range and goes on to the null test.
    if (small >= 1 && small <= 3) {
        std::fprintf(f, "%s%s\n", px, kStatus[small - 1]);
        return;
    }
    if (!h) return nullLine(f, column, true);
    if (depth) depth--;
    // Only a handle the library made and still holds is read behind it.
    IMP_OBJECT* o = _mp_handle_obj(h);
    // When the lookup finds no record, the link and internal descriptor are left out and the
    // handle is treated as the start of a plain descriptor array.
    if (o) {
        std::fprintf(f, "%slink descriptor     : 0x%08lX\n", px, addr(o));
        _mp_debug_ll_element_dump(f, &o->link_desc.ll, column + 2);
        std::fprintf(f, "%sinternal descriptor : 0x%08lX\n", px, addr(&o->int_desc));
        descLine(f, px, &o->int_desc);
    }
    std::fprintf(f, "%sexternal descriptor : 0x%08lX\n", px, addr(h));
    _mp_debug_rmem_desc_dump(f, h, column + 2);
    // The private branch needs the record found above, so it tests o before reading the internal
    // descriptor. Otherwise the descriptors that follow the handle's first one are walked up to
    // type 0.
    if (o && (o->int_desc.syntax & OM_S_PRIVATE))
        privateLines(f, o, depth, column);
    else
        publicLines(f, h + 1, column);
}

// Prints one line or block per attribute of the object's class, in table order. The class entry
// gives names and syntaxes, the record gives presence and values, so both must belong together.
void _mp_debug_generic_ps_dump(FILE* f, const IMP_OBJECT* o, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    // The three tests run in this order because each reads through the pointer the one before it
    // has proved. Casting printf's result to void lets a void function return it in one statement.
    if (!o) return (void)std::fprintf(f, "%sERROR a NULL object pointer was passed\n", px);
    if (!o->pri.ps) return (void)std::fprintf(f, "%sERROR a NULL private structure pointer was passed\n", px);
    if (!o->pri.pce) return (void)std::fprintf(f, "%sERROR a NULL class table pointer was passed\n", px);
    if (depth) depth--;
    std::fprintf(f, "%s%s private structure\n", px, o->pri.pce->pname ? o->pri.pce->pname : "");
    const IMP_CONCRETE_DATA* cd = o->pri.pce->pdata;
    if (!cd) return (void)std::fprintf(f, "%sERROR a NULL concrete data pointer was passed\n", px);
    // The count is tested before the table pointer, so a class without attributes reports that and
    // not an error when its table is null.
    if (cd->num_attr == 0) return (void)std::fprintf(f, "%sNO Attributes are specified for this class\n", px);
    if (!cd->pattr_table) return (void)std::fprintf(f, "%sERROR a NULL attribute table pointer was passed\n", px);
    // const is dropped just to hand the record to the presence and slot helpers; this function
    // writes nothing through rec.
    auto* rec = const_cast<IMP_OBJECT*>(o);
    // Attributes are numbered from 1 for the helpers, whereas the table counts from 0: attribute 3
    // is described by pattr_table[2].
    for (OM_uint32 i = 1; i <= cd->num_attr; i++) {
        const IMP_ATTRIBUTE& a = cd->pattr_table[i - 1];
        std::fprintf(f, "%s%-25s : ", px, a.pname ? a.pname : "");
        // Presence is settled before the slot is fetched, so the contents of an absent attribute's
        // slot are not interpreted.
        if (!_mp_attr_present(rec, i)) {
            std::fputs("UNDEFINED\n", f);
            continue;
        }
        void* slot = mpapi::slotOf(rec, i);
        // For a multivalued attribute the slot is itself the head of a list, and the walk ends
        // when it comes back to the slot's address or meets a null link. An empty list prints the
        // attribute's name and no element.
        if (a.attr_syntax & IMP_MULTIVALUE) {
            std::fputc('\n', f);
            auto* list = static_cast<const IMP_MVA*>(slot);
            int n = 0;
            for (const LINK_element* e = list->next; e && e != reinterpret_cast<const LINK_element*>(list);
                 e = e->next, n++) {
                // The cast from link to value relies on the link standing at the start of
                // IMP_MVA_VALUE.
                const OM_descriptor& d = reinterpret_cast<const IMP_MVA_VALUE*>(e)->element;
                std::fprintf(f, "%s    MVA Element [%d] :", px, n);
                // The value dump reads an object handle directly from the address it gets, so for
                // an object syntax it must be given the handle member and not the start of the
                // enclosing value.
                const void* value = mpapi::syntaxNumber(d.syntax) == OM_S_OBJECT
                                        ? static_cast<const void*>(&d.value.object.object)
                                        : static_cast<const void*>(&d.value);
                // The element's own syntax is used here, while a single value below is read by the
                // syntax in the class table; the callee masks off the flags of either.
                _mp_debug_generic_data_dump(f, value, d.syntax, depth, column + 5);
            }
        } else {
            _mp_debug_generic_data_dump(f, slot, a.attr_syntax, depth, column + 3);
        }
    }
    // The validated state is one bit in the structure's mask word. Both texts carry the same
    // single conversion, so the choice of format does not change the arguments.
    std::fprintf(f, (*_mp_ps_mask(o->pri.ps) & IMP_VALIDATED_BIT) ? "%s  validated                      : YES\n"
                                                                 : "%s  validated                      : NO\n",
                 px);
}

// pdata is the address of the slot and not the value itself; the syntax decides which type is read
// there. Callers leave their line open after a colon, so each case has to finish that line, either
// with its text or with a newline first.
void _mp_debug_generic_data_dump(FILE* f, const void* pdata, OM_uint32 syntax, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    OM_uint32 s = syntax & OM_S_SYNTAX;
    if (!pdata) {
        std::fputc('\n', f);
        return nullLine(f, column, false);
    }
    switch (s) {
        // Syntax 0 names no type of its own, and the slot is then read as a whole descriptor that
        // carries its syntax with it.
        case 0: {
            std::fputc('\n', f);
            _mp_debug_rmem_desc_dump(f, static_cast<const OM_descriptor*>(pdata), column);
            break;
        }
        case OM_S_BOOLEAN: _mp_debug_boolean_dump(f, *static_cast<const OM_uint32*>(pdata)); break;
        case OM_S_INTEGER:
        case OM_S_ENUMERATION: _mp_debug_int_dump(f, *static_cast<const OM_uint32*>(pdata), DT_INT_HEX); break;
        case OM_S_NULL: std::fputs("NULL\n", f); break;
        case OM_S_OBJECT_IDENTIFIER_STRING:
            std::fprintf(f, "0x%08lX\n", addr(pdata));
            _mp_debug_print_oid(f, static_cast<const OM_string*>(pdata), column);
            _mp_debug_om_string_dump(f, static_cast<const OM_string*>(pdata), 1, column);
            break;
        case OM_S_REAL: _mp_debug_real_dump(f, static_cast<const double*>(pdata)); break;
        case OM_S_UNLIMITED_INTEGER: _mp_debug_unlimited_int_dump(f, static_cast<const OM_string*>(pdata)); break;
        case IMP_S_TIME_T: {
            char text[32] = "";
            struct tm tmv;
            time_t t = *static_cast<const time_t*>(pdata);
            // text starts out empty, so a time that localtime_r cannot convert prints as a blank
            // value instead of stale memory. In the C locale the usual result, such as Thu Jan  1
            // 00:00:00 1970, takes 24 characters and fits the buffer.
            if (localtime_r(&t, &tmv)) strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tmv);
            std::fprintf(f, "\n%s%s\n", prefix.c_str(), text);
            break;
        }
        case IMP_S_PLL_HEAD:
            std::fputc('\n', f);
            // The slot holds a pointer to a list head, hence the extra dereference. Its elements
            // appear only if depth is at least 2 here, since the list dump lowers it before
            // testing.
            _mp_debug_ll_head_dump(f, *static_cast<LINK_list_head* const*>(pdata), depth, column);
            break;
        case OM_S_OBJECT: {
            std::fprintf(f, "0x%08lX\n", addr(pdata));
            OM_object h = *static_cast<const OM_object*>(pdata);
            // The handle is looked up before use, and a null handle skips the lookup. Both a null
            // handle and one with no record end in the error line; a found record goes straight to
            // its structure, without the link and descriptor lines.
            IMP_OBJECT* sub = h ? _mp_handle_obj(h) : nullptr;
            if (sub)
                _mp_debug_generic_ps_dump(f, sub, depth, column);
            else
                nullLine(f, column, false);
            break;
        }
        default:
            // String syntaxes are recognised by the helper and share one branch, so they need no
            // case of their own. The object identifier has its case above because it is also shown
            // decoded.
            if (_mp_is_string_syntax(s)) {
                std::fprintf(f, "0x%08lX\n", addr(pdata));
                _mp_debug_om_string_dump(f, static_cast<const OM_string*>(pdata), 1, column);
            } else {
                std::fprintf(f, "UNKNOWN SYNTAX [%d]\n", static_cast<int>(s));
                std::fprintf(f, "%sattribute value : 0x%08lX\n", prefix.c_str(), addr(pdata));
            }
            break;
    }
}

// Prints a descriptor's address, type and syntax, then its value by syntax. It takes no depth, and
// a nested object leads back here through the dump by handle, indented further at each level.
void _mp_debug_rmem_desc_dump(FILE* f, const OM_descriptor* d, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!d) return nullLine(f, column, true);
    std::fprintf(f, "%saddress : 0x%08lX\n", px, addr(d));
    std::fprintf(f, "%stype    : ", px);
    _mp_debug_print_type(f, d->type, 0);
    std::fprintf(f, "%ssyntax  : ", px);
    // The syntax number is printed without its flags, and the next call gets the unmasked word to
    // show the flags themselves.
    _mp_debug_print_syntax(f, d->syntax & OM_S_SYNTAX, 0);
    _mp_debug_print_syntax_flags(f, d->syntax, column + 12);
    std::fprintf(f, "%svalue   : ", px);
    // This must come before the switch: a descriptor flagged as having no value has nothing valid
    // for the cases to read.
    if (d->syntax & OM_S_NO_VALUE) return (void)std::fputs("NO VALUE SPECIFIED\n", f);
    OM_uint32 s = d->syntax & OM_S_SYNTAX;
    switch (s) {
        case 0: std::fputs("NO MORE SYNTAXES\n", f); break;
        case OM_S_BOOLEAN: _mp_debug_boolean_dump(f, d->value.boolean); break;
        case OM_S_INTEGER:
        // Integers appear here in unsigned decimal, so a 32-bit -1 reads 4294967295; the value
        // dump for private structures asks for the hex form.
        case OM_S_ENUMERATION: std::fprintf(f, "%u\n", static_cast<unsigned>(d->value.integer)); break;
        case OM_S_NULL: std::fputs("NULL\n", f); break;
        case OM_S_OBJECT_IDENTIFIER_STRING:
            std::fputc('\n', f);
            _mp_debug_print_oid(f, &d->value.string, column + 2);
            _mp_debug_om_string_dump(f, &d->value.string, 1, column + 2);
            break;
        case OM_S_REAL: _mp_debug_real_dump(f, &d->value.real); break;
        case OM_S_UNLIMITED_INTEGER: _mp_debug_unlimited_int_dump(f, &d->value.string); break;
        case OM_S_OBJECT:
            std::fprintf(f, "OBJECT POINTER = 0x%08lX\n", addr(d->value.object.object));
            // With no depth of its own to pass on, this starts the nested object at 100, so a
            // private object found inside a descriptor has its structure shown even when the outer
            // dump had little depth left.
            if (d->value.object.object) _mp_debug_ext_object_dump(f, d->value.object.object, 100, column + 5);
            break;
        default:
            if (!_mp_is_string_syntax(s)) {
                std::fputs("UNKNOWN SYNTAX\n", f);
            } else if (d->value.string.length == OM_LENGTH_UNSPECIFIED && !d->value.string.elements) {
                // Both conditions are needed for this line: an unspecified length with elements
                // present still goes to the string dump.
                std::fputs(" NO ELEMENTS SPECIFIED\n", f);
            } else {
                std::fprintf(f, "values at (0x%08lX)\n", addr(d->value.string.elements));
                _mp_debug_om_string_dump(f, &d->value.string, 1, column + 2);
            }
            break;
    }
}

// Shows a public object as one block of memory: the record, the descriptors behind it as raw
// words, and the data area behind those. Unlike the object dumps it follows no value pointers.
void _mp_debug_full_spub(FILE* f, const IMP_OBJECT* o, OM_uint32 datalen, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!o) return nullLine(f, column, false);
    std::fprintf(f, "%s link descriptor      :\n", px);
    _mp_debug_ll_element_dump(f, &o->link_desc.ll, column + 2);
    std::fprintf(f, "%s internal descriptor  :\n", px);
    descLine(f, px, &o->int_desc);
    std::fprintf(f, "%s external descriptors :\n", px);
    const OM_descriptor* d = &o->ext_desc + 1;
    // The loop leaves d on the closing descriptor, and the data dump below depends on that.
    for (;; d++) {
        _mp_debug_desc_dump(f, d, 0, column + 2);
        if (d->type == 0) break;
    }
    std::fprintf(f, "%s data area            :\n", px);
    // The data area starts right after the closing descriptor. With three descriptors before it, d
    // stops at ext_desc + 4 and the data begins at ext_desc + 5. Its length cannot be found from
    // the descriptors, so the caller must supply datalen.
    _mp_debug_rmem_data_dump(f, d + 1, datalen, column + 2);
}

void _mp_debug_get_struct_dump(FILE* f, const IMP_GETSTRUCT* g, OM_uint32 column) {
    Prefix prefix(column);
    const char* px = prefix.c_str();
    if (!g) return nullLine(f, column, false);
    std::fprintf(f, "%s parameters:\n", px);
    std::fprintf(f, "%s     exclusions    :\n", px);
    _mp_debug_exclusions_dump(f, g->params.exclusions, column + 10);
    std::fprintf(f, "%s     included_types:\n", px);
    _mp_debug_typelist_dump(f, g->params.included_types, 1, column + 10);
    std::fprintf(f, "%s     local_strings : %s\n", px, g->params.local_strings ? "TRUE" : "FALSE");
    std::fprintf(f, "%s     initial_value : %d\n", px, static_cast<int>(g->params.initial_value));
    std::fprintf(f, "%s     limiting_value: %d\n", px, static_cast<int>(g->params.limiting_value));
    std::fprintf(f, "%s control:\n", px);
    const char* id = g->control.cntrl_id == 0 ? "IMP_GET_COUNT\n" : g->control.cntrl_id == 1 ? "IMP_GET_OBJ\n" : "UNKNOWN ID\n";
    std::fprintf(f, "%s     cntrl_id      : %s", px, id);
    std::fprintf(f, "%s     depth         : %d\n", px, static_cast<int>(g->control.depth));
    // cntrl_id says which part of the control record is in use: 0 the counters, 1 the pointers.
    // For any other number neither is read.
    if (g->control.cntrl_id == 0) {
        std::fprintf(f, "%s     count:\n", px);
        std::fprintf(f, "%s          obj_count     : %d\n", px, static_cast<int>(g->control.count.obj_count));
        std::fprintf(f, "%s          desc_count    : %d\n", px, static_cast<int>(g->control.count.desc_count));
        std::fprintf(f, "%s          data_count    : %d\n", px, static_cast<int>(g->control.count.data_count));
    } else if (g->control.cntrl_id == 1) {
        std::fprintf(f, "%s     obj_info:\n", px);
        std::fprintf(f, "%s          dataptr   : 0x%08lX\n", px, addr(g->control.obj_info.dataptr));
        std::fprintf(f, "%s          descptr   : 0x%08lX\n", px, addr(g->control.obj_info.descptr));
        std::fprintf(f, "%s          netobjptr : 0x%08lX\n", px, addr(g->control.obj_info.nextobjptr));
    } else {
        std::fprintf(f, "%s     unknown control type \n", px);
    }
}

}  // extern "C"
