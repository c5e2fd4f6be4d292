// The tables whose rows this map does not draw yet: arcs, simple
// connections and their underlying rows. Their rows are mirrored by the daemon all the
// same; here a removal still takes the object's symbols with it and a
// status change still reaches the symbols the object has.
#include "ArcMap.h"
#include "SconnMap.h"
#include "Symbol.h"
#include "ulArcMap.h"
#include "ulSconnMap.h"
#include "vadodebug.h"

namespace {
void notShown(const char* where) { Dbg(__FILE__, __LINE__, where, "Not shown on the map.", 1); }

nameBinding7603Type bindingOf(Entry* e) { return static_cast<nameBinding7603Type>(e->getNameBinding()); }
}  // namespace

ulSconn::ulSconn(Entry* e) : TableRow(e), protocol(bindingOf(e), "") {}
ulArc::ulArc(Entry* e) : TableRow(e), protocol(bindingOf(e), "", "") {}

ArcMap::ArcMap(Entry* e) : xArc(e) {}
ArcMap::~ArcMap() = default;
void ArcMap::changeMap() { notShown("ArcMap::changeMap"); }
void ArcMap::removeMap() { removeObject(objectId); }
void ArcMap::statusChangeMap() { statusChange(objectId, 1); }
void ArcMap::synchArcObject(QZwObjectId, QZwSubmapId, Symbol*, int) { notShown("ArcMap::synchArcObject"); }

SconnMap::SconnMap(Entry* e) : Sconn(e) {}
SconnMap::~SconnMap() = default;
void SconnMap::changeMap() { notShown("SconnMap::changeMap"); }
void SconnMap::removeMap() { removeObject(objectId); }
void SconnMap::statusChangeMap() { statusChange(objectId, 1); }
void SconnMap::synchSconnObject(QZwObjectId, QZwSubmapId, Symbol*, int) { notShown("SconnMap::synchSconnObject"); }

ulArcMap::ulArcMap(Entry* e) : ulArc(e) {}
ulArcMap::~ulArcMap() = default;
void ulArcMap::addMap() { notShown("ulArcMap::addMap"); }
void ulArcMap::changeMap() { notShown("ulArcMap::changeMap"); }
void ulArcMap::removeMap() { notShown("ulArcMap::removeMap"); }

ulSconnMap::ulSconnMap(Entry* e) : ulSconn(e) {}
ulSconnMap::~ulSconnMap() = default;
void ulSconnMap::addMap() { notShown("ulSconnMap::addMap"); }
void ulSconnMap::removeMap() { notShown("ulSconnMap::removeMap"); }

