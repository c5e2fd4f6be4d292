// Trace dumps of the postmaster's presentation records: the CMIS message
// and the get, action and get-next records it points to, object classes
// and instances, names, attributes and values, times, filters, and the
// SNMP message with its PDU and bindings. A community shows its length,
// never its octets.
#include <qzc_pei.h>
#include <qzc_pserver.h>

#include <cstdio>
#include <cstring>

#include "xmp_trace_pei_dump.h"
#include "xmp_trace_print.h"

namespace {

using Prefix = mpapi::TracePrefix;

unsigned long addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// Returns true when the record is null, after printing the error, so callers can leave at once.
// text is used as a format and must hold exactly one %s for the prefix.
bool nullRecord(FILE* f, const void* p, const char* prefix, const char* text = "%sERROR a NULL pointer was passed\n") {
    if (p) return false;
    std::fprintf(f, text, prefix);
    return true;
}

// The arcs are copied into an array of the element type the decimal dump takes. The count is
// capped at QZC_OID_MAX, the size of that array, so an overlong length neither overruns it nor
// shows more arcs than fit.
void arcs(FILE* f, const objid& o, OM_uint32 column) {
    OM_uint32 a[QZC_OID_MAX];
    OM_uint32 n = o.length > OM_uint32{QZC_OID_MAX} ? OM_uint32{QZC_OID_MAX} : o.length;
    for (OM_uint32 i = 0; i < n; i++) a[i] = static_cast<OM_uint32>(o.id[i]);
    _mp_debug_dec_array_dump(f, a, n, column);
}

// A label of an optional member: its dump when its bit is set.
bool optional(FILE* f, const char* p, const char* label, int m, int bit) {
    std::fprintf(f, "%s%s", p, label);
    // The label's line is still open here: a set bit ends it so that the member's dump can follow
    // below, a clear bit ends it with UNDEFINED. The result tells the caller whether the member
    // may be read.
    std::fputs(m & bit ? "\n" : "UNDEFINED\n", f);
    return (m & bit) != 0;
}

// The head that the get, set, action and delete arguments share.
template <class Arg>
void requestHead(FILE* f, const Arg& a, OM_uint32 depth, OM_uint32 column, const char* p) {
    // The base class and instance are shown without a test, whereas the four members after them
    // depend on bits in m.
    std::fprintf(f, "%sbase managed object class    :\n", p);
    _mp_debug_pei_obj_clas_dump(f, a.baseManagedObjectClass, depth, column + 2);
    std::fprintf(f, "%sbase managed object instance :\n", p);
    _mp_debug_pei_obj_inst_dump(f, &a.baseManagedObjectInstance, depth, column + 2);
    // For these three the result is ignored: a set bit leaves an empty label and their contents
    // are not shown. With m at 0x24, access control and filter count as present, and
    // synchronization and scope print UNDEFINED.
    optional(f, p, "access control               : ", a.m, 4);
    optional(f, p, "synchronization              : ", a.m, 8);
    optional(f, p, "scope                        : ", a.m, 0x10);
    if (optional(f, p, "filter                       : ", a.m, 0x20))
        _mp_debug_pei_cmis_filter_dump(f, a.filter, depth, column + 2);
}

// Object classes and action types share this layout but number their forms differently, so the
// caller passes the tag of the global form and the local form is taken to be the next one: 0x4000
// and 0x4001 for a class, 0x4002 and 0x4003 for an action type.
void formDump(FILE* f, int t, const objid& global, int32_t local, int globalTag, bool hexLength, OM_uint32 column,
              const char* p) {
    if (t == globalTag) {
        std::fprintf(f, "%stype   : GLOBAL-FORM\n", p);
        // The same length looks different by caller: 10 arcs print as A for an action type and as
        // 10 for an object class.
        std::fprintf(f, hexLength ? "%slength : %X\n" : "%slength : %d\n", p, global.length);
        std::fprintf(f, "%sid     : \n", p);
        arcs(f, global, column + 2);
    } else if (t == globalTag + 1) {
        std::fprintf(f, "%stype      : LOCAL-FORM\n%slocalForm : 0x%8.8X\n", p, p, static_cast<unsigned>(local));
    } else {
        std::fprintf(f, "%stype      : illegal value 0x%8.8X\n", p, static_cast<unsigned>(t));
    }
}

// Names and their values, in the postmaster's records of a request
// (PSERVER: the AE titles of its connection) and in the presentation
// records: the two families name their members alike, and the one
// alternative the first has beyond the second (a full SMI value) shows as
// any value the dump does not know.
template <class Value>
int valueDump(FILE* f, const Value* v, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, v, p)) return 0;
    // The lowered depth is only handed on; no branch below is skipped when it reaches 0.
    if (depth) depth--;
    // Several alternatives print their label alone. The ones with contents shown are the internet
    // address, the counter and the encoded value.
    switch (v->t) {
        case 2: std::fprintf(f, "%s  snumber   :\n", p); break;
        case 4: std::fprintf(f, "%s  sstring   :\n", p); break;
        case 6: std::fprintf(f, "%s  object    :\n", p); break;
        case 0x2000: {
            int n = v->v.internet.length;
            std::fprintf(f, "%s  internet  :\n%s    length  : %d\n%s    value   :\n", p, p, n, p);
            // The length line shows the number as stored, while the octets are limited to 0
            // through 4. A stored length of 16 thus prints 16 and four octets, and -1 prints -1
            // and none.
            _mp_debug_addr_dump(f, v->v.internet.value, n < 0 ? 0 : n > 4 ? 4 : static_cast<OM_uint32>(n), column + 6);
            break;
        }
        case 0x2001: std::fprintf(f, "%s  counter   : %d\n", p, static_cast<int>(v->v.counter)); break;
        case 0x2002: std::fprintf(f, "%s  gauge     :\n", p); break;
        case 0x2003: std::fprintf(f, "%s  ticks     :\n", p); break;
        case 0x2004: std::fprintf(f, "%s  arbitrary :\n", p); break;
        case 0x4000:
            std::fprintf(f, "%s  av        :\n", p);
            _mp_debug_pei_av_any_dump(f, &v->v.av, depth, column + 2);
            break;
        case 0x4001: {
            static const char* const kSizes[] = {"int64", "int128", "int32", "int16"};
            std::fprintf(f, "%s  wycksmi     :\n", p);
            // The inner tag has its own numbering from 0x4000, turned into an index here: 0x4002
            // gives 2 and prints int32. The range test guards the array, and an unknown tag is
            // printed in decimal.
            int i = v->v.wycksmi.t - 0x4000;
            if (i >= 0 && i < 4)
                std::fprintf(f, "%s    %-6s  :\n", p, kSizes[i]);
            else
                std::fprintf(f, "%sillegal value [%d]\n", p, v->v.wycksmi.t);
            break;
        }
        case 0x4002: std::fprintf(f, "%s  cmotSysId :\n", p); break;
        default: std::fprintf(f, "%sillegal value [%d]\n", p, v->t); break;
    }
    return 0;
}

