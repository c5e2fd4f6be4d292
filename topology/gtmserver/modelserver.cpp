#include "gtmmodelserver.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "gtmgetreply.h"
#include "gtmgetscoped.h"
#include "gtmnametree.h"
#include "gtmnotifqueue.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "qzdaemon.h"
#include "zrottransp.h"

int _dadiState = 0;

namespace {

// The dispatcher the in-process transport's handlers reach.
TMSDispatcher* current = nullptr;

bool isUpdate(gtmNotification n) { return n == gtmCreate || n == gtmDelete || n == gtmAVC || n == gtmStatus; }

bool isQuery(gtmNotification n) {
    return n == gtmGet || n == gtmGetSynchGraphs || n == gtmGetMemberOf || n == gtmSpecialGetMemberOf ||
           n == gtmGetDeleteable;
}

bool modelTable(tableIds t) { return t != unknownId && t != allTableId && t != trapGenerationId && t <= sapTableId; }

int invalid(const char* label) {
    GtmError(gtmCode(GTM_INVALID_OPERATION), label);
    return gtmCode(GTM_INVALID_OPERATION);
}

// The tables whose rows are lists of an object the search finds (a graph,
// a vertex's SAPs, a connection's or an arc's components), with the number
// of index attributes that name that object: their builders get the
// query's own attributes (the row it names) beside the object.
int listFathers(tableIds t) {
    switch (t) {
        case membersTableId:
        case addGraphTableId:
        case addMembersTableId:
        case maGraphTableId:
        case aaGraphTableId:
        case sapTableId: return 2;
        case ulConnectionTableId: return 3;
        case ulArcTableId: return 5;
        default: return 0;
    }
}

// The get method of a found instance by its table and the query's kind;
// null where the model keeps no rows of the table.
EntryLst* getOne(gtmNotification n, tableIds t, Entry& index, Top* instance) {
    switch (t) {
        case vertexTableId:
            if (n == gtmGetDeleteable) return Trap_Method::GetVertexDeleteable(index, instance);
            if (n == gtmGetMemberOf || n == gtmSpecialGetMemberOf) return Trap_Method::GetVertexMemberOf(index, instance);
            return GetVertex(index, instance);
        case graphTableId:
            if (n == gtmGetDeleteable) return GetGraphDeleteable(index, instance);
            if (n == gtmGetMemberOf || n == gtmSpecialGetMemberOf) return Trap_Method::GetGraphMemberOf(index, instance);
            return GetGraph(index, instance);
        case simpleConnTableId: return GetSimpleConnection(index, instance);
        case arcTableId:
            if (n == gtmGetDeleteable) return GetArcDeleteable(index, instance);
            return GetArc(index, instance);
        case membersTableId: return GetMember(index, instance);
        case addGraphTableId: return GetAddGraph(index, instance);
        case addMembersTableId: return GetAddMember(index, instance);
        case maGraphTableId: return GetMemberArc(index, instance);
        case aaGraphTableId: return GetAttachedArc(index, instance);
        case sapTableId: return GetSap(index, instance);
        case ulConnectionTableId: return GetUnderlyingConnection(index, instance);
        case ulArcTableId: return GetUlArc(index, instance);
        default: return nullptr;
    }
}

// A list builder's request: the query with the object the search found in
// place of what the query gave of it. Null when out of memory.
Entry* listRequest(const Entry& query, Entry& index, int fathers) {
    Entry* req = new (std::nothrow) Entry(query);
    if (req == nullptr) return nullptr;
    tableIds t = query.getTableId();
    rowType& r = req->getRow();
    dataType kinds[ROW_SLOTS];
    // The query's own strings of the object go.
    int n = gtmResolveSlots(t, query.getNameBinding(), r, kinds);
    for (int s = 0; s < fathers && s < n; s++) {
        if (gtmIsStringKind(kinds[s]) && (query.getValidAttributes() & gtmAttributeBit(t, s)) != 0)
            delete r.slot[s].str;
        r.slot[s].str = nullptr;
    }
    // The found object's binding says which of its protocols are names.
    req->setNameBinding(index.getNameBinding());
    n = gtmResolveSlots(t, index.getNameBinding(), index.getRow(), kinds);
    attributeBitmap found = 0;
    bool whole = true;
    for (int s = 0; s < fathers && s < n; s++) {
        const gtmSlot& from = index.getRow().slot[s];
        found |= gtmAttributeBit(t, s);
        if (!gtmIsStringKind(kinds[s])) {
            r.slot[s] = from;
        } else if (from.str != nullptr) {
            r.slot[s].str = new (std::nothrow) OctetString(*from.str);
            whole = whole && r.slot[s].str != nullptr;
        }
    }
    req->setValidAttributes(query.getValidAttributes() | found);
    if (!whole) {
        delete req;
        return nullptr;
    }
    return req;
}

}  // namespace

