// mp_bind and mp_unbind: a session's connection to the postmaster, opened
// with the postmaster client's p_open and closed with p_close under the
// service lock. A bound session keeps the bind value, the characteristics
// name sent and its queues in hidden attributes; unbinding clears them all
// and discards what was queued.
#include <qzc_pmclient.h>

#include "mpapi_int.h"
#include "xmp_queue.h"
#include "xmp_registry.h"
#include "xmp_saf.h"

namespace {

// The communication characteristics every bind asks for.
constexpr char kCharacteristics[] = "QZCARPAANY";
constexpr int kNoApplicationSlot = -103;
constexpr OM_enumeration kTooManySessions = 1020;
constexpr OM_enumeration kCommunicationsProblem = 1012;

struct Hidden {
    OM_uint32 index = 0;
    bool present = false;
    void* slot = nullptr;
};

Hidden hidden(IMP_OBJECT* o, OM_type t) {
    Hidden h;
    OM_uint32 present = 0;
    if (_mp_hidden_type_query(o, t, &h.index, &present, &h.slot) != OM_SUCCESS) h.slot = nullptr;
    h.present = present != 0;
    return h;
}

void setHidden(IMP_OBJECT* o, const Hidden& h, bool present) {
    if (h.slot) _mp_attr_set_present(o, h.index, present ? OM_TRUE : OM_FALSE);
}

bool isSession(const OM_string& cls) {
    return cls.length == 10 && memcmp(cls.elements, IMP_D_MP_C_SESSION, 10) == 0;
}

void storeInt(IMP_OBJECT* o, OM_type t, OM_sint32 v, bool hiddenAttr) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    OM_return_code rc = hiddenAttr ? _mp_hidden_type_query(o, t, &index, &present, &slot)
                                   : _mp_type_query(o, t, &index, &present, &slot);
    if (rc != OM_SUCCESS) return;
    *static_cast<OM_sint32*>(slot) = v;
    _mp_attr_set_present(o, index, OM_TRUE);
}

// The session to bind: pext itself, a copy of a public session, or a new one.
// *made tells whether the call made it (and so deletes it on failure).
MP_status sessionOf(OM_object pext, IMP_WS_TABLE* pws, IMP_OBJECT** out, bool* made) {
    OM_object_identifier cls{10, const_cast<OM_uint8*>(IMP_D_MP_C_SESSION)};
    *made = false;
    if (pext && (pext->syntax & OM_S_PRIVATE)) {
        IMP_OBJECT* o = _mp_handle_obj(pext);
        if (!o || _mp_priv_obj_valid(o) != OM_SUCCESS || !isSession(o->ext_desc.value.string) ||
            _mp_obj_ws(o) != pws)
            return MP_INVALID_SESSION;
        *out = o;
        return MP_SUCCESS;
    }
    if (pext && (mpapi::syntaxNumber(pext->syntax) != OM_S_OBJECT_IDENTIFIER_STRING || !isSession(pext->value.string)))
        return MP_INVALID_SESSION;
    IMP_OBJECT* o = nullptr;
    if (_mp_internal_create(&cls, OM_TRUE, pws, &o, OM_FALSE, OM_TRUE) != OM_SUCCESS) return MP_INSUFFICIENT_RESOURCES;
    *made = true;
    *out = o;
    if (pext && om_put(mpapi::handleOf(o), OM_REPLACE_ALL, pext, nullptr, 0, 0) != OM_SUCCESS)
        return MP_INVALID_SESSION;
    return MP_SUCCESS;
}

// The entity name of the requestor title, when the title is one.
const OM_string* entityOf(IMP_OBJECT* session) {
    OM_uint32 index = 0, present = 0;
    void* slot = nullptr;
    if (_mp_type_query(session, MP_REQUESTOR_TITLE, &index, &present, &slot) != OM_SUCCESS || !present) return nullptr;
    IMP_OBJECT* title = mpapi::recordOf(*static_cast<OM_object*>(slot));
    if (_mp_type_query(title, MP_ENTITY, &index, &present, &slot) != OM_SUCCESS || !present) return nullptr;
    return static_cast<const OM_string*>(slot);
}

bool anyPresent(IMP_OBJECT* o, std::initializer_list<OM_type> types) {
    for (OM_type t : types) {
        OM_uint32 index = 0, present = 0;
        void* slot = nullptr;
        if (_mp_type_query(o, t, &index, &present, &slot) == OM_SUCCESS && present) return true;
    }
    return false;
}

}  // namespace

