// A graph's layout: its location, layout algorithm, user-defined layout,
// background and root flag, each change recorded in the graph's builders.
#include <new>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {

// Applies reads and changes to a graph's layout attributes and notes each change for later
// notification. The handlers for single attributes pass their field, bit and label to layoutText
// or layoutNumber, which do the shared work. A creation builder gets the initial values and a
// change builder gets old and new ones with a mask bit. The builders point at the graph's own
// strings for current texts, while a replaced text belongs to the change builder. A missing
// builder never stops the change itself. handleIsRoot adds its own check and root traps before
// joining the shared path.
handlerReturnCode invalidValue(const char* label) {
    GtmMsg(gtmCode(GTM_MSG_INVALID_VALUE), label);
    return HANDLER_INVALID_VALUE;
}

// A null builder is not an error by itself; something is forwarded only when an error has been
// set.
void unrecorded(const char* label) {
    if (GtmGetError() != 0) GtmForwardError(label);
}

}  // namespace

handlerReturnCode Graph7603::layoutText(operationType op, OctetString& attr, OctetString& value,
                                        OctetString* Graph7603Values::*field, uint32_t bit, const char* label) {
    switch (op) {
        case GET: value.copy(attr); return HANDLER_DONE;
        case INITIALIZE: {
            attr.clear();
            attr.copy(value);
            // The bytes have passed to attr, so the caller's string is restarted rather than
            // cleared, which would free them.
            value.restart();
            auto* oc = static_cast<Graph7603OC*>(GetNotifPtr(NOTIF_OC, static_cast<Top*>(this), GRAPH7603_ID));
            // The builder holds the address of the graph's string and not a copy, so it shows
            // whatever text the graph has when the entry is built.
            if (oc != nullptr) oc->values.*field = &attr;
            else unrecorded(label);
            return HANDLER_DONE;
        }
        case LOCAL_REPLACE: {
            // An equal text is no change: the caller's bytes are freed and no builder is asked
            // for.
            if (attr == value) {
                value.clear();
                return HANDLER_DONE;
            }
            auto* avc = static_cast<Graph7603AVC*>(GetNotifPtr(NOTIF_AVC, static_cast<Top*>(this), GRAPH7603_ID));
            // The builder takes the old bytes; without a place for them the
            // change goes unrecorded rather than point at lost bytes.
            OctetString* old = avc != nullptr ? new (std::nothrow) OctetString : nullptr;
            if (avc != nullptr && old == nullptr) GtmError(gtmCode(GTM_MEMORY_ERROR), label);
            if (old != nullptr) {
                // A second change before the flush: the builder gives up
                // the old value it held and keeps the latest.
                if (avc->mask & bit) delete (avc->oldValues.*field);
                old->copy(attr);
                attr.restart();
                avc->oldValues.*field = old;
            } else {
                // Reached with no builder or with no memory for the old text. The old bytes are
                // freed below and the graph still takes the new text.
                if (avc != nullptr && (avc->mask & bit)) {
                    // The builder's new value was this text: it is dropped
                    // with the change it recorded.
                    delete (avc->oldValues.*field);
                    avc->oldValues.*field = nullptr;
                    avc->newValues.*field = nullptr;
                    avc->mask &= ~bit;
                }
                attr.clear();
            }
            attr.copy(value);
            value.restart();
            if (old != nullptr) {
                avc->newValues.*field = &attr;
                // The bit is set only once both pointers are in place, because the builder's
                // restart deletes the old text of each bit it finds set.
                avc->mask |= bit;
            } else if (avc == nullptr) {
                unrecorded(label);
            }
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

// Accepts 1 to highest, both included, for INITIALIZE and LOCAL_REPLACE; with highest 9, the
// values 0 and 10 are refused and nothing changes.
handlerReturnCode Graph7603::layoutNumber(operationType op, int& attr, int& value, long Graph7603Values::*field,
                                          uint32_t bit, int highest, const char* label) {
    switch (op) {
        case GET: value = attr; return HANDLER_DONE;
        case INITIALIZE: {
            if (value < 1 || value > highest) return invalidValue(label);
            attr = value;
            auto* oc = static_cast<Graph7603OC*>(GetNotifPtr(NOTIF_OC, static_cast<Top*>(this), GRAPH7603_ID));
            if (oc != nullptr) oc->values.*field = attr;
            else unrecorded(label);
            return HANDLER_DONE;
        }
        case LOCAL_REPLACE: {
            if (value < 1 || value > highest) return invalidValue(label);
            if (value == attr) return HANDLER_DONE;
            auto* avc = static_cast<Graph7603AVC*>(GetNotifPtr(NOTIF_AVC, static_cast<Top*>(this), GRAPH7603_ID));
            if (avc != nullptr) {
                // A later change overwrites both numbers: 3 to 5 to 7 before a flush leaves old 5
                // and new 7.
                avc->oldValues.*field = attr;
                avc->newValues.*field = value;
                avc->mask |= bit;
            } else {
                unrecorded(label);
            }
            attr = value;
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

handlerReturnCode Graph7603::handleLocation(operationType op, OctetString& value) {
    return layoutText(op, graphLocation, value, &Graph7603Values::graphLocation, GRAPH_LOCATION_CHANGED,
                      "Graph7603: handleLocation");
}

handlerReturnCode Graph7603::handleUserDefinedLayout(operationType op, OctetString& value) {
    return layoutText(op, userDefinedLayout, value, &Graph7603Values::userDefinedLayout, GRAPH_USER_LAYOUT_CHANGED,
                      "Graph7603: handleUserDefinedLayout");
}

handlerReturnCode Graph7603::handleBackground(operationType op, OctetString& value) {
    return layoutText(op, backgroundMap, value, &Graph7603Values::backgroundMap, GRAPH_BACKGROUND_CHANGED,
                      "Graph7603: handleBackground");
}

handlerReturnCode Graph7603::handleLayoutAlgorithm(operationType op, int& value) {
    return layoutNumber(op, layoutAlgorithm, value, &Graph7603Values::layoutAlgorithm, GRAPH_LAYOUT_CHANGED, 9,
                        "Graph7603: handleLayoutAlgorithm");
}

// The extra steps run only when the value goes from 2 to 1. Other operations and changes go
// straight to layoutNumber, which accepts 1 and 2.
handlerReturnCode Graph7603::handleIsRoot(operationType op, int& value) {
    const char* label = "Graph7603: handleIsRoot";
    if (op == LOCAL_REPLACE && value == 1 && isRoot == 2) {
        // A graph another graph holds is never a root.
        if (localIsVertexOf.length() != 0) {
            GtmError(gtmCode(TRAP_INVALID), label);
            return HANDLER_INVALID_VALUE;
        }
        // Its label and icon become its root label and icon.
        OctetString text;
        handleLabel(GET, text);
        // An empty label or icon raises no trap. The trap works on a copy that is cleared
        // afterwards, so the text read here is not handed to it.
        if (text.getLen() != 0) {
            OctetString copy(text);
            Trap_Method::ChangeRootLabel(static_cast<Vertex*>(this), copy);
            copy.clear();
        }
        text.restart();
        handleIcon(GET, text);
        if (text.getLen() != 0) {
            OctetString copy(text);
            Trap_Method::ChangeRootIcon(static_cast<Vertex*>(this), copy);
            copy.clear();
        }
        text.restart();
    }
    // Value 1 is always in range, so once the traps above have been raised layoutNumber cannot
    // refuse the change.
    return layoutNumber(op, isRoot, value, &Graph7603Values::isRoot, GRAPH_ISROOT_CHANGED, 2, label);
}
