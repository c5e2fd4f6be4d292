// The graph kinds: point to point (mesh), multiple connection and tree.
#pragma once

#include "model/Submap.h"

// Three graph kinds of submap, each deriving straight from Submap and giving its own doLayout.
// Every kind has a constructor that takes a stored record and one that takes an application with
// policy, type and flags. The private init methods are separate per class, so nothing is shared
// between the kinds beyond what Submap holds.
class MeshSubmap : public Submap {
public:
    MeshSubmap(Map* map, submapinfo* record);
    MeshSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
               const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
               int baseZoomWidth, int baseZoomHeight);
    MeshSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
               int layoutStyle, int flags);

    int doLayout() override;
    ~MeshSubmap() override;

private:
    void initMesh();
};

class ConnSubmap : public Submap {
public:
    ConnSubmap(Map* map, submapinfo* record);
    ConnSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
               int layoutStyle, int flags);
    // Shows a connection symbol as a submap of its own; the mesh and tree kinds have no such form.
    ConnSubmap(Map* map, MapObject* object, MapSymbol* connSymbol, const char* name);

    int doLayout() override;
    ~ConnSubmap() override;

private:
    void initConn();
};

class TreeSubmap : public Submap {
public:
    TreeSubmap(Map* map, submapinfo* record);
    TreeSubmap(Map* map, MapObject* parentObject, const char* name, int layoutStyle, Submap* parentSubmap,
               const char* comments, const char* backgroundGraphics, int scalingOn, float zoomFactor,
               int baseZoomWidth, int baseZoomHeight);
    TreeSubmap(Map* map, App* application, MapObject* parentObject, int policy, int submapType, const char* name,
               int layoutStyle, int flags);

    // Of the three kinds only the tree replaces this step as well as doLayout.
    void placeSymbolsByCoords() override;
    int doLayout() override;
    ~TreeSubmap() override;

private:
    void initTree();
};
