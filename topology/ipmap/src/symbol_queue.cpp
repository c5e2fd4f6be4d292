// The symbol creation queue: icons and connections wait here and reach the
// map in one creation call per batch, when the queue reaches its trigger
// length, when a timer tick finds it no longer growing, or when asked.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#include "FlushTimer.h"
#include "Symbol.h"
#include "TableRow.h"
#include "symbol_queue.h"
#include "vadodebug.h"
#include "zrotentry.h"

XtAppContext xxmapAppContext = nullptr;

namespace {

std::vector<std::unique_ptr<QueuedRequest>> createQueue;
std::vector<Symbol*> flushDeletes;
int flushEnabled = 0;
int lastTickLength = 0;
std::unique_ptr<FlushTimer> flushTimer;

void startTimer(int ms);

}  // namespace

QueuedRequest::~QueuedRequest() {
    free(info.label);
    free(info.symbol_type);
    if (!isConnection()) free(info.sc_var_un.position);
}

void QueuedRequest::cancel() {
    free(info.label);
    free(info.symbol_type);
    info.label = nullptr;
    info.symbol_type = nullptr;
}

int QueuedRequest::endIndex(int which) const {
    if (!isConnection()) return -1;
    const auto& e = info.sc_var_un.endpoints;
    if (which == 1) return e.endpoint1_name_style == 2 ? e.un_endpoint1.symbol_index : -1;
    return e.endpoint2_name_style == 2 ? e.un_endpoint2.symbol_index : -1;
}

void QueuedRequest::setEndIndex(int which, int index) {
    auto& e = info.sc_var_un.endpoints;
    if (which == 1) e.un_endpoint1.symbol_index = index;
    else e.un_endpoint2.symbol_index = index;
}

void QueuedRequest::setLabel(const char* text) {
    free(info.label);
    info.label = ownCopy(text);
}

void QueuedRequest::setType(const char* text) {
    free(info.symbol_type);
    info.symbol_type = ownCopy(text);
}

std::vector<std::unique_ptr<QueuedRequest>>& symbolqueue::requests() { return createQueue; }

std::vector<QueuedRequest*> queuedRequestsOf(const Symbol& view) {
    std::vector<QueuedRequest*> out;
    ObjectLstIter it(const_cast<ObjectLst&>(view.pending));
    for (void* p; (p = it++) != nullptr;)
        if (QueuedRequest* r = symbolqueue::at(*static_cast<int*>(p))) out.push_back(r);
    return out;
}

int symbolqueue::queueRequest(std::unique_ptr<QueuedRequest> request, bool noFlush) {
    createQueue.push_back(std::move(request));
    if (length() >= Map::FlushTrigger && !noFlush) {
        flushEnabled = 1;
        Symbol::flush();
    } else if (flushTimer == nullptr) {
        startTimer(Map::FlushTimeOut);
    }
    return length() - 1;
}

namespace {

// An index that a move of m to k renumbers.
int renumbered(int index, int m, int k) {
    if (index == m) return k;
    if (index >= k && index < m) return index + 1;
    return index;
}

void renumberCells(Symbol* v, int m, int k) {
    if (v == nullptr) return;
    ObjectLstIter it(v->pending);
    for (void* p; (p = it++) != nullptr;) *static_cast<int*>(p) = renumbered(*static_cast<int*>(p), m, k);
}

void startTimer(int ms) {
    flushTimer.reset();
    if (xxmapAppContext == nullptr) return;
    XtIntervalId id = XtAppAddTimeOut(xxmapAppContext, static_cast<unsigned long>(ms < 0 ? 0 : ms), enableFlush,
                                      nullptr);
    flushTimer.reset(new FlushTimer(id));
}

}  // namespace

