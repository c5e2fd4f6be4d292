// Changes of a view's symbols: those on the map at once, its queued
// requests edited or cancelled so that the change travels with the flush.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Symbol.h"
#include "symbol_queue.h"
#include "vadodebug.h"

namespace {

bool sameText(const char* a, const char* b) { return strcmp(a != nullptr ? a : "", b != nullptr ? b : "") == 0; }

void deleteIds(const std::vector<QZwSymbolId>& ids) {
    if (ids.empty()) return;
    QZwSymbolIdList l{static_cast<int>(ids.size()), const_cast<QZwSymbolId*>(ids.data())};
    if (QZwDeleteSymbols(Map::mapInfo, &l) < 0) QZwDebug(__FILE__, __LINE__);
}

// The new coordinates of a position: a value below 0 (below 1 for a size)
// keeps the current one, or the default where the symbol had none.
struct Move {
    int x, y, width, height;
    bool changes(const QZwSymbolPosition* p) const {
        if (p == nullptr || p->placement != 1) return true;
        return (x >= 0 && x != p->un.coords.x) || (y >= 0 && y != p->un.coords.y) ||
               (width > 0 && width != p->un.coords.width) || (height > 0 && height != p->un.coords.height);
    }
    QZwSymbolPosition applied(const QZwSymbolPosition* p) const {
        bool coords = p != nullptr && p->placement == 1;
        QZwSymbolPosition n{};
        n.placement = 1;
        n.un.coords.x = x >= 0 ? x : coords ? p->un.coords.x : 0;
        n.un.coords.y = y >= 0 ? y : coords ? p->un.coords.y : 0;
        n.un.coords.width = width > 0 ? width : coords ? p->un.coords.width : 1000;
        n.un.coords.height = height > 0 ? height : coords ? p->un.coords.height : 1000;
        return n;
    }
};

}  // namespace

void Symbol::deleteSymbols() {
    deleteMapSymbols();
    cancelPending();
}

void Symbol::deleteMapSymbols() {
    std::vector<QZwSymbolId> ids;
    for (int i = 0; symbols != nullptr && i < symbols->count; ++i) {
        QZwSymbolId id = symbols->symbols[i].symbol_id;
        if (id == 0) continue;
        removeFromSymbolList(id);
        ids.push_back(id);
    }
    deleteIds(ids);
}

void Symbol::cancelPending() {
    for (QueuedRequest* r : queuedRequestsOf(*this)) r->cancel();
    ObjectLstIter it(pending);
    for (void* p; (p = it++) != nullptr;) delete static_cast<int*>(p);
    pending.clearList();
}

namespace {

// Whether another connection on the submap, shown or queued, still ends at
// the symbol.
bool endStillUsed(QZwSymbolId end, QZwSymbolId self, QZwSubmapId submap) {
    QZwSymbolList* l = QZwListSymbols(Map::mapInfo, submap, 7, XXMap::appName());
    // Unknown is kept: a symbol deleted wrongly is lost, one kept wrongly
    // only waits for the next synchronisation.
    if (l == nullptr) return true;
    bool used = false;
    for (int i = 0; i < l->count && !used; ++i) {
        const QZwSymbolInfo& s = l->symbols[i];
        used = s.symbol_variety == 2 && s.symbol_id != self &&
               (s.var_un.conninfo.endpoint1_id == end || s.var_un.conninfo.endpoint2_id == end);
    }
    QZwFreeSymbolList(l);
    for (auto& r : symbolqueue::requests()) {
        if (used) break;
        if (!r->isConnection() || !r->live() || r->submap() != submap) continue;
        const auto& e = r->info.sc_var_un.endpoints;
        used = (e.endpoint1_name_style == 1 && e.un_endpoint1.symbol_id == end) ||
               (e.endpoint2_name_style == 1 && e.un_endpoint2.symbol_id == end);
    }
    return used;
}

bool queuedEndStillUsed(int index) {
    for (auto& r : symbolqueue::requests())
        if (r->isConnection() && r->live() && (r->endIndex(1) == index || r->endIndex(2) == index)) return true;
    return false;
}

}  // namespace

void Symbol::deleteConnection(bool keepSharedEnds) {
    QZwSymbolId self = 0;
    QZwSubmapId submap = 0;
    QZwSymbolId endIds[2] = {0, 0};
    int endIndexes[2] = {-1, -1};
    if (!symbolListEmpty()) {
        const QZwSymbolInfo& c = symbols->symbols[0];
        self = c.symbol_id;
        submap = c.submap_id;
        endIds[0] = c.var_un.conninfo.endpoint1_id;
        endIds[1] = c.var_un.conninfo.endpoint2_id;
    } else {
        std::vector<QueuedRequest*> mine = queuedRequestsOf(*this);
        if (mine.empty()) return;
        QueuedRequest* r = mine.front();
        r->cancel();
        submap = r->submap();
        const auto& e = r->info.sc_var_un.endpoints;
        for (int which = 0; which < 2; ++which) {
            endIndexes[which] = r->endIndex(which + 1);
            if (endIndexes[which] == -1)
                endIds[which] = which == 0 ? e.un_endpoint1.symbol_id : e.un_endpoint2.symbol_id;
        }
    }
    std::vector<QZwSymbolId> ids;
    if (self != 0) ids.push_back(self);
    for (QZwSymbolId end : endIds)
        if (end != 0 && (!keepSharedEnds || !endStillUsed(end, self, submap))) ids.push_back(end);
    deleteIds(ids);
    for (int index : endIndexes)
        if (index >= 0 && (!keepSharedEnds || !queuedEndStillUsed(index)))
            if (QueuedRequest* r = symbolqueue::at(index)) r->cancel();
}