// One name part: the type as an identifier with its arcs, then the value through valueDump.
// Neither is optional, so no bits are tested.
template <class Ava>
int avaDump(FILE* f, const Ava* a, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, a, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%sattributeType\n%s  length      : %d\n%s  id          : \n", p, p, a->attributeType.length, p);
    arcs(f, a->attributeType, column + 4);
    std::fprintf(f, "%sattributeValue\n", p);
    valueDump(f, &a->attributeValue, depth, column + 2);
    return 0;
}

template <class Rdn>
int rdnDump(FILE* f, const Rdn* r, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, r, p)) return 0;
    if (depth) depth--;
    // The elements lie in the record by value, six at most, so the loop stops there even if n
    // claims more. An n of 0 or below prints nothing.
    for (int i = 0; i < r->n && i < 6; i++) {
        std::fprintf(f, "%sava [%d] :\n", p, i);
        avaDump(f, &r->v[i], depth, column + 2);
    }
    return 0;
}

template <class Seq>
int rdnSeqDump(FILE* f, const Seq* s, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, s, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%scount   : %d\n", p, s->n);
    // The count line shows n as stored, but at most 16 entries are visited: with n at 20 the rows
    // run from 0 to 15. The entries are pointers, and a null one gets the error line from rdnDump.
    for (int i = 0; i < s->n && i < 16; i++) {
        std::fprintf(f, "%srdn [%d] :\n", p, i);
        rdnDump(f, s->v[i], depth, column + 2);
    }
    return 0;
}

}  // namespace

