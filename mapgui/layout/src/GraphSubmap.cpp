// The graph kinds: point to point through the graph layout engine, tree
// through the spanning tree, multiple connection as pairs side by side.
#include "layout/GraphSubmap.h"

#include <unordered_map>

#include "KindGeometry.h"
#include "KindSupport.h"
#include "layout/GraphEngine.h"
#include "layout/SpanningTree.h"
#include "model/ConnSymbol.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

using kinds::asIcon;
using kinds::symbolsOf;

namespace {

// The unhidden symbols of the placed list and the ends of the unhidden
// connections among all symbols.
GraphVertex* submapGraph(Submap* submap, bool directed) {
    // Only these symbols become vertices. The icon test matches placeAtVertices, which can write
    // coordinates back to icons only.
    std::vector<MapSymbol*> shown;
    for (MapSymbol* s : symbolsOf(submap->placedSymbols()))
        if (!s->isHidden() && s->isIconSymbol()) shown.push_back(s);
    std::vector<std::pair<MapSymbol*, MapSymbol*>> connections;
    for (MapSymbol* s : symbolsOf(submap->symbols())) {
        if (!s->isConnSymbol() || s->isHidden()) continue;
        ConnSymbol* c = static_cast<ConnSymbol*>(s);
        // An end may be hidden or not placed; buildGraph then finds no vertex for it and adds no
        // edge.
        connections.push_back({c->endpoint1(), c->endpoint2()});
    }
    // Null when no symbol is shown. Otherwise the caller owns the list and has to release it with
    // freeGraph.
    return kindgeo::buildGraph(shown, connections, directed);
}

void placeAtVertices(GraphVertex* list) {
    // The way back from graph to submap: the layout leaves its result in the vertices' x and y,
    // and nothing reaches the symbols before this copy.
    for (GraphVertex* v = list; v; v = v->next)
        if (IconSymbol* icon = asIcon(v->symbol)) icon->placeAtCoords(v->x, v->y);
}

}  // namespace

// ---- MeshSubmap ----------------------------------------------------------------

MeshSubmap::MeshSubmap(Map* map, submapinfo* record) : Submap(map, record) { initMesh(); }

MeshSubmap::MeshSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                       const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                       int baseZoomWidth, int baseZoomHeight)
    : Submap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn, zoomFactor,
             baseZoomWidth, baseZoomHeight) {
    initMesh();
}

MeshSubmap::MeshSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                       const char* name, int layoutStyle, int flags)
    : Submap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initMesh();
}

MeshSubmap::~MeshSubmap() = default;

// labelRadiusResource falls back to 15 when there are no resources, so the radius is set in either
// case.
void MeshSubmap::initMesh() { minLabelRadius = kinds::labelRadiusResource(&XbaseResources::meshSymbolRadius); }

int MeshSubmap::doLayout() {
    // Runs before the placed list is read, so any change it makes to that list is seen by the
    // layout.
    placeHoldingArea();
    // Undirected: each connection yields an edge half at both ends, which removeEdge and
    // restoreEdge need to find the reverse.
    GraphVertex* graph = submapGraph(this, false);
    if (!graph) return 0;
    layoutGraph(graph, kinds::atlasSpacing(this), kinds::atlasRadius(this));
    // The coordinates live in the vertices, so they must be copied out before the graph is freed.
    placeAtVertices(graph);
    freeGraph(graph);
    return 0;
}

// ---- ConnSubmap ------------------------------------------------------------------

ConnSubmap::ConnSubmap(Map* map, submapinfo* record) : Submap(map, record) { initConn(); }

ConnSubmap::ConnSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                       const char* name, int layoutStyle, int flags)
    : Submap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initConn();
}

// A meta-connection submap: policy 3, the multiple-connection style.
ConnSubmap::ConnSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name)
    : Submap(map, nullptr, object, policyMetaConn, 0, name, layoutMetaConn, 0) {
    initConn();
    // The connection symbol is attached only if the base constructor produced a valid submap.
    if (isValid()) setConnSymbol(connSymbol);
}

ConnSubmap::~ConnSubmap() = default;

void ConnSubmap::initConn() { minLabelRadius = kinds::labelRadiusResource(&XbaseResources::connSymbolRadius); }