void symbolqueue::move(int m, int k, Symbol* a, Symbol* b, Symbol* c) {
    if (k >= m || m >= length() || k < 0) return;
    std::unique_ptr<QueuedRequest> taken = std::move(createQueue[static_cast<size_t>(m)]);
    createQueue.erase(createQueue.begin() + m);
    createQueue.insert(createQueue.begin() + k, std::move(taken));
    for (auto& r : createQueue) {
        if (r->isConnection())
            for (int which : {1, 2})
                if (r->endIndex(which) >= 0) r->setEndIndex(which, renumbered(r->endIndex(which), m, k));
        if (r->connection != nullptr && r->connection->endIndex2 >= 0)
            r->connection->endIndex2 = renumbered(r->connection->endIndex2, m, k);
    }
    std::vector<Symbol*> seen;
    for (Symbol* v : {a, b, c}) {
        bool again = false;
        for (Symbol* s : seen) again = again || s == v;
        if (!again) renumberCells(v, m, k);
        seen.push_back(v);
    }
}

// ---- requests ---------------------------------------------------------------------

namespace {

OctetString* slotText(Entry* e, int slot) { return e->getRow().slot[slot].str; }
bool nonEmpty(OctetString* s) { return s != nullptr && s->getLen() > 0; }

QZwSymbolPosition* positionOf(void* at) {
    if (at == nullptr) return nullptr;
    const int* v = static_cast<const int*>(at);
    QZwSymbolPosition* p = static_cast<QZwSymbolPosition*>(calloc(1, sizeof(QZwSymbolPosition)));
    p->placement = 1;
    p->un.coords.x = v[0];
    p->un.coords.y = v[1];
    p->un.coords.width = v[2];
    p->un.coords.height = v[3];
    return p;
}

std::unique_ptr<QueuedRequest> iconRequest(Symbol& view, QZwSubmapId submap, const char* label, int status,
                                           int source, const char* type, QZwSymbolPosition* position) {
    std::unique_ptr<QueuedRequest> r(new QueuedRequest);
    r->info.submap_name_style = 1;
    r->info.submap_un.submap_id = submap;
    r->info.object_name_style = 1;
    r->info.obj_un.object_id = view.objectId;
    r->info.label = ownCopy(label);
    r->info.status = status;
    r->info.status_source = source;
    r->info.symbol_type = ownCopy(type);
    r->info.symbol_variety = 1;
    r->info.sc_var_un.position = position;
    r->info.flags = 2;
    r->owner = &view;
    return r;
}

// The view knows its own requests as it knows those it loads, so that
// its edits and its cancel reach them before the flush.
int keep(Symbol& view, int index) {
    if (index >= 0) view.pending.append(new int(index));
    return index;
}

}  // namespace

int Symbol::createIconFromEntry(QZwSubmapId submap, Entry* e, void* position, int noFlush) {
    static const char* const fn = "Symbol::createIconFromEntry";
    attributeBitmap mask = e->getValidAttributes();
    SString label, type;
    int status = 1, source = 2;
    OctetString* nameText = slotText(e, 1);
    const char* name = octetStringText(nameText, "", 1);
    if (e->getNameBinding() == 1) {
        if (symbolListFieldId == 0) {
            Dbg(__FILE__, __LINE__, fn, "Symbol List field id not specified.", 4);
            return -1;
        }
        status = oGetEnumField(objectId, statusFieldId);
        if (status < 0) {
            Dbg(__FILE__, __LINE__, fn, "Status cannot be determined.", 4);
            return -1;
        }
        source = 3;
        label = (mask & 0x8) && nonEmpty(slotText(e, 3)) ? octetStringText(slotText(e, 3), "", 1) : name;
        type = octetStringSymbolType(slotText(e, 8), "Cards:Generic", (mask & 0x100) != 0);
    } else if (e->getNameBinding() == 0) {
        bool graph = (mask & 0x4) ? e->getRow().graphEntry.type == 3 : oGetBoolField(objectId, isGraph_index) == 1;
        if (!graph && symbolListFieldId == 0) {
            Dbg(__FILE__, __LINE__, fn, "Symbol List field id not specified.", 4);
            return -1;
        }
        source = graph || !PropagatePerProtocol ? 2 : 3;
        label = (mask & 0x800) && nonEmpty(slotText(e, 11)) ? octetStringText(slotText(e, 11), "", 1) : name;
        type = octetStringSymbolType(slotText(e, 9), (mask & 0x4000000) ? "Computer:Generic" : "Network:Generic",
                                     (mask & 0x200) != 0);
    } else {
        Dbg(__FILE__, __LINE__, fn, "Invalid name binding specified.", 4);
        return -1;
    }
    std::unique_ptr<QueuedRequest> r = iconRequest(*this, submap, label, status, source, type, positionOf(position));
    return keep(*this, symbolqueue::queueRequest(std::move(r), noFlush != 0));
}