extern "C" {

int _mp_debug_peimsg_dump(FILE* f, const PEIMSG* m, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, m, p, "%s ERROR a NULL pointer was passed\n")) return 0;
    // Names are indexed by the tag less 0x4000, so their order must follow the tags. The null
    // entry holds the place of 0x400F, which has no name, and keeps ERROR_PDU at 0x4010 and
    // GET_NEXT_PDU at 0x4011.
    static const char* const kNames[] = {"CMIS_EVENT_REPORT", "CMIS_CONFIRM_EVENT_REPORT", "CMIS_CONFIRM_EVENT_RESULT",
                                         "CMIS_GET_REQUEST", "CMIS_GET_RESULT", "CMIS_SET_REQUEST",
                                         "CMIS_CONFIRM_SET_REQUEST", "CMIS_CONFIRM_SET_RESULT", "CMIS_ACTION_REQUEST",
                                         "CMIS_CONFIRM_ACTION_REQUEST", "CMIS_CONFIRM_ACTION_RESULT",
                                         "CMIS_CREATE_REQUEST", "CMIS_CREATE_RESULT", "CMIS_DELETE_REQUEST",
                                         "CMIS_DELETE_RESULT", nullptr, "ERROR_PDU", "GET_NEXT_PDU"};
    int i = m->t - 0x4000;
    // The range test has to precede the look into the array; a gap in the table is then reported
    // as an illegal value like a tag outside it.
    if (i < 0 || i >= static_cast<int>(sizeof kNames / sizeof kNames[0]) || !kNames[i]) {
        std::fprintf(f, "%stype  : illegal value [%d]\n", p, m->t);
        return 0;
    }
    std::fprintf(f, "%stype  : %s\n", p, kNames[i]);
    switch (m->t) {
        // The get request is handed over as the whole message because its argument is stored
        // inside the message, while the other cases pass pointers taken from it. depth goes on
        // unlowered, as the callees lower it themselves.
        case 0x4003: _mp_debug_cmis_get_req_dump(f, m, depth, column + 2); break;
        case 0x4004: _mp_debug_cmis_get_rst_dump(f, m->v.cmisGetResult, depth, column + 2); break;
        case 0x4008:
        // Plain and confirmed action requests use the same member of the message, so one call
        // serves both tags.
        case 0x4009: _mp_debug_cmis_act_arg_dump(f, m->v.cmisActionRequest, depth, column + 2); break;
        case 0x400A: _mp_debug_pei_act_rst_dump(f, m->v.cmisConfActionResult, depth, column + 2); break;
        case 0x4011: _mp_debug_pei_gnpdu_dump(f, m->v.getNextPDU, depth, column + 2); break;
        // The remaining named types end with their type line; their contents are not dumped.
        default: break;
    }
    return 0;
}

