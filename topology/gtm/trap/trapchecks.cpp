/*
 * Turns the fields of a trap row into instances, index elements and handler calls, and disposes of
 * what those calls leave behind. Names are looked up or made first, which deletes the row's
 * strings, and return codes of 5 and 2 then tell a failure from a new instance. Attributes go to
 * an object's handler when their mask bit is set, and the handler's code goes to a check function
 * that forwards a refusal and frees the argument. Failures are kept in the error state read by
 * GtmGetError, while notes are mere trace messages. Callers must therefore finish with a row's
 * names before the lookups consume them.
 */
#include "gtmcast.h"
#include "gtmconv.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"

#include <new>

namespace trapmethod {

// Only HANDLER_CANNOT is a failure to pass on; other codes are accepted silently.
void checkPlain(handlerReturnCode rc, const char* place) {
    if (rc == HANDLER_CANNOT) GtmForwardError(place);
}

void checkString(handlerReturnCode rc, OctetString*& s, const char* place) {
    // After success the object has the bytes, so the string lets go of them before it is deleted.
    // In the other cases they are deleted with the string.
    if (rc == HANDLER_DONE && s != nullptr) s->restart();
    else if (rc == HANDLER_CANNOT) GtmForwardError(place);
    delete s;
    s = nullptr;
}

// Deletes the elements still in the list whatever the code, so it suits lists the caller filled
// and must not be given one lent by a GET. The cells are cleared afterwards because they still
// point at the deleted elements.
void checkIndexList(handlerReturnCode rc, ObjectLstSet& list, const char* place) {
    if (rc == HANDLER_CANNOT) GtmForwardError(place);
    for (ObjectListElement* c = list.firstCell(); c != nullptr; c = c->next)
        delete static_cast<IndexElement*>(c->elementPtr);
    list.clearList();
}

void checkAddInfoList(handlerReturnCode rc, ObjectLstSet& list, const char* place) {
    if (rc == HANDLER_CANNOT) GtmForwardError(place);
    // Same disposal as in checkIndexList, but the cast must match what the list holds, here
    // AddInfoElement.
    for (ObjectListElement* c = list.firstCell(); c != nullptr; c = c->next)
        delete static_cast<AddInfoElement*>(c->elementPtr);
    list.clearList();
}

// Returns 5 on failure and 2 when the graph was made. Except when a name is missing at the start,
// both strings are deleted and nulled, even after a failed lookup, so a caller cannot read them
// again.
int findOrCreateGraph(OctetString*& protocol, OctetString*& name, Top*& graph, const char* place) {
    graph = nullptr;
    if (protocol == nullptr || name == nullptr) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 5;
    }
    int rc = _rootName.createOrGetInstance(protocol, name, graph);
    // The cast is tested here so that callers may cast the graph again without checking for null.
    if (rc == 5 || graph == nullptr || modelCast<Graph7603>(graph) == nullptr) {
        GtmForwardError(place);
        rc = 5;
    } else if (rc == 2) {
        note(TRAP_NEW_ELEMENT, place);
    }
    dropString(protocol);
    dropString(name);
    return rc;
}

bool memberKindOk(gtmFixed kind) { return kind == GRAPH_NAME_BINDING || kind == VERTEX_NAME_BINDING; }

int findOrCreateComponent(gtmFixed kind, endpointProtocol7603Type& protocol, OctetString*& name, Top*& component,
                          const char* place) {
    component = nullptr;
    // Only a graph or a vertex can be a member: another binding would make
    // an object of a class no member list can name.
    if (!memberKindOk(kind) || name == nullptr || (kind == GRAPH_NAME_BINDING && protocol.graph == nullptr)) {
        GtmError(gtmCode(TRAP_INVALID), place);
        return 5;
    }
    int rc = _rootName.createOrGetInstance(static_cast<nameBinding7603Type>(kind), protocol, name, component);
    if (rc == 5 || component == nullptr) {
        GtmForwardError(place);
        rc = 5;
    } else if (rc == 2) {
        note(TRAP_NEW_ELEMENT, place);
    }
    dropString(name);
    dropProtocol(protocol, static_cast<int>(kind));
    // For a vertex dropProtocol does nothing, so the pointer is cleared here for both kinds.
    protocol.graph = nullptr;
    return rc;
}

// Only looks up: it makes no graph, and the strings stay with the caller, who still has to drop
// them.
Top* graphNamed(OctetString* protocol, OctetString* name) {
    if (protocol == nullptr || name == nullptr) return nullptr;
    endpointProtocol7603Type p;
    p.graph = protocol;
    return _rootName.getInstance(GRAPH_NAME_BINDING, p, name);
}

