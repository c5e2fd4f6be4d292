// The tool palette manager: turns the registered applications' tool items
// into the buttons of the display shell's tool palette, in precedence order,
// one button per label (the items of one label merged), greys them for the
// view's map, submap and selection, and runs a tool's actions when its button
// is used.
#pragma once

#include <X11/Intrinsic.h>

#include "registration/MenuBarManager.h"

class MainWindow;
class ToolItem;
class ToolItemPrecList;

// The selection entries of the palette, by map.
class ToolSelectionCache : public SelectionCache {
public:
    ToolSelectionCache() {}
    ~ToolSelectionCache() override {}
};

class ToolPalManager {
public:
    // Makes the selection cache; the first manager becomes
    // ToolPalManager::toolmgr with an empty palette list (when that list
    // cannot be made the static stays null).
    ToolPalManager();
    ~ToolPalManager();
    ToolPalManager(const ToolPalManager&) = delete;
    ToolPalManager& operator=(const ToolPalManager&) = delete;

    // Every registered tool item into the palette, the program's own
    // application first. 0; -1 when the own application is not registered or
    // memory runs out.
    int createTools(AppList* apps);
    // The application's items marked added (marks cleared), then all tools
    // greyed again.
    void addPendingTools(App* app);
    // The application's items marked removed, out of the palette and the
    // application, deleted.
    void removePendingTools(App* app);
    // Every item of the application out of it, and its tool out of the
    // palette; the items are not deleted.
    void removeAppTools(App* app);
    // One registered item into the palette: a new tool for a new label, else
    // its actions added to the tool of that label. 0; -1 out of memory.
    int addTool(ToolItemPrecList* palette, App* app, ToolItem* registered);
    // A copy of one action entry onto a palette tool. 0; -1 out of memory.
    int addToolFunction(ToolItemPrecList* palette, App* app, ToolItem* tool, ItemFunction* function);
    // The palette tool with the item's id, with its button.
    void removeTool(ToolItem* registered);
    // The map's entry, read again when missing or stale (no map: no objects,
    // stamp 0).
    SelectionEntry* selectionEntry(Map* map);
    // Permitted and one of its actions applies.
    bool isToolApplicable(ToolItem* tool, SelectionEntry* entry, Map* map, Main_win* window);
    // Every button sensitive or not for the current view (its map when none
    // is given).
    void updateSensitivity(Map* map);
    // Runs every action of an applicable tool; "The action(s) associated to
    // this item could not be started." when none started. `target` and the
    // placement values come from a drop (null otherwise).
    void runTool(Widget button, MainWindow* target, ToolItem* tool, int* placeX, int* placeY);
    // The hourglass on the palette's window (changes only on a change of state).
    void setBusy(int on);
    ToolItemPrecList* tools() const { return tools_; }

    static ToolPalManager* toolmgr;
    static int busy;  // the palette cursor's state

    ToolItemPrecList* tools_ = nullptr;  // owned: the palette tools in display order
    ToolSelectionCache* selections = nullptr;

private:
    // Which registered items (and their applications) gave each palette
    // tool its actions, so one item can leave a merged tool without taking
    // the others' actions along or leaving its own behind.
    struct Contributions;
    Contributions* contributions_ = nullptr;
};

// The same store as ToolPalManager::toolmgr.
extern ToolPalManager*& toolmgr;

// The palette's hourglass cursor, made on first use and kept.
Cursor paletteBusyCursor(Widget palette);
// Shows or hides the palette's tool column; nothing without a palette.
void showPaletteTools(int shown);