int _mp_debug_peisnmpmsg_dump(FILE* f, const PEISNMPMsg* m, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, m, p)) return 0;
    switch (m->t) {
        case 0xA0: std::fprintf(f, "%stype  : SNMP-GET-REQUEST\n", p); break;
        case 0xA1: std::fprintf(f, "%stype  : SNMP-GET-NEXT-REQUEST\n", p); break;
        case 0xA2: std::fprintf(f, "%stype  : SNMP-GET-RESQUEST\n", p); break;
        case 0xA3: std::fprintf(f, "%stype  : SNMP-SET-REQUEST\n", p); break;
        case 0xA4:
            std::fprintf(f, "%stype  : SNMP-TRAP\n", p);
            _mp_debug_pei_snmp_trap_dump(f, &m->v.trap, depth, column + 2);
            // A trap has a body of its own and must return here, before the shared PDU dump below
            // reads the message as a request.
            return 0;
        default: std::fprintf(f, "%stype  : illegal value [%d]\n", p, m->t); return 0;
    }
    // The four request and response tags share one PDU layout, so whichever of them was matched,
    // the body is read through get_request. An unknown tag has already returned.
    _mp_debug_pei_snmp_pdu_dump(f, &m->v.get_request, depth, column + 2);
    return 0;
}

int _mp_debug_cmis_get_req_dump(FILE* f, const PEIMSG* m, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, m, p)) return 0;
    if (depth) depth--;
    // The tag is not tested again, so the caller must pass a message whose tag is 0x4003.
    const PEIGetArgument& a = m->v.cmisGetRequest;
    requestHead(f, a, depth, column, p);
    if (optional(f, p, "attribute id list            : ", a.m, 0x40)) {
        // The list is read up to n but not past 128 entries. They are pointers, printed first as
        // addresses and then followed, and the class dump reports a null one; attribute
        // identifiers have the same two forms as object classes.
        for (int i = 0; i < a.attributeIdList.n && i < 128; i++) {
            std::fprintf(f, "%s  value [%d] : 0x%08lX\n", p, i, addr(a.attributeIdList.v[i]));
            _mp_debug_pei_obj_clas_dump(f, a.attributeIdList.v[i], depth, column + 4);
        }
    }
    return 0;
}

int _mp_debug_cmis_get_rst_dump(FILE* f, const PEIGetResult* r, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, r, p, "%s ERROR a NULL pointer was passed\n")) return 0;
    if (depth) depth--;
    // The four members are optional, with bits 1, 2, 4 and 8 in the order shown. With m at 9, the
    // class and the attribute list are dumped and the instance and time print UNDEFINED.
    if (optional(f, p, "managedObjectClass    : ", r->m, 1))
        _mp_debug_pei_obj_clas_dump(f, r->managedObjectClass, depth, column + 2);
    if (optional(f, p, "managedObjectInstance : ", r->m, 2))
        _mp_debug_pei_obj_inst_dump(f, &r->managedObjectInstance, depth, column + 2);
    if (optional(f, p, "currentTime           : ", r->m, 4)) _mp_debug_pei_atime_dump(f, &r->currentTime, depth, column + 2);
    if (optional(f, p, "attributeList         : ", r->m, 8)) {
        for (int i = 0; i < r->attributeList.n && i < 128; i++) {
            std::fprintf(f, "%s  value [%d] : 0x%08lX\n", p, i, addr(r->attributeList.v[i]));
            _mp_debug_pei_attr_dump(f, r->attributeList.v[i], depth, column + 4);
        }
    }
    return 0;
}

// Begins with the members it shares with the get request, then adds the action information, which
// is a required part and shown without a test.
int _mp_debug_cmis_act_arg_dump(FILE* f, const PEIActionArgument* a, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, a, p)) return 0;
    if (depth) depth--;
    requestHead(f, *a, depth, column, p);
    std::fprintf(f, "%saction info                  :\n", p);
    _mp_debug_pei_act_info_dump(f, &a->actionInfo, depth, column + 2);
    return 0;
}

