// Reading what the postmaster sent a session: every waiting message peeked,
// read into one receive buffer and decoded by its presentation type and tag
// into the OM object it carries, which is queued on its request's
// confirmation entry or as a new indication. A failing connection
// terminates the session.
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

#include "xmp_ber.h"
#include "xmp_service_int.h"

using namespace mpapi::service;

namespace {

#define CMIS_OID(s) IMP_PKG_CLASS_OID(2, s)
#define SNMP_OID(s) IMP_PKG_CLASS_OID(3, s)
constexpr OM_uint8 kLinkedReply[10] = CMIS_OID(2025);

// What a message of one tag becomes.
struct Kind {
    int tag;
    OM_uint8 cls[10];  // all zero: no object
    OM_sint32 primitive;
    bool confirmation;
    OM_uint16 linked_attr;
};

const Kind kCmisKinds[] = {
    {0, CMIS_OID(2019), MP_EVENT_REPORT_IND, false, 0},
    {1, CMIS_OID(2019), MP_EVENT_REPORT_IND, false, 0},
    {2, CMIS_OID(2020), MP_EVENT_REPORT_CNF, true, 0},
    {3, CMIS_OID(2022), MP_GET_IND, false, 0},
    {4, CMIS_OID(2024), MP_GET_CNF, true, MP_GET_RESULT},
    {5, CMIS_OID(2027), MP_SET_IND, false, 0},
    {6, CMIS_OID(2027), MP_SET_IND, false, 0},
    {7, CMIS_OID(2029), MP_SET_CNF, true, MP_SET_RESULT},
    {8, CMIS_OID(2012), MP_ACTION_IND, false, 0},
    {9, CMIS_OID(2012), MP_ACTION_IND, false, 0},
    {10, CMIS_OID(2013), MP_ACTION_CNF, true, MP_ACTION_RESULT},
    {11, CMIS_OID(2015), MP_CREATE_IND, false, 0},
    {12, CMIS_OID(2016), MP_CREATE_CNF, true, 0},
    {13, CMIS_OID(2017), MP_DELETE_IND, false, 0},
    {14, CMIS_OID(2018), MP_DELETE_CNF, true, MP_DELETE_RESULT},
    {17, SNMP_OID(3004), MP_GET_NEXT_IND, false, 0},
    {32, CMIS_OID(2014), MP_CANCEL_GET_IND, false, 0},
    {33, {}, MP_CANCEL_GET_CNF, true, 0},
};

// Error replies by inner tag when the reply is linked; any other is a
// CMIS service error, as is every unlinked one.
const Kind kLinkedErrors[] = {
    {7, CMIS_OID(2023), 0, true, MP_GET_LIST_ERROR},
    {8, CMIS_OID(2028), 0, true, MP_SET_LIST_ERROR},
    {10, CMIS_OID(2049), 0, true, MP_PROCESSING_FAILURE},
    {100, CMIS_OID(2001), 0, true, MP_ACTION_ERROR},
    {101, CMIS_OID(2032), 0, true, MP_DELETE_ERROR},
};
const Kind kServiceErrorKind = {16, CMIS_OID(2026), 0, true, 0};

const Kind kSnmpKinds[] = {
    {0, SNMP_OID(3004), MP_GET_IND, false, 0},
    {1, SNMP_OID(3004), MP_GET_NEXT_IND, false, 0},
    {2, SNMP_OID(3005), MP_GET_CNF, true, 0},
    {3, SNMP_OID(3008), MP_SET_IND, false, 0},
    {4, SNMP_OID(3010), MP_EVENT_REPORT_IND, false, 0},
};
const Kind kSnmpSetResponse = {2, SNMP_OID(3009), MP_SET_CNF, true, 0};

// The confirmation primitive of an error reply, by the request's operation.
OM_sint32 errorPrimitive(OM_sint32 op) {
    switch (op) {
        case 0: return MP_GET_CNF;
        case 1: return MP_SET_CNF;
        case 2: return MP_ACTION_CNF;
        case 3: return MP_EVENT_REPORT_CNF;
        case 4: return MP_CREATE_CNF;
        case 5: return MP_DELETE_CNF;
        case 9: return MP_CANCEL_GET_CNF;
        default: return 0;
    }
}

template <size_t N>
const Kind* find(const Kind (&table)[N], OM_uint32 tag) {
    for (const Kind& k : table)
        if (static_cast<OM_uint32>(k.tag) == tag) return &k;
    return nullptr;
}

bool hasClass(const Kind& k) {
    for (OM_uint8 o : k.cls)
        if (o) return true;
    return false;
}

// The receive buffer of every session, grown to the longest PDU and kept.
OM_uint8* g_buf = nullptr;
OM_uint32 g_buf_len = 0;
OM_sint32 g_last_tid = -1;
OM_sint32 g_assoc_id = -1;

// The postmaster client peeks at most this much of a message.
constexpr int kClientPeek = 32768;

// Nothing waits on fd: no octet is queued, and no close or error either.
constexpr long kNothingWaiting = -2;

// The octets of the whole message waiting on fd, from the few octets of its
// BER header; -1 while they are not all there or name no postmaster message
// (or the peer has closed, or the connection failed), kNothingWaiting when
// nothing is there to read.
long headerOctets(int fd) {
    OM_uint8 h[6];
    ssize_t n = recv(fd, h, sizeof h, MSG_PEEK | MSG_DONTWAIT);
    // A descriptor that is no connection (any more) has nothing to read
    // either, as poll would tell.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == EBADF))
        return kNothingWaiting;
    if (n < 2 || h[0] != 0x30) return -1;
    if (!(h[1] & 0x80)) return 2 + h[1];
    int k = h[1] & 0x7F;
    if (k < 1 || k > 4 || n < 2 + k) return -1;
    long len = 0;
    for (int i = 0; i < k; i++) len = len * 256 + h[2 + i];
    long total = 2 + k + len;
    return total > PM_MAX_MESSAGE || total < PM_PREVIEW_OCTETS ? -1 : total;
}

// The same after the postmaster client's peek, which tells the size only
// up to its own limit.
long messageOctets(int fd, int peeked) {
    if (peeked < kClientPeek) return peeked;
    long total = headerOctets(fd);
    return total < 0 ? -1 : total;
}

}  // namespace

