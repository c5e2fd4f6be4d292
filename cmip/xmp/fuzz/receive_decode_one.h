// One input through the receive path's message decoder, as the reading
// loop hands it a message: the first octet chooses the header (presentation
// type, confirmation or indication, linked or not, the request's
// operation), the rest is the PDU. A confirmation finds an entry of its
// request. Whatever the octets hold, the decoder must end without reading
// past them, queue at most one result, and leave every object it made
// either queued or deleted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "../tests/cmis_standin.h"
#include "../tests/snmp_standin.h"
#include "xmp_queue.h"
#include "xmp_tarn.h"

namespace receivefuzz {

struct Session {
    IMP_WS_TABLE* ws = nullptr;
    IMP_OBJECT* session = nullptr;
};

inline const Session& session() {
    static Session s = [] {
        Session out;
        OM_workspace first = mp_initialize();
        if (!first) return out;
        for (const IMP_PACKAGE_ENTRY* p : {&cmisstandin::kPackage, &snmpstandin::kPackage}) {
            OM_object_identifier id = p->oid;
            _mp_package_feature_add(&id, p->pname, p);
        }
        mp_shutdown(first);
        out.ws = reinterpret_cast<IMP_WS_TABLE*>(mp_initialize());
        OM_object_identifier cls{10, const_cast<OM_uint8*>(IMP_D_MP_C_SESSION)};
        if (out.ws && _mp_internal_create(&cls, OM_TRUE, out.ws, &out.session, OM_FALSE, OM_TRUE) != OM_SUCCESS)
            out.session = nullptr;
        return out;
    }();
    return s;
}

// Empties the session's queues, objects and all.
inline void discard(IMP_OBJECT* s) {
    for (OM_type t : {IMP_SESSION_PCON_QHEAD, IMP_SESSION_PIND_QHEAD}) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_hidden_type_query(s, t, &index, &present, &slot) != OM_SUCCESS || !present) continue;
        _mp_session_queue_discard(*static_cast<LINK_list_head**>(slot));
        *static_cast<LINK_list_head**>(slot) = nullptr;
        _mp_attr_set_present(s, index, OM_FALSE);
    }
}

inline int decodeOne(const uint8_t* data, size_t size) {
    const Session& s = session();
    if (!s.session || size == 0) return 1;
    static const OM_sint32 kOps[] = {0, 1, 2, 3, 4, 5, 6, 9};
    uint8_t choice = data[0];
    std::vector<OM_uint8> pdu(data + 1, data + size);
    P_OP_RSP hdr{};
    hdr.transactid = 1;
    hdr.length = static_cast<int>(pdu.size());
    hdr.pei_type = (choice & 1) ? PEI_CMASNMP : PEI_CMACMIS;
    bool confirmation = (choice & 2) != 0;
    hdr.fu.type = confirmation ? 3 : 1;
    hdr.linked = (choice & 4) ? 1 : 0;
    hdr.fu.op = kOps[(choice >> 3) & 7];
    hdr.fu.cnfmode = (choice >> 6) & 1;
    hdr.cancelGetId = 5;
    if (confirmation) {
        IMP_SAF_QUEUE* q = _mp_saf_queue_new();
        if (!q) return 1;
        q->id = 1;
        q->fu_op = hdr.fu.op;
        q->pei_type = hdr.pei_type;
        q->async = OM_TRUE;
        q->tid = _get_tid();
        LINK_list_head* head = _mp_confirm_queue(s.session, OM_TRUE);
        if (!head || _mp_link_add_to_end(&q->link, head) != OM_SUCCESS) {
            _mp_saf_queue_delete(q, OM_FALSE);
            return 1;
        }
        _mp_confirm_index_add(s.session, q);
        // A partial result already there, as linked replies leave.
        if (choice & 0x80) q->primitive = 11;
    }
    _mp_receive_decode(s.session, &hdr, static_cast<OM_uint32>(pdu.size()), pdu.data());
    int bad = 0;
    LINK_list_head* conf = _mp_confirm_queue(s.session, OM_FALSE);
    if (confirmation && (!conf || !conf->next ||
                         _mp_link_get_count(reinterpret_cast<IMP_SAF_QUEUE*>(conf->next)->presult_head) > 1))
        bad = 1;
    discard(s.session);
    return bad;
}

}  // namespace receivefuzz
