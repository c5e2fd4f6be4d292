// The service access point: its identifier, addresses, and the entities
// that use and provide it.
#include <cstdlib>
#include <cstring>

#include "gtmmodel.h"
#include "gtmnotif.h"
#include "modelutil.h"
#include "qzutil.h"

using namespace gtmmodel;

namespace {

handlerReturnCode setHandler(operationType op, ObjectLstSet& attr, ObjectLstSet& value, const char* label) {
    switch (op) {
        case GET: value.viewHeader(attr); return HANDLER_DONE;
        case INITIALIZE:
            attr.clearList();
            attr.takeHeader(value);
            return HANDLER_DONE;
        case LOCAL_ADD: attr.merge(value); return HANDLER_DONE;
        case LOCAL_REMOVE: attr.difference(value); return HANDLER_DONE;
        case LOCAL_REPLACE:
            if (attr.compare(value) != 0) {
                attr.clearList();
                attr.takeHeader(value);
            } else {
                value.clearList();
            }
            return HANDLER_DONE;
        default: return refuse(label);
    }
}

}  // namespace

// Replaces an owned text: an equal one given is freed, a different one taken.
handlerReturnCode replaceOwnedText(operationType op, char*& attr, char*& value, const char* label) {
    switch (op) {
        case GET: value = attr; return HANDLER_DONE;
        case INITIALIZE:
            free(attr);
            attr = value;
            return HANDLER_DONE;
        case LOCAL_REPLACE:
            if (strcmp_new(attr, value) != 0) {
                free(attr);
                attr = value;
            } else if (value != attr) {
                free(value);
            }
            return HANDLER_DONE;
        default: return refuse(label);
    }
}

handlerReturnCode Sap2::HandleSapId(operationType op, char*& value) {
    return replaceOwnedText(op, sapId, value, " Sap2::HandleSapId ");
}
handlerReturnCode Sap2::HandleSapAddress(operationType op, ObjectLstSet& value) {
    return setHandler(op, sapAddress, value, " Sap2::HandleSapAddress ");
}
handlerReturnCode Sap2::HandleUserEntityNames(operationType op, ObjectLstSet& value) {
    return setHandler(op, userEntityNames, value, " Sap2::HandleUserEntityNames ");
}
handlerReturnCode Sap2::HandleProviderEntityNames(operationType op, ObjectLstSet& value) {
    return setHandler(op, providerEntityNames, value, " Sap2::HandleProviderEntityNames ");
}

Sap2::~Sap2() {
    // The deletion builder takes the identifier and the name and frees
    // them at the end of the flush; without one the SAP frees them itself.
    auto* od = static_cast<Sap2OD*>(GetNotifPtr(NOTIF_OD, this, SAP2_ID));
    if (od != nullptr) {
        free(od->sapId);
        od->sapId = sapId;
        handOverName();
    } else {
        if (GtmGetError() != 0) GtmForwardError("Sap2: destructor");
        free(sapId);
    }
    sapId = nullptr;
    sapAddress.clearList();
    providerEntityNames.clearList();
    userEntityNames.clearList();
}