extern "C" {

void _mp_receive_decode(IMP_OBJECT* psobj, P_OP_RSP* pctrl, OM_uint32 len, const OM_uint8* ppdu) {
    MPT_ENTRY(LEVEL_MP, "_mp_receive_decode");
    IMP_WS_TABLE* pws = _mp_obj_ws(psobj);
    bool confirmation = pctrl->fu.type == 3;
    IMP_SAF_QUEUE* pqe = nullptr;
    IMP_OBJECT* wrapper = nullptr;
    IMP_OBJECT* obj = nullptr;
    MP_status st = MP_SUCCESS;
    OM_sint32 code = 0;
    const Kind* kind = nullptr;
    bool error = false;
    if (confirmation) {
        pqe = _mp_confirm_locate(psobj, pctrl->transactid);
        if (!pqe || pqe->complete) return;
        if (pctrl->pei_type != pqe->pei_type) {
            code = 7000008;
        } else if (pctrl->linked || _mp_link_get_count(pqe->presult_head) > 0) {
            OM_object_identifier cls{10, const_cast<OM_uint8*>(kLinkedReply)};
            if (_mp_internal_create(&cls, OM_FALSE, pws, &wrapper, OM_FALSE, OM_TRUE) != OM_SUCCESS)
                st = MP_INSUFFICIENT_RESOURCES;
        }
    }
    // A trap that came as an unconfirmed event report is decoded again as
    // SNMP, from a copy whose first octet names the trap.
    std::vector<OM_uint8> retry;
    const OM_uint8* pdu = ppdu;
    OM_sint32 primitive = 0;
    while (st == MP_SUCCESS && code == 0) {
        IMP_DECODE dec{};
        if (_mp_decode_buffer_init(pdu, len, &dec, OM_TRUE) != OM_SUCCESS) {
            st = MP_INSUFFICIENT_RESOURCES;
            break;
        }
        IMP_DECODE inner{};
        bool snmp = pctrl->pei_type == PEI_CMASNMP;
        if (_mp_ber_id_decode(&dec) != OM_SUCCESS) {
            code = 7000007;
        } else if (dec.id_class != 0x80 || dec.id_format != 0x20) {
            code = 7000008;
        } else if (snmp) {
            kind = find(kSnmpKinds, dec.id_type);
            if (kind && dec.id_type == 2) {
                if (!pqe)
                    kind = nullptr;
                else if (pqe->fu_op != 0 && pqe->fu_op != 6)
                    kind = &kSnmpSetResponse;
            }
            if (!kind) code = 7000009;
        } else if (dec.id_type == 16) {
            inner = dec;
            if (!pqe) {
                code = 7000009;
            } else if (_mp_ber_id_decode(&inner) != OM_SUCCESS || inner.id_class != 0x80) {
                code = 7000008;
            } else {
                kind = pctrl->linked ? find(kLinkedErrors, inner.id_type) : nullptr;
                if (!kind) kind = &kServiceErrorKind;
                error = true;
            }
        } else {
            kind = find(kCmisKinds, dec.id_type);
            if (!kind) code = 7000009;
        }
        if (code == 0 && kind->confirmation != confirmation) code = 7000009;
        if (code == 0) primitive = error ? errorPrimitive(pqe->fu_op) : kind->primitive;
        if (code == 0 && hasClass(*kind)) {
            OM_object_identifier cls{10, const_cast<OM_uint8*>(kind->cls)};
            if (_mp_internal_create(&cls, OM_TRUE, pws, &obj, OM_FALSE, OM_TRUE) != OM_SUCCESS) {
                st = MP_INSUFFICIENT_RESOURCES;
            } else {
                OM_return_code rc;
                if (snmp) {
                    rc = _mp_ber_snmp_decode(&dec, &obj, pctrl);
                } else if (error) {
                    rc = _mp_ber_error_decode(&inner, obj, inner.id_type);
                    if (rc == OM_SUCCESS && !kind->linked_attr) _mp_saf_queue_empty(pqe);
                } else {
                    rc = _mp_ber_obj_decode(&dec, obj, OM_TRUE);
                    if (rc == OM_SUCCESS && kind->primitive == MP_CANCEL_GET_IND) {
                        OM_uint32 index = 0, present = 0;
                        void* slot = nullptr;
                        if (_mp_type_query(obj, MP_GET_INVOKE_ID, &index, &present, &slot) == OM_SUCCESS) {
                            *static_cast<OM_sint32*>(slot) = pctrl->cancelGetId;
                            _mp_attr_set_present(obj, index, OM_TRUE);
                        }
                    }
                }
                if (pctrl->error_supplied) {
                    pctrl->error_supplied = 0;
                    error = true;
                }
                if (rc == OM_SUCCESS) {
                    OM_uint32 index = 0, present = 1;
                    void* slot = nullptr;
                    if (!pctrl->linked && obj && _mp_index_query(obj, &index, &present, &slot) == OM_NO_MORE_TYPES) {
                        _mp_internal_delete(obj, OM_TRUE);
                        obj = nullptr;
                        if (wrapper) _mp_internal_delete(wrapper, OM_TRUE);
                        wrapper = nullptr;
                    }
                } else if (rc == OM_ENCODING_INVALID && !snmp && pctrl->fu.type == 1 && pctrl->fu.op == 3 &&
                           pdu[0] == 0xA0 && pctrl->stack == 0) {
                    retry.assign(pdu, pdu + len);
                    retry[0] = 0xA4;
                    pdu = retry.data();
                    pctrl->stack = 1;
                    pctrl->pei_type = PEI_CMASNMP;
                    if (obj) _mp_internal_delete(obj, OM_TRUE);
                    obj = nullptr;
                    _mp_decode_buffer_free(&dec);
                    continue;
                } else {
                    code = 7000010;
                }
            }
        }
        _mp_decode_buffer_free(&dec);
        break;
    }
    OM_uint16 attr = kind ? kind->linked_attr : 0;
    if (st == MP_SUCCESS && code == 0 && wrapper) {
        if (attr && obj) {
            if (!_mp_attribute_stuff(wrapper, attr, &obj)) {
                code = 7000012;
            } else {
                obj = wrapper;
                wrapper = nullptr;
            }
        } else {
            _mp_internal_delete(wrapper, OM_TRUE);
            wrapper = nullptr;
            attr = 0;
        }
    } else if (!wrapper) {
        attr = 0;
    }
    if (st == MP_SUCCESS && code == 0 && obj && !_mp_obj_validate(obj)) code = 7000013;
    if (st == MP_SUCCESS && code == 0) {
        // The queue owns the object from here, also when queueing fails.
        IMP_OBJECT* queued = obj;
        obj = nullptr;
        st = _mp_receive_enqueue(psobj, pctrl, pqe, attr, queued, primitive, error ? OM_TRUE : OM_FALSE);
    }
    if (st != MP_SUCCESS || code != 0) {
        if (obj) _mp_internal_delete(obj, OM_TRUE);
        if (wrapper) _mp_internal_delete(wrapper, OM_TRUE);
        if (pqe) _mp_confirm_error(pqe, code ? communicationsError(pws, code) : st);
    }
    MPT_EXIT(LEVEL_MP, "_mp_receive_decode");
}

void _mp_p_receive(IMP_OBJECT* psobj) {
    MPT_ENTRY(LEVEL_MP, "_mp_p_receive");
    int fd = descriptorOf(psobj);
    OM_sint32 term = 0;
    while (fd >= 0) {
        P_OP_RSP hdr{};
        // The buffer is sized by the message that is there, never by what
        // its header claims: no PDU is longer than its message, and a claim
        // beyond it ends the session. The size comes from the message's own
        // BER header, so that each message is decoded once, by the read;
        // the client's peek tells what is wrong when that header is not
        // there whole (or the peer has gone). The look at the header also
        // tells whether anything waits at all, so no poll asks it first.
        long total = headerOctets(fd);
        if (total == kNothingWaiting) break;
        if (total < 0) {
            int peek = p_receive(fd, &hdr, nullptr, nullptr, 0, 1);
            if (peek == 0) break;
            if (peek < 0) {
                term = 8000000 - peek;
                break;
            }
            total = messageOctets(fd, peek);
            if (total < 0) {
                term = 7000003;
                break;
            }
        }
        OM_uint32 room = static_cast<OM_uint32>(total);
        if (room > g_buf_len) {
            _mp_free(g_buf);
            g_buf = static_cast<OM_uint8*>(_mp_malloc(room, OM_FALSE));
            g_buf_len = g_buf ? room : 0;
            if (!g_buf) break;
        }
        // Nothing of an earlier message may show behind a PDU shorter than
        // its header says.
        memset(g_buf, 0, room);
        int r = p_receive(fd, &hdr, nullptr, g_buf, static_cast<int>(room), 0);
        g_last_tid = hdr.transactid;
        g_assoc_id = hdr.qos;
        hdr.qos = 0;
        if (r < 0) {
            term = 8000000 - r;
            break;
        }
        if (r != total || hdr.length < 0 || hdr.length > total) {
            term = 7000003;
            break;
        }
        OM_uint32 want = static_cast<OM_uint32>(hdr.length);
        if (!hdr.error_supplied) {
            _mp_receive_decode(psobj, &hdr, want, g_buf);
        } else if (hdr.fu.type == 3) {
            IMP_SAF_QUEUE* pqe = _mp_confirm_locate(psobj, hdr.transactid);
            if (pqe && !pqe->complete) {
                // The postmaster's own time limit (pmd reports it as reason
                // -1) ends a synchronous wait as the request's time limit.
                if (hdr.error.source == 0 && std::abs(hdr.error.reason) == 1 && !pqe->async)
                    pqe->ttime = 1;
                else
                    _mp_confirm_error(pqe, communicationsError(_mp_obj_ws(psobj),
                                                               hdr.error.source * 1000000 + std::abs(hdr.error.reason)));
            }
        }
    }
    if (term) _mp_session_terminate(psobj, term);
    MPT_EXIT(LEVEL_MP, "_mp_p_receive");
}

MP_status mp_get_assoc_id(OM_sint invoke_id, OM_sint* passoc_id) {
    if (invoke_id == g_last_tid) {
        if (passoc_id) *passoc_id = g_assoc_id;
        return MP_SUCCESS;
    }
    if (passoc_id) *passoc_id = -1;
    return reinterpret_cast<MP_status>(static_cast<uintptr_t>(100));
}

}  // extern "C"
