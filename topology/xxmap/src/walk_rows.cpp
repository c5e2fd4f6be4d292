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

void WalkRows::iconCreated(QZwSubmapId submap, QZwObjectId obj) {
    if (current_ == nullptr || submap == 0) return;
    if (obj == 0) {
        current_->lastCreated_.erase(submap);
        return;
    }
    auto last = current_->lastCreated_.find(submap);
    if (last != current_->lastCreated_.end() && last->second != obj) {
        current_->previous_[Place(submap, obj)] = last->second;
        current_->following_[Place(submap, last->second)] = obj;
    }
    current_->lastCreated_[submap] = obj;
}

bool WalkRows::createdRightAfter(QZwSubmapId submap, QZwObjectId before, QZwObjectId obj) {
    if (current_ == nullptr || before == 0 || obj == 0 || before == obj) return false;
    auto found = current_->previous_.find(Place(submap, obj));
    return found != current_->previous_.end() && found->second == before;
}

void WalkRows::moved(QZwSubmapId submap, QZwObjectId after, QZwObjectId obj) {
    if (current_ == nullptr) return;
    // obj leaves its place between its neighbours, and after's follower is
    // after's no longer.
    for (QZwObjectId o : {obj, after}) {
        auto next = current_->following_.find(Place(submap, o));
        if (next != current_->following_.end()) {
            current_->previous_.erase(Place(submap, next->second));
            current_->following_.erase(next);
        }
    }
    auto prev = current_->previous_.find(Place(submap, obj));
    if (prev != current_->previous_.end()) {
        current_->following_.erase(Place(submap, prev->second));
        current_->previous_.erase(prev);
    }
    // A later icon of the submap follows whatever was created last, not obj.
    auto last = current_->lastCreated_.find(submap);
    if (last != current_->lastCreated_.end() && last->second == obj) current_->lastCreated_.erase(last);
}
