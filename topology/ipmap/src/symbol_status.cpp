// The statuses a view shows: on the object or per symbol, the queued
// requests kept in step, a box's status from its members'.
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Symbol.h"
#include "TableRow.h"
#include "symbol_queue.h"
#include "vadodebug.h"
#include "vadoprotocol.h"
#include "zrotentry.h"
#include "zrotgtm.h"

namespace {

const char* const statusClass = "Symbol::status";

void trace(const char* text) {
    if (GtmTraceFlag) Dbg(__FILE__, __LINE__, statusClass, text, 1);
}


// A null list stops the work even when cells are pending, while an empty list lets it go on as
// long as one cell is there, so a view with queued requests alone is still served.
bool nothingToDo(const Symbol& v) { return v.symbols == nullptr || (v.symbols->count == 0 && v.pending.length() == 0); }

bool readWrite() { return Map::mapInfo != nullptr && Map::mapInfo->permissions == 2; }

}  // namespace

void Symbol::updateStatus() {
    if (nothingToDo(*this)) return;
    if (statusFieldId == 0) {
        Dbg(__FILE__, __LINE__, "Symbol::updateStatus", "Status field id not specified.", 4);
        return;
    }
    // A negative read leaves before the symbols, the queued requests or the object are touched.
    int status = oGetEnumField(objectId, statusFieldId);
    if (status < 0) return;
    // A vertex goes per symbol whatever PropagatePerProtocol says, and a graph that is no vertex
    // goes to the object call below. The rest follow the flag: an arc gets its status per symbol
    // with the flag on, on the object with it off.
    if (oGetBoolField(objectId, isVertex_index) == 1 ||
        (oGetBoolField(objectId, isGraph_index) != 1 && PropagatePerProtocol)) {
        setStatus(status);
        setPendingStatus(status);
        return;
    }
    if (readWrite() &&
        (oGetBoolField(objectId, isArc_index) == 1 || oGetBoolField(objectId, isSimpleConnection_index) == 1))
        setStatusSource(1);
    char text[128];
    snprintf(text, sizeof text, "setting object status oid=%u status=%d", objectId, status);
    trace(text);
    if (QZwSetStatusOnObject(mapInfo, objectId, status) < 0) QZwDebug(__FILE__, __LINE__);
}

namespace {

// The statuses held back while a batch is open, in the order they were set,
// and where each symbol's stands: a symbol set twice keeps its place with
// the later status.
struct StatusBatch {
    // Counts nested begins. The statuses wait until the outermost end brings it back to 0.
    int depth = 0;
    std::vector<QZwSymbolStatus> items;
    // Holds positions in items, so the two must be filled and emptied together.
    std::unordered_map<QZwSymbolId, size_t> at;
};

// One batch serves the whole process, so statuses set through different views between a begin and
// its end go out in one call.
StatusBatch& statusBatch() {
    static StatusBatch b;
    return b;
}

void sendStatuses(const std::vector<QZwSymbolStatus>& batch) {
    if (GtmTraceFlag) {
        std::string text = "calling  QZwSetStatusOnSymbols()\n";
        for (const QZwSymbolStatus& b : batch) {
            // Bounds the trace text and not the batch: at 449 characters one more line of at most
            // 63 still fits, then the loop stops.
            if (text.size() >= 450) break;
            char line[64];
            snprintf(line, sizeof line, "oid=%u, status=%d\n", b.symbol_id, b.status);
            text += line;
        }
        trace(text.c_str());
    }
    if (batch.empty()) return;
    // The list borrows the vector's storage for the length of the call, so it is not freed here.
    QZwSymbolStatusList l{static_cast<int>(batch.size()), const_cast<QZwSymbolStatus*>(batch.data())};
    QZwErrorList* r = QZwSetStatusOnSymbols(Map::mapInfo, &l);
    if (r == nullptr || r->result < 0) {
        char text[96];
        snprintf(text, sizeof text, "QZwSetStatusOnSymbols failed. statusList.count=%d", l.count);
        trace(text);
        QZwDebug(__FILE__, __LINE__);
    }
    if (r != nullptr) QZwFreeErrorList(r);
}

}  // namespace

void Symbol::beginStatusBatch() { ++statusBatch().depth; }

void Symbol::endStatusBatch() {
    StatusBatch& b = statusBatch();
    // An end without a begin is ignored. With two begins open, the first end takes the depth from
    // 2 to 1 and returns, and the second reaches 0 and sends.
    if (b.depth == 0 || --b.depth > 0) return;
    std::vector<QZwSymbolStatus> items;
    // Emptied together with the index before sending; a position left in the index would point
    // past the end of items in the next batch.
    items.swap(b.items);
    b.at.clear();
    if (!items.empty()) sendStatuses(items);
}