int ConnSubmap::doLayout() {
    placeHoldingArea();
    std::vector<MapSymbol*> placed = symbolsOf(placedSymbols());
    // Sized once and never grown: `slotOf` and `order` hold pointers into this vector, which a
    // reallocation would leave dangling.
    std::vector<kindgeo::Slot> slots(placed.size());
    std::unordered_map<MapSymbol*, kindgeo::Slot*> slotOf;
    std::vector<kindgeo::Slot*> order;
    for (size_t i = 0; i < placed.size(); i++) {
        slots[i].hidden = placed[i]->isHidden() != 0;
        slots[i].marked = placed[i]->isEndpointPlaced() != 0;
        // emplace keeps the first slot if a symbol is listed twice.
        slotOf.emplace(placed[i], &slots[i]);
        order.push_back(&slots[i]);
    }
    // An end outside the placed list gives null, and pairLayout skips that connection. find is
    // used so that a lookup does not add an entry.
    auto end = [&](MapSymbol* s) -> kindgeo::Slot* {
        auto it = slotOf.find(s);
        return it == slotOf.end() ? nullptr : it->second;
    };
    std::vector<std::pair<kindgeo::Slot*, kindgeo::Slot*>> connections;
    for (MapSymbol* s : symbolsOf(symbols())) {
        if (!s->isConnSymbol() || s->isHidden()) continue;
        ConnSymbol* c = static_cast<ConnSymbol*>(s);
        connections.push_back({end(c->endpoint1()), end(c->endpoint2())});
    }
    // Shown symbols lose their mark before the layout and get it back as they are placed below;
    // hidden ones keep whatever mark they had.
    for (size_t i = 0; i < placed.size(); i++)
        if (!slots[i].hidden) placed[i]->clearEndpointPlaced();
    // Works on the slots alone. Connections are taken in the submap's order, so the first one to
    // name a symbol decides its partner.
    kindgeo::pairLayout(radius(), order, connections);
    for (size_t i = 0; i < placed.size(); i++) {
        if (slots[i].hidden) continue;
        // A placed symbol that is not an icon takes no coordinates but is still marked on the next
        // line.
        if (IconSymbol* icon = asIcon(placed[i])) icon->placeAtCoords(slots[i].x, slots[i].y);
        placed[i]->setEndpointPlaced();
    }
    return 0;
}

// ---- TreeSubmap ------------------------------------------------------------------

TreeSubmap::TreeSubmap(Map* map, submapinfo* record) : Submap(map, record) { initTree(); }

TreeSubmap::TreeSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
                       const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
                       int baseZoomWidth, int baseZoomHeight)
    : Submap(map, parentObject, name, layoutStyle, parentSubmap, comments, backgroundGraphics, scalingOn, zoomFactor,
             baseZoomWidth, baseZoomHeight) {
    initTree();
}

TreeSubmap::TreeSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType,
                       const char* name, int layoutStyle, int flags)
    : Submap(map, application, parentObject, policy, submapType, name, layoutStyle, flags) {
    initTree();
}

TreeSubmap::~TreeSubmap() = default;

void TreeSubmap::initTree() { minLabelRadius = kinds::labelRadiusResource(&XbaseResources::busSymbolRadius); }

void TreeSubmap::placeSymbolsByCoords() {
    // Stored coordinates are applied only while automatic layout is off; with it on, this call
    // changes nothing and cannot overwrite what doLayout computed.
    if (!isLayoutOn()) Submap::placeSymbolsByCoords();
}

int TreeSubmap::doLayout() {
    // Each step tolerates a missing link, so a submap without a window still gets its layout, with
    // a null widget passed on.
    SubmapWin* w = window();
    Main_win* main = w ? w->mainWin() : nullptr;
    Widget mapWidget = main ? main->mapWidget() : nullptr;
    placeHoldingArea();
    // Directed: a connection gives a single edge from its first endpoint to its second, so the
    // order of the ends shapes the tree. Connections A to B and B to A give two opposite edges.
    GraphVertex* graph = submapGraph(this, true);
    if (!graph) return 0;
    layoutGraphAsTree(graph, mapWidget);
    placeAtVertices(graph);
    // As in the mesh kind, the graph exists for one layout only and is rebuilt from the symbols on
    // the next call.
    freeGraph(graph);
    return 0;
}