int _mp_debug_pei_act_info_dump(FILE* f, const PEIActionInfo* a, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, a, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%saction type     :\n", p);
    _mp_debug_pei_atype_id_dump(f, &a->actionType, depth, column + 2);
    // Bit 2 marks the argument as present; the action type above it has no bit and is shown in any
    // case.
    if (optional(f, p, "action info arg : ", a->m, 2)) _mp_debug_pei_av_any_dump(f, &a->actionInfoArg, depth, column + 2);
    return 0;
}

int _mp_debug_pei_act_rst_dump(FILE* f, const PEIActionResult* r, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, r, p)) return 0;
    if (depth) depth--;
    // Unlike the get result, an absent member here leaves no line at all instead of UNDEFINED.
    if (r->m & 1) {
        std::fprintf(f, "%smanaged object class    :\n", p);
        _mp_debug_pei_obj_clas_dump(f, r->managedObjectClass, depth, column + 2);
    }
    if (r->m & 2) {
        std::fprintf(f, "%smanaged object instance :\n", p);
        _mp_debug_pei_obj_inst_dump(f, &r->managedObjectInstance, depth, column + 2);
    }
    // For the time just the label is printed, even when its bit is set.
    if (r->m & 4) std::fprintf(f, "%scurrent time            :\n", p);
    if (r->m & 8) {
        std::fprintf(f, "%saction reply            :\n", p);
        // The reply has the action information's layout.
        PEIActionInfo reply{r->actionReply.m, r->actionReply.actionType, r->actionReply.actionReplyInfo};
        // The reply's own m was copied along, so the callee's test of bit 2 decides whether the
        // reply information is shown. The labels are therefore those of action information.
        _mp_debug_pei_act_info_dump(f, &reply, depth, column + 2);
    }
    return 0;
}

int _mp_debug_pei_gnpdu_dump(FILE* f, const PEIGetNextPDU* g, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, g, p)) return 0;
    if (depth) depth--;
    // The cast to int matches the %d; the octets themselves are not touched.
    std::fprintf(f, "%scommunity         :\n%s    %d octets\n", p, p, static_cast<int>(g->community.length));
    std::fprintf(f, "%serror status      : %d\n%serror index       : %d\n", p, g->error_status, p,
                 static_cast<int>(g->error_index));
    std::fprintf(f, "%svariable bindings :\n", p);
    _mp_debug_pei_varbindl_dump(f, &g->variable_bindings, depth, column + 2);
    return 0;
}

// Also serves wherever an attribute identifier has this shape: in the get request's list, in an
// attribute and in a filter's test for presence. It has no level below it, so the depth goes
// unused.
int _mp_debug_pei_obj_clas_dump(FILE* f, const PEIObjectClass* c, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    if (nullRecord(f, c, prefix.c_str())) return 0;
    (void)depth;
    formDump(f, c->t, c->v.globalForm, c->v.localForm, 0x4000, false, column, prefix.c_str());
    return 0;
}

int _mp_debug_pei_atype_id_dump(FILE* f, const PEIActionTypeId* a, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    if (nullRecord(f, a, prefix.c_str())) return 0;
    (void)depth;
    // The length of an action type's identifier is asked for in hex, unlike that of an object
    // class.
    formDump(f, a->t, a->v.globalForm, a->v.localForm, 0x4002, true, column, prefix.c_str());
    return 0;
}

int _mp_debug_pei_obj_inst_dump(FILE* f, const PEIObjectInstance* o, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, o, p)) return 0;
    // The two name forms hold the same kind of sequence and go to one dump, which lowers the depth
    // itself. The non-specific form shows its type and not its octets.
    switch (o->t) {
        case 0x4002:
            std::fprintf(f, "%stype      : DISTINGUISHED NAME\n", p);
            _mp_debug_pei_rdn_seq_dump(f, &o->v.distinguishedName, depth, column + 2);
            break;
        case 0x4003: std::fprintf(f, "%stype      : NON-SPECIFIC FORM\n", p); break;
        case 0x4004:
            std::fprintf(f, "%stype      : LOCAL DISTINGUISHED NAME\n", p);
            _mp_debug_pei_rdn_seq_dump(f, &o->v.localDistinguishedName, depth, column + 2);
            break;
        default: std::fprintf(f, "%stype      : illegal value [0x%8.8X]\n", p, static_cast<unsigned>(o->t)); break;
    }
    return 0;
}




