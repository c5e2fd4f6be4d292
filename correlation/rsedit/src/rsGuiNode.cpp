// Editor nodes and lines.
#include "rsGuiNode.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cassert>
#include <string>

#include "NodeKinds.h"
#include "NodeDialogs.h"
#include "actiondnode.h"
#include "corrdnode.h"
#include "dnode.h"
#include "rsGuiCfm.h"
#include "rsTrace.h"
#include "rulesetdnode.h"
#include "trapdnodes.h"
#include "zrtoken.h"

// Ties the graph's widgets to the rule nodes they show. A node holds a counted reference to its
// rule node, draws it as a pixmap label and owns at most one open dialog; a line enters itself in
// the lists of both its end nodes. Each widget's user data points back to its object, so graph
// callbacks can get from one to the other. Both classes keep their own address in myThisPtr while
// alive, and the methods that change them check it.
rsGuiNode::rsGuiNode(Dnode* node, Widget widget) : myThisPtr(this), widget_(widget) {
    SetDnode(node);
    if (widget_) XtVaSetValues(widget_, XmNuserData, this, nullptr);
}

rsGuiNode::~rsGuiNode() {
    if (myThisPtr != this) return;
    if (dialog_) {
        // The dialog goes with the node; its shell's destroy must not
        // report back to a node that is being deleted.
        rsGuiCfm* d = dialog_;
        dialog_ = nullptr;
        if (Widget shell = d->GetShell()) {
            // Xt removes a callback only when function and client data both match, so this must
            // repeat the pair registered in buildFrame.
            XtRemoveCallback(shell, XmNdestroyCallback, rsGuiCfm::DestroyCB, this);
            d->Detach();
            rsGuiCfm::CloseDialog(shell);
        }
        delete d;
    }
    if (dnode_) ZR_UNREF(dnode_, "rsGuiNode::~rsGuiNode()");
    dnode_ = nullptr;
    myThisPtr = nullptr;
}

void rsGuiNode::SetDnode(Dnode* node) {
    assert(this == myThisPtr);
    // The new node is referenced before the old one is released, so setting the same node again
    // cannot drop its last reference in between.
    if (node) ZR_REF(node, "rsGuiNode::SetDnode()");
    if (dnode_) ZR_UNREF(dnode_, "rsGuiNode::SetDnode()");
    dnode_ = node;
    // Overwrites any count given through SetSlotCount.
    slotCount_ = node ? node->numSlots() : 0;
    if (widget_) UpdateLabel();
}

namespace {

// Keeps each line at most once in a list; a null or repeated line is logged and left out.
void appendLine(std::vector<rsGuiLine*>& list, rsGuiLine* line, const char* nullText) {
    if (line == nullptr) {
        AOT_ERROR << nullText;
        return;
    }
    for (rsGuiLine* l : list)
        if (l == line) {
            AOT_ERROR << "found an identical line " << static_cast<void*>(l) << " to " << static_cast<void*>(line)
                      << std::endl;
            return;
        }
    list.push_back(line);
}

}  // namespace

void rsGuiNode::AppendIncomingLine(rsGuiLine* line) {
    assert(this == myThisPtr);
    appendLine(incoming_, line, "Null pointer parameter to rsGuiNode::Append_incoming line\n");
}

void rsGuiNode::AppendOutgoingLine(rsGuiLine* line) {
    assert(this == myThisPtr);
    appendLine(outgoing_, line, "Null pointer parameter to rsGuiNode::Append_Outgoing line\n");
}

// Looks in both lists, since a line may start and end at the same node; a line in neither is no
// error.
void rsGuiNode::RemoveLine(rsGuiLine* line) {
    assert(this == myThisPtr);
    incoming_.erase(std::remove(incoming_.begin(), incoming_.end(), line), incoming_.end());
    outgoing_.erase(std::remove(outgoing_.begin(), outgoing_.end(), line), outgoing_.end());
}

void rsGuiNode::Edit(Widget parent) {
    assert(this == myThisPtr);
    if (dialog_) {
        AOT_ERROR << "dialog is already open" << std::endl;
        if (Widget shell = dialog_->GetShell()) {
            // A shell has no window until it is realized, and the X calls need one.
            if (XtWindow(shell)) {
                XRaiseWindow(XtDisplay(shell), XtWindow(shell));
                XSetInputFocus(XtDisplay(shell), XtWindow(shell), RevertToNone, CurrentTime);
            }
        }
        return;
    }
    if (dnode_ == nullptr) return;
    // The dialog stays recorded here until DialogClosed or the destructor deletes it, which is
    // what keeps a second one from opening.
    dialog_ = makeNodeDialog(this, parent, dnode_);
}

// Can run twice for one closing, from finish and from the shell's destroy callback. Clearing
// dialog_ first makes the second run delete nothing and merely redraw the label. The redraw is
// needed because an OK may have changed the rule node.
void rsGuiNode::DialogClosed() {
    if (myThisPtr != this) return;
    rsGuiCfm* d = dialog_;
    dialog_ = nullptr;
    delete d;
    if (widget_) UpdateLabel();
}

