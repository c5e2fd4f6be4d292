// The geometry of the layout kinds over plain tables of symbol slots: rows
// and the bus, the sort keys, the circle with its quadrants, the pairs of the
// multiple-connection kind and the graphs of the mesh and tree kinds. The
// kinds copy their symbols into slots, call these and copy the results back.
#pragma once

#include <string>
#include <utility>
#include <vector>

class MapSymbol;
struct GraphVertex;

namespace kindgeo {

// One symbol as a layout sees it.
struct Slot {
    int x = 0;
    int y = 0;
    bool hidden = false;
    bool rowMember = false;  // placed by the row layout
    int placement = 0;       // none, coordinates, sequence, star centre
    bool marked = false;     // the pairing mark
};

// ---- rows and bus ------------------------------------------------------------

struct RowInput {
    int radius = 25;       // the atlas spacing
    int dropLength = 0;    // bus line to symbols
    int labelSpace = 0;    // under a row
    int fontHeight = 0;    // of the label font for this radius
    int mapWidth = 0;      // of the window's map area
    int mapHeight = 0;
    bool layoutOn = true;  // off keeps a spare row for the holding area
    bool alternate = false;
};

struct RowGeometry {
    int columnStep = 0;
    int rowStep = 0;
    int columns = 0;
    int rows = 0;
    int busUpperX = 0;
    int busUpperY = 0;
    int busRowWidth = 0;
    int busRowHeight = 0;
};

// The row step before the window is looked at.
int rowStep(const RowInput& in);
// Positions the unhidden slots in the given order (each becomes a row
// member); an empty order gives all zeros.
RowGeometry rowLayout(const RowInput& in, const std::vector<Slot*>& order);
// The slot a symbol dropped at (x, y) goes after; -1 for the head.
int rowPredecessor(const std::vector<Slot>& placed, int x, int y, int radius, int dropLength, int labelSpace,
                   bool alternate);

// ---- sort keys -----------------------------------------------------------------

// The default order from the environment text (null: unset).
int parseDefaultSortOrder(const char* text);
// Word w of a text whose words are separated by runs of blanks; "" when the
// text has fewer words.
std::string wordOf(const char* text, int w);
// Each dot-separated part padded on the left with 0 to three characters.
std::string padAddress(const std::string& source);
// Indices of the keys in the order of the keys (byte-wise, null as empty),
// equal keys in their given order.
std::vector<int> sortedOrder(const std::vector<std::string>& keys);

// ---- circle ----------------------------------------------------------------------

struct CircleGeometry {
    int radius = 0;
    int centerX = 0;
    int centerY = 0;
};

// The sequence on a circle clockwise from the top, moved so that the circle's
// box starts at (margin, margin).
CircleGeometry circleLayout(int symbolRadius, int margin, const std::vector<Slot*>& sequence);
// 0 upper right, 1 lower right, 2 lower left, 3 upper left (y down).
int quadrant(int x, int y, int cx, int cy);
// The slot a point dropped at (x, y) goes after; -1 for the head.
int circlePredecessor(const std::vector<Slot>& placed, int x, int y, const CircleGeometry& circle);

// ---- pairs ------------------------------------------------------------------------

// Connected pairs side by side, then the rest two to a row. `connections`
// holds the end slots of each connection (null for an end that is missing or
// hidden), in the submap's order.
void pairLayout(int radius, const std::vector<Slot*>& placed, const std::vector<std::pair<Slot*, Slot*>>& connections);

// ---- graphs -------------------------------------------------------------------------

// The vertex list of the symbols (in order) and the connections between them:
// one link each way (mesh) or one edge from the first end to the second
// (tree), a repeated connection adding nothing. An end that is not among the
// symbols has no vertex and adds no edge.
GraphVertex* buildGraph(const std::vector<MapSymbol*>& symbols,
                        const std::vector<std::pair<MapSymbol*, MapSymbol*>>& connections, bool directed);

}  // namespace kindgeo
