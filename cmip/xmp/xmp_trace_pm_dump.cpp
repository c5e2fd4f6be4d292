// Trace dumps of the postmaster's records as the library builds and reads
// them: the operation request and response, remote and local addresses,
// the receive codes, and the BER encode and decode cursors. Presentation
// addresses show each selector's length: a selector's octets may be
// anything and are no text for a trace line.
#include <netinet/in.h>
#include <qzc_pmclient.h>
#include <qzcaddr.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "xmp_ber.h"
#include "xmp_trace_dump.h"
#include "xmp_trace_pei_dump.h"
#include "xmp_trace_pm_dump.h"
#include "xmp_saf.h"
#include "xmp_trace_print.h"

namespace {

using Prefix = mpapi::TracePrefix;

// Pointers go through uintptr_t to unsigned long to match the %08lX the dumps print them with. The
// 8 is a minimum width, so a longer address prints in full and a null one as 0x00000000.
unsigned long addr(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }
// The text carries its own newline, so a format that ends in %s for it must not add another.
// Anything nonzero counts as TRUE, not just 1.
const char* truth(long v) { return v ? "TRUE\n" : "FALSE\n"; }

// The name of a code from a table (null: no name), or the illegal-value text.
void named(FILE* f, int code, std::initializer_list<const char*> names) {
    // A name's position in the list is its code, so names may be appended but not reordered or
    // dropped. Each name must end in a newline, as the fallback text does. A negative code, or one
    // past the end of the list, matches no position and is printed as a number.
    int i = 0;
    for (const char* n : names) {
        // The position advances before the name is tested, so a null entry still uses up its code.
        // With {nullptr, "A", "B"}, code 2 prints B, while code 0 meets the null and ends in the
        // illegal-value text.
        if (i++ == code && n) {
            std::fputs(n, f);
            return;
        }
    }
    std::fprintf(f, "illegal value [%d]\n", code);
}

// Shared by the request and the response dumps. It takes their finished prefix instead of a column
// and adds two blanks for the fields below the heading.
void functionalUnits(FILE* f, const FU_T& fu, const std::string& p) {
    std::fprintf(f, "%sfunctional units\n", p.c_str());
    std::fprintf(f, "%s  type              : ", p.c_str());
    named(f, fu.type, {"REQUEST\n", "INDICATE\n", "RESPONSE\n", "CONFIRM\n"});
    std::fprintf(f, "%s  mode              : ", p.c_str());
    named(f, fu.cnfmode, {"UNCONFIRMED\n", "CONFIRMED\n"});
    std::fprintf(f, "%s  operation         : ", p.c_str());
    // Codes run from 0 for GET to 9 for CANCEL; 10 would print as an illegal value.
    named(f, fu.op, {"GET\n", "SET\n", "ACTION\n", "EVENT\n", "CREATE\n", "DELETE\n", "GETNEXT\n", "ERROR\n", "RAW\n",
                     "CANCEL\n"});
}

// These codes start at 1, so 0 prints as an illegal value. Code 2 is also what the callers test
// before they print the SNMP information, and what picks the message layout in the SAF request
// dump.
void peiType(FILE* f, int t, const std::string& p) {
    std::fprintf(f, "%s  PEI type          : ", p.c_str());
    switch (t) {
        case 1: std::fputs("QZC API\n", f); break;
        case 2: std::fputs("XMP SNMP\n", f); break;
        case 3: std::fputs("XMP CMIS\n", f); break;
        default: std::fprintf(f, "illegal value [%d]\n", t); break;
    }
}

// The community is a secret: its length, never its octets.
void snmpInfo(FILE* f, const Snmpinfo& s, const char* heading, const std::string& p) {
    std::fprintf(f, "%s%s  :\n", p.c_str(), heading);
    std::fprintf(f, "%s  mask     : 0x%08X\n", p.c_str(), static_cast<unsigned>(s.mask));
    std::fprintf(f, "%s  version  : 0x%08X\n", p.c_str(), static_cast<unsigned>(s.version));
    std::fprintf(f, "%s  community: %d octets\n", p.c_str(), static_cast<int>(s.community_name.length));
}

// The tag says which member of the union is live, so it must be read before either member is
// touched; an unknown tag leaves the union unread. Both callers pass their own column, and the two
// blanks of indent are added here.
void address(FILE* f, const ADDR_T& a, OM_uint32 depth, OM_uint32 column) {
    switch (a.t) {
        case 0: _mp_debug_remote_addr_dump(f, &a.u.rm_addr, depth, column + 2); break;
        case 1: _mp_debug_local_addr_dump(f, &a.u.lc_addr, depth, column + 2); break;
        default: std::fprintf(f, "  illegal value       : [%d]\n", a.t); break;
    }
}

// Reads four bytes in memory order, so an address held in network order prints the same on any
// host: bytes 7F 00 00 01 give 127.0.0.1. The unsigned type keeps bytes above 127 from printing as
// negative numbers.
void octets4(FILE* f, const void* p) {
    const auto* b = static_cast<const unsigned char*>(p);
    std::fprintf(f, "%d.%d.%d.%d\n", b[0], b[1], b[2], b[3]);
}

}  // namespace

