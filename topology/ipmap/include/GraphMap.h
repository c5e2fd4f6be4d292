// A graph row on the open map: the graph's child submap (its name, layout
// and background) and the symbols of its members.
#pragma once

#include "Graph.h"
#include "Submap.h"

class Member;
class SymbolIndex;

class GraphMap : public Graph, public Submap {
public:
    explicit GraphMap(Entry* e);
    ~GraphMap() override;

    void addMap() override;
    void changeMap() override;
    void removeMap() override;
    // The walk over one graph: its child submap, its icon in the submap
    // given (on the root submap only for a root graph) and its members.
    static void synchGraphObject(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
    // One member row of the graph whose child submap is given: its icon
    // queued when the submap shows none, its label in the graph, its stored
    // position where the graph has no layout (stored), and a graph member's
    // own submap filled. Its symbols leave the walk's stale set (index),
    // when there is a walk. A member already shown is left as it is unless
    // refresh; true when it was placed.
    static bool placeMember(Entry* row, Member& m, QZwSubmapId submap, bool stored, SymbolIndex* index, Symbol* stale,
                            int flags, bool refresh);
    // The row's layout algorithm, or the graph object's when the row has none.
    int layoutAlgorithm();
    void setStarCentre();

private:
    void setupSubmapFromRow();
    void placeIn(QZwSubmapId submap, Symbol* stale);
    void fillMembers(int flags);
    // Places the members, keeping their symbols out of the stale set given;
    // false when the manager could not list them.
    bool placeMembers(Symbol& stale, SymbolIndex& index, int flags);
    static void synchBox(QZwObjectId obj, QZwSubmapId submap, Symbol* stale, int flags);
    void fillMemberArcs(SymbolIndex& stale, int flags);
    void showAsRoot(Symbol& view, bool fresh);
};
