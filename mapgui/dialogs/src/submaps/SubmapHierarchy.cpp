// The submap list's content: the hierarchy the symbols lead through, the
// entries in the chosen order with their texts, the ordering toggles and the
// command buttons a selection offers.
#include <stdio.h>

#include <Xm/List.h>
#include <Xm/Text.h>

#include <vector>

#include "SubmapRoute.h"
#include "dialogs/MapDesc.h"
#include "dialogs/SubmapList.h"
#include "model/Containers.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"

using submaplist::nameOf;

namespace {

// The submap leads nowhere above it: no parent object, or one without a
// symbol on the map.
bool atTopLevel(Submap* s) {
    // A submap whose parent object exists but has no symbols could not be reached by the walk in
    // buildTree, so it is listed at the top instead of being lost.
    MapObject* parent = s->parentObject();
    return parent == nullptr || parent->numSymbols() == 0;
}

}  // namespace

// The nodes are first gathered into a separate list and then deleted with their entries, so
// nothing is freed while the tree is being walked.
void SubmapDialog::deleteTree() {
    if (tree == nullptr) return;
    _List nodes;
    tree->Destroy(nodes);
    _ListIter it(nodes);
    for (void* n = it++; n != nullptr; n = it++) {
        auto* node = static_cast<SubmapInfoTree*>(n);
        delete static_cast<SubmapInfoEntry*>(node->Data());
        delete node;
    }
    tree = nullptr;
}

// Works in two passes: top-level submaps become nodes of level 0, then the walk adds the submaps
// that the symbols on each one lead to. Returns the number of entries, repeats included, or 0
// without a map or any top-level submap.
int SubmapDialog::buildTree() {
    deleteTree();
    if (map == nullptr) return 0;
    int count = 0;
    SubmapInfoTree* last = nullptr;
    SubmapTableIter submaps(map->submaps());
    for (Submap* s = submaps(); s != nullptr; s = ++submaps) {
        if (!atTopLevel(s)) continue;
        auto* entry = new SubmapInfoEntry(s, 0);
        last = new SubmapInfoTree(entry, tree, tree);
        entry->setTreeNode(last);
        // The first top-level submap becomes the tree; the later ones are constructed with it as
        // their reference.
        if (tree == nullptr) tree = last;
        ++count;
    }
    if (tree == nullptr) return 0;

    // The walk meets the nodes it adds: a child is visited after its parent.
    _MTreeIter walk(tree);
    for (_MTree* n = walk.current(); n != nullptr; n = walk.next()) {
        // A repeat gets no children. Without this, two submaps with symbols leading to each other
        // would keep adding nodes and the walk would not end.
        if (n->Duplicate()) continue;
        auto* node = static_cast<SubmapInfoTree*>(n);
        Submap* shown = static_cast<SubmapInfoEntry*>(node->Data())->submap();
        if (shown == nullptr || shown->symbols() == nullptr) continue;
        const int level = node->Depth() + 1;
        MapSymbolListIter symbols(shown->symbols());
        for (MapSymbol* symbol = symbols++; symbol != nullptr; symbol = symbols++) {
            MapObject* object = symbol->mapObject();
            Submap* child = object != nullptr ? object->childSubmap() : nullptr;
            if (child == nullptr) continue;
            auto* entry = new SubmapInfoEntry(child, level);
            // Several symbols may lead to the same child. Find takes an entry, so one is made
            // first and deleted again when the node already has it.
            if (node->Find(entry) != nullptr) {
                delete entry;
                continue;
            }
            // The links go both ways: the node holds the entry as its data, and the entry knows
            // its node.
            entry->setTreeNode(new SubmapInfoTree(entry, node, tree));
            ++count;
        }
    }
    return count;
}

