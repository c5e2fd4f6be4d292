#include "walk_rows.h"

#include "XXMap.h"
#include "vadodebug.h"
#include "zrotsession.h"

WalkRows* WalkRows::current_ = nullptr;

WalkRows::WalkRows() : outer_(current_ == nullptr) {
    if (outer_) current_ = this;
}

WalkRows::~WalkRows() {
    if (outer_) current_ = nullptr;
}

namespace {
std::string key(const OctetString* s) {
    if (s == nullptr || s->getStrPtr() == nullptr) return std::string();
    return std::string(s->getStrPtr(), static_cast<size_t>(s->getLen()));
}
}  // namespace

// One get of the vertex table scoped by the protocol alone: every vertex of
// it, indexed by name. A failed get leaves the scope empty, and each member
// then asks for its own row.
WalkRows::Scope& WalkRows::vertices(vertexProtocol7603Type protocol) {
    Scope& s = vertices_[static_cast<int>(protocol)];
    if (s.answered) return s;
    s.answered = true;
    if (XXMap::topoTable == nullptr) return s;
    Entry q;
    q.setTableId(vertexTableId);
    q.setNotifId(gtmGet);
    q.setNameBinding(_VERTEX_NAME_BINDING);
    q.setValidAttributes(0x1);
    q.getRow().vertexEntry.vertexProtocol = protocol;
    if (XXMap::topoTable->queryEntry(q, s.rows, gtmQueryTable) != 0) {
        GtmDebugLog(__FILE__, __LINE__);
        s.rows.freeUp();
        return s;
    }
    s.rows.reset();
    for (Entry* e; (e = s.rows++) != nullptr;) {
        const vertexEntryType& v = e->getRow().vertexEntry;
        if (e->getTableId() == vertexTableId && v.vertexProtocol == protocol)
            s.byName.emplace(key(v.vertexName), e);
    }
    return s;
}

Entry* WalkRows::vertex(const Protocol& protocol, OctetString* name, EntryLst& own) {
    if (current_ != nullptr) {
        Scope& s = current_->vertices(static_cast<vertexProtocol7603Type>(protocol));
        auto found = s.byName.find(key(name));
        if (found != s.byName.end()) return found->second;
    }
    protocol.QueryEntry(own, name, XXMap::topoTable);
    own.reset();
    return own();
}
