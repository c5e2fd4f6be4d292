// The type, label, icon and management texts that most model objects share.
#include "gtmmodel.h"
#include "modelutil.h"

using namespace gtmmodel;

namespace {

// GET hands a view of the bytes; INITIALIZE and LOCAL_REPLACE take the
// argument's bytes over (an equal value's bytes are freed instead).
handlerReturnCode octetHandler(operationType op, OctetString& attr, OctetString& value, const char* label) {
    switch (op) {
        case GET: value.copy(attr); return HANDLER_DONE;
        case INITIALIZE:
            attr.clear();
            attr.copy(value);
            value.restart();
            return HANDLER_DONE;
        case LOCAL_REPLACE:
            if (attr == value) {
                value.clear();
                return HANDLER_DONE;
            }
            // Without an attribute-value-change record the old bytes go.
            attr.clear();
            attr.copy(value);
            value.restart();
            return HANDLER_DONE;
        default: return refuse(label);
    }
}

}  // namespace

Common7603Attr::~Common7603Attr() {
    label.clear();
    icon.clear();
    managementExtension.clear();
    managementAddr.clear();
}

handlerReturnCode Common7603::handleType(operationType op, int& value) {
    switch (op) {
        case GET: value = type; return HANDLER_DONE;
        case INITIALIZE:
        case LOCAL_REPLACE: type = value; return HANDLER_DONE;
        default: return refuse("handleType");
    }
}

handlerReturnCode Common7603::handleLabel(operationType op, OctetString& value, unsigned char) {
    return octetHandler(op, label, value, "handleLabel");
}
handlerReturnCode Common7603::handleIcon(operationType op, OctetString& value, unsigned char) {
    return octetHandler(op, icon, value, "handleIcon");
}
handlerReturnCode Common7603::handleManagementExtension(operationType op, OctetString& value) {
    return octetHandler(op, managementExtension, value, "handleManagementExtension");
}
handlerReturnCode Common7603::handleManagementAddr(operationType op, OctetString& value) {
    return octetHandler(op, managementAddr, value, "handleManagementAddr");
}
