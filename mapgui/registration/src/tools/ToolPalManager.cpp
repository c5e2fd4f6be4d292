// The palette's contents: building the palette tools from the registered
// items in precedence order, one tool per label, their buttons, and taking
// items out again when an application's registration changes.
#include "registration/ToolPalManager.h"

#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ToolContributions.h"
#include "appmgr/AppManager.h"
#include "classes/DisplayShell.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "model/Exit.h"
#include "qztl.h"
#include "qzutil.h"
#include "registration/App.h"
#include "registration/MenuItem.h"
#include "registration/Parser.h"
#include "registration/ToolItem.h"
#include "widgets/XzrUtil.h"

// Registered items become palette tools by way of addTool, which merges an item into the tool of
// the same label or makes a new one, and records what the item contributed. removeTool relies on
// that record to take a tool apart and build it again from its remaining items. createTools does
// the first filling; the pending and per-application methods pass later changes through the same
// two methods, with the hourglass on and the tool column hidden meanwhile. The registered items
// stay with their applications, while the palette holds copies.
ToolPalManager* ToolPalManager::toolmgr = nullptr;
int ToolPalManager::busy = 0;
// A reference, not a second pointer: setting either name changes both.
ToolPalManager*& toolmgr = ToolPalManager::toolmgr;

namespace {

ToolPalette* currentPalette() { return _displayShellPtr != nullptr ? _displayShellPtr->toolPalette() : nullptr; }

// Gives the name under which permissions are checked, such as "appA->Ping" for the item Ping of
// appA. The item's own application name comes before that of app, and a missing part is left
// empty.
std::string elementPath(const ToolItem* item, App* app) {
    const char* owner = item->appName() != nullptr ? item->appName() : app != nullptr ? app->name() : nullptr;
    std::string path = owner != nullptr ? owner : "";
    path += "->";
    if (item->label() != nullptr)
        path += item->label();
    return path;
}

// The nearest tools on either side that have a button.
void buttonNeighbours(ToolItemPrecList* list, ToolItem* tool, ApplTool** before, ApplTool** after) {
    *before = nullptr;
    *after = nullptr;
    // Until the tool is passed, each button found replaces the last, so the nearest one remains;
    // after it, the first button ends the search. With A, B, tool, D and no button on B, the
    // result is A and D.
    bool passed = false;
    ToolItemListIter it(list);
    for (ToolItem* t = it++; t != nullptr; t = it++) {
        if (t == tool) {
            passed = true;
            continue;
        }
        if (t->tool() == nullptr)
            continue;
        if (!passed) {
            *before = t->tool();
        } else {
            *after = t->tool();
            return;
        }
    }
}

// The registration's icon kinds as the palette's boxes number them.
int boxIconType(int iconKind) {
    // addTool relies on 1 meaning a plain colour: only then does it fill in iconColor, and for the
    // other numbers it hands over the icon file.
    switch (iconKind) {
    case toolIconSolid:
        return 1;
    case toolIconGif:
        return 0;
    case toolIconBitmap:
        return 2;
    default:
        return 3;
    }
}

// The entries of a list; a registered item's entries own their shell
// commands' texts, a palette tool's share them with the registered item.
void deleteFunctionEntries(ItemFuncList* list, bool ownTexts = false) {
    if (list == nullptr)
        return;
    // Gathered first, so that the list does not change under its own iterator while entries are
    // taken out and deleted.
    std::vector<ItemFunction*> entries;
    ItemFuncListIter it(list);
    for (ItemFunction* f = it++; f != nullptr; f = it++)
        entries.push_back(f);
    for (ItemFunction* f : entries) {
        list->remove(f);
        if (ownTexts && f->command() != nullptr)
            free(f->value);
        delete f;
    }
}

// A registered item the palette no longer needs, with the entries its list
// holds (the list itself goes with the item).
void deleteRegisteredTool(ToolItem* item) {
    deleteFunctionEntries(item->functions(), true);
    delete item;
}

}  // namespace

ToolPalManager::ToolPalManager() {
    selections = new (std::nothrow) ToolSelectionCache;
    contributions_ = new (std::nothrow) Contributions;
    // Only the first manager becomes toolmgr and gets a tool list. If that list cannot be
    // allocated, the place is given up again, so a manager made later can take it.
    if (toolmgr == nullptr) {
        toolmgr = this;
        tools_ = new (std::nothrow) ToolItemPrecList;
        if (tools_ == nullptr)
            toolmgr = nullptr;
    }
}

