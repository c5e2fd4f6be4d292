#include <new>

#include "gtmdatastorage.h"
#include "gtmgetreply.h"
#include "gtmgetscoped.h"
#include "gtmnametree.h"
#include "gtmtrapmethod.h"
#include "zrotgtm.h"

namespace {

struct TableRows {
    tableIds table;
    EntryLst* (*get)(Entry& request, Top* instance);
};

// The tables the model holds rows of, ends before what names them: the
// objects, then the lists of an object that name others.
const TableRows kTables[] = {
    {vertexTableId, GetVertex},
    {graphTableId, GetGraph},
    {simpleConnTableId, GetSimpleConnection},
    {arcTableId, GetArc},
    {membersTableId, GetMember},
    {addGraphTableId, GetAddGraph},
    {addMembersTableId, GetAddMember},
    {sapTableId, GetSap},
    {ulConnectionTableId, GetUnderlyingConnection},
    {ulArcTableId, GetUlArc},
    {maGraphTableId, GetMemberArc},
    {aaGraphTableId, GetAttachedArc},
};

// Applies one stored update; a row the model refuses is left out of the
// model, not a reason to stop the load.
void apply(Entry& e, long& applied, void (*sendNotif)()) {
    GtmError(0, "");
    if (TrapToMethod(e) != 0) GtmForwardError(" DataStorage::retrieveDb");
    if (++applied % 100 == 0 && sendNotif != nullptr) sendNotif();
}

}  // namespace

int modelRows(EntryLst& rows) {
    const char* label = " DataStorage::flushDb";
    for (const TableRows& t : kTables) {
        Entry request;
        request.setTableId(t.table);
        request.setNotifId(gtmGet);
        request.setValidAttributes(0);
        GetScoped search(&_rootName);
        Entry* index = nullptr;
        Top* instance = nullptr;
        for (search.first(request, index, instance); index != nullptr; search.next(index, instance)) {
            index->setNotifId(gtmCreate);
            GtmError(0, "");
            EntryLst* replies = t.get(*index, instance);
            // An object without rows of a list table may give no list.
            if (replies == nullptr && GtmGetError() == 0) continue;
            if (replies == nullptr) {
                GtmForwardError(label);
                return GtmGetError() != 0 ? GtmGetError() : gtmCode(GTM_MEMORY_ERROR);
            }
            // The replies move to the rows list, which needs no memory.
            rows.appendLst(*replies);
            delete replies;
        }
    }
    return 0;
}

int flushDb(DataStorage& storage) {
    EntryLst* rows = new (std::nothrow) EntryLst;
    if (rows == nullptr) {
        GtmError(gtmCode(GTM_MEMORY_ERROR), " DataStorage::flushDb");
        return gtmCode(GTM_MEMORY_ERROR);
    }
    int rc = modelRows(*rows);
    if (rc == 0) rc = storage.dataWrite(*rows);
    if (rc != 0) GtmForwardError(" DataStorage::flushDb");
    CleanEntryLst(rows);
    return rc;
}

namespace {

// Each record applied as soon as it is read: the file is never held whole
// as entries, and one entry's memory serves every record.
class ApplySink : public RecordSink {
public:
    ApplySink(bool j, long& a, void (*s)()) : journal(j), applied(a), sendNotif(s) {}
    bool take(Entry*& e) override {
        if (!journal) e->setNotifId(gtmCreate);
        apply(*e, applied, sendNotif);
        return true;
    }

private:
    bool journal;
    long& applied;
    void (*sendNotif)();
};

}  // namespace

int retrieveDb(DataStorage& storage, void (*sendNotif)()) {
    long applied = 0;
    int rc = 0;
    for (bool journal : {false, true}) {
        ApplySink sink(journal, applied, sendNotif);
        int read = storage.dataRetrieve(journal, sink);
        // A file that stopped early still gives what came before the stop.
        if (read != 0) {
            GtmForwardError(" DataStorage::retrieveDb");
            rc = read;
        }
    }
    if (sendNotif != nullptr) sendNotif();
    // What the journal told, or a tail that was dropped, is folded into a
    // new file now: later records are never appended after a torn one.
    if (rc != 0 || storage.journalBytes() > 0) {
        int w = flushDb(storage);
        if (w != 0) return w;
    }
    return rc;
}
