// Table operations over a session.
#include <cstring>

#include "zrotsession.h"

// Table queries, notification reads and database commands all go through the session in
// topoSession. A query packs an entry, stamps the command into its header, trades it for a list of
// reply buffers and unpacks those into result plus a list of command words, which must all be
// query responses. Reading a notification unpacks in the same way but sends nothing first. The
// mask and the database commands send one entry whose notification id says what is wanted. Buffers
// and command words are released here, so callers keep only the entries.
gtmReturnCode TopoTables::queryEntry(Entry& query, EntryLst& result, commandType command) {
    const char* label = " TopoTables::queryEntry";
    result.clearList();
    // These four ids reach the peer as the caller set them. Any other id is replaced by gtmGet in
    // the caller's own entry, so the change outlasts the call.
    gtmNotification n = query.getNotifId();
    if (n != gtmGetSynchGraphs && n != gtmGetMemberOf && n != gtmSpecialGetMemberOf && n != gtmGetDeleteable) {
        query.setNotifId(gtmGet);
    }
    bufferType b = nullptr;
    gtmReturnCode rc = packIndex(query, b);
    if (rc != 0) {
        GtmForwardError(label);
        return rc;
    }
    // The command is not known to packIndex, so the header is taken out by value, completed and
    // copied back over the front of the packed bytes.
    bufferHeaderType h = getBufferHeader(b);
    h.command = command;
    std::memcpy(b, &h, sizeof h);
    bufferTypeTMS request = {static_cast<int>(h.size), b};
    ObjectLst reply;
    rc = topoSession->callGtm(request, reply);
    delete[] b;
    if (rc != 0) {
        GtmForwardError(label);
        DestroyBufferTMSLst(reply);
        return rc;
    }
    ObjectLst commands;
    rc = unpack(result, commands, reply);
    if (rc != 0) {
        GtmForwardError(label);
    } else {
        rc = verifyCommandConsistence(commands, gtmQueryResponse);
        if (rc != 0) GtmForwardError(label);
    }
    clearObjList(commands);
    DestroyBufferTMSLst(reply);
    result.reset();
    return rc;
}

gtmReturnCode TopoTables::queryNotify(EntryLst& result) {
    const char* label = " TopoTables::queryNotify";
    result.clearList();
    ObjectLst buffers;
    gtmReturnCode rc = topoSession->recvNotif(buffers);
    if (rc != 0) {
        GtmForwardError(label);
        DestroyBufferTMSLst(buffers);
        return rc;
    }
    ObjectLst commands;
    if (unpack(result, commands, buffers) != 0) GtmForwardError(label);
    DestroyBufferTMSLst(buffers);
    clearObjList(commands);
    result.reset();
    return 0;
}

// An empty list passes with 0, and the first command that differs from expected ends the walk.
gtmReturnCode TopoTables::verifyCommandConsistence(ObjectLst& commands, commandType expected) {
    ObjectLstIter it(commands);
    for (void* p; (p = it++) != nullptr;) {
        if (*static_cast<commandType*>(p) != expected) {
            GtmError(gtmCode(GTM_INVALID_COMMAND), " TopoTables::verifyCommandConsistence");
            return gtmCode(GTM_INVALID_COMMAND);
        }
    }
    return 0;
}

gtmReturnCode TopoTables::setGTMNotifMask(Entry& mask) {
    mask.setNotifId(gtmSet);
    gtmReturnCode rc = topoSession->setNotif(mask);
    if (rc != 0) GtmForwardError(" TopoTables::setGTMNotifMask ");
    return rc;
}

// The entry carries nothing but the id. The label is the caller's, so a forwarded error names the
// operation and not this helper.
gtmReturnCode TopoTables::sendRequest(gtmNotification notif, const char* label) {
    Entry e;
    e.setNotifId(notif);
    gtmReturnCode rc = topoSession->setNotif(e);
    if (rc != 0) GtmForwardError(label);
    return rc;
}

gtmReturnCode TopoTables::removeDeleted() { return sendRequest(gtmRemoveDeleted, " TopoTables::removeDeleted"); }
gtmReturnCode TopoTables::flushDb() { return sendRequest(gtmFlush, " TopoTables::flushDb"); }
gtmReturnCode TopoTables::retrieveDb() { return sendRequest(gtmRetrieve, " TopoTables::retrieveDb"); }
