// Trace dumps of the library's value records: one value of a multi-valued
// attribute and the list of them, a single descriptor, the put structure,
// the confirmation queue entry, the ANY definition, the feature list and a
// package feature.
#include <cstdio>
#include <cstring>

#include "xmp_queue.h"
#include "xmp_trace_dump.h"
#include "xmp_trace_pm_dump.h"
#include "xmp_trace_print.h"
#include "xmp_trace_value_dump.h"

namespace {

using Prefix = mpapi::TracePrefix;

// The conversion to unsigned long matches the %08lX used for addresses throughout; a variadic call
// does not convert the argument itself.
unsigned long addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// True means that the message has been written and the caller must return without touching the
// record. It takes the finished prefix text, so the callers build their Prefix before the check.
bool nullRecord(FILE* f, const void* p, const char* prefix) {
    if (p) return false;
    std::fprintf(f, "%sERROR a NULL pointer was passed\n", prefix);
    return true;
}

// Covers the syntaxes whose value is dumped as an OM_string: 3, 4, 7, 8 and the run 18 to 27.
// Object identifiers (6) and unlimited integers (29) are left out because the switches handle them
// separately.
bool stringSyntax(OM_uint32 s) { return s == 3 || s == 4 || s == 7 || s == 8 || (s >= 18 && s <= 27); }

// The type, syntax and value lines that a list value and a descriptor share.
void heading(FILE* f, const OM_descriptor& d, OM_uint32 column, const char* p) {
    std::fprintf(f, "%saddress : 0x%08lX\n%stype    : ", p, addr(&d), p);
    // Column 0 is passed because the label is already on the line and the name only completes it.
    _mp_debug_print_type(f, d.type, 0);
    std::fprintf(f, "%ssyntax  : ", p);
    _mp_debug_print_syntax(f, d.syntax & OM_S_SYNTAX, 0);
    // The flags get lines of their own below the syntax, so they need a real column; with no flag
    // set nothing is inserted.
    _mp_debug_print_syntax_flags(f, d.syntax, column + 12);
    // This line is left open on purpose. Whoever calls heading must finish it, with a value or
    // with a newline before a dump of several lines.
    std::fprintf(f, "%svalue   : ", p);
}

// Shows the identifier first in dotted form and then as raw octets, so an encoding that does not
// decode fully can still be read in the trace.
void oidTwice(FILE* f, const OM_string& s, OM_uint32 depth, OM_uint32 column) {
    _mp_debug_oid_dump(f, &s, depth, 1, column);
    _mp_debug_oid_dump(f, &s, depth, 0, column);
}

}  // namespace

