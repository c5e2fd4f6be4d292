// The handlers of the notification records' root, common and kind blocks.
#include "gtmnotifattr.h"

namespace {

handlerReturnCode refValue(operationType op, void*& attr, void*& value) {
    switch (op) {
        case GET: value = attr; return HANDLER_DONE;
        case INITIALIZE: attr = value; return HANDLER_DONE;
        default: return HANDLER_INVALID_OPERATION;
    }
}

handlerReturnCode setValue(operationType op, ObjectLstSet& attr, ObjectLstSet& value) {
    switch (op) {
        case GET: value.viewHeader(attr); return HANDLER_DONE;
        case INITIALIZE: attr.viewHeader(value); return HANDLER_DONE;
        default: return HANDLER_INVALID_OPERATION;
    }
}

}  // namespace

handlerReturnCode NotifBaseAttr::handleRef1(operationType op, void*& value) { return refValue(op, ref1_, value); }
handlerReturnCode NotifBaseAttr::handleRef2(operationType op, void*& value) { return refValue(op, ref2_, value); }

handlerReturnCode NotifCommonAttr::handleSet(operationType op, ObjectLstSet& value) {
    return setValue(op, notifSet_, value);
}
handlerReturnCode NotifCommonAttr::handleDnLink(operationType op, Dn*& value) {
    switch (op) {
        case GET: value = builderLink; return HANDLER_DONE;
        case INITIALIZE: builderLink = value; return HANDLER_DONE;
        default: return HANDLER_INVALID_OPERATION;
    }
}
handlerReturnCode NotifCommonAttr::handleKeyedLst1(operationType op, ObjectLstSet& value) {
    return setValue(op, keyedLst1_, value);
}
handlerReturnCode NotifCommonAttr::handleRef1(operationType op, void*& value) { return refValue(op, ref1_, value); }
handlerReturnCode NotifCommonAttr::handleRef2(operationType op, void*& value) { return refValue(op, ref2_, value); }
handlerReturnCode NotifCommonAttr::handleKeyedLst2(operationType op, ObjectLstSet& value) {
    return setValue(op, keyedLst2_, value);
}
handlerReturnCode NotifCommonAttr::handleRef3(operationType op, void*& value) { return refValue(op, ref3_, value); }

handlerReturnCode NotifChangeAttr::handleRef1(operationType op, void*& value) { return refValue(op, ref1_, value); }
handlerReturnCode NotifChangeAttr::handleSet1(operationType op, ObjectLstSet& value) {
    return setValue(op, set1_, value);
}
handlerReturnCode NotifChangeAttr::handleSet2(operationType op, ObjectLstSet& value) {
    return setValue(op, set2_, value);
}
handlerReturnCode NotifChangeAttr::handleRef2(operationType op, void*& value) { return refValue(op, ref2_, value); }
handlerReturnCode NotifChangeAttr::handleSet3(operationType op, ObjectLstSet& value) {
    return setValue(op, set3_, value);
}
handlerReturnCode NotifChangeAttr::handleRef3(operationType op, void*& value) { return refValue(op, ref3_, value); }
handlerReturnCode NotifChangeAttr::handleSet4(operationType op, ObjectLstSet& value) {
    return setValue(op, set4_, value);
}

handlerReturnCode NotifLifeAttr::handleRef1(operationType op, void*& value) { return refValue(op, ref1_, value); }
handlerReturnCode NotifLifeAttr::handleSet1(operationType op, ObjectLstSet& value) {
    return setValue(op, set1_, value);
}
handlerReturnCode NotifLifeAttr::handleRef2(operationType op, void*& value) { return refValue(op, ref2_, value); }
handlerReturnCode NotifLifeAttr::handleSet2(operationType op, ObjectLstSet& value) {
    return setValue(op, set2_, value);
}
handlerReturnCode NotifLifeAttr::handleRef3(operationType op, void*& value) { return refValue(op, ref3_, value); }
handlerReturnCode NotifLifeAttr::handleSet3(operationType op, ObjectLstSet& value) {
    return setValue(op, set3_, value);
}