ToolPalManager::~ToolPalManager() {
    if (tools_ != nullptr) {
        std::vector<ToolItem*> all;
        ToolItemListIter it(tools_);
        for (ToolItem* t = it++; t != nullptr; t = it++)
            all.push_back(t);
        for (ToolItem* t : all) {
            tools_->remove(t);
            // The buttons belong to the palette, which may have gone already.
            if (ApplTool* button = t->tool())
                if (currentPalette() != nullptr)
                    delete button;
            // The default leaves the command texts alone, as the registered items still use them.
            deleteFunctionEntries(t->functions());
            delete t;
        }
        delete tools_;
    }
    delete contributions_;
    delete selections;
    // Another manager's destruction must not clear the pointer to the one in charge.
    if (toolmgr == this)
        toolmgr = nullptr;
}

int ToolPalManager::createTools(AppList* apps) {
    const char* ownName = getAppName();
    App* own = apps != nullptr && ownName != nullptr ? apps->find(ownName) : nullptr;
    if (own == nullptr) {
        reportRegistrationProblem(2, nullptr, 0, ownName, nullptr, nullptr,
                                  "%s was not registered, thus cannot create any tools.", ownName ? ownName : "");
        return -1;
    }
    // A working list that puts the items of all applications into one precedence order before the
    // first one reaches the palette. A failure while it is being filled thus leaves the palette
    // unchanged.
    std::unique_ptr<ToolAuxPrecList> order(new (std::nothrow) ToolAuxPrecList);
    if (order == nullptr)
        return -1;
    std::vector<std::unique_ptr<ToolAuxEntry>> entries;
    auto enter = [&](App* app) -> bool {
        if (app->toolItems() == nullptr)
            return true;
        ToolItemListIter it(app->toolItems());
        for (ToolItem* t = it++; t != nullptr; t = it++) {
            std::unique_ptr<ToolAuxEntry> e(new (std::nothrow) ToolAuxEntry);
            if (e == nullptr)
                return false;
            e->tool = t;
            e->app = app;
            // An entry the list turned down is still held by e and freed on return; only an
            // accepted one moves to entries, which keeps it alive for the list.
            if (order->add(e.get()) != 0)
                return false;
            entries.push_back(std::move(e));
        }
        return true;
    };
    // The program's own items are entered first, and the loop below skips that application so that
    // they are not entered twice.
    if (!enter(own))
        return -1;
    AppListIter it(apps);
    for (App* app = it++; app != nullptr; app = it++)
        if (app != own && !enter(app))
            return -1;

    setBusy(1);
    int result = 0;
    ToolAuxPrecListIter ordered(order.get());
    // A failing item does not stop the rest; the result only remembers that at least one failed.
    for (ToolAuxEntry* e = ordered++; e != nullptr; e = ordered++)
        if (addTool(tools_, e->app, e->tool) != 0)
            result = -1;
    // The list holds plain pointers into entries, so it is taken down while they still exist.
    order.reset();
    if (appmgr != nullptr)
        appmgr->printRegErrors();
    showPaletteTools(1);
    setBusy(0);
    return result;
}

