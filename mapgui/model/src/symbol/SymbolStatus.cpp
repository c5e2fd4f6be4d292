// A symbol's status: what its source gives, the change of source, the
// status an application sets with the acknowledgement rules, and the one
// place that stores, shows and announces a new status.
#include "appmgr/AppManager.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "model/Xbase.h"
#include "qzwdb.h"
#include "widgets/SubmapWin.h"
#include "SymbolInternal.h"

using symbolmodel::checkWritable;
using symbolmodel::forEachShadow;

int isValidStatus(int status) { return status >= statusMin && status <= statusMax ? 1 : 0; }

int isValidStatusSource(int source) { return source >= sourceObject && source <= sourceSymbol ? 1 : 0; }

namespace {

bool overrideAcknowledge() {
    return xbase != nullptr && xbase->resources() != nullptr && xbase->resources()->overrideAcknowledge;
}

int compoundSourceCount(MapObject* object) {
    int n = 0;
    if (object->symbols() == nullptr) return 0;
    MapSymbolListIter it(object->symbols());
    for (MapSymbol* s = it++; s != nullptr; s = it++)
        if (s->record_ != nullptr && s->record_->statusSource == sourceCompound) ++n;
    return n;
}

}  // namespace

int MapSymbol::defaultStatusSource() {
    return symbolType_ != nullptr ? symbolType_->defaultStatusSource() : sourceCompound;
}

int MapSymbol::setStatus() {
    if (mapObject_ == nullptr) return statusUnknown;
    if (mapObject_->status() == statusUnmanaged) return statusUnmanaged;
    if (mapObject_->status() == statusAcknowledged) return statusAcknowledged;
    switch (record_->statusSource) {
    case sourceObject:
        return static_cast<int>(mapObject_->status());
    case sourceCompound:
        // The only compound-source symbol of its object: nobody else has
        // brought the compound status up to date.
        if (compoundSourceCount(mapObject_) == 1) mapObject_->propagateCompoundStatus();
        return static_cast<int>(mapObject_->compoundStatus());
    case sourceSymbol:
        return statusUnknown;
    default:
        debugMessage("MapSymbol::setStatus: Invalid status source.\n");
        return statusUnknown;
    }
}

int MapSymbol::setStatusSource(int source, bool flush) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::setStatusSource", true) != 0) return -1;
    if (source == record_->statusSource) return 0;
    if (!isValidStatusSource(source)) {
        _QZwError = mapErrBadStatusSource;
        return -1;
    }
    record_->statusSource = source;
    setModified();
    if (mapObject_ != nullptr && !mapObject_->isUnmanaged()) {
        Map* m = map();
        m->beginBatchMode(1);
        changeStatus(setStatus(), true);
        m->endBatchMode(1);
    }
    if (flush) this->flush();
    forEachShadow(this, [source](MapSymbol* s) { s->setStatusSource(source, true); });
    return 0;
}

int MapSymbol::setSymbolStatus(int status) {
    _QZwError = 0;
    if (!isValidStatus(status) || status == statusUnmanaged) {
        _QZwError = mapErrBadSymbolStatus;
        return -1;
    }
    if (mapObject_ == nullptr) {
        _QZwError = mapErrNoObject;
        return -1;
    }
    if (mapObject_->isUnmanaged()) {
        _QZwError = mapErrObjectUnmanaged;
        return -1;
    }
    if (record_->statusSource != sourceSymbol) {
        _QZwError = mapErrSourceNotSymbol;
        return -1;
    }
    if (status == statusAcknowledged) {
        _QZwError = mapErrBadSymbolStatus;
        return -1;
    }
    if (!mapObject_->isAcknowledged() && record_->status != statusAcknowledged) {
        changeStatus(status, true);
    } else if (status == statusNormal && overrideAcknowledge()) {
        // A child submap that is not Normal keeps the acknowledgement while
        // some symbol of the object shows that compound status.
        Submap* child = mapObject_->childSubmap();
        bool keep = child != nullptr && child->compoundStatus() != statusNormal &&
                    compoundSourceCount(mapObject_) > 0;
        if (!keep) {
            changeStatus(statusNormal, true);
            mapObject_->setStatus(statusNormal);
        }
    } else {
        changeStatus(statusAcknowledged, true);
    }
    // The shadows show what the symbol shows now, not what was asked for.
    int shown = static_cast<int>(record_->status);
    forEachShadow(this, [shown](MapSymbol* s) { s->changeStatus(shown, true); });
    return 0;
}

void MapSymbol::changeStatus(int status, bool propagate) {
    if (isDeleted() || static_cast<unsigned int>(status) == record_->status) return;
    record_->status = static_cast<unsigned int>(status);
    setModified();
    if (submap_ != nullptr && submap_->window() != nullptr && windowHandle_ != 0)
        submap_->window()->setStatus(windowHandle_, status);
    if (propagate && submap_ != nullptr) submap_->propagateStatus();
    if (submap_ != nullptr && submap_->map_ != nullptr) submap_->map_->addStatusSymbol(this);
    flush();
}

void MapSymbol::acknowledge() { debugMessage("MapSymbol::acknowledge: Not implemented.\n"); }

void MapSymbol::unacknowledge() { debugMessage("MapSymbol::unacknowledge: Not implemented.\n"); }