// The first cast that succeeds decides, so the order matters for any node that answers to more
// than one. Null and unmatched nodes both give -1.
int rsGuiNode::KindOf(Dnode* n) {
    if (n == nullptr) return -1;
    if (n->asRootDnode() || n->asRuleSet()) return 0;
    if (n->asPageDnode()) return 21;
    if (n->asBlockCorrDnode()) return 11;
    if (n->asActionDnode()) return 7;
    if (n->asEventAttrDnode()) return 1;
    if (n->asAttrJoinDnode()) return 2;
    if (n->asAttrDelayDnode()) return 9;
    if (n->asEventThreshDnode()) return 15;
    if (n->asGVCompareDnode()) return 6;
    if (n->asSetGlobalDnode()) return 13;
    if (n->asSetZRFieldDnode()) return 12;
    if (n->asZRFldCmpDnode()) return 5;
    if (n->asZRCollCmpDnode()) return 19;
    if (n->asForwardCorrDnode()) return 4;
    if (n->asTrapIDDnode()) return 8;
    if (n->asResolvedCorrDnode()) return 18;
    if (n->asOverrideCorrDnode()) return 20;
    if (n->asSetMIBDnode()) return 10;
    if (n->asCompareMIBDnode()) return 3;
    if (n->asSetStateDnode()) return 16;
    if (n->asCheckRouteDnode()) return 17;
    if (n->asUserExitDnode()) return 14;
    return -1;
}

int rsGuiNode::Kind() const { return KindOf(dnode_); }

namespace {

// A trap settings node's label: its enterprise, and under it the trap it
// was set to (the event name of its first chosen item, and how many more),
// so two nodes of one enterprise read apart.
std::string trapLabel(TrapIDDnode* node) {
    std::string out = node->getEnterpriseName() ? node->getEnterpriseName() : "";
    const char* items = node->getTrapEntries();
    // With all traps chosen, or none listed, the enterprise stands alone.
    if (node->getAllTraps() || items == nullptr || *items == 0) return out + " ";
    zrcString line(items);
    zrTokenizer tokens(line);
    tokens.setSpecialChars('~', '%', '\'');
    std::string first;
    int count = 0;
    for (;;) {
        zrcString token;
        tokens.nextToken(token);
        tokens.skipToken();
        // An empty token marks the end of the list.
        if (token.length() == 0) break;
        if (count++ == 0) {
            first = token.c_str();
            // Keeps the part before the first blank, or the whole token if it has none. For three
            // tokens starting with "linkDown 2" the second line reads "linkDown +2".
            first = first.substr(0, first.find(' '));
        }
    }
    if (count == 0) return out + " ";
    out += "\n" + first;
    if (count > 1) out += " +" + std::to_string(count - 1);
    return out;
}

}  // namespace

// Gives 0 without a widget; a missing rule node or an unknown kind yields an "Error" picture
// instead. The caller takes over the pixmap.
Pixmap rsGuiNode::MakeLabel() {
    assert(this == myThisPtr);
    if (widget_ == nullptr) return 0;
    if (dnode_ == nullptr) return BuildPixmap(widget_, -1, "Error");
    int kind = KindOf(dnode_);
    zrcString text = dnode_->argumentText();
    if (kind < 0) {
        AOT_ERROR << "Error! Unknown node type at " << static_cast<void*>(dnode_) << std::endl;
        AOT_ERROR << "\tLabel = '" << (text.c_str() ? text.c_str() : "") << "'" << std::endl;
        return BuildPixmap(widget_, -1, "Error");
    }
    if (TrapIDDnode* trap = dnode_->asTrapIDDnode()) return BuildPixmap(widget_, kind, trapLabel(trap).c_str());
    return BuildPixmap(widget_, kind, text.c_str() ? text.c_str() : "");
}

void rsGuiNode::UpdateLabel() {
    if (widget_ == nullptr || dnode_ == nullptr) return;
    Pixmap p = MakeLabel();
    if (p == 0) return;
    Pixmap old = 0;
    // Read before the new picture is set and freed only afterwards, so the label never refers to a
    // freed pixmap. XmUNSPECIFIED_PIXMAP is Motif's mark for no picture and must not be freed.
    XtVaGetValues(widget_, XmNlabelPixmap, &old, nullptr);
    XtVaSetValues(widget_, XmNlabelPixmap, p, XmNlabelType, XmPIXMAP, XmNwidth, 100, XmNheight, 100, nullptr);
    // The picture before is the node's own, made by the last call.
    if (old != 0 && old != XmUNSPECIFIED_PIXMAP) XFreePixmap(XtDisplay(widget_), old);
}

// Either end may be null; the line is then listed only at the other.
rsGuiLine::rsGuiLine(Widget arc, rsGuiNode* from, rsGuiNode* to, int slot)
    : from_(from), to_(to), myThisPtr(this), slot_(slot) {
    if (arc) SetWidget(arc);
    RS_TRACE << "to SlotNum = " << slot << std::endl;
    if (from_) from_->AppendOutgoingLine(this);
    if (to_) to_->AppendIncomingLine(this);
}

// Leaves the nodes' lists alone, so DetachLine has to come first or the nodes would keep a pointer
// to a deleted line.
rsGuiLine::~rsGuiLine() {
    assert(this == myThisPtr);
    myThisPtr = nullptr;
}

void rsGuiLine::DetachLine() {
    assert(this == myThisPtr);
    if (from_) from_->RemoveLine(this);
    if (to_) to_->RemoveLine(this);
    // With both ends cleared, a second call has nothing left to remove.
    from_ = to_ = nullptr;
}

// A null arc only clears the stored widget; the former arc's user data is not touched.
void rsGuiLine::SetWidget(Widget arc) {
    assert(this == myThisPtr);
    widget_ = arc;
    if (arc) XtVaSetValues(arc, XmNuserData, this, nullptr);
}
