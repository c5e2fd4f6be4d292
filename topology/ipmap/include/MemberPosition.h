// Where a member's symbol goes on its graph's submap: a cell of a grid,
// never past the grid's extent.
#pragma once

class MemberPosition {
public:
    int x() const { return x_; }
    int y() const { return y_; }
    int xGrid() const { return xGrid_; }
    int yGrid() const { return yGrid_; }
    void setX(int v) { x_ = v < xGrid_ ? v : xGrid_; }
    void setY(int v) { y_ = v < yGrid_ ? v : yGrid_; }
    // A grid of no cells keeps the one it had.
    void setXGrid(int v) {
        if (v > 0) xGrid_ = v;
    }
    void setYGrid(int v) {
        if (v > 0) yGrid_ = v;
    }

private:
    // -1: not given.
    int x_ = -1, y_ = -1, xGrid_ = -1, yGrid_ = -1;
};