// Prints the identifier and then the value. The filter dumps come through here as well, for their
// assertions and for the substrings they recast as attributes.
int _mp_debug_pei_attr_dump(FILE* f, const PEIAttribute* a, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, a, p)) return 0;
    std::fprintf(f, "%sattributeId       :\n", p);
    _mp_debug_pei_obj_clas_dump(f, &a->attributeId, depth, column + 2);
    std::fprintf(f, "%sattributeValue    :\n", p);
    _mp_debug_pei_attrv_dump(f, &a->attributeValue, depth, column + 2);
    return 0;
}


int _mp_debug_pei_av_any_dump(FILE* f, const any_type* a, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, a, p)) return 0;
    std::fprintf(f, "%sencoded  : %s\n%slength   : %d\n", p, a->error ? "YES" : "NO", p, a->len);
    // The length line above shows the stored number, but the octets are read only with a pointer
    // and a positive length. Without that test a length of -1 would become 4294967295 when
    // converted to unsigned.
    _mp_debug_addr_dump(f, a->ptr, a->ptr && a->len > 0 ? static_cast<OM_uint32>(a->len) : 0, column + 2);
    return 0;
}

int _mp_debug_pei_atime_dump(FILE* f, const atime* t, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, t, p)) return 0;
    // The fields are printed as the record stores them, with no base added to month or year.
    std::fprintf(f, "%smsec        : %03d\n%sseconds     : %02d\n%sminutes     : %02d\n%shour        : %02d\n", p,
                 t->tm_msec, p, t->tm_sec, p, t->tm_min, p, t->tm_hour);
    std::fprintf(f, "%sday         : %02d\n%smonth       : %02d\n%syear        : %02d\n", p, t->tm_mday, p, t->tm_mon,
                 p, t->tm_year);
    // The offsets are shown only when utc is set; otherwise the two lines are missing.
    if (t->utc) std::fprintf(f, "%smin offset  : %02d\n%shour offset : %02d\n", p, t->ofs_min, p, t->ofs_hour);
    return 0;
}

// Walks the filter tree by calling itself for and, or and not, and ends at the items. The depth is
// lowered and passed on but not tested, so the tree is shown in full. A null node prints the error
// line and ends its branch.
int _mp_debug_pei_cmis_filter_dump(FILE* f, const PEICMISFilter* c, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, c, p)) return 0;
    if (depth) depth--;
    switch (c->t) {
        case 0x4008:
            std::fprintf(f, "%sitem :\n", p);
            _mp_debug_pei_filter_item_dump(f, c->v.item, depth, column + 2);
            break;
        case 0x4009:
        case 0x400A: {
            // And and or keep their operands in the same kind of list, so one loop serves both and
            // the tag merely picks the member and the heading.
            const PEIFilterList& l = c->t == 0x4009 ? c->v.and_ : c->v.or_;
            std::fprintf(f, c->t == 0x4009 ? "%sand  :\n" : "%sor   :\n", p);
            // At most 64 operands are visited. Each address line is indented by 2 and the
            // operand's own dump by 4, so the nesting can be read from the columns.
            for (int i = 0; i < l.n && i < 64; i++) {
                std::fprintf(f, "%s  value [%d] : 0x%08lX\n", p, i, addr(l.v[i]));
                _mp_debug_pei_cmis_filter_dump(f, l.v[i], depth, column + 4);
            }
            break;
        }
        case 0x400B:
            std::fprintf(f, "%snot  :\n", p);
            _mp_debug_pei_cmis_filter_dump(f, c->v.not_, depth, column + 2);
            break;
        default: std::fprintf(f, "%sillegal value [%d]\n", p, c->t); break;
    }
    return 0;
}