void Symbol::setStatus(int status) {
    if (nothingToDo(*this)) return;
    StatusBatch& held = statusBatch();
    const bool holding = held.depth > 0;
    std::vector<QZwSymbolStatus> batch;
    for (int i = 0; i < symbols->count; ++i) {
        const QZwSymbolInfo& s = symbols->symbols[i];
        if (s.symbol_id == 0) continue;
        // A status held back is the one the symbol is going to show.
        auto waiting = holding ? held.at.find(s.symbol_id) : held.at.end();
        // With a loaded status of 1 and a held 4, a new 1 must replace the 4. Compared with the
        // loaded status it would be skipped and the 4 sent.
        const int current = waiting != held.at.end() ? held.items[waiting->second].status : s.symbol_status;
        if (current == status) continue;
        char text[128];
        snprintf(text, sizeof text, "setting object status source oid=%u source=%d", s.symbol_id, 3);
        trace(text);
        // The source is set at once, even while statuses are held back. If that fails, the symbol
        // gets no new status.
        if (readWrite() && s.status_source != 3 && QZwSetSymbolStatusSource(mapInfo, s.symbol_id, 3) < 0) {
            QZwDebug(__FILE__, __LINE__);
            continue;
        }
        if (!holding) {
            batch.push_back(QZwSymbolStatus{s.symbol_id, status, 0});
        } else if (waiting != held.at.end()) {
            held.items[waiting->second].status = status;
        } else {
            // The size is taken before the append, so it is the position the new item gets: with
            // two items held, the third stands at 2.
            held.at[s.symbol_id] = held.items.size();
            held.items.push_back(QZwSymbolStatus{s.symbol_id, status, 0});
        }
    }
    if (!holding) sendStatuses(batch);
}

// Queued requests have no symbol id to send a status for, so it is written into their creation
// data.
void Symbol::setPendingStatus(int status) {
    if (nothingToDo(*this)) return;
    for (QueuedRequest* r : queuedRequestsOf(*this)) r->info.status = status;
}

void Symbol::setStatusSource(int source) {
    if (nothingToDo(*this)) return;
    if (source < 1 || source > 3) {
        Dbg(__FILE__, __LINE__, "Symbol::setStatusSource", "Illegal status source.", 4);
        return;
    }
    for (int i = 0; i < symbols->count; ++i) {
        const QZwSymbolInfo& s = symbols->symbols[i];
        // A failing symbol is logged and the loop goes on; the queued requests below get the
        // source regardless.
        if (s.symbol_id != 0 && s.status_source != source && QZwSetSymbolStatusSource(mapInfo, s.symbol_id, source) < 0)
            QZwDebug(__FILE__, __LINE__);
    }
    for (QueuedRequest* r : queuedRequestsOf(*this)) r->info.status_source = source;
}

void Symbol::setBoxStatus(int status) {
    if (nothingToDo(*this)) return;
    if (oGetBoolField(objectId, isVertex_index) == 1 || oGetBoolField(objectId, isBox_index) != 1 ||
        !PropagatePerProtocol)
        return;
    setStatus(status);
    setPendingStatus(status);
}

namespace {

// Down outweighs critical, critical marginal; anything else is normal.
int compoundStatus(const std::vector<int>& statuses) {
    // The flags are gathered over the whole list, so order does not matter: 2, 3, 8 gives 4, and
    // 2, 3 gives 3. An empty list gives 1.
    bool down = false, critical = false, marginal = false;
    for (int s : statuses) {
        down = down || s == 4 || s == 8;
        critical = critical || s == 3;
        marginal = marginal || s == 2 || s == 6 || s == 7;
    }
    return down ? 4 : critical ? 3 : marginal ? 2 : 1;
}

}  // namespace

void Symbol::setStatusFromMembers(EntryLst* members) {
    if (nothingToDo(*this) || !PropagatePerProtocol || members == nullptr) return;
    std::vector<int> statuses;
    // Walks the caller's list with its own position, so it is rewound first.
    members->reset();
    for (Entry* e; (e = (*members)++) != nullptr;) {
        membersEntryType& row = e->getRow().membersEntry;
        Protocol p(static_cast<nameBinding7603Type>(1), row.memberComponentProtocol);
        QZwObjectId member = Find(p, octetStringText(row.memberComponentName, "", 1));
        // Members not found do not count; if none is found, the box gets status 1.
        if (member == 0) continue;
        statuses.push_back(oGetEnumField(member, null_index, p.StatusFieldName()));
    }
    int status = compoundStatus(statuses);
    setStatus(status);
    setPendingStatus(status);
}