extern "C" {

// Prints the request's own fields and, where depth allows, the records they point to, each two
// columns further in. The result is 0 for a null record too, so a caller can't tell the two cases
// apart by it.
int _mp_debug_saf_req_dump(FILE* f, const IMP_SAF_REQ* r, OM_uint32 depth, OM_uint32 column) {
    // The text used for every line below belongs to this object, so it has to live as long as the
    // pointer taken from it.
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (!r) {
        std::fprintf(f, "%sERROR a NULL pointer was passed\n", p);
        return 0;
    }
    // Depth counts the levels still to print, this one included. With 1, it drops to 0 and only
    // addresses appear; with 2, the nested records are printed and receive 1. The test keeps an
    // unsigned 0 from wrapping to a huge depth.
    if (depth) depth--;
    std::fprintf(f, "%sladdr    : 0x%8.8X\n", p, static_cast<unsigned>(static_cast<OM_uint32>(r->laddr)));
    std::fprintf(f, "%spreq     : 0x%08lX\n", p, addr(r->preq));
    if (depth && r->preq) _mp_debug_p_op_req_dump(f, r->preq, depth, column + 2);
    std::fprintf(f, "%spobc     : 0x%08lX\n", p, addr(r->pobc));
    if (depth && r->pobc) _mp_debug_pei_obj_clas_dump(f, static_cast<const PEIObjectClass*>(r->pobc), depth, column + 2);
    std::fprintf(f, "%spobi     : 0x%08lX\n", p, addr(r->pobi));
    if (depth && r->pobi)
        _mp_debug_pei_obj_inst_dump(f, static_cast<const PEIObjectInstance*>(r->pobi), depth, column + 2);
    // The descriptor is shown as 32 bits of hex, so a value of -1 reads 0xFFFFFFFF.
    std::fprintf(f, "%sppdu     : 0x%08lX\n%sn        : 0x%8.8X\n%sfd       : 0x%8.8X\n", p, addr(r->ppdu), p,
                 static_cast<unsigned>(r->n), p, static_cast<unsigned>(static_cast<OM_uint32>(r->fd)));
    std::fprintf(f, "%sppeimsg  : 0x%08lX\n", p, addr(r->ppeimsg));
    if (depth && r->ppeimsg) {
        // The message pointer doesn't say which layout it points to; the operation request's PEI
        // type decides. Without an operation request the general PEIMSG layout is assumed. The
        // cast must agree with what was stored, since the dumper reads the fields through it.
        if (r->preq && r->preq->pei_type == 2)
            _mp_debug_peisnmpmsg_dump(f, static_cast<const PEISNMPMsg*>(r->ppeimsg), depth, column + 2);
        else
            _mp_debug_peimsg_dump(f, static_cast<const PEIMSG*>(r->ppeimsg), depth, column + 2);
    }
    // These are shown as addresses at any depth and are never followed.
    std::fprintf(f, "%spmem     : 0x%08lX\n%spws      : 0x%08lX\n%ssession  : 0x%08lX\n%scontext  : 0x%08lX\n", p,
                 addr(r->pmem), p, addr(r->pws), p, addr(r->pses_obj), p, addr(r->pcxt_obj));
    std::fprintf(f, "%sasync    : %s", p, truth(r->async));
    std::fprintf(f, "%spxobj    : 0x%08lX\n", p, addr(r->pxobj));
    return 0;
}

int _mp_debug_p_op_req_dump(FILE* f, const P_OP_REQ* r, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    // Kept as a string because the shared helpers take one by reference.
    const std::string p = prefix.c_str();
    if (!r) {
        std::fprintf(f, "%sERROR a NULL pointer was passed\n", p.c_str());
        return 0;
    }
    if (depth) depth--;
    functionalUnits(f, r->fu, p);
    std::fprintf(f, "%sdestination address : ", p.c_str());
    if (!r->destination_address) {
        std::fputs("NULL\n", f);
    } else {
        std::fprintf(f, "0x%08lX\n", addr(r->destination_address));
        // The address is followed whenever it is present, even when depth has reached 0. Depth
        // only limits what the remote address dump prints further down.
        address(f, *r->destination_address, depth, column);
    }
    std::fprintf(f, "%stransactid supplied : %s", p.c_str(), truth(r->transactid_supplied));
    std::fprintf(f, "%stransactid          : %d\n", p.c_str(), r->transactid);
    std::fprintf(f, "%slinked              : %s", p.c_str(), truth(r->linked));
    std::fprintf(f, "%sscope supplied      : %s", p.c_str(), truth(r->scope_supplied));
    std::fprintf(f, "%sfilter supplied     : %s", p.c_str(), truth(r->filter_supplied));
    std::fprintf(f, "%sdestination name    : ", p.c_str());
    // Only the pointer is printed; the name itself is not followed, nor are the connect and
    // environment parameters below.
    if (r->destination_name)
        std::fprintf(f, "0x%08lX\n", addr(r->destination_name));
    else
        std::fputs("NULL\n", f);
    std::fprintf(f, "%scancel get id       : %d\n", p.c_str(), r->cancelGetId);
    peiType(f, r->pei_type, p);
    // The SNMP block is read only for PEI type 2; for other types it is left out of the trace.
    if (r->pei_type == 2) snmpInfo(f, r->snmp_info, "SNMP info", p);
    std::fprintf(f, "%sconnect params      : ", p.c_str());
    if (r->connectparms)
        std::fprintf(f, "0x%08lX\n", addr(r->connectparms));
    else
        std::fputs("NULL\n", f);
    std::fprintf(f, "%senvironment params  : ", p.c_str());
    if (r->environparms)
        std::fprintf(f, "0x%08lX\n", addr(r->environparms));
    else
        std::fputs("NULL\n", f);
    return 0;
}

int _mp_debug_p_op_rsp_dump(FILE* f, const P_OP_RSP* r, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const std::string p = prefix.c_str();
    if (!r) {
        std::fprintf(f, "%sERROR a NULL pointer was passed\n", p.c_str());
        return 0;
    }
    if (depth) depth--;
    std::fprintf(f, "%serror supplied      : ", p.c_str());
    // The error record is read only when the flag says it was supplied; otherwise a single FALSE
    // stands for the whole block.
    if (!r->error_supplied) {
        std::fputs("FALSE\n", f);
    } else {
        const ERROR_T& e = r->error;
        std::fputs("TRUE\n", f);
        std::fprintf(f, "%serror info\n", p.c_str());
        std::fprintf(f, "%s  source            : ", p.c_str());
        named(f, e.source, {"POSTMASTER\n", "SAF\n", "CMOT\n", "ROSE\n", "ACSE\n", "LPP\n", "SNMP\n"});
        std::fprintf(f, "%s  reason            : %d\n", p.c_str(), e.reason);
        std::fprintf(f, "%s  id                : %d\n", p.c_str(), e.id);
        std::fprintf(f, "%s  log supplied      : ", p.c_str());
        if (e.log_instance_supplied)
            std::fprintf(f, "TRUE\n%s  log instance  : %d\n", p.c_str(), e.log_instance);
        else
            std::fputs("FALSE\n", f);
        // The octets themselves stay out of the trace: their address alone.
        std::fprintf(f, "%s  data\n%s    length          : %d\n", p.c_str(), p.c_str(), e.data.length);
        // The third argument is the number of octets to show, so 0 is passed here where the BER
        // dumps pass a real length.
        _mp_debug_addr_dump(f, e.data.value, 0, column + 6);
        std::fprintf(f, "%s  coded\n%s    length          : %d\n", p.c_str(), p.c_str(), e.coded.length);
        _mp_debug_addr_dump(f, e.coded.value, 0, column + 6);
    }
    std::fprintf(f, "%stransactid          : %d\n", p.c_str(), r->transactid);
    std::fprintf(f, "%slength              : %d\n", p.c_str(), r->length);
    functionalUnits(f, r->fu, p);
    std::fprintf(f, "%squality of service  : ", p.c_str());
    named(f, r->qos, {"TCP\n", "UDP\n", "UNIX\n"});
    std::fprintf(f, "%sprotocol stack      : ", p.c_str());
    named(f, r->stack, {"CMOT\n", "SNMP\n", "CMIP\n", "LOCAL\n"});
    // Any nonzero value reads as CONFIRM here, so an out-of-range type does not show up as
    // illegal.
    std::fprintf(f, "%smsg type            : %s", p.c_str(), r->t ? "CONFIRM\n" : "INDICATE\n");
    // The line is left open on purpose: the address dump writes its heading without a prefix, and
    // it lands right after this colon.
    std::fprintf(f, "%ssource address      :", p.c_str());
    // The source address is part of the response itself, not a pointer as in the request, so there
    // is no null case.
    address(f, r->source_address, depth, column);
    std::fprintf(f, "%slinked              : %s", p.c_str(), truth(r->linked));
    std::fprintf(f, "%scancel get id       : %d\n", p.c_str(), r->cancelGetId);
    peiType(f, r->pei_type, p);
    if (r->pei_type == 2) snmpInfo(f, r->snmp_info, "snmp info", p);
    return 0;
}

int _mp_debug_remote_addr_dump(FILE* f, const remoteaddr_t* a, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (!a) {
        // No prefix here or on the heading below, as the caller may already have begun the line.
        std::fputs("ERROR a NULL pointer was passed\n", f);
        return 0;
    }
    if (depth) depth--;
    std::fputs("remote address :\n", f);
    switch (a->t) {
        // A null name prints as empty brackets, because handing a null pointer to %s is undefined.
        case 0: std::fprintf(f, "%s  NODENAME : [%s]\n", p, a->u.nodename ? a->u.nodename : ""); break;
        case 2:
            std::fprintf(f, "%s  Presentation Address     :\n", p);
            std::fprintf(f, "%s     psuf  : %d\n", p, a->u.paddr.psufl);
            std::fprintf(f, "%s     ssuf  : %d\n", p, a->u.paddr.ssufl);
            std::fprintf(f, "%s     tsuf  : %d\n", p, a->u.paddr.tsufl);
            std::fprintf(f, "%s     nsuf  : %d\n", p, a->u.paddr.nsufl);
            break;
        case 3: {
            std::fprintf(f, "%s  AETitle  :\n", p);
            const PSERVERAETitle* t = a->u.aetitle;
            // A title pointer that is null leaves just the AETitle heading. A title whose tag is
            // neither of the two forms below does the same.
            if (!t) break;
            if (t->t == 0x4002) {
                const PSERVERAETitle_form2& f2 = t->v.form2;
                std::fprintf(f, "%s     FORM2\n%s     aptitle     :\n", p, p);
                OM_uint32 arcs[QZC_OID_MAX];
                // The copy is cut at the size of the local array, so an oversized length in the
                // record can't write past it; the arcs beyond that are not shown. Each arc is
                // converted on its own because the array dump takes OM_uint32 values.
                OM_uint32 n = f2.apTitle.length > OM_uint32{QZC_OID_MAX} ? OM_uint32{QZC_OID_MAX} : f2.apTitle.length;
                for (OM_uint32 i = 0; i < n; i++) arcs[i] = static_cast<OM_uint32>(f2.apTitle.id[i]);
                _mp_debug_dec_array_dump(f, arcs, n, column + 5);
                // The mask tells which optional parts are present. With m equal to 6, bits 2 and 4
                // are set, so aeQualifier and apInvoc are printed and aeInvoc is skipped.
                if (f2.m & 2) std::fprintf(f, "%s     %-11s : %d\n", p, "aeQualifier", f2.aeQualifier);
                if (f2.m & 4) std::fprintf(f, "%s     %-11s : %d\n", p, "apInvoc", f2.apInvoc);
                if (f2.m & 8) std::fprintf(f, "%s     %-11s : %d\n", p, "aeInvoc", f2.aeInvoc);
            } else if (t->t == 0x4001) {
                const PSERVERAETitle_form1& f1 = t->v.form1;
                std::fprintf(f, "%s     FORM1\n", p);
                std::fprintf(f, "%s     apTitle     : \n", p);
                _mp_debug_pserver_rdn_seq_dump(f, &f1.apTitle, depth, column + 5);
                // The qualifier is a pointer in this form and is handed on only when its mask bit
                // is set.
                if (f1.m & IMP_AET_QUALIFIER) {
                    std::fprintf(f, "%s     aeQualifier : \n", p);
                    _mp_debug_pserver_rdn_dump(f, f1.aeQualifier, depth, column + 5);
                }
                if (f1.m & IMP_AET_AP_INVOC) std::fprintf(f, "%s     apInvoc     : %d\n", p, f1.apInvoc);
                std::fprintf(f, "%s     aeInvoc     : %d\n", p, f1.aeInvoc);
            }
            break;
        }
        case 1:
            std::fprintf(f, "%s  INET     :\n", p);
            std::fprintf(f, "%s     family: %d\n", p, a->u.addr.sin_family);
            std::fprintf(f, "%s     port  : %u\n", p, static_cast<unsigned>(a->u.addr.sin_port));
            std::fprintf(f, "%s     addr  : ", p);
            octets4(f, &a->u.addr.sin_addr);
            break;
        default: std::fprintf(f, "%s  illegal value : [%d]\n", p, a->t); break;
    }
    return 0;
}

// The depth goes unnamed because a local address holds nothing nested to limit.
int _mp_debug_local_addr_dump(FILE* f, const localaddr_t* a, OM_uint32, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (!a) {
        std::fputs("ERROR a NULL pointer was passed\n", f);
        return 0;
    }
    std::fputs("local address :\n", f);
    switch (a->t) {
        case 0: {
            OM_uint32 word = 0;
            std::memcpy(&word, &a->u.inet.sin_addr, sizeof word);
            std::fprintf(f, "%s  INET    :\n", p);
            std::fprintf(f, "%s     family: %d\n", p, a->u.inet.sin_family);
            std::fprintf(f, "%s     port  : %u\n", p, static_cast<unsigned>(a->u.inet.sin_port));
            std::fprintf(f, "%s     addr  : %08X\n", p, word);
            octets4(f, &a->u.inet.sin_addr);
            break;
        }
        case 1: {
            // A path the record may not end: at most its room.
            const char* path = a->u.unx.sun_path;
            // The cast is needed because the precision in %.*s must be an int. That precision
            // stops the print at n characters, so no terminator is needed; an empty path prints
            // nothing.
            int n = static_cast<int>(strnlen(path, sizeof a->u.unx.sun_path));
            std::fprintf(f, "%s  UNIX     :\n%s     family: %d\n%s     path  : %.*s\n", p, p, a->u.unx.sun_family, p, n,
                         path);
            break;
        }
        case 2: std::fprintf(f, "%s  LOCAL    : %d\n", p, a->u.laddr); break;
        default: std::fprintf(f, "%s  illegal value : [%d]\n", p, a->t); break;
    }
    return 0;
}

int _mp_debug_primitive_dump(FILE* f, OM_sint32 code) {
    // The null holds position 0, so the names start at 1: code 11 prints MP_GET_CNF, and 0 prints
    // as an illegal value. There is no label or indent, which leaves the start of the line to the
    // caller.
    named(f, code, {nullptr, "MP_ACTION_CNF\n", "MP_ACTION_IND\n", "MP_CANCEL_GET_CNF\n", "MP_CANCEL_GET_IND\n",
                    "MP_CREATE_CNF\n", "MP_CREATE_IND\n", "MP_DELETE_CNF\n", "MP_DELETE_IND\n", "MP_EVENT_REPORT_CNF\n",
                    "MP_EVENT_REPORT_IND\n", "MP_GET_CNF\n", "MP_GET_IND\n", "MP_GET_NEXT_IND\n", "MP_SET_CNF\n",
                    "MP_SET_IND\n"});
    return 0;
}

int _mp_debug_mode_return_dump(FILE* f, OM_sint32 code) {
    named(f, code, {nullptr, "MP_T_CONFIRMED\n", "MP_T_NON_CONFIRMED\n"});
    return 0;
}

int _mp_debug_completion_dump(FILE* f, OM_sint32 code) {
    // Starts at 1 in the same way, so the valid codes here are 1 to 5.
    named(f, code, {nullptr, "MP_T_COMPLETED\n", "MP_T_INCOMING\n", "MP_T_NOTHING\n", "MP_T_OUTSTANDING\n",
                    "MP_T_PARTIAL\n"});
    return 0;
}

int _mp_debug_encode_dump(FILE* f, const IMP_ENCODE* e, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (!e) {
        std::fprintf(f, "%sERROR a NULL pointer was passed\n", p);
        return 0;
    }
    if (depth) depth--;
    std::fprintf(f, "%senc_start  : 0x%08lX\n%snext       : 0x%8.8X\n%scur_size   : 0x%8.8X\n%smax_size   : 0x%8.8X\n",
                 p, addr(e->penc_start), p, e->next, p, e->cur_size, p, e->max_size);
    std::fprintf(f, "%simbedded   : %s\n", p, e->imbedded ? "TRUE" : "FALSE");
    // Depth has already been lowered, so the octets need a depth of at least 2 from the caller;
    // with 1 only the cursor's fields appear.
    if (depth) {
        std::fprintf(f, "%s  BER      :\n", p);
        // The dump covers next octets from the start of the buffer, not cur_size or max_size,
        // which are printed only as numbers.
        _mp_debug_addr_dump(f, e->penc_start, e->next, column + 4);
    }
    return 0;
}

int _mp_debug_decode_dump(FILE* f, const IMP_DECODE* d, OM_uint32 depth, OM_uint32 column) {
    Prefix prefix(column);
    const char* p = prefix.c_str();
    if (!d) {
        std::fprintf(f, "%sERROR a NULL pointer was passed\n", p);
        return 0;
    }
    if (depth) depth--;
    std::fprintf(f, "%sdec_next    : 0x%08lX\n%sdec_start   : 0x%08lX\n%sdec_end     : 0x%08lX\n%sdec_id      : 0x%08lX\n",
                 p, addr(d->pdec_next), p, addr(d->pdec_start), p, addr(d->pdec_end), p, addr(d->pdec_id));
    std::fprintf(f, "%simbedded   : %s\n", p, d->imbedded ? "TRUE" : "FALSE");
    // The identifier fields are printed only while dec_id is set and lies before the end of the
    // buffer. The octets sit under the same test, so a cursor without such an identifier shows
    // just its pointers and the imbedded flag.
    if (d->pdec_id && d->pdec_id < d->pdec_end) {
        std::fprintf(f, "%sdec_data    : 0x%08lX\n%sid_class    : 0x%8.8X\n%sid_format   : 0x%8.8X\n", p,
                     addr(d->pdec_data), p, static_cast<unsigned>(d->id_class), p,
                     static_cast<unsigned>(d->id_format));
        std::fprintf(f, "%sid_type     : 0x%8.8X\n%sid_len      : 0x%8.8X\n", p, static_cast<unsigned>(d->id_type), p,
                     static_cast<unsigned>(d->id_len));
        if (depth) {
            std::fprintf(f, "%s  BER       :\n", p);
            // The whole range from start to end is dumped, wherever dec_next stands: with 40
            // octets and dec_next 12 in, all 40 are passed on. The difference of the pointers is
            // signed and is narrowed to the length type, so dec_end must not lie before dec_start.
            _mp_debug_addr_dump(f, d->pdec_start, static_cast<OM_uint32>(d->pdec_end - d->pdec_start), column + 4);
        }
    }
    return 0;
}

}  // extern "C"