int _mp_debug_pei_filter_item_dump(FILE* f, const PEIFilterItem* i, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, i, p)) return 0;
    if (depth) depth--;
    // The six comparisons with an attribute only choose the heading and set this pointer; their
    // shared dump comes after the switch. The presence test, the substrings and unknown tags
    // return from inside it and leave the pointer unused.
    const PEIAttribute* attr = nullptr;
    switch (i->t) {
        case 0x4000: std::fprintf(f, "%s equality :\n", p); attr = i->v.equality; break;
        case 0x4002: std::fprintf(f, "%s greaterOrEqual :\n", p); attr = i->v.greaterOrEqual; break;
        case 0x4003: std::fprintf(f, "%s lessOrEqual    :\n", p); attr = i->v.lessOrEqual; break;
        case 0x4005: std::fprintf(f, "%s subsetOf :\n", p); attr = i->v.subsetOf; break;
        case 0x4006: std::fprintf(f, "%s supersetOf :\n", p); attr = i->v.supersetOf; break;
        case 0x4007: std::fprintf(f, "%s nonNullSetIntersection :\n", p); attr = i->v.nonNullSetIntersection; break;
        case 0x4004:
            std::fprintf(f, "%s present :\n", p);
            _mp_debug_pei_obj_clas_dump(f, &i->v.present, depth, column + 2);
            return 0;
        case 0x4001: {
            std::fprintf(f, "%s substrings  :\n", p);
            const PEISubstringList& l = i->v.substrings;
            // Up to eight substrings are shown, whatever n says.
            for (int k = 0; k < l.n && k < 8; k++) {
                const PEISubstring& s = l.v[k];
                static const char* const kKinds[] = {"%s initialString :\n", "%s anyString :\n", "%s finalString :\n"};
                // The tag is checked before it indexes the headings: 0x4001 gives 1 and prints
                // anyString. A bad tag skips that one substring and the loop carries on.
                if (s.t < 0x4000 || s.t > 0x4002) {
                    std::fprintf(f, "%sillegal value [%d]\n", p, s.t);
                    continue;
                }
                std::fprintf(f, kKinds[s.t - 0x4000], p);
                // A substring has the members of an attribute in the same roles, so it is rebuilt
                // as one and goes through the attribute dump instead of needing its own.
                PEIAttribute shown{s.m, s.attributeId, s.strings};
                _mp_debug_pei_attr_dump(f, &shown, depth, column + 2);
            }
            return 0;
        }
        default: std::fprintf(f, "%sillegal value [%d]\n", p, i->t); return 0;
    }
    _mp_debug_pei_attr_dump(f, attr, depth, column + 2);
    return 0;
}

// Body of the four SNMP request and response messages. The three numbers are printed as stored,
// and the bindings go to the dump that the get-next record uses too.
int _mp_debug_pei_snmp_pdu_dump(FILE* f, const PEISNMPPDU* pdu, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, pdu, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%srequest id        : %d\n%serror status      : %d\n%serror index       : %d\n", p, pdu->request_id,
                 p, pdu->error_status, p, pdu->error_index);
    std::fprintf(f, "%svariable bindings :\n", p);
    _mp_debug_pei_varbindl_dump(f, &pdu->variable_bindings, depth, column + 2);
    return 0;
}

int _mp_debug_pei_snmp_trap_dump(FILE* f, const PEISNMPMsg_trap* t, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    if (nullRecord(f, t, prefix.c_str())) return 0;
    // A trap is shown by its address alone; its members are not read.
    std::fprintf(f, "%saddress : 0x%08lX\n", prefix.c_str(), addr(t));
    return 0;
}