// Taking the pointer by reference lets it null the caller's copy, so dropping the same field twice
// is harmless.
void dropString(OctetString*& s) {
    delete s;
    s = nullptr;
}

void dropProtocol(endpointProtocol7603Type& p, int kind) {
    // Only a graph's protocol is an allocated string; a vertex's is a plain number with nothing to
    // delete.
    if (kind == GRAPH_NAME_BINDING) dropString(p.graph);
}

int simpleConnEndKind(nameBinding7603Type b) {
    if (b == SIMPLE_CONN_GRAPH_NAME_BINDING) return GRAPH_NAME_BINDING;
    if (b == SIMPLE_CONN_VERTEX_NAME_BINDING) return VERTEX_NAME_BINDING;
    return INVALID_NAME_BINDING;
}

bool arcEndKinds(nameBinding7603Type b, int& a, int& z) {
    if (b < ARC_GRAPH_GRAPH_NAME_BINDING || b > ARC_VERTEX_VERTEX_NAME_BINDING) {
        a = z = INVALID_NAME_BINDING;
        return false;
    }
    // The offset from the first arc binding is read as two bits, the high one for the first end
    // and the low one for the second. An offset of 2 gives a = 1 and z = 0.
    int k = b - ARC_GRAPH_GRAPH_NAME_BINDING;
    a = k >> 1;
    z = k & 1;
    return true;
}

void note(uint32_t code, const char* place) {
    // Without GtmTraceFlag a note leaves no trace at all, so nothing may depend on one having been
    // issued.
    if (GtmTraceFlag) GtmMsg(gtmCode(code), place);
}

void noteMissing(uint32_t code, const char* place) {
    // Callers for whom an absent field is normal pass TRAP_SILENT.
    if (code != TRAP_SILENT) note(code, place);
}

// Unhooks an element from the serial chain before it goes. The name is taken from the caller or,
// failing that, from the element at the index; null comes back when neither gives one. In a chain
// A, B, C with B gone, A's link is cleared, but B's link to C stays and A is not joined to C.
Dn* forgetChainLink(ObjectLstIndex& list, Dn* gone, bool indexed, int index) {
    if (gone == nullptr && indexed) {
        const IndexElement* byIndex = list.findByIndex(index);
        if (byIndex != nullptr && (byIndex->flags & INDEX_DN)) gone = byIndex->dn;
    }
    if (gone == nullptr) return nullptr;
    for (ObjectListElement* c = list.firstCell(); c != nullptr; c = c->next) {
        auto* other = static_cast<IndexElement*>(c->elementPtr);
        if ((other->flags & INDEX_NEXT_SERIAL_DN) && other->nextSerialDn == gone) {
            other->nextSerialDn = nullptr;
            other->flags &= ~static_cast<uint32_t>(INDEX_NEXT_SERIAL_DN);
            // The search stops at the first element that points to the name, so at most one link
            // is cleared.
            break;
        }
    }
    return gone;
}

IndexElement* newIndexElement(const char* place) {
    // The nothrow form turns lack of memory into a null and a reported error, which callers test
    // for, instead of an exception.
    IndexElement* el = new (std::nothrow) IndexElement;
    if (el == nullptr) GtmError(gtmCode(GTM_MEMORY_ERROR), place);
    return el;
}

IndexElement* rowElement(bool indexed, gtmFixed index, bool typed, gtmFixed type, Dn* dn, const char* place) {
    IndexElement* el = newIndexElement(place);
    if (el == nullptr) return nullptr;
    // The flags say which fields count. An element without INDEX_ID still carries -1 here.
    el->indexId = -1;
    if (indexed) {
        el->indexId = static_cast<int32_t>(index);
        el->flags |= INDEX_ID;
    }
    if (typed) {
        el->type = static_cast<int>(type);
        el->flags |= INDEX_TYPE;
    }
    if (dn != nullptr) {
        el->dn = dn;
        el->flags |= INDEX_DN;
    }
    return el;
}

// Unlike currentFailure this may return 0: with no error pending, a row that is not there is no
// failure.
int noSuchRow(const char* place) {
    int e = GtmGetError();
    if (e != 0) GtmForwardError(place);
    return e;
}

