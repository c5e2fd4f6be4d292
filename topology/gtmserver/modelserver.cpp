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

// Whether a graph is a member of no other graph: the graphs a map shows at
// its root. One whose holders cannot be read is not shown.
bool topLevelGraph(Top* instance) {
    Vertex* v = instance != nullptr ? dynamic_cast<Vertex*>(instance) : nullptr;
    if (v == nullptr) return false;
    ObjectLstSet holders;
    bool top = v->handleLocalIsVertexOf(GET, holders) == HANDLER_DONE && holders.length() == 0;
    // The model lends the list.
    holders.restart();
    return top;
}

// What a get method made of a found instance: its replies, or none with a
// reason (nothing to answer for this instance, or a failure).
struct Got {
    EntryLst* list = nullptr;
    bool skipped = false;
};

// The get method of a found instance by its table and the query's kind;
// null where the model keeps no rows of the table.
Got getOne(gtmNotification n, tableIds t, Entry& index, Top* instance) {
    Got g;
    switch (t) {
        case vertexTableId:
            if (n == gtmSpecialGetMemberOf) g.list = Trap_Method::GetMemberOf(index, instance);
            else if (n == gtmGetDeleteable) g.list = Trap_Method::GetVertexDeleteable(index, instance);
            else if (n == gtmGetMemberOf) g.list = Trap_Method::GetVertexMemberOf(index, instance);
            else g.list = GetVertex(index, instance);
            break;
        case graphTableId:
            // A map shows at its root the graphs no other graph holds; the
            // others it reaches through their holders.
            if (n == gtmGetSynchGraphs) {
                if (topLevelGraph(instance)) g.list = GetGraph(index, instance);
                else g.skipped = true;
            } else if (n == gtmSpecialGetMemberOf) {
                g.list = Trap_Method::GetMemberOf(index, instance);
            } else if (n == gtmGetDeleteable) {
                g.list = GetGraphDeleteable(index, instance);
            } else if (n == gtmGetMemberOf) {
                g.list = Trap_Method::GetGraphMemberOf(index, instance);
            } else {
                g.list = GetGraph(index, instance);
            }
            break;
        case simpleConnTableId: g.list = GetSimpleConnection(index, instance); break;
        case arcTableId:
            if (n == gtmGetDeleteable) g.list = GetArcDeleteable(index, instance);
            else if (n == gtmGetMemberOf) g.list = Trap_Method::GetArcMemberOf(index, instance);
            else g.list = GetArc(index, instance);
            break;
        case membersTableId: g.list = GetMember(index, instance); break;
        case addGraphTableId: g.list = GetAddGraph(index, instance); break;
        case addMembersTableId: g.list = GetAddMember(index, instance); break;
        case maGraphTableId: g.list = GetMemberArc(index, instance); break;
        case aaGraphTableId: g.list = GetAttachedArc(index, instance); break;
        case sapTableId: g.list = GetSap(index, instance); break;
        case ulConnectionTableId: g.list = GetUnderlyingConnection(index, instance); break;
        case ulArcTableId: g.list = GetUlArc(index, instance); break;
        default: break;
    }
    return g;
}

// How a list table's query names one of the found object's rows: by the
// row's number (the bit and slot of it), else by what the row refers to
// (the bits that must all be there and the slots they give); whatever else
// the query carries does not reach the builder.
struct RowNaming {
    tableIds table;
    attributeBitmap numberBit;
    int numberSlot;
    attributeBitmap referenceBits;
    int firstSlot, lastSlot;
};

const RowNaming kRowNamings[] = {
    {ulConnectionTableId, 0x8, 3, 0, 0, -1},
    {ulArcTableId, 0x20, 5, 0, 0, -1},
    {membersTableId, 0x4, 2, 0x70, 4, 6},
    {maGraphTableId, 0x4, 2, 0x3F0, 4, 9},
    {aaGraphTableId, 0x4, 2, 0, 0, -1},
    {addGraphTableId, 0x4, 2, 0, 0, -1},
    {addMembersTableId, 0x4, 2, 0x700, 8, 10},
    {sapTableId, 0x4, 2, 0x18, 3, 4},
};

// The query's slots that name the row, in order; their number.
int namingSlots(tableIds t, attributeBitmap given, int out[ROW_SLOTS]) {
    for (const RowNaming& r : kRowNamings) {
        if (r.table != t) continue;
        if (given & r.numberBit) {
            out[0] = r.numberSlot;
            return 1;
        }
        if (r.referenceBits == 0 || (given & r.referenceBits) != r.referenceBits) return 0;
        int n = 0;
        for (int s = r.firstSlot; s <= r.lastSlot; s++) out[n++] = s;
        return n;
    }
    return 0;
}

// A list builder's request: the object the search found, with the query's
// slots that name one of its rows. Null when out of memory.
Entry* listRequest(Entry& query, Entry& index, int fathers) {
    Entry* req = new (std::nothrow) Entry;
    if (req == nullptr) return nullptr;
    tableIds t = query.getTableId();
    req->setTableId(t);
    // The found object's binding says which of its protocols are names.
    req->setNameBinding(index.getNameBinding());
    rowType& r = req->getRow();
    int picks[ROW_SLOTS];
    int m = namingSlots(t, query.getValidAttributes(), picks);
    dataType from[ROW_SLOTS];
    dataType own[ROW_SLOTS];
    // The plain values first: a type among them says what later slots hold.
    int nFound = gtmResolveSlots(t, index.getNameBinding(), index.getRow(), from);
    for (int s = 0; s < fathers && s < nFound; s++)
        if (!gtmIsStringKind(from[s])) r.slot[s] = index.getRow().slot[s];
    dataType asked[ROW_SLOTS];
    int nAsked = gtmResolveSlots(t, query.getNameBinding(), query.getRow(), asked);
    for (int i = 0; i < m; i++)
        if (picks[i] < nAsked && !gtmIsStringKind(asked[picks[i]])) r.slot[picks[i]] = query.getRow().slot[picks[i]];
    int nOwn = gtmResolveSlots(t, index.getNameBinding(), r, own);
    attributeBitmap mask = 0;
    bool whole = true;
    // A slot the request would hold otherwise than its source is left out
    // rather than read as what it is not.
    auto take = [&](int s, dataType kind, const gtmSlot& value) {
        if (s >= nOwn || gtmIsStringKind(own[s]) != gtmIsStringKind(kind)) return;
        mask |= gtmAttributeBit(t, s);
        if (!gtmIsStringKind(kind) || value.str == nullptr) return;
        r.slot[s].str = new (std::nothrow) OctetString(*value.str);
        whole = whole && r.slot[s].str != nullptr;
    };
    for (int s = 0; s < fathers && s < nFound; s++) take(s, from[s], index.getRow().slot[s]);
    for (int i = 0; i < m; i++) {
        int s = picks[i];
        if (s < nAsked && (query.getValidAttributes() & gtmAttributeBit(t, s)) != 0)
            take(s, asked[s], query.getRow().slot[s]);
    }
    req->setValidAttributes(mask);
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
        Got got = getOne(n, query.getTableId(), *request, instance);
        if (got.skipped) continue;
        EntryLst* l = got.list;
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