int Symbol::createIconFromObject(QZwSubmapId submap, OctetString* name, OctetString* typeOid, int binding,
                                 void* position, int kind) {
    static const char* const fn = "Symbol::createIconFromObject";
    SString label = octetStringText(name, "", 1);
    int status = 1, source = 2;
    SString type;
    if (binding == 1) {
        if (symbolListFieldId == 0) {
            Dbg(__FILE__, __LINE__, fn, "Symbol List field id not specified.", 4);
            return -1;
        }
        status = oGetEnumField(objectId, statusFieldId);
        if (status < 0) {
            Dbg(__FILE__, __LINE__, fn, "Status cannot be determined.", 4);
            return -1;
        }
        source = 3;
        type = octetStringSymbolType(typeOid, "Cards:Generic", 1);
    } else if (binding == 0) {
        bool graph = kind == 3 || (kind == 2 && oGetBoolField(objectId, isGraph_index) == 1);
        if (!graph && symbolListFieldId == 0) {
            Dbg(__FILE__, __LINE__, fn, "Symbol List field id not specified.", 4);
            return -1;
        }
        source = graph || !PropagatePerProtocol ? 2 : 3;
        type = octetStringSymbolType(typeOid, graph ? "Network:Generic" : "Computer:Generic", 1);
    } else {
        Dbg(__FILE__, __LINE__, fn, "Invalid name binding specified.", 4);
        return -1;
    }
    std::unique_ptr<QueuedRequest> r = iconRequest(*this, submap, label, status, source, type, positionOf(position));
    return keep(*this, symbolqueue::queueRequest(std::move(r), false));
}

namespace {

std::unique_ptr<QueuedRequest> connectionRequest(Symbol& view, QZwSubmapId submap, const char* label,
                                                 const char* type, int status) {
    std::unique_ptr<QueuedRequest> r(new QueuedRequest);
    r->info.submap_name_style = 1;
    r->info.submap_un.submap_id = submap;
    r->info.object_name_style = 1;
    r->info.obj_un.object_id = view.objectId;
    r->info.label = ownCopy(label);
    r->info.status = status;
    r->info.status_source = 1;
    r->info.symbol_type = ownCopy(type);
    r->info.symbol_variety = 2;
    r->info.flags = 3;
    r->connection.reset(new ConnectionRequest);
    return r;
}

QZwSubmapId firstSubmapOf(Symbol* v) {
    return v != nullptr && !v->symbolListEmpty() ? v->symbols->symbols[0].submap_id : 0;
}

}  // namespace