void SubmapDialog::buildEntryTexts() {
    delete entries;
    entries = new SubmapInfoOrderList;
    // Set while the list is still empty, so that all the entries go in under the same ordering.
    entries->setOrdering(ordering);
    if (tree != nullptr) {
        // Pre-order; a repeat is listed, what lies below it is not.
        _MTreeIter walk(tree);
        for (_MTree* n = walk.current(); n != nullptr; n = walk.next()) {
            auto* entry = static_cast<SubmapInfoEntry*>(n->Data());
            entry->setTreeNode(static_cast<SubmapInfoTree*>(n));
            entries->insert(entry);
        }
    }
    if (submapList == nullptr) return;

    // Rows are made in the order of the entries, one row for each. entryAt and showMatch depend on
    // this when they convert between 1-based rows and 0-based entries.
    std::vector<XmString> items;
    SubmapInfoOrderListIter it(entries);
    for (SubmapInfoEntry* e = it++; e != nullptr; e = it++) {
        Submap* s = e->submap();
        char line[1024];
        if (ordering == submapOrderLayout) {
            int code = s != nullptr ? s->layoutStyle() : 0;
            // A code outside 0 to 7 gives an empty layout text instead of reading past the table.
            // Code 4 at level 2 for a submap named Lab gives "  2) Star  Lab" with the built-in
            // names.
            const char* layout = code >= 0 && code < 8 ? layoutName[code] : "";
            snprintf(line, sizeof line, "%3d) %s  %s", e->level(), layout, nameOf(s));
        } else {
            snprintf(line, sizeof line, "%3d) %s", e->level(), nameOf(s));
        }
        items.push_back(XmStringCreateLocalized(line));
    }
    XmListDeselectAllItems(submapList);
    XmListDeleteAllItems(submapList);
    // Position 0 appends at the end. Motif copies the strings, so the local ones are freed
    // afterwards.
    if (!items.empty()) XmListAddItems(submapList, items.data(), static_cast<int>(items.size()), 0);
    for (XmString s : items) XmStringFree(s);
}

void SubmapDialog::updateList() {
    buildTree();
    buildEntryTexts();
    // The matches are indexes into the previous entries, so the next find has to search again.
    searched = false;
    if (findText != nullptr) {
        XmTextSetString(findText, const_cast<char*>(""));
        forgetPattern();
    }
    Submap* home = map != nullptr ? map->homeSubmap() : nullptr;
    if (homeText != nullptr) XmTextSetString(homeText, const_cast<char*>(nameOf(home)));
    MapDesc::showHomeSubmap(home);
    // The new rows carry no selection, so every command but Update List is disabled until a row is
    // chosen.
    for (int i = 1; commandButtons != nullptr && i < commandCount; ++i) XtSetSensitive(commandButtons[i], False);
}

// Takes a 1-based row, or 0 and below for the selected row. Null means that there is no list or
// nothing is selected.
SubmapInfoEntry* SubmapDialog::entryAt(int position) {
    if (entries == nullptr) return nullptr;
    if (position <= 0) {
        int* positions = nullptr;
        int count = 0;
        // Motif allocates the array only when it returns True, and the caller then has to free it.
        if (submapList == nullptr || !XmListGetSelectedPos(submapList, &positions, &count)) return nullptr;
        position = count > 0 ? positions[0] : 0;
        XtFree(reinterpret_cast<char*>(positions));
        if (position <= 0) return nullptr;
    }
    SubmapInfoOrderListIter it(entries);
    // Row 3 is the entry at index 2.
    return it[position - 1];
}

void SubmapDialog::setOrdering(Widget toggle) {
    int wanted = toggle == hierarchyToggle ? submapOrderHierarchy
                 : toggle == nameToggle    ? submapOrderName
                                           : submapOrderLayout;
    // Choosing the current order again keeps the selection and the find text, which a rebuild
    // would clear.
    if (wanted == ordering) return;
    ordering = wanted;
    setBusy(true);
    updateList();
    setBusy(false);
}

// Enables the commands for a selected row first and then takes away what is not allowed, so the
// order of the steps matters.
void SubmapDialog::updateButtons() {
    if (commandButtons == nullptr) return;
    for (int i = 1; i < commandCount; ++i) XtSetSensitive(commandButtons[i], True);
    // Update List is only ever taken away here: a list that went read-only
    // stays so for this dialog.
    if (readOnly) {
        // Update List, Set As Home and Delete go; Open Submap and Describe stay available on a
        // read-only map.
        for (int i : {0, 2, 4}) XtSetSensitive(commandButtons[i], False);
    }
    SubmapInfoEntry* entry = entryAt(0);
    Submap* s = entry != nullptr ? entry->submap() : nullptr;
    if (s != nullptr && s->isReadOnly()) {
        // A read-only submap loses Delete and Update List, but on a writable map it can still be
        // set as home.
        for (int i : {0, 4}) XtSetSensitive(commandButtons[i], False);
    }
}
