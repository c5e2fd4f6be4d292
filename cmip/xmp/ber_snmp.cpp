// SNMPv1 PDUs (RFC 1157, the PDU alone) written from and read into the
// postmaster's SNMP message record. Identifiers in these records are held
// in BER form: the identifier's length holds the count of contents octets
// and its first words a pointer to them.
//
// What the reader decodes lives in one memory list that is released when
// the decoding returns: the class's unpack method copies what its object
// keeps. Lists hold at most 64 bindings, as the record has room for.
#include "mpapi_int.h"
#include "xmp_ber.h"
#include "xmp_saf.h"

#include <qzc_pei.h>

namespace {

// Class bits 0x80 and constructed bit 0x20 in one value, so PDU number 2 goes out as the single
// octet 0xA2.
constexpr OM_uint32 kContextConstructed = 0xA0;
// Serves both ways: as the class bits handed to the encoder and as the value id_class is compared
// with when reading.
constexpr OM_uint32 kApplication = 0x40;
constexpr int kMaxBindings = 64;

// The SNMP package's response class {1 2 826 0 1050 1 3 3006}.
const OM_uint8 kSnmpResponse[10] = IMP_PKG_CLASS_OID(3, 3006);

// The string returned borrows the octets that o points to. The pointer is fetched with memcpy
// because o.id is an array of another type, so a cast could break alignment and aliasing rules.
OM_string berOid(const objid& o) {
    void* p = nullptr;
    memcpy(&p, o.id, sizeof p);
    return OM_string{o.length, p};
}

// Stores the address and not the octets, so they must live as long as o is used. The length is cut
// to 16 bits, which is why readOid turns longer identifiers away first.
void setBerOid(objid* o, const OM_string& s) {
    o->length = static_cast<uint16_t>(s.length);
    memcpy(o->id, &s.elements, sizeof s.elements);
}

// Sets the length of an element whose contents begin at start and end at e->next. The caller must
// take start right after the identifier is written and call this once all contents are out.
OM_return_code closeFrom(IMP_ENCODE* e, OM_uint32 start) { return _mp_ber_length_encode(e->next - start, e, start); }

// The 5 given to the identifier encoder is an upper bound for the contents. The true length, 1 to
// 4 octets for a signed 32-bit value, is set by closeFrom.
OM_return_code writeSigned(IMP_ENCODE* e, OM_uint32 id, OM_uint32 type, OM_sint32 v) {
    OM_return_code rc = _mp_ber_vid_encode(e, id, type, 5);
    OM_uint32 start = e->next;
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_encode(e, &v);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

// BER integers are signed, so a value from 0x80000000 up needs a leading zero octet: 0x80000000
// becomes 00 80 00 00 00. That is where the bound of five octets comes from.
OM_return_code writeUnsigned(IMP_ENCODE* e, OM_uint32 id, OM_uint32 type, OM_uint32 v) {
    OM_return_code rc = _mp_ber_vid_encode(e, id, type, 5);
    OM_uint32 start = e->next;
    if (rc == OM_SUCCESS) rc = _mp_ber_uint32_encode(e, &v);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

// A primitive element of the octets given, its length field sized by them.
OM_return_code writeOctets(IMP_ENCODE* e, OM_uint32 id, OM_uint32 type, OM_sint32 length, const void* octets) {
    // A null pointer is accepted with length 0, which gives an empty element. A negative length
    // has to stop here, as the cast below would turn it into a huge count.
    if (length < 0 || (length > 0 && !octets)) return OM_WRONG_VALUE_LENGTH;
    OM_return_code rc = _mp_ber_vid_encode(e, id, type, length);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = e->next;
    rc = _mp_ber_oid_encode(e, OM_string{static_cast<OM_uint32>(length), const_cast<void*>(octets)}, 1);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

// Universal type 6 is OBJECT IDENTIFIER. The octets are already BER contents and are written
// unchanged, and a record with a length but a null pointer is refused by writeOctets.
OM_return_code writeOid(IMP_ENCODE* e, const objid& o) {
    OM_string s = berOid(o);
    return writeOctets(e, 0, 6, static_cast<OM_sint32>(s.length), s.elements);
}

// An IpAddress held in a record: at most the 4 octets the record has.
OM_return_code writeInternet(IMP_ENCODE* e, const octstgN<4>& a) {
    // The bound keeps writeOctets from reading past the four octets of a.value. Shorter addresses
    // pass and are written at their own length.
    if (a.length < 0 || a.length > 4) return OM_WRONG_VALUE_LENGTH;
    return writeOctets(e, kApplication, 0, a.length, a.value);
}

// The record's kinds are the universal type number for plain ASN.1 values and 0x2000 plus the
// application number for SNMP's own, so 0x2003 goes out as application type 3. Records filled by
// readValue number their kinds differently.
OM_return_code writeValue(IMP_ENCODE* e, const PEIVarBind_ovalue& v) {
    switch (v.t) {
        case 2: return writeSigned(e, 0, 2, v.v.snumber);
        case 4: {
            // This branch does not go through writeOctets, so it repeats that function's test of
            // length and pointer.
            if (v.v.sstring.length < 0 || (v.v.sstring.length > 0 && !v.v.sstring.value)) return OM_WRONG_VALUE_LENGTH;
            OM_return_code rc = _mp_ber_id_encode(e, 0, 4);
            if (rc != OM_SUCCESS) return rc;
            OM_uint32 start = e->next;
            rc = _mp_ber_oid_encode(e, OM_string{static_cast<OM_uint32>(v.v.sstring.length), v.v.sstring.value}, 1);
            return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
        }
        // NULL has no contents: its length is given as 0 at once and there is nothing to close.
        case 5: return _mp_ber_vid_encode(e, 0, 5, 0);
        case 6: return writeOid(e, v.v.object);
        case 0x2000: return writeInternet(e, v.v.internet);
        case 0x2001: return writeUnsigned(e, kApplication, 1, v.v.counter);
        case 0x2002: return writeUnsigned(e, kApplication, 2, v.v.gauge);
        case 0x2003: return writeUnsigned(e, kApplication, 3, v.v.ticks);
        case 0x2004: return writeOctets(e, kApplication, 4, v.v.arbitrary.length, v.v.arbitrary.value);
        default:
            // A binding whose value is of no kind would go out as its name
            // alone, which no agent takes for a binding.
            return OM_WRONG_VALUE_SYNTAX;
    }
}

OM_return_code varbindEncode(IMP_ENCODE* e, const PEIVarBindList& l) {
    // Tested before anything is written, so an oversized list adds no octets to the encoding. An
    // empty list is valid here and gives a SEQUENCE without contents.
    if (l.n > kMaxBindings) return OM_TOO_MANY_VALUES;
    OM_return_code rc = _mp_ber_id_encode(e, 0x20, 16);
    if (rc != OM_SUCCESS) return rc;
    // Two lengths are open at a time: this one for the whole list and start for the binding being
    // written. Each binding is closed before the list, whose length takes in all of them.
    OM_uint32 list = e->next;
    for (int i = 0; rc == OM_SUCCESS && i < l.n; i++) {
        const PEIVarBind* b = l.v[i];
        if (!b) return OM_POINTER_INVALID;
        MPT(LEVEL_XOM, DEBUG_PROCESS, "_mp_ber_snmp_varbind_encode", 1, DT_INT_HEX, b->ovalue.t, 0, 0, 0, 0);
        rc = _mp_ber_id_encode(e, 0x20, 16);
        // Taken before rc is looked at, which does no harm because start is used only if every
        // later step succeeds.
        OM_uint32 start = e->next;
        if (rc == OM_SUCCESS) rc = writeOid(e, b->name);
        if (rc == OM_SUCCESS) rc = writeValue(e, b->ovalue);
        if (rc == OM_SUCCESS) rc = closeFrom(e, start);
    }
    return rc == OM_SUCCESS ? closeFrom(e, list) : rc;
}

// Writes every kind of message except the trap. They are all read through the get_request arm of
// the union, so the other arms must keep the same layout. The low five bits of the kind become the
// context tag: a kind ending in 1 goes out as 0xA1.
OM_return_code pduEncode(IMP_ENCODE* e, const IMP_SAF_REQ* r, const PEISNMPMsg* m) {
    const PEISNMPPDU& p = m->v.get_request;
    OM_return_code rc = _mp_ber_id_encode(e, kContextConstructed, static_cast<OM_uint32>(m->t) & 0x1F);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = e->next;
    // The request id on the wire is the transaction id of the pending request, not the request_id
    // in the message record. This is why _mp_ber_snmp_encode insists on preq.
    rc = writeUnsigned(e, 0, 2, static_cast<OM_uint32>(r->preq->transactid));
    if (rc == OM_SUCCESS) rc = writeSigned(e, 0, 2, p.error_status);
    if (rc == OM_SUCCESS) rc = writeSigned(e, 0, 2, p.error_index);
    if (rc == OM_SUCCESS) rc = varbindEncode(e, p.variable_bindings);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

// A trap has its own field order and no request id, error status or error index, so it cannot
// share pduEncode. The order of the writes is the order on the wire and must match trapDecode.
OM_return_code trapEncode(IMP_ENCODE* e, const PEISNMPMsg* m) {
    const PEISNMPMsg_trap& t = m->v.trap;
    OM_return_code rc = _mp_ber_id_encode(e, kContextConstructed, 4);
    if (rc != OM_SUCCESS) return rc;
    OM_uint32 start = e->next;
    rc = writeOid(e, t.enterprise);
    if (rc == OM_SUCCESS) rc = writeInternet(e, t.agent_addr.v.internet);
    if (rc == OM_SUCCESS) rc = writeSigned(e, 0, 2, t.generic_trap);
    if (rc == OM_SUCCESS) rc = writeSigned(e, 0, 2, t.specific_trap);
    if (rc == OM_SUCCESS) rc = writeUnsigned(e, kApplication, 3, t.time_stamp);
    if (rc == OM_SUCCESS) rc = varbindEncode(e, t.variable_bindings);
    return rc == OM_SUCCESS ? closeFrom(e, start) : rc;
}

// ---- reading ----------------------------------------------------------------------

OM_return_code refuse() {
    // The readers come through here when octets could be read but break the rules of the PDU,
    // which keeps those refusals apart from the codec's own return codes.
    this_dummy_routine();
    return OM_ENCODING_INVALID;
}

// Reads the next identifier, which must be of the class, form and number given.
OM_return_code expect(IMP_DECODE* d, OM_uint16 cls, OM_uint16 format, OM_uint32 type) {
    // On success d stands at the contents, ready for the matching value reader. For example, class
    // 0, format 0x20, type 16 accepts the octet 0x30, and class 0x40, format 0, type 3 accepts
    // 0x43.
    OM_return_code rc = _mp_ber_id_decode(d);
    if (rc != OM_SUCCESS) return rc;
    if (d->id_class != cls || d->id_format != format || d->id_type != type) return refuse();
    return OM_SUCCESS;
}

// Octets read by the readers of the codec, moved into the memory list.
OM_return_code keep(void** mem, OM_string* s) {
    // Without a buffer there is nothing to move, and the string is left as it is.
    if (!s->elements) return OM_SUCCESS;
    // An empty string still asks for one octet, so that a null result can mean nothing but lack of
    // memory.
    void* p = _mp_malloc_list(mem, s->length ? s->length : 1, OM_FALSE);
    if (p) memcpy(p, s->elements, s->length);
    // The codec's buffer is released whether or not the copy was made, so callers must not free it
    // again. After a failure elements is null while length keeps its old value.
    _mp_free(s->elements);
    s->elements = p;
    return p ? (OM_return_code)OM_SUCCESS : (OM_return_code)OM_MEMORY_INSUFFICIENT;
}

OM_return_code readString(IMP_DECODE* d, void** mem, OM_string* s) {
    *s = OM_string{0, nullptr};
    // The string was emptied first because readValue copies it into the record even when reading
    // fails.
    OM_return_code rc = _mp_ber_om_string_decode(d, s);
    return rc == OM_SUCCESS ? keep(mem, s) : rc;
}

OM_return_code readOid(IMP_DECODE* d, void** mem, objid* o) {
    OM_string s{0, nullptr};
    OM_return_code rc = _mp_ber_oid_decode(d, &s);
    // setBerOid keeps 16 bits of the length, so 65536 octets would be recorded as 0. The buffer is
    // freed here because keep has not yet taken it over.
    if (rc == OM_SUCCESS && s.length > UINT16_MAX) {
        _mp_free(s.elements);
        return refuse();
    }
    // The move must come before setBerOid: the record has to point at the list's copy, since keep
    // frees the buffer the codec gave.
    if (rc == OM_SUCCESS) rc = keep(mem, &s);
    if (rc == OM_SUCCESS) setBerOid(o, s);
    return rc;
}

OM_return_code readInternet(IMP_DECODE* d, void** mem, octstgN<4>* a) {
    OM_string s{0, nullptr};
    OM_return_code rc = readString(d, mem, &s);
    if (rc != OM_SUCCESS) return rc;
    // Has to precede the copy, as a->value has room for four octets. The list's copy of s is
    // simply left for the list to release.
    if (s.length > 4) return refuse();
    a->length = static_cast<int16_t>(s.length);
    if (s.length) memcpy(a->value, s.elements, s.length);
    return OM_SUCCESS;
}

// Reads identifier and value together, unlike the other value readers, which expect the identifier
// to have been read.
OM_return_code readInt16(IMP_DECODE* d, int16_t* out) {
    OM_return_code rc = expect(d, 0, 0, 2);
    OM_sint32 v = 0;
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_decode(d, &v);
    if (rc != OM_SUCCESS) return rc;
    // Refuses rather than wraps: an error status of 40000 would otherwise be stored as -25536.
    if (v < INT16_MIN || v > INT16_MAX) return refuse();
    *out = static_cast<int16_t>(v);
    return OM_SUCCESS;
}

OM_return_code readValue(IMP_DECODE* d, void** mem, PEIVarBind_ovalue* v) {
    OM_return_code rc = _mp_ber_id_decode(d);
    if (rc != OM_SUCCESS) return rc;
    // Clears bit 0x20, the constructed form, so both forms of a string give one kind: 0x24 and
    // 0x04 both become 4. A counter is recorded as 0x41, whereas writeValue knows it as 0x2001.
    v->t = *d->pdec_id & 0xDF;
    OM_sint32 n = 0;
    OM_string s{0, nullptr};
    if (d->id_class == kApplication) {
        switch (d->id_type) {
            case 0: return readInternet(d, mem, &v->v.internet);
            case 1:
            case 2:
            case 3:
                // Counter, gauge and ticks are stored through the counter arm, which relies on the
                // three sharing their place and type in the union. The cast keeps the bits, so a
                // decoded -1 is stored as 4294967295.
                rc = _mp_ber_sint32_decode(d, &n);
                v->v.counter = static_cast<uint32_t>(n);
                return rc;
            case 4:
                rc = readString(d, mem, &s);
                v->v.arbitrary = octstgv{static_cast<int32_t>(s.length), static_cast<unsigned char*>(s.elements)};
                return rc;
            default: return refuse();
        }
    }
    // Context and private classes end here; without this test their type numbers would be mistaken
    // for universal ones.
    if (d->id_class != 0) return refuse();
    switch (d->id_type) {
        case 2: return _mp_ber_sint32_decode(d, &v->v.snumber);
        case 4:
            rc = readString(d, mem, &s);
            v->v.sstring = octstgv{static_cast<int32_t>(s.length), static_cast<unsigned char*>(s.elements)};
            return rc;
        case 5: return d->id_len == 0 && d->id_format == 0 ? (OM_return_code)OM_SUCCESS : refuse();
        // BER has no constructed form for an object identifier, though it has one for octet
        // strings, so the form is tested here and not in case 4.
        case 6: return d->id_format == 0 ? readOid(d, mem, &v->v.object) : refuse();
        default: return refuse();
    }
}

// The bindings of the SEQUENCE just read, up to its end.
OM_return_code varbindDecode(IMP_DECODE* d, void** mem, PEIVarBindList* l) {
    // Valid only while d stands just behind the SEQUENCE's identifier and length, so this must be
    // called straight after the expect that read them. l->n must be 0 on entry.
    const OM_uint8* end = d->pdec_data + d->id_len;
    for (;;) {
        // The next identifier is read on a copy. If it lies beyond the list, d is left where the
        // last binding ended.
        IMP_DECODE look = *d;
        OM_return_code rc = _mp_ber_id_decode(&look);
        // The list ends when the codec has no further identifier to give or when the next one
        // starts at or behind end.
        if (rc == OM_FUNCTION_DECLINED || (rc == OM_SUCCESS && look.pdec_id >= end)) return OM_SUCCESS;
        if (rc != OM_SUCCESS) return rc;
        *d = look;
        // The count is tested before the binding is read, so a 65th binding is refused and l->v is
        // not written past its last place.
        if (d->id_class != 0 || d->id_format != 0x20 || d->id_type != 16 || l->n >= kMaxBindings) return refuse();
        const OM_uint8* bind_end = d->pdec_data + d->id_len;
        auto* b = static_cast<PEIVarBind*>(_mp_malloc_list(mem, sizeof(PEIVarBind), OM_TRUE));
        if (!b) return OM_MEMORY_INSUFFICIENT;
        rc = expect(d, 0, 0, 6);
        if (rc == OM_SUCCESS) rc = readOid(d, mem, &b->name);
        if (rc == OM_SUCCESS) rc = readValue(d, mem, &b->ovalue);
        // A binding is its name and its value, nothing more.
        if (rc == OM_SUCCESS && d->pdec_next != bind_end) rc = refuse();
        if (rc != OM_SUCCESS) return rc;
        // Added only once name, value and length have all proved right, so the first n places hold
        // complete bindings.
        l->v[l->n++] = b;
    }
}

OM_return_code pduDecode(IMP_DECODE* d, void** mem, PEISNMPPDU* p) {
    OM_return_code rc = expect(d, 0, 0, 2);
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_decode(d, &p->request_id);
    if (rc == OM_SUCCESS) rc = readInt16(d, &p->error_status);
    if (rc == OM_SUCCESS) rc = readInt16(d, &p->error_index);
    if (rc == OM_SUCCESS) rc = expect(d, 0, 0x20, 16);
    if (rc == OM_SUCCESS) rc = varbindDecode(d, mem, &p->variable_bindings);
    // A PDU without bindings is refused when read, although varbindEncode would write one and
    // trapDecode accepts one.
    if (rc == OM_SUCCESS && p->variable_bindings.n == 0) rc = refuse();
    return rc;
}

OM_return_code trapDecode(IMP_DECODE* d, void** mem, PEISNMPMsg_trap* t) {
    OM_return_code rc = expect(d, 0, 0, 6);
    if (rc == OM_SUCCESS) rc = readOid(d, mem, &t->enterprise);
    if (rc == OM_SUCCESS) rc = expect(d, kApplication, 0, 0);
    if (rc == OM_SUCCESS) rc = readInternet(d, mem, &t->agent_addr.v.internet);
    if (rc == OM_SUCCESS) rc = expect(d, 0, 0, 2);
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_decode(d, &t->generic_trap);
    if (rc == OM_SUCCESS) rc = expect(d, 0, 0, 2);
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_decode(d, &t->specific_trap);
    if (rc == OM_SUCCESS) rc = expect(d, kApplication, 0, 3);
    OM_sint32 ticks = 0;
    if (rc == OM_SUCCESS) rc = _mp_ber_sint32_decode(d, &ticks);
    // Runs on failure too and then stores whatever ticks holds, 0 if the value was not reached.
    // Callers must go by rc.
    t->time_stamp = static_cast<uint32_t>(ticks);
    if (rc == OM_SUCCESS) rc = expect(d, 0, 0x20, 16);
    if (rc == OM_SUCCESS) rc = varbindDecode(d, mem, &t->variable_bindings);
    return rc;
}

// The SNMP service error problem of an error status; 0 for none.
OM_enumeration problemOf(int16_t status) {
    switch (status) {
        case 1: return 3005;  // tooBig
        case 2: return 3003;  // noSuchName
        case 3: return 3001;  // badValue
        case 4: return 3004;  // readOnly
        case 5: return 3002;  // genErr
        default: return 0;
    }
}

// A response carrying an error status becomes an SNMP service error whose
// parameter is the response. *ppobj names the error object, or nothing once
// the received object is gone.
OM_return_code serviceError(IMP_OBJECT** ppobj, PEISNMPMsg* msg, P_OP_RSP* pctrl) {
    OM_enumeration problem = problemOf(msg->v.get_response.error_status);
    if (!problem) return refuse();
    // The workspace has to be fetched while the received object still exists, since the next step
    // deletes it and both new objects are made in that workspace.
    IMP_WS_TABLE* pws = _mp_obj_ws(*ppobj);
    OM_return_code rc = _mp_internal_delete(*ppobj, OM_TRUE);
    if (rc != OM_SUCCESS) return rc;
    *ppobj = nullptr;
    IMP_OBJECT* resp = nullptr;
    OM_object_identifier cls{10, const_cast<OM_uint8*>(kSnmpResponse)};
    // A plain response object is created first and filled by its class's own unpack method, so
    // that it can be handed over as the error's parameter.
    rc = _mp_internal_create(&cls, OM_TRUE, pws, &resp, OM_FALSE, OM_TRUE);
    if (rc != OM_SUCCESS) return rc;
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(resp);
    OM_sint32 primitive = 0;
    if (!cd || !cd->unpack_method) {
        rc = OM_PERMANENT_ERROR;
    } else if (cd->unpack_method(&msg->v.get_response, resp, &primitive, nullptr) != MP_SUCCESS) {
        rc = refuse();
    } else {
        OM_descriptor param{};
        param.syntax = OM_S_OBJECT;
        param.value.object.object = mpapi::handleOf(resp);
        MP_status st = _mp_error_obj_build(pws, 4, problem, &param);
        // These three statuses report that no error object could be built. Any other status is
        // itself the handle of the new object, which _mp_handle_obj turns into the record the
        // caller receives.
        if (st == MP_NO_WORKSPACE || st == MP_INVALID_SESSION || st == MP_INSUFFICIENT_RESOURCES)
            rc = refuse();
        else
            *ppobj = _mp_handle_obj(st);
        // Set whichever way the build went; pctrl may be null.
        if (pctrl) pctrl->error_supplied = 1;
    }
    // The error object holds its own copy of the response.
    _mp_internal_delete(resp, OM_TRUE);
    return rc;
}

}  // namespace

extern "C" {

OM_return_code _mp_ber_snmp_encode(IMP_ENCODE* pencode, IMP_SAF_REQ* psaf_req) {
    MPT_ENTRY(LEVEL_XOM, "_mp_ber_snmp_encode");
    OM_return_code rc;
    auto* msg = psaf_req ? static_cast<const PEISNMPMsg*>(psaf_req->ppeimsg) : nullptr;
    // The message pointer is null for a null psaf_req as well, so this test covers both before
    // preq is read.
    if (!msg || !psaf_req->preq)
        rc = OM_POINTER_INVALID;
    else
        rc = msg->t == 0x4004 ? trapEncode(pencode, msg) : pduEncode(pencode, psaf_req, msg);
    MPT_RC(LEVEL_XOM, "_mp_ber_snmp_encode", rc);
    return rc;
}

// The PDU's identifier must already have been read into pdecode, since its octet and type choose
// the decoder. On success *ppobj is either the object passed in, now filled, or a new service
// error that replaced it.
OM_return_code _mp_ber_snmp_decode(IMP_DECODE* pdecode, IMP_OBJECT** ppobj, P_OP_RSP* pctrl) {
    MPT_ENTRY(LEVEL_XOM, "_mp_ber_snmp_decode");
    if (!ppobj || !*ppobj || !pdecode->pdec_id) return OM_POINTER_INVALID;
    const IMP_CONCRETE_DATA* cd = mpapi::concrete(*ppobj);
    if (!cd || !cd->unpack_method) {
        MPT_RC(LEVEL_XOM, "_mp_ber_snmp_decode", OM_PERMANENT_ERROR);
        return OM_PERMANENT_ERROR;
    }
    // Head of the list that owns the message, its bindings and their octets. The readers add to it
    // through &mem and free nothing from it, even when they fail.
    void* mem = nullptr;
    auto* msg = static_cast<PEISNMPMsg*>(_mp_malloc_list(&mem, sizeof(PEISNMPMsg), OM_TRUE));
    OM_return_code rc = msg ? (OM_return_code)OM_SUCCESS : (OM_return_code)OM_MEMORY_INSUFFICIENT;
    if (rc == OM_SUCCESS) {
        // The raw identifier octet serves as the kind, so a response is 0xA2 here, while the
        // encoder's kinds look like 0x4004.
        msg->t = *pdecode->pdec_id;
        rc = pdecode->id_type == 4 ? trapDecode(pdecode, &mem, &msg->v.trap)
                                   : pduDecode(pdecode, &mem, &msg->v.get_request);
    }
    if (rc == OM_SUCCESS) {
        if (msg->t == 0xA2 && msg->v.get_response.error_status != 0) {
            rc = serviceError(ppobj, msg, pctrl);
        } else {
            OM_sint32 primitive = 0;
            if (cd->unpack_method(msg, *ppobj, &primitive, pctrl) != MP_SUCCESS) rc = refuse();
        }
    }
    // Must follow the unpack and serviceError, as msg and everything it points to is gone after
    // this.
    _mp_free_list(mem);
    MPT_RC(LEVEL_XOM, "_mp_ber_snmp_decode", rc);
    return rc;
}

}  // extern "C"
