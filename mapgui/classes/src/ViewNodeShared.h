// What the view node's sources share: the display shell's resources with
// their defaults, the navigation-tree manager when the tree is present, the
// view area and application widget behind a view, and a safe walk over the
// node's icon records.
#pragma once

#include <X11/Intrinsic.h>

#include <vector>

#include "classes/ViewNode.h"

class NavTreeMgr;
class ViewArea;

namespace viewnode {

// The tag under which the view node's widgets are recorded by the shield.
inline constexpr const char* kSource = "./nl_ViewNode";
// The handle of a map widget's first icon.
inline constexpr int kFirstIcon = 0x40000001;

struct Settings {
    int nodeWidth = 60;
    int nodeHeight = 60;
    int shellX = 9999;
    int shellY = 9999;
    bool navTreePresent = true;
    const char* shownColor = "blue";
    const char* notShownColor = "white";
    const char* defaultColor = "gray";
    XmFontList menuFont = nullptr;  // null: the box's own default
};

// The display shell's values, or the defaults without a display shell.
Settings settings();
// The manager, only while the tree is present and the display shell has one.
NavTreeMgr* treeManager();
ViewArea* viewAreaOf(ZrInterface* view);
Widget applicationWidgetOf(ZrInterface* view);
// The first child widget of an icon widget (its map widget), or null.
Widget firstChildOf(Widget w);
// The node of the submap's parent submap, or null.
ViewNode* parentSubmapNode(Submap* submap);
// The records as they are now; a record is handed to fn only while the
// node still holds it, so fn may make boxes drop icons of the node.
template <class F>
void forEachSymbolWidget(ViewNode* node, F fn) {
    if (node->symbolWidgets_ == nullptr) return;
    std::vector<SymbolWidget*> now;
    ObjectLstIter it(node->symbolWidgets_);
    for (void* p = it++; p != nullptr; p = it++) now.push_back(static_cast<SymbolWidget*>(p));
    for (SymbolWidget* record : now)
        if (node->symbolWidgets_->isIn(record)) fn(record);
}
// Every box with an icon of the node (a managed one, with managedOnly) is
// told that the node shows another submap.
void tellViewChanged(ViewNode* node, ViewNode* newParent, bool managedOnly);
Pixel colour(Widget w, const char* name);

}  // namespace viewnode