void Symbol::setSymbolType(const char* type) {
    if (symbols == nullptr) return;
    for (int i = 0; i < symbols->count; ++i) {
        const QZwSymbolInfo& s = symbols->symbols[i];
        if (s.symbol_id != 0 && !sameText(s.symbol_type, type) && QZwSetSymbolType(mapInfo, s.symbol_id, type, 2) < 0)
            QZwDebug(__FILE__, __LINE__);
    }
    for (QueuedRequest* r : queuedRequestsOf(*this)) r->setType(type);
}

void Symbol::setLabel(const char* label) {
    if (symbols == nullptr) return;
    for (int i = 0; i < symbols->count; ++i) {
        const QZwSymbolInfo& s = symbols->symbols[i];
        if (s.symbol_id != 0 && !sameText(s.symbol_label, label) && QZwSetSymbolLabel(mapInfo, s.symbol_id, label) < 0)
            QZwDebug(__FILE__, __LINE__);
    }
    for (QueuedRequest* r : queuedRequestsOf(*this)) r->setLabel(label);
}

void Symbol::setPosition(int x, int y, int width, int height) {
    if (symbols == nullptr || (symbols->count == 0 && pending.length() == 0)) return;
    const Move m{x, y, width, height};
    for (int i = 0; i < symbols->count; ++i) {
        const QZwSymbolInfo& s = symbols->symbols[i];
        if (s.symbol_id == 0 || s.symbol_variety != 1 || !m.changes(&s.var_un.position)) continue;
        QZwSymbolPosition p = m.applied(&s.var_un.position);
        if (QZwSetSymbolPosition(mapInfo, s.symbol_id, &p) < 0) QZwDebug(__FILE__, __LINE__);
    }
    for (QueuedRequest* r : queuedRequestsOf(*this)) {
        if (r->isConnection()) continue;
        QZwSymbolPosition*& at = r->info.sc_var_un.position;
        if (at == nullptr) {
            at = static_cast<QZwSymbolPosition*>(calloc(1, sizeof(QZwSymbolPosition)));
            at->placement = 1;
            at->un.coords.width = 1000;
            at->un.coords.height = 1000;
        }
        if (m.changes(at)) *at = m.applied(at);
    }
}

void Symbol::setPlacement(QZwSubmapId submap, int flag) {
    QZwSymbolId id = symbolOnSubmap(submap);
    int queued = pendingIndex(objectId, submap);
    if (id == 0 && queued == -1) Dbg(__FILE__, __LINE__, "Symbol::setPlacement", "Symbol not found.", 2);
    QZwSymbolPosition p{};
    p.placement = flag ? 0 : 3;
    if (QueuedRequest* r = symbolqueue::at(queued)) {
        if (r->isConnection()) return;
        QZwSymbolPosition*& at = r->info.sc_var_un.position;
        if (at != nullptr) {
            at->placement = p.placement;
        } else {
            at = static_cast<QZwSymbolPosition*>(calloc(1, sizeof(QZwSymbolPosition)));
            *at = p;
        }
    } else if (id != 0 && QZwSetSymbolPosition(mapInfo, id, &p) < 0) {
        QZwDebug(__FILE__, __LINE__);
    }
}

void Symbol::copySymbols(const Symbol& other) {
    if (other.symbolListEmpty()) return;
    std::vector<QZwSymbolCreateInfo> made;
    for (int i = 0; i < other.symbols->count; ++i) {
        const QZwSymbolInfo& s = other.symbols->symbols[i];
        if (symbolOnSubmap(s.submap_id) != 0) continue;
        QZwSymbolCreateInfo c{};
        c.submap_name_style = 1;
        c.submap_un.submap_id = s.submap_id;
        c.object_name_style = 1;
        c.obj_un.object_id = objectId;
        c.label = s.symbol_label;
        c.status = s.symbol_status;
        c.status_source = s.status_source;
        c.symbol_type = s.symbol_type;
        c.symbol_variety = s.symbol_variety;
        if (s.symbol_variety == 1) {
            c.sc_var_un.position = const_cast<QZwSymbolPosition*>(&s.var_un.position);
        } else {
            c.sc_var_un.endpoints.endpoint1_name_style = 1;
            c.sc_var_un.endpoints.un_endpoint1.symbol_id = s.var_un.conninfo.endpoint1_id;
            c.sc_var_un.endpoints.endpoint2_name_style = 1;
            c.sc_var_un.endpoints.un_endpoint2.symbol_id = s.var_un.conninfo.endpoint2_id;
        }
        made.push_back(c);
    }
    if (made.empty()) return;
    QZwSymbolCreateList l{static_cast<int>(made.size()), made.data()};
    QZwErrorList* r = QZwCreateSymbols(mapInfo, &l);
    if (r == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    if (symbolListFieldId != 0)
        for (int i = 0; r->errors != nullptr && i < r->count; ++i)
            if (r->errors[i].symbolId != 0) addToSymbolList(r->errors[i].symbolId);
    QZwFreeErrorList(r);
}
