#include "station/widget_tree_one.h"

#include <cstdlib>

#include "station/widget_tree.h"

int widgetTreeOne(const uint8_t* data, size_t size) {
    std::vector<qzwstation::RemoteWidget> tree;
    if (!qzwstation::decodeWidgetTree(data, size, &tree)) return 1;
    // What the dump relies on: every parent comes before its child, one
    // level up.
    for (size_t i = 0; i < tree.size(); ++i) {
        const qzwstation::RemoteWidget& w = tree[i];
        if (i == 0 ? w.parent != -1
                   : (w.parent < 0 || static_cast<size_t>(w.parent) >= i ||
                      tree[static_cast<size_t>(w.parent)].depth + 1 != w.depth))
            std::abort();
    }
    return 0;
}
