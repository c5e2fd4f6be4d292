// What the map's source files share: the bits of the model records they read
// straight from the records (the same tests as the records' accessors), and
// the one loop that hands an event to every interested application.
#pragma once

#include <functional>

#include "layout/MapDbRecords.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"

class App;

namespace mapmodel {

inline bool objectLoaded(const MapObject* o) {
    return o != nullptr && o->record_ != nullptr && (o->record_->state & objectPlaceholder) == 0;
}
inline QZwObjectId objectIdOf(const MapObject* o) { return o != nullptr && o->record_ ? o->record_->objectId : 0; }
inline unsigned objectStatusOf(const MapObject* o) { return o != nullptr && o->record_ ? o->record_->status : 0; }

inline bool submapValid(const Submap* s) {
    return s != nullptr && s->record_ != nullptr && (s->record_->state & submapInvalid) == 0;
}
inline unsigned submapIdOf(const Submap* s) { return s != nullptr && s->record_ ? s->record_->submapId : 0; }
inline unsigned submapState(const Submap* s) { return s != nullptr && s->record_ ? s->record_->state : 0; }
inline int submapPolicy(const Submap* s) { return s != nullptr && s->record_ ? s->record_->policy : 0; }
inline int submapStyle(const Submap* s) { return s != nullptr && s->record_ ? s->record_->layoutStyle : 0; }

inline bool symbolValid(const MapSymbol* s) {
    return s != nullptr && s->record_ != nullptr && (s->record_->state & symbolInvalid) == 0;
}
inline unsigned symbolState(const MapSymbol* s) { return s != nullptr && s->record_ ? s->record_->state : 0; }
inline bool isSymbolHidden(const MapSymbol* s) { return (symbolState(s) & ::symbolHidden) != 0; }
inline bool symbolDetached(const MapSymbol* s) {
    return s == nullptr || s->record_ == nullptr || s->record_->symbolId == 0 || s->record_->submapId == 0;
}
inline bool symbolIsConn(const MapSymbol* s) {
    return s != nullptr && s->record_ != nullptr && s->record_->variety == varietyConnection;
}

// True when the application manager exists and some application wants the
// kind.
bool interested(int kind);
// Calls send for each registered application whose interest in the kind is
// not zero.
void forEachInterestedApp(int kind, const std::function<void(App*)>& send);

}  // namespace mapmodel
