#include "gtmmodelserver.h"

#include <memory>
#include <new>
#include <vector>

#include "gtmgetreply.h"
#include "gtmgetscoped.h"
#include "gtmnametree.h"
#include "gtmnotifqueue.h"
#include "gtmtrapmethod.h"
#include "gtmtrapshared.h"
#include "zrottransp.h"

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

// The get method of a found instance by its table and the query's kind;
// null where the model keeps no rows of the table.
EntryLst* getOne(gtmNotification n, tableIds t, Entry& index, Top* instance) {
    switch (t) {
        case vertexTableId:
            if (n == gtmGetDeleteable) return Trap_Method::GetVertexDeleteable(index, instance);
            if (n == gtmGetMemberOf || n == gtmSpecialGetMemberOf) return Trap_Method::GetVertexMemberOf(index, instance);
            return GetVertex(index, instance);
        case graphTableId:
            if (n == gtmGetMemberOf || n == gtmSpecialGetMemberOf) return Trap_Method::GetGraphMemberOf(index, instance);
            return GetGraph(index, instance);
        case simpleConnTableId: return GetSimpleConnection(index, instance);
        case arcTableId: return GetArc(index, instance);
        default: return nullptr;
    }
}

}  // namespace

TMSDispatcher::TMSDispatcher(DataStorage* s) : storage(s) {}

TMSDispatcher::~TMSDispatcher() {
    if (quietTimer != 0) qzdCancelTimer(quietTimer);
    if (dirty) flush();
    if (_dispatcher == this) _dispatcher = nullptr;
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

int TMSDispatcher::flush() {
    if (flushing || retrieving) return invalid("TMSDispatcher::flush");
    if (storage == nullptr) return 0;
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
    // Journaled first: an update that cannot be kept is not applied.
    if (storage != nullptr) {
        int rc = storage->journalAppend(e);
        if (rc != 0) {
            GtmForwardError(label);
            return rc;
        }
    }
    dirty = true;
    if (quietMs > 0) {
        if (quietTimer != 0) qzdCancelTimer(quietTimer);
        quietTimer = qzdAfter(quietMs, [this] {
            quietTimer = 0;
            if (dirty) flush();
        });
    }
    if (TrapToMethod(e) != 0) {
        GtmForwardError(label);
        GtmError(0, "");
    }
    SendNotif();
    return 0;
}

int TMSDispatcher::handlerRecvNotif(Entry* entry, TopoMgrSessionGtm* session) {
    std::unique_ptr<Entry> own(entry);
    gtmNotification n = entry->getNotifId();
    if (isUpdate(n)) return applyUpdate(*entry);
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
    return t == vertexTableId || t == graphTableId || t == simpleConnTableId || t == arcTableId;
}

// The reply lists of every instance the query finds; 0 or the failure's
// code (the lists made before it stay for the caller to clean).
int collect(Entry& query, std::vector<EntryLst*>& lists) {
    if (!modelRowsTable(query.getTableId())) return 0;
    gtmNotification n = query.getNotifId();
    GetScoped search(&_rootName);
    Entry* index = nullptr;
    Top* instance = nullptr;
    for (search.first(query, index, instance); index != nullptr; search.next(index, instance)) {
        index->setNotifId(n);
        index->setApplVarId(query.getApplVarId());
        EntryLst* l = getOne(n, query.getTableId(), *index, instance);
        if (l == nullptr) return GtmGetError() != 0 ? GtmGetError() : gtmCode(GTM_INTERNAL_ERROR);
        lists.push_back(l);
    }
    return 0;
}

}  // namespace

gtmReturnCode dataStorageQuery(Entry& query, EntryLst& answers) {
    std::vector<EntryLst*> lists;
    int rc = collect(query, lists);
    if (rc != 0) GtmForwardError("GetScopedHandle to DS");
    for (EntryLst* l : lists) {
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
        CleanEntryLst(l);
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
    std::vector<EntryLst*> lists;
    int rc = collect(query, lists);
    std::vector<Entry*> replies;
    for (EntryLst* l : lists) {
        l->reset();
        for (Entry* e; (e = (*l)++) != nullptr;) replies.push_back(e);
    }
    if (rc != 0) session.sendRespError(rc);
    else if (replies.empty()) session.sendRespError(gtmCode(GTM_EMPTY_ENTRY));
    else
        for (size_t i = 0; i < replies.size(); i++) session.sendGetResp(*replies[i], i + 1 < replies.size() ? 1 : 0);
    for (EntryLst* l : lists) CleanEntryLst(l);
    return rc;
}

int TMSDispatcher::handlerRecvGet(Entry* entry, TopoMgrSessionGtm* session) {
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
