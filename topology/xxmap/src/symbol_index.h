// The stale symbols of a submap being walked, by symbol id: taking out the
// symbols of a view that is still shown costs its own length, not the
// submap's, so a graph of thousands of members and member arcs is walked
// in time linear in its size.
#pragma once

#include <unordered_map>

#include "Symbol.h"

class SymbolIndex {
public:
    explicit SymbolIndex(Symbol& stale) : set_(stale) {
        for (int i = 0; stale.symbols != nullptr && i < stale.symbols->count; ++i)
            byId_[stale.symbols->symbols[i].symbol_id] = &stale.symbols->symbols[i];
    }
    // The view's symbols stay; a connection keeps its two ends too.
    void keep(const Symbol& shown) {
        for (int i = 0; shown.symbols != nullptr && i < shown.symbols->count; ++i) {
            const QZwSymbolInfo& s = shown.symbols->symbols[i];
            if (s.symbol_id == 0) continue;
            clear(s.symbol_id);
            if (s.symbol_variety == 2) {
                clear(s.var_un.conninfo.endpoint1_id);
                clear(s.var_un.conninfo.endpoint2_id);
            }
        }
    }

    // The stale set itself, for the walks that take views out of it one by
    // one (few, such as an arc's details).
    Symbol* set() const { return &set_; }

private:
    void clear(QZwSymbolId id) {
        auto it = byId_.find(id);
        if (it == byId_.end()) return;
        it->second->symbol_id = 0;
        byId_.erase(it);
    }
    Symbol& set_;
    std::unordered_map<QZwSymbolId, QZwSymbolInfo*> byId_;
};
