// Status filters (the icons of a status hidden on one submap, the choice
// stored in the record) and the compound status that sums up a submap's
// symbols for its parent object and its navigation node.
#include <stdlib.h>

#include "classes/ViewNode.h"
#include "model/Exit.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

// Ties a status value to the bit that hides it in record_->state and to the name used in the debug
// message.
struct Filter {
    // A set bit means hidden, so a state with none of these bits shows every status.
    unsigned int hideBit;
    const char* name;
};

// Indexed by status value.
const Filter filters[] = {
    {0, nullptr},
    {submapHideUnknown, "showUnknown"},
    {submapHideNormal, "showNormal"},
    {submapHideMarginal, "showMarginal"},
    {submapHideCritical, "showCritical"},
    {submapHideUnmanaged, "showUnmanaged"},
    {submapHideAcknowledged, "showAcknowledged"},
    {submapHideUser1, "showUser1"},
    {submapHideUser2, "showUser2"},
    {submapHideUnreachable, "showUnreachable"},
};

}  // namespace

int Submap::showStatus(int status, bool show, bool write) {
    // The status is used as an index into filters, so the range is checked first. The row at index
    // 0 is a filler without bit or name.
    if (status < statusMin || status > statusMax) return -1;
    const Filter& f = filters[status];
    if (!map_->isOpen()) {
        debugMessage("Submap::%s: Map not open.\n", f.name);
        return -1;
    }
    // The stored bit says hidden while the argument says show, hence the comparison with 0.
    // Repeating the current choice returns without touching the record.
    bool shown = (record_->state & f.hideBit) == 0;
    if (shown == show) return 0;
    if (show)
        record_->state &= ~f.hideBit;
    else
        record_->state |= f.hideBit;
    setModified();
    if (write) writeIfModified();
    if (show)
        unhideSymbolsByStatus(status);
    else
        hideSymbolsByStatus(status);
    return 0;
}

int Submap::hideSymbolsByStatus(int status) {
    if (map_->isReadOnly()) {
        debugMessage("Submap::hideSymbolsByStatus: Map not read-write.\n");
        return -1;
    }
    // In batch mode layout() and propagateStatus() just mark the submap, so many hides lead to one
    // round of work later. The number passed here must match the one given to endBatchMode.
    map_->beginBatchMode(6);
    bool any = false;
    for (MapSymbol* s : symbolsOf(symbols_)) {
        if (s->isHidden() || isConnection(s) || static_cast<int>(s->status()) != status) continue;
        s->hide();
        any = true;
    }
    if (any) updateTitle();
    map_->endBatchMode(6);
    return 0;
}

int Submap::unhideSymbolsByStatus(int status) {
    if (map_->isReadOnly()) {
        debugMessage("Submap::unhideSymbolsByStatus: Map not read-write.\n");
        return -1;
    }
    map_->beginBatchMode(7);
    bool any = false;
    for (MapSymbol* s : symbolsOf(symbols_)) {
        // Selects by current status and hidden state alone, so an icon of this status that was
        // hidden for another reason is shown too.
        if (!s->isHidden() || isConnection(s) || static_cast<int>(s->status()) != status) continue;
        s->unhide();
        any = true;
    }
    if (any) updateTitle();
    map_->endBatchMode(7);
    return 0;
}

int Submap::getStatusCounts(int* normal, int* marginal, int* critical, int* user1, int* unreachable) {
    int n = 0, m = 0, c = 0, u1 = 0, un = 0, acknowledged = 0;
    bool metaConn = record_->policy == policyMetaConn;
    for (MapSymbol* s : symbolsOf(symbols_)) {
        if (s->isHidden()) continue;
        // The end symbols of a meta-connection stand for symbols elsewhere.
        if (metaConn && isIcon(s) && s->connections() != nullptr && !s->connections()->isEmpty()) continue;
        int status = static_cast<int>(s->status());
        switch (status) {
        case statusNormal: ++n; break;
        case statusMarginal: ++m; break;
        case statusCritical:
        // The second user status has no count of its own and weighs as critical.
        case statusUser2: ++c; break;
        case statusAcknowledged: ++acknowledged; break;
        case statusUser1: ++u1; break;
        case statusUnreachable: ++un; break;
        // These two enter no count, so a submap holding nothing else returns a total of 0.
        case statusUnknown:
        case statusUnmanaged: break;
        default: debugMessage("Submap::getStatusCounts: Invalid status %d.\n", status); break;
        }
    }
    // Acknowledged symbols pass as normal unless something is unreachable. Two normal and one
    // acknowledged give 3 normal; with one unreachable added, normal stays 2 and the total is
    // still 3.
    if (un == 0) n += acknowledged;
    if (normal != nullptr) *normal = n;
    if (marginal != nullptr) *marginal = m;
    if (critical != nullptr) *critical = c;
    if (user1 != nullptr) *user1 = u1;
    if (unreachable != nullptr) *unreachable = un;
    return n + m + c + u1 + un;
}

