// The symbols copied for pasting: detached copies owned by the clipboard.
#pragma once

#include "model/Containers.h"

class Map;

class Clipboard {
public:
    explicit Clipboard(Map* map);
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    void copyToClipboard(MapSymbolList* symbols);
    void removeClipboardSymbol(MapSymbol* symbol);
    void clear();
    void print();

    MapSymbolList* symbols() const { return symbols_; }

    Map* map_ = nullptr;  // may be null
    MapSymbolList* symbols_ = nullptr;  // owned with its symbols
};
