// The value lists of multi-valued attributes: one value built, one or a
// range released, a whole list copied into another under a modification.
#include "mpapi_int.h"

namespace {

IMP_MVA_VALUE* valueOf(LINK_element* e) { return reinterpret_cast<IMP_MVA_VALUE*>(e); }

}  // namespace

namespace mpapi {

OM_return_code mvaRemove(IMP_OBJECT* pobj, OM_uint32 index, OM_value_position init,
                         OM_value_position limit, Undo* u) {
    IMP_MVA* list = static_cast<IMP_MVA*>(slotOf(pobj, index));
    if (init == OM_ALL_VALUES || init >= list->count) return OM_SUCCESS;
    if (limit == OM_ALL_VALUES || limit > list->count) limit = list->count;
    if (init == 0 && limit == list->count && undoSaveSlot(u, pobj, index)) return OM_SUCCESS;
    bool logged = undoLogs(u, index);
    LINK_element* e = _mp_link_get_at_pos(list, init);
    for (OM_uint32 n = init; n < limit && e; n++) {
        LINK_element* next = e->next;
        if (logged) {
            _mp_link_remove(e);
            undoRemoved(u, index, valueOf(e), init);
        } else {
            _mp_mva_value_destroy(valueOf(e));
        }
        e = next;
    }
    return OM_SUCCESS;
}

void destroyDetachedList(IMP_MVA* list) {
    for (LINK_element* e = list->next; e;) {
        LINK_element* next = e->next;
        releaseValue(valueOf(e)->element.syntax, &valueOf(e)->element.value);
        _mp_free(e);
        e = next;
    }
    list->next = list->prev = nullptr;
    list->count = 0;
}

OM_return_code mvaCopyInto(IMP_MVA* psmva, IMP_MVA* pcmva, OM_modification mod,
                           OM_value_position start_pos, OM_value_position end_pos, IMP_WS_TABLE* pws,
                           IMP_OBJECT* pdobj, OM_uint32 index, Undo* u) {
    if (mod < OM_INSERT_AT_BEGINNING || mod > OM_REPLACE_CERTAIN_VALUES) return OM_NO_SUCH_MODIFICATION;
    OM_value_position pos;
    switch (mod) {
        case OM_INSERT_AT_BEGINNING:
            pos = 0;
            break;
        case OM_INSERT_AT_CERTAIN_POINT:
            pos = start_pos;
            break;
        case OM_INSERT_AT_END:
            pos = OM_ALL_VALUES;
            break;
        case OM_REPLACE_ALL:
            if (pdobj)
                mvaRemove(pdobj, index, 0, OM_ALL_VALUES, u);
            else
                _mp_mva_destroy(pcmva, 0, OM_ALL_VALUES);
            pos = OM_ALL_VALUES;
            break;
        default:
            if (pdobj)
                mvaRemove(pdobj, index, start_pos, end_pos, u);
            else
                _mp_mva_destroy(pcmva, start_pos, end_pos);
            pos = start_pos;
            break;
    }
    bool logged = pdobj && undoLogs(u, index);
    for (LINK_element* s = psmva->next; s; s = s->next) {
        const OM_descriptor* src = &valueOf(s)->element;
        IMP_MVA_VALUE* e = _mp_build_mv_value(src);
        if (!e) return OM_MEMORY_INSUFFICIENT;
        OM_return_code rc = anyCopyInto(src, &e->element, pws);
        if (rc != OM_SUCCESS) {
            _mp_free(e);
            return rc;
        }
        _mp_link_insert_at_pos(&e->link, pcmva, pos);
        if (logged) undoInserted(u, index, e);
        if (pos != OM_ALL_VALUES) pos++;
    }
    return OM_SUCCESS;
}

}  // namespace mpapi

extern "C" {

IMP_MVA_VALUE* _mp_build_mv_value(const OM_descriptor* pdesc) {
    auto* e = static_cast<IMP_MVA_VALUE*>(_mp_malloc(sizeof(IMP_MVA_VALUE), OM_FALSE));
    if (!e) return nullptr;
    e->link = LINK_element{};
    e->element = *pdesc;
    return e;
}

OM_return_code _mp_mva_value_destroy(IMP_MVA_VALUE* pelement) {
    mpapi::releaseValue(pelement->element.syntax, &pelement->element.value);
    _mp_link_remove(&pelement->link);
    _mp_free(pelement);
    return OM_SUCCESS;
}

OM_return_code _mp_mva_destroy(IMP_MVA* pmva, OM_value_position init, OM_value_position limit) {
    if (init == OM_ALL_VALUES || init >= pmva->count) return OM_SUCCESS;
    if (limit == OM_ALL_VALUES || limit > pmva->count) limit = pmva->count;
    LINK_element* e = _mp_link_get_at_pos(pmva, init);
    for (OM_uint32 n = init; n < limit && e; n++) {
        LINK_element* next = e->next;
        _mp_mva_value_destroy(valueOf(e));
        e = next;
    }
    return OM_SUCCESS;
}

OM_return_code _mp_mva_copy(IMP_MVA* psmva, IMP_MVA* pcmva, OM_modification mod,
                            OM_value_position start_pos, OM_value_position end_pos) {
    MPT_ENTRY(LEVEL_UTIL, "_mp_mva_copy");
    // Sub-objects are copied into the workspace of the list's first object
    // value, which for a list of one object is where its values live.
    IMP_WS_TABLE* pws = nullptr;
    for (LINK_element* s = psmva->next; s && !pws; s = s->next)
        if (mpapi::syntaxNumber(valueOf(s)->element.syntax) == OM_S_OBJECT)
            pws = _mp_obj_ws(mpapi::recordOf(valueOf(s)->element.value.object.object));
    OM_return_code rc = mpapi::mvaCopyInto(psmva, pcmva, mod, start_pos, end_pos, pws, nullptr, 0, nullptr);
    MPT_RC(LEVEL_UTIL, "_mp_mva_copy", rc);
    return rc;
}

}  // extern "C"