extern "C" {

// Prints the links of one list element and then its descriptor, five columns further in. The value
// line opened by heading is continued by the case for the syntax. The result is 0 on each path,
// also for a null record.
int _mp_debug_mva_val_dump(FILE* f, const IMP_MVA_VALUE* v, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, v, p)) return 0;
    // The test keeps an unsigned zero from wrapping to a huge depth. A caller's depth of 1 becomes
    // 0 here, which makes _mp_debug_om_string_dump leave out the octets.
    if (depth) depth--;
    std::fprintf(f, "%sLINK\n%s   next  = 0x%08lX\n%s   prev  = 0x%08lX\n%s   head  = 0x%08lX\n%sELEMENT\n", p, p,
                 addr(v->link.next), p, addr(v->link.prev), p, addr(v->link.head), p);
    // This must be a named object and not a temporary, because q points to its text and is used
    // until the end of the function.
    Prefix inner(column + 5);
    const char* q = inner.c_str();
    const OM_descriptor& d = v->element;
    heading(f, d, column + 5, q);
    // With this flag set the value member carries nothing to print, so the function leaves before
    // the switch reads it.
    if (d.syntax & OM_S_NO_VALUE) {
        std::fputs("NO VALUE SPECIFIED\n", f);
        return 0;
    }
    // The flags have to be masked off first, or a syntax with a flag set would match none of the
    // cases.
    OM_uint32 s = d.syntax & OM_S_SYNTAX;
    switch (s) {
        case 0: std::fputs("NO MORE SYNTAXES\n", f); break;
        case OM_S_BOOLEAN: _mp_debug_boolean_dump(f, d.value.boolean); break;
        case OM_S_INTEGER:
        // Format 3 is unsigned decimal, so -1 appears as 4294967295. _mp_debug_any_dump prints the
        // same kind of value in hexadecimal.
        case OM_S_ENUMERATION: _mp_debug_int_dump(f, static_cast<OM_uint32>(d.value.integer), 3); break;
        case OM_S_NULL: std::fputs("NULL\n", f); break;
        case OM_S_OBJECT_IDENTIFIER_STRING:
            // Ends the open value line, since the identifier dumps write complete lines with their
            // own prefix.
            std::fputs("\n", f);
            oidTwice(f, d.value.string, depth, column + 7);
            break;
        case OM_S_REAL: _mp_debug_real_dump(f, &d.value.real); break;
        case OM_S_NUMERIC_STRING:
        case OM_S_PRINTABLE_STRING:
        case OM_S_VISIBLE_STRING:
            // The line stays open after the text, as it always was.
            if (d.value.string.elements)
                std::fprintf(f, "values at (0x%08lX)\n%s     [%.*s]", addr(d.value.string.elements), q,
                             static_cast<int>(_mp_om_str_len(&d.value.string)),
                             static_cast<const char*>(d.value.string.elements));
            else
                std::fprintf(f, "%sNULL", q);
            break;
        case OM_S_UNLIMITED_INTEGER: _mp_debug_unlimited_int_dump(f, &d.value.string); break;
        case OM_S_OBJECT: std::fprintf(f, "OBJECT POINTER = 0x%08lX\n", addr(d.value.object.object)); break;
        default:
            // Numeric, printable and visible strings have been taken by the cases above, so this
            // handles the remaining string syntaxes, with length and octets shown.
            if (stringSyntax(s)) {
                OM_string_length n = d.value.string.length;
                // Either a stated length or an element pointer is enough to go on. A length
                // without elements is still worth dumping, because _mp_debug_om_string_dump prints
                // it and then marks the elements as unspecified.
                bool known = n != OM_LENGTH_UNSPECIFIED || d.value.string.elements;
                if (!known) {
                    std::fputs(" NO ELEMENTS SPECIFIED\n", f);
                } else {
                    std::fprintf(f, "values at (0x%08lX)\n", addr(d.value.string.elements));
                    _mp_debug_om_string_dump(f, &d.value.string, depth, column + 7);
                }
            } else {
                std::fputs("UNKNOWN SYNTAX\n", f);
            }
            break;
    }
    return 0;
}

// Gives a short line or block per value, without the links and the type and syntax lines that
// _mp_debug_mva_val_dump shows for a single element.
int _mp_debug_mva_dump(FILE* f, const IMP_MVA* list, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, list, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%snumber of elements = %d\n", p, static_cast<int>(list->count));
    const LINK_element* e = list->next;
    // Both conditions are needed: the count ends the walk at the last counted element, and the
    // null test ends it early if the chain is shorter than the count says.
    for (OM_uint32 i = 0; i < list->count && e; i++, e = e->next) {
        // The list links elements by their LINK_element, so this cast holds only while link is the
        // first member of IMP_MVA_VALUE.
        const OM_descriptor& d = reinterpret_cast<const IMP_MVA_VALUE*>(e)->element;
        // No newline here; the case for the syntax completes the line.
        std::fprintf(f, "%s    Value [%d]", p, static_cast<int>(i));
        OM_uint32 s = d.syntax & OM_S_SYNTAX;
        switch (s) {
            case OM_S_BOOLEAN: _mp_debug_boolean_dump(f, d.value.boolean); break;
            case OM_S_INTEGER:
            case OM_S_ENUMERATION: _mp_debug_int_dump(f, static_cast<OM_uint32>(d.value.integer), 3); break;
            case OM_S_NULL: std::fputs("NULL\n", f); break;
            case OM_S_OBJECT_IDENTIFIER_STRING:
                std::fputs("\n", f);
                oidTwice(f, d.value.string, depth, column + 15);
                break;
            case OM_S_REAL: _mp_debug_real_dump(f, &d.value.real); break;
            case OM_S_UNLIMITED_INTEGER: _mp_debug_unlimited_int_dump(f, &d.value.string); break;
            case OM_S_OBJECT: std::fprintf(f, "OBJECT POINTER = 0x%08lX\n", addr(d.value.object.object)); break;
            default:
                if (stringSyntax(s)) {
                    std::fprintf(f, "values at (0x%08lX)\n", addr(d.value.string.elements));
                    // Depth 0 asks for the length and the address without the octets, which keeps
                    // a long list readable.
                    _mp_debug_om_string_dump(f, &d.value.string, 0, column + 15);
                } else {
                    std::fputs("UNKNOWN SYNTAX\n", f);
                }
                break;
        }
    }
    return 0;
}

