// Tidy drawing of trees: the node record, the layout parameters (globals read
// at every call), the positioning and its entry, and the records through
// which a scrolled box keeps folded parts of its tree.
#pragma once

#include <X11/Intrinsic.h>

struct MarkedRoot;

struct TreeNode {
    TreeNode* parent = nullptr;
    TreeNode* offspring = nullptr;  // first child
    TreeNode* leftSibling = nullptr;
    TreeNode* rightSibling = nullptr;
    TreeNode* leftNeighbor = nullptr;  // the node to the left on the same level
    int x = 0;  // the result; the root's are read as its position
    int y = 0;
    // 32 bits: a row of a few hundred siblings already passes 16 bits.
    int prelim = 0;
    int modifier = 0;
    unsigned char foldState = 0;  // 0 none, 1 offspring folded, 2 right siblings folded
    void* userData = nullptr;
    void* userData2 = nullptr;
};

// An element of the list of folded subtrees.
struct MarkedRoot {
    TreeNode* node = nullptr;
    TreeNode* savedOffspring = nullptr;
    TreeNode* savedRightSibling = nullptr;
    int x = 0;
    int y = 0;
    int foldKind = 0;  // foldState 1 or 2
    MarkedRoot* next = nullptr;
    MarkedRoot* nestedList = nullptr;
};

// An element of a fold stack; the caller holds the top.
struct FoldStackEntry {
    TreeNode* topNode = nullptr;
    TreeNode* topOffspring = nullptr;
    MarkedRoot* markedList = nullptr;
    unsigned char foldKind = 0;
    int x = 0;
    int y = 0;
    FoldStackEntry* next = nullptr;
};

// Parameters: layoutTree sets all but MAXIMUM_DEPTH before each layout.
extern int NODE_WIDTH;          // 30
extern int NODE_HEIGHT;         // 30
extern int FRAME_THICKNESS;     // 0
extern int SUBTREE_SEPARATION;  // 13
extern int SIBLING_SEPARATION;  // 13
extern int LEVEL_SEPARATION;    // 60
// 50, then the display shell's navigation tree depth; the deepest level laid out.
extern int MAXIMUM_DEPTH;
// The last call's arguments, read by no step of the layout.
extern int NUMBER_OF_LEVELS;   // 4
extern int SCREEN_RESOLUTION;  // 640
extern int NUMBER_X_POINTS;    // 575
extern TreeNode* pVirtualRoot;
extern MarkedRoot* pMarkedListOfRoot;
// The smallest and largest x of the last positioning (32767 and -32767
// when nothing was placed).
extern int XMinTemp;
extern int XMaxTemp;

// One caller's parameters, so that two callers never lay out with each
// other's node sizes.
struct TreeLayoutParams {
    int nodeWidth = 30;
    int nodeHeight = 30;
    int frameThickness = 0;
    int subtreeSeparation = 13;
    int siblingSeparation = 13;
    int levelSeparation = 60;
    int maximumDepth = 50;
};

// The parameters as the globals hold them now.
TreeLayoutParams globalTreeLayoutParams();

// True on success and for a null root; false when the per-level list could
// not grow. The first form reads the globals.
bool positionTree(TreeNode* root);
bool positionTree(TreeNode* root, const TreeLayoutParams& params);

// How layoutTree learns the width of its widget: the map program installs
// the toolkit query; without one the recorded width stays as it was.
using TreeWidgetWidth = int (*)(Widget widget);
void setTreeWidgetWidth(TreeWidgetWidth provider);
// Loads the parameters (LEVEL_SEPARATION = levelGap + nodeHeight), records
// the widget's width and positions the tree; answers the marked list.
MarkedRoot* layoutTree(Widget widget, TreeNode* root, int nodeWidth, int nodeHeight, int frameThickness,
                       int subtreeSeparation, int siblingSeparation, int levelGap, int numberOfLevels);
// Frees the node's descendants, then the node.
void freeTree(TreeNode* node);
// Ends the program with status 1 when memory runs out.
void* AllocateHeapMem(unsigned int size);

void initFoldStack(FoldStackEntry** top);
bool isFoldStackEmpty(FoldStackEntry* top);
void pushFold(FoldStackEntry** top, TreeNode* topNode, MarkedRoot* markedList, unsigned char foldKind, int x, int y,
              TreeNode* topOffspring);
// The caller pops only from a stack that is not empty.
void popFold(FoldStackEntry** top, TreeNode** topNode, MarkedRoot** markedList, unsigned char* foldKind, int* x,
             int* y, TreeNode** topOffspring);