int Symbol::createConnection(const char* label, const char* type, QZwSymbolId end1, QZwSymbolId end2, int index1,
                             int index2, Symbol* view1, Symbol* view2, int singleEnded, int inSequence) {
    static const char* const fn = "Symbol::createConnection";
    int status = oGetEnumField(objectId, statusFieldId);
    if (status < 0) {
        Dbg(__FILE__, __LINE__, fn, "Status cannot be determined.", 4);
        return -1;
    }
    if (inSequence) {
        if (index1 == -1 && index2 != -1) {
            QueuedRequest* r2 = symbolqueue::at(index2);
            if (r2 != nullptr && !r2->isConnection() && r2->info.sc_var_un.position == nullptr) {
                QZwSymbolPosition* p = static_cast<QZwSymbolPosition*>(calloc(1, sizeof(QZwSymbolPosition)));
                p->placement = 2;
                p->un.pred_symbol = end1;
                r2->info.sc_var_un.position = p;
            }
        } else if (index1 == -1 && index2 == -1) {
            bool already = view2 != nullptr && !view2->symbolListEmpty() &&
                           view2->symbols->symbols[0].var_un.position.un.pred_symbol == end1;
            if (!already) placeAfter(end1, end2);
            inSequence = 0;
        } else if (index1 != -1 && index2 != -1) {
            if (index1 + 1 < index2) {
                symbolqueue::move(index2, index1 + 1, this, view1, view2);
                index2 = index1 + 1;
            } else if (index2 < index1) {
                symbolqueue::move(index1, index2, this, view1, view2);
                index1 = index2;
                index2 = index2 + 1;
            }
        }
    }
    QZwSubmapId s1 = index1 == -1 ? firstSubmapOf(view1)
                                  : (symbolqueue::at(index1) ? symbolqueue::at(index1)->submap() : 0);
    QZwSubmapId s2 = singleEnded ? s1
                                 : index2 == -1 ? firstSubmapOf(view2)
                                                : (symbolqueue::at(index2) ? symbolqueue::at(index2)->submap() : 0);
    if (s1 != s2 || s1 == 0 || s2 == 0) Dbg(__FILE__, __LINE__, fn, "Invalid submap id.", 4);
    std::unique_ptr<QueuedRequest> r = connectionRequest(*this, s1, label, type, status);
    auto& ends = r->info.sc_var_un.endpoints;
    if (index1 == -1) {
        ends.endpoint1_name_style = 1;
        ends.un_endpoint1.symbol_id = end1;
    } else {
        ends.endpoint1_name_style = 2;
        ends.un_endpoint1.symbol_index = index1;
    }
    if (singleEnded) {
        ends.endpoint2_name_style = 1;
        ends.un_endpoint2.symbol_id = 0;
    } else if (index2 == -1) {
        ends.endpoint2_name_style = 1;
        ends.un_endpoint2.symbol_id = end2;
    } else {
        ends.endpoint2_name_style = 2;
        ends.un_endpoint2.symbol_index = index2;
    }
    r->connection->endView1 = view1;
    r->connection->endView2 = view2;
    r->connection->endSymbolId2 = index2 == -1 ? end2 : 0;
    r->connection->endIndex2 = singleEnded ? -1 : index2;
    r->connection->placeInSequence = inSequence != 0;
    return keep(*this, symbolqueue::queueRequest(std::move(r), false));
}

int Symbol::createPendingConnection(const char* label, const char* type, int index1, int index2, Symbol* view1,
                                    Symbol* view2) {
    static const char* const fn = "Symbol::createPendingConnection";
    int status = oGetEnumField(objectId, statusFieldId);
    if (status < 0) {
        Dbg(__FILE__, __LINE__, fn, "Status cannot be determined.", 4);
        return -1;
    }
    QueuedRequest* r1 = symbolqueue::at(index1);
    QueuedRequest* r2 = symbolqueue::at(index2);
    QZwSubmapId s1 = r1 != nullptr ? r1->submap() : 0;
    QZwSubmapId s2 = r2 != nullptr ? r2->submap() : 0;
    if (s1 != s2 || s1 == 0) Dbg(__FILE__, __LINE__, fn, "Invalid submap id.", 4);
    std::unique_ptr<QueuedRequest> r = connectionRequest(*this, s1, label, type, status);
    auto& ends = r->info.sc_var_un.endpoints;
    ends.endpoint1_name_style = 2;
    ends.un_endpoint1.symbol_index = index1;
    ends.endpoint2_name_style = 2;
    ends.un_endpoint2.symbol_index = index2;
    r->connection->endView1 = view1;
    r->connection->endView2 = view2;
    r->connection->endIndex2 = index2;
    return keep(*this, symbolqueue::queueRequest(std::move(r), false));
}

