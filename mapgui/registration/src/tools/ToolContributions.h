// What each registered tool item put into the palette: the palette tool it
// went into and the copies of its actions on that tool, in the order the
// items were added.
#pragma once

#include <vector>

#include "registration/ToolPalManager.h"

class App;
class ToolItem;
struct ItemFunction;

struct ToolContribution {
    ToolItem* registered = nullptr;
    App* app = nullptr;
    ToolItem* paletteTool = nullptr;
    std::vector<ItemFunction*> copies;  // on the palette tool's function list
};

struct ToolPalManager::Contributions {
    std::vector<ToolContribution> entries;

    ToolContribution* find(ToolItem* registered) {
        for (ToolContribution& c : entries)
            if (c.registered == registered)
                return &c;
        return nullptr;
    }
    ToolContribution* findForTool(ToolItem* paletteTool, ToolItem* registered) {
        for (ToolContribution& c : entries)
            if (c.paletteTool == paletteTool && c.registered == registered)
                return &c;
        return nullptr;
    }
    // The items that went into a palette tool, first one first.
    std::vector<ToolContribution> forTool(ToolItem* paletteTool) const {
        std::vector<ToolContribution> out;
        for (const ToolContribution& c : entries)
            if (c.paletteTool == paletteTool)
                out.push_back(c);
        return out;
    }
    void forgetTool(ToolItem* paletteTool) {
        std::vector<ToolContribution> kept;
        for (ToolContribution& c : entries)
            if (c.paletteTool != paletteTool)
                kept.push_back(c);
        entries.swap(kept);
    }
};
