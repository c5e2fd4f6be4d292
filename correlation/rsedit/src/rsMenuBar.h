// The editor's menu bar: File, Edit, New (one entry per node kind, in the
// editor's own order, tear-off) and Help.
#pragma once

#include <Xm/Xm.h>

#include <vector>

class rsDomain;
class rsEditWin;
struct rsNewNodeItem;

class rsMenuBar {
public:
    rsMenuBar(rsDomain* domain, rsEditWin* editWin, Widget parent);
    ~rsMenuBar();
    rsMenuBar(const rsMenuBar&) = delete;
    rsMenuBar& operator=(const rsMenuBar&) = delete;

    Widget GetWidget() const { return menuBar_; }
    // The New menu's kinds in order; 0 stands for its separator.
    static const std::vector<int>& newMenuOrder();

private:
    Widget menuBar_;
    std::vector<rsNewNodeItem*> newNodeItems_;
};
