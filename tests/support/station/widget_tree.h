// The widget tree an Xt program sends over editres, decoded without X. Each
// widget comes with the ids of its ancestors and itself, but a 64-bit program
// sends every id as the low 32 bits of the widget's address, so two widgets
// can share an id (the sanitizers' allocators make that common among
// siblings). The reply lists the tree depth first, parents before their
// children: a widget's parent is the nearest earlier widget one level up,
// and that is how the tree is rebuilt, never by matching ids.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qzwstation {

struct RemoteWidget {
    std::vector<uint32_t> path;   // the ids from the tree's root down to the widget itself
    std::string name;
    std::string widgetClass;
    uint32_t window = 0;          // 0 unrealized, 2 a windowless object
    bool mapped = false;
    int x = 0, y = 0;             // root coordinates, outside the border
    int width = 0, height = 0;
    int parent = -1;              // the index of the parent in the tree's list; -1 for the root
    int depth = 0;                // 0 for the root
};

// Deeper than any real program's tree; the dump recurses by depth.
constexpr int kWidgetTreeMaxDepth = 200;

// Decodes the body of a formatted reply to SendWidgetTree, the tree and
// the toolkit's name that may follow it. Refused (false,
// with the reason in *why when given): a reply cut short, bytes left over,
// no widget, a second root, a widget more than one level below the one
// before it or deeper than kWidgetTreeMaxDepth, and ids that do not continue
// the parent's. On a refusal *out is empty.
bool decodeWidgetTree(const uint8_t* data, size_t size, std::vector<RemoteWidget>* out, std::string* why = nullptr);

}  // namespace qzwstation