// For each text the row's string comes first, then the component's own if there is one to read.
// The result is written only when a read fails, so otherwise the caller's earlier value stands.
void rowOrOwnTexts(OctetString*& label, OctetString*& icon, IndexElement& el, int kind, Top* readFrom, int& result) {
    struct Text {
        OctetString*& row;
        OctetString& into;
        uint32_t flag;
        int (*read)(int, Top*, OctetString&);
    } texts[2] = {{label, el.label, INDEX_LABEL, Trap_Method::GetLabel},
                  {icon, el.icon, INDEX_ICON, Trap_Method::GetIcon}};
    for (Text& t : texts) {
        if (t.row != nullptr) {
            // The element takes the row's bytes; the row keeps nothing.
            t.into.copy(*t.row);
            // The string must let go of its bytes before the delete, or the element's copy would
            // lose them.
            t.row->restart();
            dropString(t.row);
            el.flags |= t.flag;
        } else if (readFrom != nullptr) {
            int rc = t.read(kind, readFrom, t.into);
            if (rc == 0) el.flags |= t.flag;
            else result = rc;
        }
    }
}

int currentFailure() {
    int e = GtmGetError();
    // The fallback keeps a caller that knows it failed from returning 0 when no error was
    // recorded.
    return e != 0 ? e : gtmCode(GTM_INTERNAL_ERROR);
}

// A clear mask bit means the field is missing and is noted with the given code. A set bit with a
// null string is skipped without a note. Each string passed to a handler is freed by checkString.
void applyCommon(Common7603* object, attributeBitmap mask, CommonAttrs a, const char* place, operationType op,
                 uint32_t missing) {
    if (mask & a.typeBit) {
        int t = a.type;
        checkPlain(object->handleType(op, t), place);
    } else {
        noteMissing(missing, place);
    }
    // TRAP_NO_PROPAGATION travels in the same mask as the attribute bits, and only the label and
    // icon handlers are told of it.
    unsigned char quiet = (mask & TRAP_NO_PROPAGATION) ? 1 : 0;
    if ((mask & a.labelBit) && a.label != nullptr) checkString(object->handleLabel(op, *a.label, quiet), a.label, place);
    else if (!(mask & a.labelBit)) noteMissing(missing, place);
    if ((mask & a.extensionBit) && a.extension != nullptr)
        checkString(object->handleManagementExtension(op, *a.extension), a.extension, place);
    else if (!(mask & a.extensionBit))
        noteMissing(missing, place);
    if ((mask & a.addrBit) && a.addr != nullptr) checkString(object->handleManagementAddr(op, *a.addr), a.addr, place);
    else if (!(mask & a.addrBit)) noteMissing(missing, place);
    if ((mask & a.iconBit) && a.icon != nullptr) checkString(object->handleIcon(op, *a.icon, quiet), a.icon, place);
    else if (!(mask & a.iconBit)) noteMissing(missing, place);
}

void checkStatusSet(handlerReturnCode rc, ObjectLstSet*& set, const char* place) {
    // A taken or refused set is empty or still the caller's: deleting the
    // set object frees exactly what is left.
    if (rc == HANDLER_CANNOT) GtmForwardError(place);
    delete set;
    set = nullptr;
}

void applyStates(Function7603* object, attributeBitmap mask, StateAttrs s, const char* place, operationType op,
                 uint32_t missing) {
    if (mask & s.operationalBit) {
        int v = OperationalState7603TypeToOperationalStateType(static_cast<operationalState7603Type>(s.operational));
        checkPlain(object->handleOperationalState(op, v), place);
    } else {
        noteMissing(missing, place);
    }
    if (mask & s.unknownBit) {
        int v = UnknownStatus7603TypeToUnknownStatusType(static_cast<unknownStatus7603Type>(s.unknown));
        checkPlain(object->handleUnknownStatus(op, v), place);
    } else {
        noteMissing(missing, place);
    }
    // The availability and alarm statuses are sets and differ only in bit, converter and handler,
    // so a table with member function pointers lets one loop serve both.
    struct Set {
        attributeBitmap bit;
        ObjectLstSet* (*convert)(int);
        int value;
        handlerReturnCode (Function7603::*handler)(operationType, ObjectLstSet&);
    } sets[2] = {{s.availabilityBit, AvailabilityStatus7603TypeToAvailabilityStatusType, static_cast<int>(s.availability),
                  &Function7603::handleAvailabilityStatus},
                 {s.alarmBit, AlarmStatus7603TypeToAlarmStatusType, static_cast<int>(s.alarm),
                  &Function7603::handleAlarmStatus}};
    for (const Set& one : sets) {
        if (!(mask & one.bit)) {
            noteMissing(missing, place);
            continue;
        }
        ObjectLstSet* set = one.convert(one.value);
        // A failed conversion is reported and costs only that status; the loop still handles the
        // other one.
        if (set == nullptr) {
            GtmError(gtmCode(GTM_MEMORY_ERROR), place);
            continue;
        }
        checkStatusSet((object->*one.handler)(op, *set), set, place);
    }
}

}  // namespace trapmethod
