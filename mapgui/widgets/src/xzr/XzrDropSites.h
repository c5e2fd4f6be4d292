// Keeps Motif's drop-site registry right across a widget's move to another
// parent. The registry holds a tree of drop sites per shell; a subtree moved
// behind its back (to another shell above all) leaves its records under the
// old shell's, and a later destruction removes them from a freed or foreign
// record. The sites are taken out before the move and entered again after
// it, with the settings they had.
#pragma once

#include <Xm/Xm.h>

#include <vector>

namespace xzrdropsites {

struct Moved;  // the drop sites of one move, with their settings

// Unregisters every drop site in the subtree of `widget` (the widget itself
// included) and keeps their settings; null when there is none.
Moved* takeOut(Widget widget);
// Registers them again where they are now, in their old stacking order, and
// frees the record (null is allowed).
void putBack(Moved* moved);

// The registry's view: a site's drop-site parent (null at a shell's top or
// for no site) and a site's drop-site children, bottom first. Only widgets
// are asked, never a shell: the toolkit's query does not survive that.
Widget siteParent(Widget w);
std::vector<Widget> siteChildren(Widget parent);

}  // namespace xzrdropsites
