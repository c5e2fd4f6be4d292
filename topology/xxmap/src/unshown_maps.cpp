// The tables whose rows this map does not draw yet: member arcs,
// additional information and SAPs. Their rows are mirrored by the daemon all the
// same; here a removal still takes the object's symbols with it and a
// status change still reaches the symbols the object has.
#include "MemberArcMap.h"
#include "SapMap.h"
#include "aGraphMap.h"
#include "aMemberMap.h"
#include "vadodebug.h"

namespace {
void notShown(const char* where) { Dbg(__FILE__, __LINE__, where, "Not shown on the map.", 1); }

nameBinding7603Type bindingOf(Entry* e) { return static_cast<nameBinding7603Type>(e->getNameBinding()); }
}  // namespace

MemberArc::MemberArc(Entry* e) : TableRow(e), arcProtocol(bindingOf(e), "", "") {}

MemberArcMap::MemberArcMap(Entry* e) : MemberArc(e) {}
MemberArcMap::~MemberArcMap() = default;
void MemberArcMap::addMap() { notShown("MemberArcMap::addMap"); }
void MemberArcMap::changeMap() { notShown("MemberArcMap::changeMap"); }
void MemberArcMap::removeMap() { notShown("MemberArcMap::removeMap"); }

aGraphMap::aGraphMap(Entry* e) : TableRow(e) {}
aGraphMap::~aGraphMap() = default;
void aGraphMap::addMap() { notShown("aGraphMap::addMap"); }
void aGraphMap::changeMap() { notShown("aGraphMap::changeMap"); }
void aGraphMap::removeMap() { notShown("aGraphMap::removeMap"); }

aMemberMap::aMemberMap(Entry* e) : TableRow(e) {}
aMemberMap::~aMemberMap() = default;
void aMemberMap::addMap() { notShown("aMemberMap::addMap"); }
void aMemberMap::changeMap() { notShown("aMemberMap::changeMap"); }

SapMap::SapMap(Entry* e) : Sap(e) {}
SapMap::~SapMap() = default;
void SapMap::addMap() { notShown("SapMap::addMap"); }
void SapMap::removeMap() { notShown("SapMap::removeMap"); }
