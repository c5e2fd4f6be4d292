// The process-wide symbol creation queue shared by the symbol views: each
// request with the view that owns it (icons) or its connection record.
#pragma once

#include <memory>
#include <vector>

#include "qzwapi.h"

class Symbol;

// What a queued connection must know after its creation: the end views
// (not owned), the second end as a symbol or a queued request, and whether
// the second end goes directly after the first.
struct ConnectionRequest {
    Symbol* endView1 = nullptr;
    Symbol* endView2 = nullptr;
    QZwSymbolId endSymbolId2 = 0;
    int endIndex2 = -1;
    bool placeInSequence = false;
};

struct QueuedRequest {
    QZwSymbolCreateInfo info{};
    Symbol* owner = nullptr;
    std::unique_ptr<ConnectionRequest> connection;

    QueuedRequest() = default;
    QueuedRequest(const QueuedRequest&) = delete;
    QueuedRequest& operator=(const QueuedRequest&) = delete;
    ~QueuedRequest();

    bool isConnection() const { return info.symbol_variety == 2; }
    // Cancelled requests keep their place until the next flush.
    bool live() const { return info.label != nullptr || info.symbol_type != nullptr; }
    void cancel();
    QZwSubmapId submap() const { return info.submap_un.submap_id; }
    // An endpoint (1 or 2) named by its queue index, -1 when by symbol id.
    int endIndex(int which) const;
    void setEndIndex(int which, int index);
    void setLabel(const char* text);
    void setType(const char* text);
};

namespace symbolqueue {

std::vector<std::unique_ptr<QueuedRequest>>& requests();
inline int length() { return static_cast<int>(requests().size()); }
inline QueuedRequest* at(int index) {
    return index >= 0 && index < length() ? requests()[static_cast<size_t>(index)].get() : nullptr;
}
// Takes ownership of the request; the index it got, -1 when the flush its
// arrival triggered has already sent it.
int queueRequest(std::unique_ptr<QueuedRequest> request, bool noFlush);
// Moves the request at m to k (k < m), renumbering the queue's indexes and
// the pending cells of the views given.
void move(int m, int k, Symbol* a, Symbol* b, Symbol* c);

}  // namespace symbolqueue

// The requests a view's pending cells name, in the view's order.
std::vector<QueuedRequest*> queuedRequestsOf(const Symbol& view);

// Copies of a text the request owns; null stays null.
char* ownCopy(const char* text);
// A symbol list the view builds and frees itself.
QZwSymbolList* newSymbolList();
void appendSymbolCopy(QZwSymbolList* list, const QZwSymbolInfo& info);
void freeOwnSymbolList(QZwSymbolList* list);
