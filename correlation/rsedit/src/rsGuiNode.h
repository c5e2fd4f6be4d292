// The editor's node and line objects: a node widget of the graph with the
// rule node it shows, its lines and its open dialog; an arc widget with its
// two nodes and the input slot it ends at.
#pragma once

#include <Xm/Xm.h>

#include <vector>

class Dnode;
class rsGuiCfm;
class rsGuiLine;

class rsGuiNode {
public:
    rsGuiNode(Dnode* node, Widget widget);
    ~rsGuiNode();
    rsGuiNode(const rsGuiNode&) = delete;
    rsGuiNode& operator=(const rsGuiNode&) = delete;

    Widget GetWidget() const { return widget_; }
    void SetWidget(Widget w) { widget_ = w; }
    Dnode* GetDnode() const { return dnode_; }
    void SetDnode(Dnode* node);
    int SlotCount() const { return slotCount_; }
    void SetSlotCount(int n) { slotCount_ = n; }

    void AppendIncomingLine(rsGuiLine* line);
    void AppendOutgoingLine(rsGuiLine* line);
    void RemoveLine(rsGuiLine* line);
    const std::vector<rsGuiLine*>& IncomingLines() const { return incoming_; }
    const std::vector<rsGuiLine*>& OutgoingLines() const { return outgoing_; }

    // Opens the node's dialog, or raises the open one.
    void Edit(Widget parent);
    void DialogClosed();
    rsGuiCfm* Dialog() const { return dialog_; }
    // The kind of the rule node shown; -1 for none or one without a kind.
    int Kind() const;

    Pixmap MakeLabel();
    void UpdateLabel();

    static int KindOf(Dnode* node);

private:
    int slotCount_ = 0;
    std::vector<rsGuiLine*> incoming_;
    std::vector<rsGuiLine*> outgoing_;
    rsGuiNode* myThisPtr;
    Widget widget_;
    Dnode* dnode_ = nullptr;
    rsGuiCfm* dialog_ = nullptr;
};

class rsGuiLine {
public:
    rsGuiLine(Widget arc, rsGuiNode* from, rsGuiNode* to, int slot);
    ~rsGuiLine();
    rsGuiLine(const rsGuiLine&) = delete;
    rsGuiLine& operator=(const rsGuiLine&) = delete;

    void DetachLine();
    rsGuiNode* From() const { return from_; }
    rsGuiNode* To() const { return to_; }
    Widget GetWidget() const { return widget_; }
    void SetWidget(Widget arc);
    int Slot() const { return slot_; }

private:
    rsGuiNode* from_;
    rsGuiNode* to_;
    Widget widget_ = nullptr;
    rsGuiLine* myThisPtr;
    int slot_;
};