int Submap::compoundStatus() {
    int normal = 0, marginal = 0, critical = 0, user1 = 0, unreachable = 0;
    int scheme = map_->statusScheme();
    if (scheme < 1 || scheme > 3) {
        debugMessage("Submap::compoundStatus: Invalid propagation scheme.\n");
        return statusUnknown;
    }
    int total = getStatusCounts(&normal, &marginal, &critical, &user1, &unreachable);
    // Tested before the environment switch below, so a submap whose counted symbols are all
    // unreachable reports that under any scheme.
    if (total != 0 && total == unreachable) return statusUnreachable;
    // The variable's presence is what counts, whatever its value. Scheme 3 needs no reset, as its
    // percentage leaves unreachable symbols out.
    if (scheme != 3 && getenv("QZW_NO_UNREACHABLE_PROPAGATION") != nullptr) unreachable = 0;
    if (scheme == 1) {
        if (normal == 0 && marginal == 0 && critical == 0 && user1 == 0) return statusUnknown;
        if (marginal == 0 && critical == 0 && unreachable == 0 && normal >= 1) return statusNormal;
        // Critical needs the absence of normal symbols: one critical and one marginal give
        // critical, while one critical and one normal fall through to marginal.
        if (critical >= 1 && normal == 0) return statusCritical;
        if (user1 >= 1 && normal + marginal + critical == 0) return statusUser1;
        return statusMarginal;
    }
    if (scheme == 2) {
        // Scheme 2 takes the worst status present, with unreachable weighing as marginal. One
        // critical among fifty normal symbols is enough for critical.
        if (critical != 0) return statusCritical;
        if (marginal != 0) return statusMarginal;
        if (unreachable != 0) return statusMarginal;
        if (normal != 0) return statusNormal;
        if (user1 != 0) return statusUser1;
        return statusUnknown;
    }
    int n = normal + marginal + critical;
    // The fraction is cut off: 1 marginal among 3 gives 33. Symbols in the first user status are
    // not part of n, and an n of 0 gives 0 percent instead of a division by zero.
    int percent = n == 0 ? 0 : static_cast<int>(static_cast<double>(critical + marginal) / n * 100.0);
    // The critical threshold is asked first, so it wins when the percentage reaches both.
    if (percent >= map_->criticalThreshold()) return statusCritical;
    if (percent >= map_->marginalThreshold()) return statusMarginal;
    if (normal != 0) return statusNormal;
    return statusUnknown;
}

void Submap::markStatusPending() {
    setStatusPending();
    map_->addChangedSubmap(this);
}

void Submap::propagateStatus() {
    if (map_->isBatchMode()) {
        // The pending flag stays set until a call outside batch mode reaches the end of this
        // method.
        markStatusPending();
        return;
    }
    if (parentObject_ != nullptr) {
        parentObject_->propagateCompoundStatus();
        if (viewNode_ != nullptr) {
            // This is the fallback for the node; a symbol of the parent object on the parent
            // submap may replace it below, according to its status source.
            viewNode_->setStatus(static_cast<int>(parentObject_->compoundStatus()));
            for (MapSymbol* s : symbolsOf(parentObject_->symbols())) {
                if (parentSubmap_ == nullptr || s->submap_ != parentSubmap_) continue;
                switch (s->statusSource()) {
                case sourceObject: viewNode_->setStatus(static_cast<int>(parentObject_->status())); break;
                case sourceCompound: viewNode_->setStatus(static_cast<int>(parentObject_->compoundStatus())); break;
                case sourceSymbol: viewNode_->setStatus(static_cast<int>(s->status())); break;
                default: break;
                }
                // The first symbol found on the parent submap decides; later ones there are not
                // looked at.
                break;
            }
        }
    } else if (viewNode_ != nullptr) {
        viewNode_->setStatus(compoundStatus());
    }
    clearStatusPending();
}
