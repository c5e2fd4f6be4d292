// The root-node buttons above the navigation tree: the selected root shown
// pressed in the select colours, the others raised.
#pragma once

#include <X11/Intrinsic.h>

class ViewRoot;
class ViewNode;

// Rebuilds the box's buttons (unmanaging them first when asked) and
// highlights the selected root node.
void refreshRootButtons(ViewRoot* box, ViewNode* selectedRoot, int unmanage);
// The box's form widget; the navigation tree goes below it.
Widget rootButtonForm(ViewRoot* box);