int ToolPalManager::addTool(ToolItemPrecList* palette, App* app, ToolItem* registered) {
    if (palette == nullptr || registered == nullptr)
        return -1;
    ToolItem* tool = nullptr;
    {
        ToolItemListIter it(palette);
        // The label decides which items share a tool, regardless of the application they come
        // from.
        for (ToolItem* t = it++; t != nullptr; t = it++)
            if (strcmp_new(t->label(), registered->label()) == 0) {
                tool = t;
                break;
            }
    }
    const std::string path = elementPath(registered, app);
    // An unreadable item is left out without counting as a failure. Since no contribution is
    // recorded, a later removeTool for it finds nothing to do.
    if (isUnauthorizedElement(path.c_str(), permissionRead)) {
        QZuLogS(80, 4, "qzw", 6, 0, "Item %s has no read permission.\n",
                registered->label() != nullptr ? registered->label() : "");
        return 0;
    }
    ToolPalette* shown = currentPalette();
    if (tool == nullptr) {
        // The first item with a label gives the tool its look and its permission; items merged
        // later only add their actions.
        tool = new (std::nothrow) ToolItem(*registered, nullptr);
        if (tool == nullptr || tool->functions() == nullptr) {
            delete tool;
            return -1;
        }
        // The copy takes the item's update marks along; they are the item's.
        tool->clearAdded();
        tool->clearRemoved();
        tool->setAppName(registered->appName() != nullptr ? registered->appName()
                                                           : app != nullptr ? app->name() : nullptr);
        // Without execute permission the tool still appears, but isToolApplicable keeps its button
        // grey.
        tool->setPermitted(isUnauthorizedElement(path.c_str(), permissionExecute) ? 0 : 1);
        if (palette->add(tool) != 0) {
            delete tool;
            return -1;
        }
    }
    // A merged tool that already has a button keeps it, and without a palette the tool exists in
    // the list alone.
    if (shown != nullptr && tool->tool() == nullptr && palette == tools_) {
        ToolDescription d;
        Widget colours = shown->toolsHouse != nullptr ? shown->toolsHouse : shown->paletteForm;
        d.label = const_cast<char*>(tool->label() != nullptr ? tool->label() : "");
        d.labelColor = XzrConvertColor(colours, tool->labelColor());
        d.iconType = boxIconType(tool->iconKind());
        if (d.iconType == 1)
            d.iconColor = XzrConvertColor(colours, tool->iconColor());
        else
            d.iconFile = const_cast<char*>(tool->iconFile());
        d.dragIcon = const_cast<char*>(tool->dragBitmap());
        ApplTool* before = nullptr;
        ApplTool* after = nullptr;
        // The new button is placed by its neighbours in precedence order; tools without a button
        // are passed over, as they have no widget to attach to.
        buttonNeighbours(palette, tool, &before, &after);
        int status = -1;
        auto* button = new (std::nothrow) ApplTool(shown, 0, d.label, &d, tool,
                                                   before != nullptr ? before->widget() : nullptr,
                                                   after != nullptr ? after->widget() : nullptr, &status);
        // The tool's pointer is cleared along with the failed button, or later greying and removal
        // would use a deleted object.
        if (button != nullptr && status != fwDone) {
            delete button;
            tool->setTool(nullptr);
        }
    }
    ToolContribution added;
    added.registered = registered;
    added.app = app;
    added.paletteTool = tool;
    int result = 0;
    if (registered->functions() != nullptr) {
        // Taken before the additions, it separates old entries from new: if the tool held 2 and
        // the item adds 3, the entries at index 2, 3 and 4 are this item's copies.
        const int held = tool->functions()->length();
        ItemFuncListIter it(registered->functions());
        for (ItemFunction* f = it++; f != nullptr; f = it++) {
            if (addToolFunction(palette, app, tool, f) != 0) {
                // One failed copy makes the result -1, yet the remaining functions are still added
                // and the contribution is still recorded.
                result = -1;
                continue;
            }
        }
        // The copies are the entries appended behind those the tool held.
        ItemFuncListIter copies(tool->functions());
        int index = 0;
        for (ItemFunction* f = copies++; f != nullptr; f = copies++, ++index)
            if (index >= held)
                added.copies.push_back(f);
    }
    if (contributions_ != nullptr)
        contributions_->entries.push_back(added);
    return result;
}

int ToolPalManager::addToolFunction(ToolItemPrecList*, App*, ToolItem* tool, ItemFunction* function) {
    if (tool == nullptr || function == nullptr || tool->functions() == nullptr)
        return -1;
    // Registrations give tools actions only; whatever else came along keeps
    // its own kind, so it is never taken for an action.
    auto* copy = new (std::nothrow) ItemFunction(function->kind, function->type, function->value);
    if (copy == nullptr)
        return -1;
    // This list reports success with 1, whereas the precedence lists above report it with 0. A
    // copy that was not taken in is still ours to delete.
    if (tool->functions()->add(copy) != 1) {
        delete copy;
        return -1;
    }
    return 0;
}