TMSDispatcher::TMSDispatcher(DataStorage* s) : storage(s) {}

TMSDispatcher::~TMSDispatcher() {
    if (quietTimer != 0) qzdCancelTimer(quietTimer);
    if (settleTimer != 0) qzdCancelTimer(settleTimer);
    if (dirty) flush();
    if (_dispatcher == this) _dispatcher = nullptr;
    // The model is emptied while it is whole: left to the static
    // destructors, a graph going after the name tree would look its
    // members up in a half-destroyed tree. With no dispatcher the
    // deletions are told to nobody.
    if (current == this && _dispatcher == nullptr) {
        _rootName.removeSubtree();
        notifQueueClear();
    }
    if (current == this) {
        current = nullptr;
        TMSTranspDSInstallHandlers(nullptr, nullptr);
    }
}

int TMSDispatcher::init() {
    GtmError(0, "");
    notifListStaticInit();
    InitNotifTable();
    _dispatcher = this;
    current = this;
    TMSTranspDSInstallHandlers(dataStorageQuery, dataStorageUpdate);
    return retrieve();
}

int TMSDispatcher::retrieve() {
    if (storage == nullptr) return 0;
    int rc = retrieveDb(*storage, SendNotif);
    if (rc != 0) GtmForwardError("TMSDispatcher::retrieve");
    SendNotif();
    return rc;
}

void TMSDispatcher::settle() {
    if (settleTimer != 0) qzdCancelTimer(settleTimer);
    settleTimer = 0;
    settleQueued = false;
    if (unsynced && storage != nullptr && storage->journalSync() != 0) {
        GtmForwardError("TMSDispatcher::settle");
        // The journal cannot be trusted: the whole model, written and
        // synced beside it and renamed over the file, stands in for it.
        qzdLog("the journal could not be synced: saving the whole model");
        if (flushDb(*storage) != 0) {
            qzdLog("the model could not be saved either: ending before its updates are told");
            std::_Exit(1);
        }
        dirty = false;
    }
    unsynced = false;
    SendNotif();
    notifRelease();
}

int TMSDispatcher::flush() {
    settle();
    if (flushing || retrieving) return invalid("TMSDispatcher::flush");
    if (storage == nullptr || _dadiState == 0) return 0;
    flushing = true;
    int rc = flushDb(*storage);
    // No process is started for a flush: it is over when flushDb returns.
    flushing = false;
    if (rc != 0) GtmForwardError("TMSDispatcher::flush");
    else dirty = false;
    return rc;
}

int TMSDispatcher::applyUpdate(Entry& e) {
    const char* label = "TMSDispatcher::handlerRecvNotif";
    if (!modelTable(e.getTableId())) return invalid(label);
    // Journaled first: an update that cannot be kept is not applied. The
    // sync waits for the end of this pass, shared with the other updates.
    if (storage != nullptr) {
        int rc = storage->journalAppend(e, false);
        if (rc != 0) {
            GtmForwardError(label);
            return rc;
        }
        unsynced = true;
    }
    dirty = true;
    if (quietMs > 0) {
        if (quietTimer != 0) qzdCancelTimer(quietTimer);
        quietTimer = qzdAfter(quietMs, [this] {
            quietTimer = 0;
            if (dirty) flush();
        });
    }
    // The notifications are made now, while the objects they tell of
    // stand, and held until the pass's updates are synced (a 0 ms timer
    // runs before the loop's next wait). Without a journal nothing waits.
    if (storage != nullptr) notifHold();
    if (TrapToMethod(e) != 0) {
        GtmForwardError(label);
        GtmError(0, "");
    }
    SendNotif();
    if (storage != nullptr && !settleQueued) {
        settleQueued = true;
        settleTimer = qzdAfter(0, [this] {
            settleTimer = 0;
            settle();
        });
    }
    return 0;
}

int TMSDispatcher::handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) {
    std::unique_ptr<Entry> own(entry);
    gtmNotification n = entry->getNotifId();
    static const char* const kReceived[] = {nullptr, "gtmCreate", "gtmDelete", "gtmAVC", "gtmStatus", "gtmSet",
                                            nullptr, nullptr, "gtmFlush", "gtmRetrieve"};
    if (n > 0 && n < 10 && kReceived[n] != nullptr)
        GtmDebug("TMSDispatcher::handlerRecvNotif", "%s entry received", kReceived[n]);
    if (isUpdate(n)) return applyUpdate(*entry);
    // What was applied is told before anything else is done.
    settle();
    switch (n) {
        case gtmSet:
            if (entry->getTableId() != trapGenerationId || session == nullptr)
                return invalid("TMSDispatcher::handlerRecvNotif");
            return session->setTrapVar(*entry);
        case gtmFlush:
            flush();
            return 0;
        case gtmRetrieve: {
            if (flushing) return invalid("TMSDispatcher::handlerRecvNotif");
            retrieving = true;
            _rootName.removeSubtree();
            SendNotif();
            retrieve();
            retrieving = false;
            return 0;
        }
        default: return invalid("TMSDispatcher::handlerRecvNotif");
    }
}

