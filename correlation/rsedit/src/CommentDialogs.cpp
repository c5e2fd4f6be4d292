// The dialogs whose only field is the node's comments: Forward, Resolve
// and Block.
#include <cassert>

#include "NodeDialogs.h"
#include "esemsg.h"
#include "rsGuiNode.h"

// One class serves all three nodes; what differs sits in these records: shell name, title with its
// catalogue number, and the switches for showing and storing.
const CommentCfm::Style CommentCfm::kForward = {"forward_dialog", 57, "Forward", "ForwardCfm", true, false};
const CommentCfm::Style CommentCfm::kResolve = {"resolve_dialog", 52, "Resolve", "ResolvedCfm", false, false};
const CommentCfm::Style CommentCfm::kBlock = {"block_dialog", 208, "Block", "BlockCfm", true, true};

// The node is taken as a plain Dnode, with no cast to a kind, because only its comments are
// edited.
CommentCfm::CommentCfm(rsGuiNode* guiNode, Widget parent, const Style& style)
    : style_(style), dnode_(guiNode->GetDnode()) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, style_.shellName, _eseMsg(1, style_.titleNumber, style_.title), 325, 205, StoreDnode,
                        CancelDnode, &form, &sep);
    desText_ = buildComments(form, nullptr, 10, 15, sep);
    DisplayDnode();
}

void* CommentCfm::DisplayDnode() {
    // cursorAtStart matters only here, on showing.
    showComments(desText_, dnode_, style_.cursorAtStart);
    return nullptr;
}

void CommentCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CommentCfm*>(client);
    // emptyClears matters only here, on storing; Cancel goes straight to finish() and leaves the
    // node's comments alone.
    storeComments(self->desText_, self->dnode_, self->style_.emptyClears);
    self->finish(w, true);
}

void CommentCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<CommentCfm*>(client)->finish(w, false);
}