// Dumps a lone descriptor and is the one dump of the three that follows an object value into its
// contents. Syntax 0 has no case here, so it ends in the default branch as UNKNOWN SYNTAX [0].
int _mp_debug_any_dump(FILE* f, const OM_descriptor* d, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, d, p)) return 0;
    if (depth) depth--;
    heading(f, *d, column, p);
    if (d->syntax & OM_S_NO_VALUE) {
        std::fputs("NO VALUE SPECIFIED\n", f);
        return 0;
    }
    OM_uint32 s = d->syntax & OM_S_SYNTAX;
    switch (s) {
        case OM_S_BOOLEAN: _mp_debug_boolean_dump(f, d->value.boolean); break;
        case OM_S_INTEGER:
        case OM_S_ENUMERATION: _mp_debug_int_dump(f, static_cast<OM_uint32>(d->value.integer), 1); break;
        case OM_S_NULL: std::fputs("NULL\n", f); break;
        case OM_S_OBJECT_IDENTIFIER_STRING:
            std::fprintf(f, "0x%08lX\n", addr(d->value.string.elements));
            oidTwice(f, d->value.string, depth, column + 2);
            break;
        case OM_S_REAL: _mp_debug_real_dump(f, &d->value.real); break;
        case OM_S_UNLIMITED_INTEGER: _mp_debug_unlimited_int_dump(f, &d->value.string); break;
        case OM_S_OBJECT: {
            std::fprintf(f, "0x%08lX\n", addr(d->value.object.object));
            // The descriptor holds a handle, which has to be turned into the internal object
            // before its pri.ps can be read. A null handle is not passed on, and the nested dump
            // runs only when both the object and its pri.ps exist.
            IMP_OBJECT* o = d->value.object.object ? _mp_handle_obj(d->value.object.object) : nullptr;
            if (o && o->pri.ps) _mp_debug_generic_ps_dump(f, o, depth, column + 2);
            break;
        }
        default:
            if (stringSyntax(s)) {
                std::fprintf(f, "0x%08lX\n", addr(d->value.string.elements));
                _mp_debug_om_string_dump(f, &d->value.string, depth, column + 2);
            } else {
                std::fprintf(f, "UNKNOWN SYNTAX [%u]\n", static_cast<unsigned>(s));
            }
            break;
    }
    return 0;
}

// There is no depth parameter: the nested dumps get a fixed 1000 instead. The address of each
// pointer is printed before it is tested, so a null one still leaves a line.
int _mp_debug_put_struct_dump(FILE* f, const IMP_PUTSTRUCT* ps, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, ps, p)) return 0;
    std::fprintf(f, "%spointer destination object  : 0x%08lX\n", p, addr(ps->pdobj));
    if (ps->pdobj) _mp_debug_object_dump(f, ps->pdobj, 1000, column + 2);
    std::fprintf(f, "%spointer source object (PRI) : 0x%08lX\n", p, addr(ps->psobj));
    if (ps->psobj) _mp_debug_object_dump(f, ps->psobj, 1000, column + 2);
    std::fprintf(f, "%spointer source object (PUB) : 0x%08lX\n", p, addr(ps->psext));
    if (ps->psext) {
        const OM_descriptor* d = ps->psext;
        // The public object is an array closed by a descriptor of type 0. The increment follows
        // the dump and the test looks at the descriptor just printed, so the closing one is shown
        // too: two attributes give three dumps.
        do {
            _mp_debug_rmem_desc_dump(f, d, column + 2);
        } while ((d++)->type != 0);
    }
    std::fprintf(f, "%smodification                : %d\n", p, static_cast<int>(ps->mod));
    // Repeats the number above by name; a value outside 1 to 5 is reported there as unknown.
    _mp_debug_modification_dump(f, ps->mod, column + 2);
    std::fprintf(f, "%sincluded types              : 0x%08lX\n", p, addr(ps->ptypes));
    if (ps->ptypes) _mp_debug_typelist_dump(f, ps->ptypes, 1000, column);
    std::fprintf(f, "%sstarting position           : %d\n%sending position             : %d\n", p,
                 static_cast<int>(ps->start_pos), p, static_cast<int>(ps->end_pos));
    std::fprintf(f, "%sdepth                       : %d\n", p, static_cast<int>(ps->depth));
    if (const LINK_list_head* l = ps->ptr_list) {
        std::fprintf(f, "%sfirst      : 0x%08lX\n%slast       : 0x%08lX\n%scount      : %d\n", p, addr(l->next), p,
                     addr(l->prev), p, static_cast<int>(l->count));
        // The walk ends at a null next pointer. The count is only printed, so a mismatch between
        // it and the chain can be seen in the trace.
        for (const LINK_element* e = l->next; e; e = e->next) {
            std::fprintf(f, "%s  link_element_address  :  0x%08lX\n%s  ll   :\n", p, addr(e), p);
            _mp_debug_ll_element_dump(f, e, column + 5);
            // As with the value list, the cast relies on the link element standing at the start of
            // IMP_PTR_ELEMENT.
            std::fprintf(f, "%s  ptr  : %08lX\n", p, addr(reinterpret_cast<const IMP_PTR_ELEMENT*>(e)->ptr));
        }
    }
    return 0;
}

