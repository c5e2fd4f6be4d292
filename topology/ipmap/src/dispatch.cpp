// The daemon's dispatch of one notification to the row of its table.
#include <memory>
#include <new>

#include "GTMNotify.h"
#include "Graph.h"
#include "Member.h"
#include "NotifySemaphore.h"
#include "Sap.h"
#include "Sconn.h"
#include "vadodebug.h"
#include "xVertex.h"

namespace {

// Building the row already does its lookups and may refuse the entry. Null means an unknown table
// or, through nothrow, no memory.
std::unique_ptr<TableRow> makeRow(Entry* e) {
    switch (e->getTableId()) {
    case vertexTableId: return std::unique_ptr<TableRow>(new (std::nothrow) xVertex(e));
    case simpleConnTableId: return std::unique_ptr<TableRow>(new (std::nothrow) Sconn(e));
    case arcTableId: return std::unique_ptr<TableRow>(new (std::nothrow) xArc(e));
    case sapTableId: return std::unique_ptr<TableRow>(new (std::nothrow) Sap(e));
    case graphTableId: return std::unique_ptr<TableRow>(new (std::nothrow) Graph(e));
    case membersTableId: return std::unique_ptr<TableRow>(new (std::nothrow) Member(e));
    default: return nullptr;
    }
}

// Keep this list equal to the cases of makeRow: a table missing here is dropped silently, and one
// only here is reported as not processed.
bool handled(tableIds t) { return t == vertexTableId || t == simpleConnTableId || t == arcTableId || t == graphTableId ||
           t == membersTableId || t == sapTableId; }

}  // namespace

void GTMNotifyToRow(Entry* entry) {
    static const char* const fn = "GTMNotifyToRow";
    if (entry == nullptr) {
        Dbg(__FILE__, __LINE__, fn, "Received a NULL notification from dadi.", 4);
        return;
    }
    // Clears any earlier result, so that a -1 seen by refused below comes from this row's
    // constructor.
    entry->setApplVarId(0);
    if (entry->getTableId() == aaGraphTableId) {
        Dbg(__FILE__, __LINE__, fn, "Attached Arc table not supported.", 2);
        return;
    }
    if (!handled(entry->getTableId())) return;
    // The daemon holds the semaphore from the row's lookup to its last write:
    // the map application edits the same list fields.
    if (_isGTM && !holdNotifySemaphore()) {
        Dbg(__FILE__, __LINE__, fn, "Error in semaphore handling", 4);
        entry->setApplVarId(static_cast<uint32_t>(-1));
        return;
    }
    {
        // The inner scope destroys the row before the semaphore is released, so its destructor
        // still runs under the hold.
        std::unique_ptr<TableRow> row = makeRow(entry);
        if (row == nullptr)
            Dbg(__FILE__, __LINE__, fn, "Could not process a notification from dadi.", 4);
        else if (!refused(entry))
            row->process();
    }
    // Reached by refused and failed rows too, which keeps hold and release paired. A failed
    // release is only logged and leaves the entry's result alone.
    if (_isGTM && !releaseNotifySemaphore()) Dbg(__FILE__, __LINE__, fn, "Error in semaphore handling", 4);
}