namespace {

bool modelRowsTable(tableIds t) {
    return t == vertexTableId || t == graphTableId || t == simpleConnTableId || t == arcTableId ||
           listFathers(t) != 0;
}

// The reply lists of a query, with the requests their replies borrow from.
struct Answer {
    std::vector<EntryLst*> lists;
    std::vector<std::unique_ptr<Entry>> requests;
    Answer() = default;
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;
    // The replies go before the requests whose strings they lend.
    ~Answer() {
        for (EntryLst* l : lists) CleanEntryLst(l);
    }
};

// The reply lists of every instance the query finds; 0 or the failure's
// code (the lists made before it stay for the caller to clean).
int collect(Entry& query, Answer& out) {
    if (!modelRowsTable(query.getTableId())) return 0;
    gtmNotification n = query.getNotifId();
    int fathers = listFathers(query.getTableId());
    bool ofList = fathers != 0;
    GetScoped search(&_rootName);
    Entry* index = nullptr;
    Top* instance = nullptr;
    for (search.first(query, index, instance); index != nullptr; search.next(index, instance)) {
        Entry* request = index;
        if (ofList) {
            request = listRequest(query, *index, fathers);
            if (request == nullptr) {
                GtmError(gtmCode(GTM_MEMORY_ERROR), "GetScopedHandle");
                return gtmCode(GTM_MEMORY_ERROR);
            }
            out.requests.emplace_back(request);
        }
        request->setNotifId(n);
        request->setApplVarId(query.getApplVarId());
        GtmError(0, "");
        EntryLst* l = getOne(n, query.getTableId(), *request, instance);
        // A list naming one row that the object lacks answers nothing.
        if (l == nullptr && ofList && GtmGetError() == 0) continue;
        if (l == nullptr) return GtmGetError() != 0 ? GtmGetError() : gtmCode(GTM_INTERNAL_ERROR);
        out.lists.push_back(l);
    }
    return 0;
}

}  // namespace

gtmReturnCode dataStorageQuery(Entry& query, EntryLst& answers) {
    if (current != nullptr) current->settle();
    Answer found;
    int rc = collect(query, found);
    if (rc != 0) GtmForwardError("GetScopedHandle to DS");
    for (EntryLst* l : found.lists) {
        l->reset();
        // The replies borrow the model's strings; the caller gets its own.
        for (Entry* e; rc == 0 && (e = (*l)++) != nullptr;) {
            Entry* own = new (std::nothrow) Entry(*e);
            if (own == nullptr || answers.append(own) != ObjectLstOk) {
                delete own;
                GtmError(gtmCode(GTM_MEMORY_ERROR), "dataStorageQuery");
                rc = gtmCode(GTM_MEMORY_ERROR);
            }
        }
    }
    return rc;
}

gtmReturnCode dataStorageUpdate(Entry& update) {
    if (current == nullptr) return 0;
    Entry* copy = new (std::nothrow) Entry(update);
    if (copy == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), "dataStorageUpdate");
        return gtmCode(GTM_MEMORY_ERROR);
    }
    return current->handlerRecvNotif(copy, nullptr);
}

int TMSDispatcher::answer(Entry& query, TopoMgrSessionGtm& session) {
    Answer found;
    int rc = collect(query, found);
    std::vector<Entry*> replies;
    for (EntryLst* l : found.lists) {
        l->reset();
        for (Entry* e; (e = (*l)++) != nullptr;) replies.push_back(e);
    }
    if (rc != 0) session.sendRespError(rc);
    else if (replies.empty()) session.sendRespError(gtmCode(GTM_EMPTY_ENTRY));
    else
        for (size_t i = 0; i < replies.size(); i++) session.sendGetResp(*replies[i], i + 1 < replies.size() ? 1 : 0);
    return rc;
}

int TMSDispatcher::handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) {
    // An answer shows the updates before it: they are made durable first.
    settle();
    if (isQuery(entry->getNotifId()) && modelTable(entry->getTableId())) {
        int rc = answer(*entry, *session);
        if (rc != 0) GtmForwardError("TMSDispatcher::handlerRecvGet");
        return rc;
    }
    // Answered, so the application is not left waiting.
    session->sendRespError(gtmCode(GTM_INVALID_OPERATION));
    if (!isQuery(entry->getNotifId())) return invalid("TMSDispatcher::handlerRecvGet");
    return gtmCode(GTM_INVALID_OPERATION);
}

void setTraceBySignal(int sig) {
    if (sig == SIGUSR1) GtmTraceFlag = 1;
    else if (sig == SIGUSR2) GtmTraceFlag = 0;
}
