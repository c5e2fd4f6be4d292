// Nodes of the tests' own trees: each shows itself as a label of its size in
// the drawing area, so placements read back as widget geometry; and a pixel
// probe for the link lines.
#pragma once

#include "qzguitest.h"

#include <string>

#include "classes/ViewNode.h"

// Linked by its fields, so the tree holds whether Node's own code is real
// or the recording fake.
class TestNode final : public Node {
public:
    TestNode(const char* name, TestNode* parent, int width = 60, int height = 60, int frame = 1);
    ~TestNode();
    TestNode(const TestNode&) = delete;
    TestNode& operator=(const TestNode&) = delete;

    void place(Widget drawingArea, int x, int y, unsigned char mark) override;
    void hide() override;

    std::string label;
    int x = -1;
    int y = -1;
    int placed = 0;
    bool hidden = false;
    Widget box = nullptr;
};

// Appends child as the last child of parent through the link fields.
void linkNode(Node* parent, Node* child);

// Whether the pixel at x, y of w's window has the screen's black pixel.
bool isInk(Widget w, int x, int y);