extern "C" {

MP_status mp_bind(OM_object pext, OM_workspace workspace, OM_private_object* pbound) {
    MPT_ENTRY(LEVEL_MP, "mp_bind");
    auto* pws = reinterpret_cast<IMP_WS_TABLE*>(workspace);
    if (!pws || !_mp_ws_valid(pws)) return MP_NO_WORKSPACE;
    if (!pbound) return MP_INVALID_SESSION;
    IMP_OBJECT* s = nullptr;
    bool made = false;
    MP_status st = sessionOf(pext, pws, &s, &made);
    Hidden my_name;
    if (st == MP_SUCCESS && (hidden(s, IMP_SESSION_BIND_ID).present || !_mp_obj_validate(s))) st = MP_INVALID_SESSION;
    if (st == MP_SUCCESS) {
        Hidden ch = hidden(s, IMP_SESSION_CHARACTERISTICS);
        auto* text = static_cast<char*>(_mp_malloc(sizeof kCharacteristics, OM_FALSE));
        if (!text || !ch.slot) {
            _mp_free(text);
            st = MP_INSUFFICIENT_RESOURCES;
        } else {
            memcpy(text, kCharacteristics, sizeof kCharacteristics);
            auto* v = static_cast<OM_string*>(ch.slot);
            if (ch.present) _mp_free(v->elements);
            *v = OM_string{sizeof kCharacteristics - 1, text};
            setHidden(s, ch, true);
        }
    }
    if (st == MP_SUCCESS) {
        P_OP_REQ req{};
        IMP_SAF_REQ saf{};
        saf.preq = &req;
        saf.pws = pws;
        saf.pses_obj = s;
        const char* app_name = nullptr;
        std::string name;
        if (const OM_string* entity = entityOf(s)) {
            // Borrowed from the title: the session never frees it.
            my_name = hidden(s, IMP_SESSION_MY_NAME);
            if (my_name.slot) {
                *static_cast<OM_string*>(my_name.slot) = OM_string{_mp_om_str_len(entity), entity->elements};
                setHidden(s, my_name, true);
            }
            name.assign(static_cast<const char*>(entity->elements), _mp_om_str_len(entity));
            app_name = name.c_str();
        }
        bool packed = false;
        if (!app_name && anyPresent(s, {MP_REQUESTOR_TITLE, MP_RESPONDER_ADDRESS, MP_RESPONDER_TITLE})) {
            if (_comn_session_pack(s, &saf, nullptr) != OM_SUCCESS) st = MP_INVALID_SESSION;
            packed = true;
        }
        int v = -1;
        if (st == MP_SUCCESS) {
            _mp_saf_lock();
            v = p_open(nullptr, "pmd", app_name, mpapi::postmasterPassword().c_str(), kCharacteristics,
                       Version_CMAPI, packed ? req.connectparms : nullptr, nullptr);
            _mp_saf_unlock();
        }
        _mp_free_list(saf.pmem);
        if (st == MP_SUCCESS && v >= 0) {
            storeInt(s, MP_FILE_DESCRIPTOR, static_cast<OM_sint32>(static_cast<uint32_t>(v) >> 16), false);
            storeInt(s, IMP_SESSION_BIND_ID, v, true);
            *pbound = mpapi::handleOf(s);
            MPT_EXIT(LEVEL_MP, "mp_bind");
            return MP_SUCCESS;
        }
        if (st == MP_SUCCESS) {
            if (v == kNoApplicationSlot) {
                st = _mp_error_obj_build(pws, 2, kTooManySessions, nullptr);
            } else {
                OM_descriptor param{};
                param.syntax = OM_S_INTEGER;
                param.value.integer = 8000000 - v;
                st = _mp_error_obj_build(pws, 1, kCommunicationsProblem, &param);
            }
        }
    }
    // Deleting the session must never free the borrowed name.
    if (s && my_name.slot) setHidden(s, my_name, false);
    if (made && s) _mp_internal_delete(s, OM_TRUE);
    MPT(LEVEL_MP, DEBUG_ERROR, "mp_bind", 1, DT_MP_STATUS, st, 0, 0, 0, 0);
    return st;
}

MP_status mp_unbind(OM_private_object pext) {
    MPT_ENTRY(LEVEL_MP, "mp_unbind");
    IMP_OBJECT* s = pext ? _mp_handle_obj(pext) : nullptr;
    if (!s || _mp_priv_obj_valid(s) != OM_SUCCESS) return MP_NO_WORKSPACE;
    if (!isSession(s->ext_desc.value.string)) return MP_INVALID_SESSION;
    Hidden bind = hidden(s, IMP_SESSION_BIND_ID), pcon = hidden(s, IMP_SESSION_PCON_QHEAD),
           ch = hidden(s, IMP_SESSION_CHARACTERISTICS), my_name = hidden(s, IMP_SESSION_MY_NAME),
           pind = hidden(s, IMP_SESSION_PIND_QHEAD), term = hidden(s, IMP_SESSION_TERMINATED);
    for (const Hidden* h : {&bind, &pcon, &ch, &my_name, &pind, &term}) setHidden(s, *h, false);
    if (bind.present) {
        OM_sint32 v = *static_cast<OM_sint32*>(bind.slot);
        _mp_saf_lock();
        p_close(static_cast<short>(v & 0xFFFF), nullptr);
        _mp_saf_unlock();
        if (ch.present) {
            auto* text = static_cast<OM_string*>(ch.slot);
            _mp_free(text->elements);
            *text = OM_string{0, nullptr};
        }
        // What was queued goes with the connection, objects and all.
        for (const Hidden* q : {&pcon, &pind})
            if (q->present) {
                _mp_session_queue_discard(*static_cast<LINK_list_head**>(q->slot));
                *static_cast<LINK_list_head**>(q->slot) = nullptr;
            }
    }
    storeInt(s, MP_FILE_DESCRIPTOR, -1, false);
    MPT_EXIT(LEVEL_MP, "mp_unbind");
    return MP_SUCCESS;
}

}  // extern "C"