// ---- flush ------------------------------------------------------------------------

void Symbol::flushNow() {
    flushEnabled = 1;
    flush();
}

void Symbol::deleteAfterFlush(Symbol* view) {
    if (view != nullptr) flushDeletes.push_back(view);
}

void Symbol::placeAfter(QZwSymbolId pred, QZwSymbolId id) {
    if (pred == 0 || id == 0 || pred == id) return;
    QZwSymbolPosition p{};
    p.placement = 2;
    p.un.pred_symbol = pred;
    if (QZwSetSymbolPosition(mapInfo, id, &p) < 0) QZwDebug(__FILE__, __LINE__);
}

bool Symbol::hasSymbolsOnSubmap(QZwMapInfo* map, QZwSubmapId submap) {
    QZwSymbolList* l = QZwListSymbols(map, submap, 7, nullptr);
    if (l == nullptr) {
        QZwDebug(__FILE__, __LINE__);
    } else {
        int n = l->count;
        QZwFreeSymbolList(l);
        if (n > 0) return true;
    }
    for (auto& r : createQueue) {
        if (!r->live() || r->submap() != submap) continue;
        bool endGone = false;
        for (int which : {1, 2}) {
            int at = r->endIndex(which);
            if (at >= 0 && (symbolqueue::at(at) == nullptr || !symbolqueue::at(at)->live())) endGone = true;
        }
        if (endGone) {
            r->cancel();
            continue;
        }
        return true;
    }
    return false;
}

void enableFlush(XtPointer, XtIntervalId*) {
    // The toolkit has already dropped the time-out that called here.
    if (flushTimer != nullptr) {
        flushTimer->forget();
        flushTimer.reset();
    }
    flushEnabled = 1;
    int n = symbolqueue::length();
    if (n == lastTickLength && n != 0) {
        Symbol::flush();
        lastTickLength = 0;
        return;
    }
    lastTickLength = n;
    if (n != 0) startTimer(1000);
}

