// The type, label, icon and management texts that most model objects share,
// each change recorded in the object's current builder: INITIALIZE in the
// creation builder, LOCAL_REPLACE in the attribute-change builder.
#include <new>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "modelutil.h"

using namespace gtmmodel;

struct Common7603TextSlot {
    OctetString* Common7603Values::*field;
    uint32_t bit;
};

namespace {

const Common7603TextSlot kLabel{&Common7603Values::label, COMMON_LABEL_CHANGED};
const Common7603TextSlot kIcon{&Common7603Values::icon, COMMON_ICON_CHANGED};
const Common7603TextSlot kExtension{&Common7603Values::managementExtension, COMMON_EXTENSION_CHANGED};
const Common7603TextSlot kAddr{&Common7603Values::managementAddr, COMMON_ADDR_CHANGED};

// No builder takes the change: a pending error is passed on.
void unrecorded(const char* label) {
    if (GtmGetError() != 0) GtmForwardError(label);
}

}  // namespace

Common7603::Common7603() : Top(nullptr) {
    // The most derived class has made the Top part with the object's name:
    // the creation builder is the object's from here on.
    auto* oc = static_cast<Common7603OC*>(GetNotifPtr(NOTIF_OC, this, COMMON7603_ID));
    if (oc != nullptr) oc->values.type = type;
}

Common7603::~Common7603() {
    auto* od = static_cast<Common7603Values*>(HeldNotifPtr(NOTIF_OD, this, COMMON7603_ID));
    if (od == nullptr) return;
    od->type = type;
    // A text without a place in the builder goes with the object.
    auto handOver = [](OctetString*& to, OctetString& text) {
        if (text.getLen() == 0) return;
        to = new (std::nothrow) OctetString;
        if (to == nullptr) return;
        to->copy(text);
        text.restart();
    };
    handOver(od->label, label);
    handOver(od->icon, icon);
    handOver(od->managementExtension, managementExtension);
    handOver(od->managementAddr, managementAddr);
}

Common7603Attr::~Common7603Attr() {
    label.clear();
    icon.clear();
    managementExtension.clear();
    managementAddr.clear();
}

// GET hands a view of the bytes; INITIALIZE and LOCAL_REPLACE take the
// argument's bytes over (an equal value's bytes are freed instead).
handlerReturnCode Common7603::textHandler(operationType op, OctetString& attr, OctetString& value,
                                          const Common7603TextSlot& slot, const char* label, unsigned char propagated) {
    switch (op) {
        case GET: value.copy(attr); return HANDLER_DONE;
        case INITIALIZE: {
            attr.clear();
            attr.copy(value);
            value.restart();
            auto* oc = static_cast<Common7603OC*>(GetNotifPtr(NOTIF_OC, this, COMMON7603_ID));
            if (oc != nullptr) {
                oc->values.*slot.field = &attr;
                // The creation entry carries the type whether or not it
                // was given.
                oc->values.type = type;
            } else {
                unrecorded(label);
            }
            return HANDLER_DONE;
        }
        case LOCAL_REPLACE: {
            if (attr == value) {
                value.clear();
                return HANDLER_DONE;
            }
            auto* avc = static_cast<Common7603AVC*>(GetNotifPtr(NOTIF_AVC, this, COMMON7603_ID));
            if (avc != nullptr && !(avc->mask & slot.bit)) {
                // The builder takes the old bytes; a later change in the same
                // request keeps the first old value.
                OctetString* old = new OctetString;
                old->copy(attr);
                attr.restart();
                avc->oldValues.*slot.field = old;
            } else {
                attr.clear();
            }
            attr.copy(value);
            value.restart();
            if (avc != nullptr) {
                avc->newValues.*slot.field = &attr;
                avc->mask |= slot.bit;
                if (propagated) avc->mask |= COMMON_PROPAGATED;
            } else {
                unrecorded(label);
            }
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

handlerReturnCode Common7603::handleType(operationType op, int& value) {
    const char* label = "handleType";
    switch (op) {
        case GET: value = type; return HANDLER_DONE;
        case INITIALIZE: {
            type = value;
            auto* oc = static_cast<Common7603OC*>(GetNotifPtr(NOTIF_OC, this, COMMON7603_ID));
            if (oc != nullptr) oc->values.type = type;
            else unrecorded(label);
            return HANDLER_DONE;
        }
        case LOCAL_REPLACE: {
            if (type == value) return HANDLER_DONE;
            auto* avc = static_cast<Common7603AVC*>(GetNotifPtr(NOTIF_AVC, this, COMMON7603_ID));
            if (avc != nullptr) {
                if (!(avc->mask & COMMON_TYPE_CHANGED)) avc->oldValues.type = type;
                avc->newValues.type = value;
                avc->mask |= COMMON_TYPE_CHANGED;
            } else {
                unrecorded(label);
            }
            type = value;
            return HANDLER_DONE;
        }
        default: return refuse(label);
    }
}

handlerReturnCode Common7603::handleLabel(operationType op, OctetString& value, unsigned char propagated) {
    return textHandler(op, label, value, kLabel, "handleLabel", propagated);
}
handlerReturnCode Common7603::handleIcon(operationType op, OctetString& value, unsigned char propagated) {
    return textHandler(op, icon, value, kIcon, "handleIcon", propagated);
}
handlerReturnCode Common7603::handleManagementExtension(operationType op, OctetString& value) {
    return textHandler(op, managementExtension, value, kExtension, "handleManagementExtension", 0);
}
handlerReturnCode Common7603::handleManagementAddr(operationType op, OctetString& value) {
    return textHandler(op, managementAddr, value, kAddr, "handleManagementAddr", 0);
}