int _mp_debug_pei_varbindl_dump(FILE* f, const PEIVarBindList* l, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, l, p)) return 0;
    if (depth) depth--;
    std::fprintf(f, "%svariable binding :\n", p);
    // The number of bindings is not printed, and at most 64 are visited. The entries are pointers,
    // with a null one reported by the binding's dump.
    for (int i = 0; i < l->n && i < 64; i++) {
        std::fprintf(f, "%s  value [%02d]   :\n", p, i);
        _mp_debug_pei_varbind_dump(f, l->v[i], depth, column + 4);
    }
    return 0;
}

int _mp_debug_pei_varbind_dump(FILE* f, const PEIVarBind* b, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (nullRecord(f, b, p)) return 0;
    // The library's SNMP records hold an identifier's BER octets: their count.
    std::fprintf(f, "%sname        :\n%s  length    : %d\n%s  id        :\n", p, p, b->name.length, p);
    const void* octets = nullptr;
    // Here the leading bytes of id hold a pointer to the octets and not arcs. memcpy takes it out
    // without reading the array through a pointer of another type, and name.length counts octets,
    // not arcs.
    std::memcpy(&octets, b->name.id, sizeof octets);
    // A null pointer is paired with a count of 0, so the dump is not asked to read behind it.
    _mp_debug_addr_dump(f, octets, octets ? b->name.length : 0, column + 4);
    std::fprintf(f, "%svalue       :\n", p);
    // Counter, gauge and ticks show their number; for the other known tags the line names the kind
    // of value and leaves the value out.
    switch (b->ovalue.t) {
        case 2: std::fprintf(f, "%s  number    : \n", p); break;
        case 4: std::fprintf(f, "%s  string    : \n", p); break;
        case 5: std::fprintf(f, "%s  empty     :\n", p); break;
        case 6: std::fprintf(f, "%s  object    : \n", p); break;
        case 0x40: std::fprintf(f, "%s  internet  : \n", p); break;
        case 0x41: std::fprintf(f, "%s  counter   : %d\n", p, static_cast<int>(b->ovalue.v.counter)); break;
        case 0x42: std::fprintf(f, "%s  gauge     : %d\n", p, static_cast<int>(b->ovalue.v.gauge)); break;
        case 0x43: std::fprintf(f, "%s  ticks     : %d\n", p, static_cast<int>(b->ovalue.v.ticks)); break;
        case 0x44: std::fprintf(f, "%s  arbitrary : \n", p); break;
        default: std::fprintf(f, "%s  illegal value [%d]\n", p, b->ovalue.t); break;
    }
    return 0;
}

// A template cannot have C linkage, so this and the functions below give callers plain C names,
// each fixing the record type its template works on.
int _mp_debug_pei_rdn_seq_dump(FILE* f, const PEIRDNSequence* s, OM_uint32 depth, OM_uint32 column) {
    return rdnSeqDump(f, s, depth, column);
}

int _mp_debug_pei_rdn_dump(FILE* f, const PEIRelativeDistinguishedName* r, OM_uint32 depth, OM_uint32 column) {
    return rdnDump(f, r, depth, column);
}

int _mp_debug_pei_ava_dump(FILE* f, const PEIAttributeValueAssertion* a, OM_uint32 depth, OM_uint32 column) {
    return avaDump(f, a, depth, column);
}

// Entry to valueDump for the presentation records; the attribute dump calls it for each
// attribute's value.
int _mp_debug_pei_attrv_dump(FILE* f, const PEIAttributeValue* v, OM_uint32 depth, OM_uint32 column) {
    return valueDump(f, v, depth, column);
}

// Uses the same template as the presentation names, but with the request records' types, so a
// change to rdnSeqDump must compile and read correctly for both families.
int _mp_debug_pserver_rdn_seq_dump(FILE* f, const PSERVERRDNSequence* s, OM_uint32 depth, OM_uint32 column) {
    return rdnSeqDump(f, s, depth, column);
}

int _mp_debug_pserver_rdn_dump(FILE* f, const PSERVERRelativeDistinguishedName* r, OM_uint32 depth,
                               OM_uint32 column) {
    return rdnDump(f, r, depth, column);
}

}  // extern "C"
