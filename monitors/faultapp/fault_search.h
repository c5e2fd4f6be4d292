// The walk of the selected object's submaps for failing resources, the
// copies it puts onto the failing-resources submap, and the hierarchy
// submap opened from a copy.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qzwapi.h"
#include "zr_info_index.h"

// What one search shares across its nested calls.
struct FaultSearch {
    PathNode* path = nullptr;
    int32_t depth = 0;
    zrInfoStructIndex* index = nullptr;
    int32_t found = 0;
    int32_t displayed = 0;
    const int32_t* statusValues = nullptr;
    int32_t statusCount = 0;
    const std::vector<std::string>* fields = nullptr;
    // The submaps being walked, outermost first: a child submap among them
    // leads back up the path and is not entered again.
    std::vector<QZwSubmapId> submaps;
};

void searchSubmap(const QZwMapInfo* map, QZwSubmapId submap, FaultSearch* search);
// Records one qualifying resource and, with create set, gives it a fresh
// copy and a symbol on the failing-resources submap.
void addFailingResource(FaultSearch* search, const QZwMapInfo* map, QZwSymbolInfo symbol, bool create);
// The map program asks for a child submap of an opened symbol.
void openSubmapCB(void* index, int event, QZwMapInfo* map, QZwSymbolInfo* opened, QZwSubmapInfo* submap);
