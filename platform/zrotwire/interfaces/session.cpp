// Sessions with the graph-topology daemon.
#include <new>

#include "zrotsession.h"

// Gives callers one session over either of two transports, chosen by the application type at
// construction. Requests, queries and notifications all pass through transp, and a method called
// without one reports GTM_NOT_CONNECTED and returns -1. Failures travel both as return codes and
// through the shared error state of GtmError, GtmForwardError and GtmGetError, so some methods
// clear that state before they start.
TopoMgrSessionAppl::TopoMgrSessionAppl(applTypeType type, const char* serviceOrPath, int port, const char* host)
    : applId(type == specialAppl ? 1 : 0) {
    if (type == dataStorageAppl) {
        transp = new (std::nothrow) TMSTranspDS();
        GtmError(transp != nullptr ? 0 : gtmCode(GTM_MEMORY_ERROR), "TopoMgrSessionAppl::TopoMgrSessionAppl");
        return;
    }
    TMSTranspPhone* phone = new (std::nothrow) TMSTranspPhone(applId, serviceOrPath, port, host);
    if (phone == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "TopoMgrSessionAppl::TopoMgrSessionAppl");
        return;
    }
    // A constructor has no return value, so the phone transport's failure is read from the error
    // state. The transport is kept only when that is 0.
    gtmReturnCode rc = GtmGetError();
    if (rc != 0) {
        delete phone;
        GtmError(rc, "TopoMgrSessionAppl::TopoMgrSessionAppl");
        return;
    }
    transp = phone;
}

gtmReturnCode TopoMgrSessionAppl::callGtm(bufferTypeTMS& request, ObjectLst& reply) {
    const char* label = "TopoMgrSessionAppl::CallGtm (buffer)";
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), label);
        return -1;
    }
    gtmReturnCode rc = transp->sendBuffer(request);
    if (rc != 0) {
        GtmForwardError(label);
        return rc;
    }
    rc = transp->recvBufferLst(reply);
    // An empty answer is a success here: the error state is set back to 0 so that a later check
    // does not take it for a failure.
    if (rc == gtmCode(GTM_EMPTY_ENTRY)) {
        GtmError(0, "");
        return 0;
    }
    if (rc != 0) GtmForwardError(label);
    return rc;
}

gtmReturnCode TopoMgrSessionAppl::callGtm(Entry& request, EntryLst*& reply) {
    const char* label = "TopoMgrSessionAppl::CallGtm (Entry)";
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), label);
        return -1;
    }
    // Nothing is received unless the send succeeded, and either failure is forwarded under the
    // same label.
    gtmReturnCode rc = transp->sendEntry(request, 0, gtmQueryTable);
    if (rc == 0) rc = transp->recvEntryLst(reply);
    if (rc != 0) GtmForwardError(label);
    return rc;
}

// A failed entry does not stop the ones after it. The first failing code is returned, so a nonzero
// result can still mean that some entries were sent.
gtmReturnCode TopoMgrSessionAppl::callGtm(EntryLst& entries) {
    const char* label = "TopoMgrSessionAppl::CallGtm (EntryLst)";
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), label);
        return -1;
    }
    gtmReturnCode first = 0;
    entries.reset();
    for (Entry* e; (e = entries++) != nullptr;) {
        gtmReturnCode rc = transp->send7603Notif(*e, 1);
        if (rc != 0) {
            GtmForwardError(label);
            if (first == 0) first = rc;
        }
    }
    return first;
}

// Collects buffers until the transport hands back null. Those appended before a failure stay in
// the caller's list.
gtmReturnCode TopoMgrSessionAppl::recvNotif(ObjectLst& buffers) {
    const char* label = "TopoMgrSessionAppl::recvNotif";
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), label);
        return -1;
    }
    // The result is read from the error state at the end, so an old error left there would look
    // like a failure of this call.
    GtmError(0, "");
    for (;;) {
        bufferTypeTMS* b = nullptr;
        gtmReturnCode rc = transp->recvBufferAssync(b);
        if (rc != 0) {
            GtmForwardError(label);
            break;
        }
        if (b == nullptr) break;
        buffers.append(b);
    }
    return GtmGetError();
}

// Overwrites the caller's pointer without freeing what it held. Success with a null list means
// that no notification was waiting.
gtmReturnCode TopoMgrSessionAppl::recvNotif(EntryLst*& entries) {
    const char* label = "TopoMgrSessionAppl::recvNotif";
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), label);
        return -1;
    }
    entries = new (std::nothrow) EntryLst();
    if (entries == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), label);
        return gtmCode(GTM_MEMORY_ERROR);
    }
    GtmError(0, "");
    gtmReturnCode rc = 0;
    for (;;) {
        Entry* e = nullptr;
        rc = transp->recv7603Notif(e);
        if (rc != 0) {
            GtmForwardError(label);
            break;
        }
        if (e == nullptr) break;
        entries->append(e);
    }
    // A failure part way discards the whole list, unlike the buffer form, which keeps what has
    // arrived.
    if (entries->length() == 0 || GtmGetError() != 0) {
        delete entries;
        entries = nullptr;
    } else {
        // Rewinds the list so that the caller's iteration begins at the first entry.
        entries->reset();
    }
    return rc;
}

gtmReturnCode TopoMgrSessionAppl::send7603Trap(Entry& entry) {
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), "TopoMgrSessionAppl::send7603Trap");
        return -1;
    }
    return transp->send7603Notif(entry, 1);
}

// Sends just as send7603Trap does, but also forwards a failure under its own label.
gtmReturnCode TopoMgrSessionAppl::setNotif(Entry& entry) {
    if (transp == nullptr) {
        GtmError(gtmCode(GTM_NOT_CONNECTED), "TopoMgrSessionAppl::setNotif");
        return -1;
    }
    gtmReturnCode rc = transp->send7603Notif(entry, 1);
    if (rc != 0) GtmForwardError("TopoMgrSessionAppl::setNotif");
    return rc;
}
