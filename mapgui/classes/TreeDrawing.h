// Lays out a tree of nodes in a drawing area with the tidy tree positioning,
// asks every node to place itself, and draws (and erases) the link lines.
#pragma once

#include <X11/Intrinsic.h>

#include <functional>

class Node;
struct TreeNode;

// The largest coordinate of an X window's position or size in the tree.
constexpr int kLargestTreeCoordinate = 32767;

// Link line styles.
enum { treeLineDashed = 0, treeLineDotted = 1, treeLineSolid = 2 };

class TreeDrawing {
public:
    // The second argument is ignored; a level count below 2 is taken as 2.
    TreeDrawing(Node* root, int unused, int subtreeSeparation, int siblingSeparation, int levelSeparation,
                unsigned int levelCount, const char* lineColour, int lineStyle);
    ~TreeDrawing();
    TreeDrawing(const TreeDrawing&) = delete;
    TreeDrawing& operator=(const TreeDrawing&) = delete;

    // The size the drawing area needs for the tree of root, measured with
    // the positioning parameters currently in force.
    void requiredSize(Node* root, int* width, int* height);
    // Positions the tree centred in the drawing area, places the nodes and
    // draws the links; root and drawingArea become the current ones.
    // beforeChange, when given, runs once before the first node that does
    // not already show where it is laid out is placed, and takes the area
    // off the screen: the links are then drawn by the area's exposure when
    // it returns, and a layout that places no node anew leaves the links
    // already drawn as they are.
    void layout(Node* root, Widget drawingArea, const std::function<void()>& beforeChange = {});
    // Hides every node below the current root and wipes the links, which
    // stay wiped, exposures included, until the next layout.
    void erase(Node* root);
    void redrawLinks();
    // Each node of the last layout with the position it was laid out at,
    // parents before children.
    void forEachLaidOut(const std::function<void(Node*, int x, int y)>& visit) const;

    Node* root = nullptr;
    TreeNode* layoutRoot = nullptr;  // owned positioning tree of the last layout
    int subtreeSeparation = 0;
    int siblingSeparation = 0;
    int levelSeparation = 0;
    unsigned int levelCount = 0;
    char* lineColour = nullptr;  // owned
    Pixel linePixel = 0;
    int lineStyle = treeLineSolid;
    Widget drawingArea = nullptr;
    // Set by erase until the next layout: the links of the last layout join
    // boxes no longer shown, and an exposure draws none of them.
    bool linksWiped = false;
};