namespace {

// After the call: the symbol's id in its owner's field and copy, a
// connection's ends placed and, where the map put the connection on a
// meta-connection's submap, the ends there recorded for their objects.
void recordEnds(const QZwSymbolInfo& conn, ConnectionRequest& c, bool field1, bool field2) {
    QZwSymbolId e1 = conn.var_un.conninfo.endpoint1_id, e2 = conn.var_un.conninfo.endpoint2_id;
    if (e1 == 0) {
        e1 = e2;
        e2 = 0;
    }
    QZwSymbolInfo* first = QZwGetSymbolInfo(Map::mapInfo, e1);
    if (first == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    if (c.endView1 != nullptr && first->object.object_id != c.endView1->objectId) std::swap(e1, e2);
    QZwFreeSymbolInfo(first);
    if (field1) c.endView1->addToSymbolList(e1);
    if (field2) c.endView2->addToSymbolList(e2);
}

void repairConnection(const QZwSymbolCreateInfo& sent, QZwSymbolId created, ConnectionRequest& c,
                      const std::vector<QZwSymbolId>& createdAt) {
    bool field1 = c.endView1 != nullptr && c.endView1->symbolListFieldId != 0;
    bool field2 = c.endView2 != nullptr && c.endView2->symbolListFieldId != 0;
    auto idAt = [&](int i) { return i >= 0 && i < static_cast<int>(createdAt.size()) ? createdAt[i] : 0; };
    const auto& ends = sent.sc_var_un.endpoints;
    QZwSymbolId end1 =
        ends.endpoint1_name_style == 2 ? idAt(ends.un_endpoint1.symbol_index) : ends.un_endpoint1.symbol_id;
    QZwSymbolId end2 = ends.endpoint2_name_style == 2 ? idAt(ends.un_endpoint2.symbol_index) : c.endSymbolId2;
    if (c.placeInSequence) Symbol::placeAfter(end1, end2);
    if (!field1 && !field2) return;
    QZwSymbolInfo* between = QZwGetConnSymbol(Map::mapInfo, end1, end2);
    if (between == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    bool direct = between->symbol_id == created;
    QZwFreeSymbolInfo(between);
    if (direct) return;
    QZwSymbolInfo* self = QZwGetSymbolInfo(Map::mapInfo, created);
    if (self == nullptr) {
        QZwDebug(__FILE__, __LINE__);
        return;
    }
    recordEnds(*self, c, field1, field2);
    QZwSymbolList* all = QZwListSymbols(Map::mapInfo, self->submap_id, 7, nullptr);
    QZwFreeSymbolInfo(self);
    if (all == nullptr) return;
    // The submap of one connection between two icons each with one end
    // symbol: the other connection's ends belong to the end objects too.
    if (all->count == 6)
        for (int i = 0; i < all->count; ++i) {
            const QZwSymbolInfo& s = all->symbols[i];
            if (s.symbol_variety == 2 && s.symbol_id != created) {
                recordEnds(s, c, field1, field2);
                break;
            }
        }
    QZwFreeSymbolList(all);
}

}  // namespace

void Symbol::flush() {
    static const char* const fn = "Symbol::flush";
    if (!flushEnabled) return;
    flushTimer.reset();
    const int n = symbolqueue::length();
    std::vector<int> listIndex(static_cast<size_t>(n), -1);
    std::vector<bool> skipped(static_cast<size_t>(n), false);
    auto endSkipped = [&](int end) { return end >= 0 && (end >= n || skipped[static_cast<size_t>(end)]); };
    int live = 0;
    for (int i = 0; i < n; ++i) {
        QueuedRequest* r = symbolqueue::at(i);
        if (r->live() && r->isConnection() && (endSkipped(r->endIndex(1)) || endSkipped(r->endIndex(2))))
            r->cancel();
        if (r->live()) listIndex[static_cast<size_t>(i)] = live++;
        else skipped[static_cast<size_t>(i)] = true;
    }
    if (live == 0) return;
    std::vector<QZwSymbolCreateInfo> items(static_cast<size_t>(live));
    for (int i = 0; i < n; ++i) {
        int at = listIndex[static_cast<size_t>(i)];
        if (at < 0) continue;
        QueuedRequest* r = symbolqueue::at(i);
        QZwSymbolCreateInfo& c = items[static_cast<size_t>(at)];
        c = r->info;
        if (!r->isConnection()) continue;
        for (int which : {1, 2}) {
            int end = r->endIndex(which);
            if (end < 0) continue;
            int lowered = listIndex[static_cast<size_t>(end)];
            if (which == 1) c.sc_var_un.endpoints.un_endpoint1.symbol_index = lowered;
            else c.sc_var_un.endpoints.un_endpoint2.symbol_index = lowered;
            if (which == 2 && r->connection != nullptr && r->connection->endIndex2 == end)
                r->connection->endIndex2 = lowered;
        }
    }
    QZwSymbolCreateList list{live, items.data()};
    QZwErrorList* result = QZwCreateSymbols(mapInfo, &list);
    if (result == nullptr || result->result < 0) {
        QZwDebug(__FILE__, __LINE__);
        if (result != nullptr && result->errors != nullptr) {
            for (int i = 0; i < live && i < result->count; ++i) {
                items[static_cast<size_t>(i)].error = result->errors[i].error;
                items[static_cast<size_t>(i)].symbol_id = result->errors[i].symbolId;
            }
            // The items the map could not place yet, once more, their ends
            // now named by the symbols the first call made.
            std::vector<int> retried;
            std::vector<QZwSymbolCreateInfo> again;
            for (int i = 0; i < live; ++i) {
                if (items[static_cast<size_t>(i)].error != 3) continue;
                QZwSymbolCreateInfo c = items[static_cast<size_t>(i)];
                if (c.symbol_variety == 2) {
                    auto& e = c.sc_var_un.endpoints;
                    if (e.endpoint1_name_style == 2) {
                        e.endpoint1_name_style = 1;
                        e.un_endpoint1.symbol_id = items[static_cast<size_t>(e.un_endpoint1.symbol_index)].symbol_id;
                    }
                    if (e.endpoint2_name_style == 2) {
                        e.endpoint2_name_style = 1;
                        e.un_endpoint2.symbol_id = items[static_cast<size_t>(e.un_endpoint2.symbol_index)].symbol_id;
                    }
                }
                retried.push_back(i);
                again.push_back(c);
            }
            if (!again.empty()) {
                QZwSymbolCreateList second{static_cast<int>(again.size()), again.data()};
                QZwErrorList* r2 = QZwCreateSymbols(mapInfo, &second);
                for (size_t j = 0; j < retried.size(); ++j) {
                    QZwSymbolCreateInfo& c = items[static_cast<size_t>(retried[j])];
                    c.error = r2 != nullptr && r2->errors != nullptr && static_cast<int>(j) < r2->count
                                  ? r2->errors[j].error
                                  : QZwError();
                    c.symbol_id = r2 != nullptr && r2->errors != nullptr && static_cast<int>(j) < r2->count
                                      ? r2->errors[j].symbolId
                                      : 0;
                }
                if (r2 != nullptr) QZwFreeErrorList(r2);
            }
        } else {
            for (auto& c : items) c.error = QZwError() != 0 ? QZwError() : -1;
        }
    } else {
        for (int i = 0; i < live && i < result->count; ++i) {
            items[static_cast<size_t>(i)].error = result->errors[i].error;
            items[static_cast<size_t>(i)].symbol_id = result->errors[i].symbolId;
        }
    }
    if (result != nullptr) QZwFreeErrorList(result);
    std::vector<QZwSymbolId> createdAt;
    for (auto& c : items) createdAt.push_back(c.error == 0 ? c.symbol_id : 0);
    const std::unordered_set<const Symbol*> doomedViews(flushDeletes.begin(), flushDeletes.end());
    for (int i = 0; i < n; ++i) {
        int at = listIndex[static_cast<size_t>(i)];
        if (at < 0) continue;
        QueuedRequest* r = symbolqueue::at(i);
        const QZwSymbolCreateInfo& c = items[static_cast<size_t>(at)];
        if (c.error != 0) {
            char text[512];
            snprintf(text, sizeof text, "%s: %s", c.label != nullptr ? c.label : "", QZwErrorMsg(c.error));
            Dbg(__FILE__, __LINE__, fn, text, 4);
            continue;
        }
        if (!r->isConnection()) {
            if (c.symbol_id == 0) {
                QZwDebug(__FILE__, __LINE__);
                continue;
            }
            if (r->owner == nullptr) continue;
            r->owner->addToSymbolList(c.symbol_id);
            // A view handed over for deletion goes at the end of this flush:
            // nobody reads the copy, so the map is not asked for it.
            if (doomedViews.count(r->owner) > 0) continue;
            QZwSymbolInfo* made = QZwGetSymbolInfo(mapInfo, c.symbol_id);
            if (made == nullptr) {
                QZwDebug(__FILE__, __LINE__);
                continue;
            }
            if (r->owner->symbols == nullptr) r->owner->symbols = newSymbolList();
            appendSymbolCopy(r->owner->symbols, *made);
            QZwFreeSymbolInfo(made);
        } else if (r->connection != nullptr) {
            repairConnection(c, c.symbol_id, *r->connection, createdAt);
        }
    }
    std::vector<Symbol*> doomed;
    doomed.swap(flushDeletes);
    createQueue.clear();
    for (Symbol* v : doomed) delete v;
    flushEnabled = 0;
}
