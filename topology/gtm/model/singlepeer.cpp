// The underlying connection names of a single peer connection.
#include "gtmmodel.h"

handlerReturnCode SinglePeerConnection::handleUnderlyingConnectionNames(operationType, ObjectLstSet&) {
    GtmMsg(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), "SinglePeerConnection: handleUnderlyingConnectionNames");
    return HANDLER_NO_SUCH_ATTRIBUTE;
}

handlerReturnCode Arc::handleUnderlyingConnectionNames(operationType, ObjectLstSet&) {
    GtmMsg(gtmCode(GTM_MSG_NO_SUCH_ATTRIBUTE), "Arc: handleUnderlyingConnectionNames");
    return HANDLER_NO_SUCH_ATTRIBUTE;
}
