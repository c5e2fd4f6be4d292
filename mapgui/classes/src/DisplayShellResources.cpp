// Repairs of the framework resources against the screen: values that are
// missing or cannot fit the root window get the built-in ones.
#include "classes/DisplayShell.h"

#include <algorithm>

#include "classes/EuiResources.h"

namespace {

// The main shell's position when none is configured.
constexpr int kNoPosition = 9999;

// The limit is turned into an int before the comparison so both sides of std::min have one type.
// The built-in value gives way on a small screen: a limit of 640 with a fallback of 700 yields
// 640.
template <class T>
T smaller(unsigned int limit, int fallback) {
    return static_cast<T>(std::min(static_cast<int>(limit), fallback));
}

// The limit itself still counts as inside: with a limit of 1280, both 0 and 1280 pass, while -1
// and 1281 do not.
bool outside(int value, unsigned int limit) { return value < 0 || value > static_cast<int>(limit); }
// Used for sizes, where zero means no usable value; the limit itself is accepted.
bool zeroOrAbove(unsigned int value, unsigned int limit) { return value == 0 || value > limit; }

// A position that is unset stands for the screen's origin when another
// window is placed beside it.
int originOf(int position) { return position == kNoPosition ? 0 : position; }

}  // namespace

// The order of the repairs matters: later limits and positions are worked out from fields mended
// earlier, first of all the shell's width and height. If the root's geometry can't be read, the
// record stays as it was.
void DisplayShell::checkResources(EuiResources* r, Window root, Display* display) {
    if (!r || !display) return;
    Window rootReturn = 0;
    int gx = 0, gy = 0;
    unsigned int W = 0, H = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, root, &rootReturn, &gx, &gy, &W, &H, &border, &depth)) return;

    // The two coordinates are unset together: one of them at 9999 makes both so. This is tested
    // before the range check, which would turn 9999 into 0 on an ordinary screen and lose the
    // mark.
    if (r->shellX == kNoPosition || r->shellY == kNoPosition) {
        r->shellX = kNoPosition;
        r->shellY = kNoPosition;
    } else {
        if (outside(r->shellX, W)) r->shellX = 0;
        if (outside(r->shellY, H)) r->shellY = 0;
    }
    if (r->shellWidth < 200 || r->shellWidth > W) r->shellWidth = smaller<Dimension>(W, 700);
    if (r->shellHeight < 100 || r->shellHeight > H) r->shellHeight = smaller<Dimension>(H, 550);

    // Placed to the right of the main shell with a gap of 20. With an unset shellX and a width of
    // 700 this gives 0 + 700 + 20 = 720.
    if (outside(r->toolShellX, W)) r->toolShellX = static_cast<Position>(r->shellWidth + originOf(r->shellX) + 20);
    if (outside(r->toolShellY, H)) r->toolShellY = 0;
    if (zeroOrAbove(r->toolShellWidth, W)) r->toolShellWidth = smaller<Dimension>(W, 150);
    if (zeroOrAbove(r->toolShellHeight, H)) r->toolShellHeight = smaller<Dimension>(H, 550);

    // Next in the row after the tools shell, so its position and width must be settled by now: 720
    // + 150 + 20 = 890.
    if (outside(r->navTreeShellX, W))
        r->navTreeShellX = static_cast<Position>(r->toolShellWidth + r->toolShellX + 20);
    if (outside(r->navTreeShellY, H)) r->navTreeShellY = 0;
    if (zeroOrAbove(r->navTreeShellWidth, W)) r->navTreeShellWidth = smaller<Dimension>(W, 350);
    if (zeroOrAbove(r->navTreeShellHeight, H)) r->navTreeShellHeight = smaller<Dimension>(H, 400);

    // A fixed ceiling of 100 applies here, whatever the size of the screen.
    if (zeroOrAbove(r->toolPaletteWidth, 100)) r->toolPaletteWidth = 25;
    if (zeroOrAbove(r->toolPaletteHeight, 100)) r->toolPaletteHeight = 100;
    if (r->toolPaletteHReference != anchorLeft && r->toolPaletteHReference != anchorRight)
        r->toolPaletteHReference = anchorRight;
    if (r->toolPaletteVReference != anchorTop && r->toolPaletteVReference != anchorBottom)
        r->toolPaletteVReference = anchorTop;
    if (zeroOrAbove(r->toolBoxHeight, r->shellHeight)) r->toolBoxHeight = smaller<Dimension>(r->shellHeight, 60);
    if (zeroOrAbove(r->toolBoxLabelHeight, 100)) r->toolBoxLabelHeight = 35;

    if (zeroOrAbove(r->mainWindowWidth, 100)) r->mainWindowWidth = 75;
    if (zeroOrAbove(r->mainWindowHeight, 100)) r->mainWindowHeight = 70;
    if (zeroOrAbove(r->mainWindowControlHeight, H)) r->mainWindowControlHeight = smaller<Dimension>(H, 450);
    // The message lines may take up to a third of the shell: a height of 550 allows 183. Without
    // them the height becomes 0, so that the subtraction for the scrolled boxes below takes
    // nothing off.
    if (r->mainWindowHasMessage) {
        unsigned int third = r->shellHeight / 3u;
        if (zeroOrAbove(r->mainWindowMessageHeight, third))
            r->mainWindowMessageHeight = smaller<Dimension>(third, 40);
    } else {
        r->mainWindowMessageHeight = 0;
    }
    unsigned int quarterWidth = r->shellWidth / 4u;
    if (zeroOrAbove(r->controlDeskBoxHeight, quarterWidth))
        r->controlDeskBoxHeight = smaller<Dimension>(quarterWidth, 20);

    if (r->navTreeVReference != anchorTop && r->navTreeVReference != anchorBottom) r->navTreeVReference = anchorBottom;
    if (r->navTreeHReference != anchorLeft && r->navTreeHReference != anchorRight) r->navTreeHReference = anchorLeft;
    if (zeroOrAbove(r->navTreeWidth, 100)) r->navTreeWidth = 70;
    if (zeroOrAbove(r->navTreeHeight, 100)) r->navTreeHeight = 30;

    if (zeroOrAbove(r->scrolledBoxBoxWidth, quarterWidth))
        r->scrolledBoxBoxWidth = smaller<Dimension>(quarterWidth, 60);
    // Computed in signed ints and held at zero or more, since an unsigned difference below zero
    // would wrap to a huge limit. With 550 and 40 the rest is 510, and a quarter of it is 127.
    int rest = static_cast<int>(r->shellHeight) - static_cast<int>(r->mainWindowMessageHeight);
    unsigned int quarterHeight = static_cast<unsigned int>(std::max(rest, 0)) / 4u;
    if (zeroOrAbove(r->scrolledBoxBoxHeight, quarterHeight))
        r->scrolledBoxBoxHeight = smaller<Dimension>(quarterHeight, 60);
    if (zeroOrAbove(r->scrolledBoxBoxLabelHeight, 100)) r->scrolledBoxBoxLabelHeight = 35;

    // Nodes and the gaps between them are bounded by a third of the tree shell's mended size: 350
    // by 400 gives limits of 116 and 133.
    unsigned int treeWidthThird = r->navTreeShellWidth / 3u;
    unsigned int treeHeightThird = r->navTreeShellHeight / 3u;
    if (zeroOrAbove(r->viewNodeWidth, treeWidthThird)) r->viewNodeWidth = smaller<Dimension>(treeWidthThird, 60);
    if (zeroOrAbove(r->viewNodeHeight, treeHeightThird)) r->viewNodeHeight = smaller<Dimension>(treeHeightThird, 60);
    if (zeroOrAbove(r->treeSiblingSeparation, treeWidthThird))
        r->treeSiblingSeparation = smaller<Dimension>(treeWidthThird, 10);
    if (zeroOrAbove(r->treeLevelSeparation, treeWidthThird))
        r->treeLevelSeparation = smaller<Dimension>(treeWidthThird, 20);
    if (r->treeMaxLevel <= 0) r->treeMaxLevel = 25;

    if (zeroOrAbove(r->applicationBoxHeight, quarterWidth))
        r->applicationBoxHeight = smaller<Dimension>(quarterWidth, 20);
    // The cursor font's shapes are the even numbers up to 152.
    if (r->dragCursorShape == 0 || r->dragCursorShape > 152 || (r->dragCursorShape & 1) != 0)
        r->dragCursorShape = 52;
}