void ToolPalManager::removeTool(ToolItem* registered) {
    if (registered == nullptr || tools_ == nullptr || contributions_ == nullptr)
        return;
    // Only what the item itself put into the palette goes: a tool merged
    // from several items is built again from the others, as though this one
    // had never been registered.
    ToolContribution* mine = contributions_->find(registered);
    if (mine == nullptr)
        return;
    ToolItem* tool = mine->paletteTool;
    // Copied out before forgetTool drops the tool's records; after that call mine no longer points
    // to a usable entry.
    std::vector<ToolContribution> others;
    for (const ToolContribution& c : contributions_->forTool(tool))
        if (c.registered != registered)
            others.push_back(c);

    ToolPalette* shown = currentPalette();
    if (ApplTool* button = tool->tool()) {
        if (shown != nullptr) {
            ApplTool* before = nullptr;
            ApplTool* after = nullptr;
            buttonNeighbours(tools_, tool, &before, &after);
            // The button that follows is attached to this one, so it is reattached before this one
            // is deleted.
            if (after != nullptr)
                button->reattachBelow(button->widget(), after->widget());
            delete button;
        }
        tool->setTool(nullptr);
    }
    tools_->remove(tool);
    // Must come before the rebuilding below, where addTool records each remaining item afresh;
    // otherwise the old records would stay and point to the deleted tool.
    contributions_->forgetTool(tool);
    deleteFunctionEntries(tool->functions());
    delete tool;

    // If X, Y and Z share a label and X is removed, Y makes the new tool and Z is merged into it,
    // so the look now comes from Y.
    for (const ToolContribution& c : others)
        addTool(tools_, c.app, c.registered);
    // The rebuilt buttons are new and need their greying worked out; null means the map in front.
    if (!others.empty() && shown != nullptr)
        updateSensitivity(nullptr);
}

void ToolPalManager::removePendingTools(App* app) {
    if (app == nullptr || app->toolItems() == nullptr)
        return;
    // The marked items are gathered first because the loop below takes them out of the very list
    // being walked.
    std::vector<ToolItem*> removed;
    ToolItemListIter it(app->toolItems());
    for (ToolItem* t = it++; t != nullptr; t = it++)
        if (t->isRemoved())
            removed.push_back(t);
    for (size_t i = 0; i < removed.size(); ++i) {
        ToolItem* t = removed[i];
        if (i == 0) {
            setBusy(1);
            showPaletteTools(0);
        }
        t->clearRemoved();
        // The palette lets go first: its copies share the command texts that deleteRegisteredTool
        // frees, and the contribution is looked up by the item's pointer.
        removeTool(t);
        app->toolItems()->remove(t);
        deleteRegisteredTool(t);
    }
    if (!removed.empty()) {
        setBusy(0);
        showPaletteTools(1);
    }
}

void ToolPalManager::removeAppTools(App* app) {
    if (app == nullptr || app->toolItems() == nullptr)
        return;
    // A separate copy of the pointers, since each pass below shortens the application's own list.
    std::vector<ToolItem*> items;
    ToolItemListIter it(app->toolItems());
    for (ToolItem* t = it++; t != nullptr; t = it++)
        items.push_back(t);
    for (size_t i = 0; i < items.size(); ++i) {
        app->toolItems()->remove(items[i]);
        // Done on the first item only, so an application without items causes no flicker of the
        // palette.
        if (i == 0) {
            setBusy(1);
            showPaletteTools(0);
        }
        removeTool(items[i]);
    }
    if (!items.empty()) {
        setBusy(0);
        showPaletteTools(1);
    }
}

void ToolPalManager::addPendingTools(App* app) {
    if (app == nullptr)
        return;
    std::vector<ToolItem*> added;
    if (app->toolItems() != nullptr) {
        ToolItemListIter it(app->toolItems());
        for (ToolItem* t = it++; t != nullptr; t = it++)
            if (t->isAdded())
                added.push_back(t);
    }
    for (size_t i = 0; i < added.size(); ++i) {
        if (i == 0) {
            setBusy(1);
            showPaletteTools(0);
        }
        addTool(tools_, app, added[i]);
        // With the mark cleared, the next call does not add the same item a second time.
        added[i]->clearAdded();
    }
    // Runs even when nothing was added, so each call also brings the greying up to date, and it
    // does so before the tools are shown again.
    if (currentPalette() != nullptr)
        updateSensitivity(nullptr);
    if (!added.empty()) {
        setBusy(0);
        showPaletteTools(1);
    }
}