int _mp_debug_saf_queue_dump(FILE* f, const IMP_SAF_QUEUE* q, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, q, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%slink         :\n", p);
    _mp_debug_ll_element_dump(f, &q->link, column + 2);
    std::fprintf(f, "%stid          : %d\n%squeue time   : %d\n", p, static_cast<int>(q->tid), p,
                 static_cast<int>(q->qtime));
    // A timeout of zero gets no line at all, so its absence in the trace means the field was 0.
    if (q->ttime) std::fprintf(f, "%stimeout time : %d\n", p, static_cast<int>(q->ttime));
    std::fprintf(f, "%sid           : %d\n%sfu_op        : %d\n%spei_type     : %d\n", p, q->id, p, q->fu_op, p,
                 q->pei_type);
    std::fprintf(f, "%sprimitive    : ", p);
    _mp_debug_primitive_dump(f, q->primitive);
    std::fprintf(f, "%smode         : %d\n%sasync        : ", p, q->mode, p);
    _mp_debug_boolean_dump(f, q->async);
    // The YES or NO text carries its own newline, which is why the prefix is passed a second time
    // for max_response.
    std::fprintf(f, "%scomplete     : %s%smax_response : %d\n", p, q->complete ? "YES\n" : "NO\n", p, q->max_response);
    std::fprintf(f, "%spresult_head :\n", p);
    // Receives the depth already lowered by one, so nested results are shown with one level less
    // than the entry.
    _mp_debug_ll_head_dump(f, q->presult_head, depth, column + 2);
    return 0;
}

int _mp_debug_defined_by_dump(FILE* f, const IMP_DEFINED_BY* d, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, d, p)) return 0;
    std::fprintf(f, "%sid_type        : ", p);
    // The numbers are attribute types from the 2001 run of the name tables: 2056 is MP_LOCAL_FORM
    // and 2049 is MP_GLOBAL_FORM. The type decides which member of id is read, an integer or a
    // string pointer, so it has to be tested first.
    if (d->id_type == 2056) {
        std::fprintf(f, "LOCAL FORM\n%sid             : %d\n", p, static_cast<int>(d->id.id));
    } else if (d->id_type == 2049) {
        std::fprintf(f, "GLOBAL FORM\n%spoid            :\n", p);
        // Only a nonzero depth matters to this call, which then prints the identifier's full
        // octets; a null poid is reported there.
        _mp_debug_om_string_dump(f, d->id.poid, 1000, column + 17);
    } else {
        std::fputs("UNKNOWN TYPE\n", f);
    }
    return 0;
}

int _mp_debug_feature_list_dump(FILE* f, const MP_feature* list, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, list, p)) return 0;
    if (depth) depth--;
    // The array has no count and ends at the first entry whose feature length is 0, so a caller
    // must supply that entry.
    for (int i = 0; list[i].feature.length != 0; i++) {
        std::fprintf(f, "%sfeature[%d]       :\n%s  oid            : ", p, i, p);
        // The dotted form at column 0 completes the label's line.
        _mp_debug_oid_dump(f, &list[i].feature, depth, 1, 0);
        std::fprintf(f, "%s  activated      : ", p);
        _mp_debug_boolean_dump(f, list[i].activated);
    }
    return 0;
}

int _mp_debug_pkg_feature_dump(FILE* f, const IMP_PACKAGE_FEATURE* pf, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, pf, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%sll            :\n", p);
    _mp_debug_ll_element_dump(f, &pf->ll, column + 2);
    std::fprintf(f, "%spackage table : 0x%08lX\n", p, addr(pf->ppt));
    // Depth has already been lowered, so the package entry is expanded only for a caller's depth
    // of 2 or more. With 1 the address above is the only trace of it.
    if (depth > 0 && pf->ppt) _mp_debug_pkg_entry_dump(f, pf->ppt, depth, column + 2);
    std::fprintf(f, "%soid           :\n", p);
    _mp_debug_oid_dump(f, &pf->oid, depth, 1, column + 2);
    std::fprintf(f, "%sdll_name      :\n", p);
    // The 1 has no effect, as _mp_debug_string_dump ignores that argument. A null pdll gives the
    // null message under the label.
    _mp_debug_string_dump(f, pf->pdll, 1, column + 2);
    return 0;
}

}  // extern "C"
