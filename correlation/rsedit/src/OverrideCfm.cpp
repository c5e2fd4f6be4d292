// The override dialog: the status and the severity an event carries on,
// each chosen from a menu whose "*no override*" (99) leaves it alone. A
// code no button carries shows, and is then stored, as "*no override*".
#include "DialogFields.h"
#include "NodeDialogs.h"
#include "aotlog.h"
#include "corrdnode.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "rsTrace.h"

using namespace dialogfields;

namespace {

// Shows an override node's status, severity and comments in a form and writes them back on OK. The
// constructor builds the widgets first and ends with DisplayDnode, which fills them. The static
// callbacks get the dialog back from their client pointer, and both end in finish, which receives
// true only after a store. When the gui node holds another kind of node, dnode_ is null, and
// display and store log that instead of using it.
constexpr int kNoOverride = 99;

// The labels come from these tables, not the catalogue.
const std::vector<MenuItem> kStatus = {
    {"unknown_pb", 0, "Unknown", 1},      {"normal_pb", 0, "Normal", 2},   {"marginal_pb", 0, "Marginal", 5},
    {"critical1_pb", 0, "Critical", 6},   {"acknowledged_pb", 0, "Acknowledged", 3},
    {"user1_pb", 0, "User1", 7},          {"user2_pb", 0, "User2", 4},     {"nooverride1_pb", 0, "*no override*", 99}};
// The last number of an entry is the code kept in the node, not its place in the menu. In kStatus
// above, Marginal stands third but is 5, so entries can be reordered there but not renumbered.
const std::vector<MenuItem> kSeverity = {
    {"cleared_pb", 0, "Cleared", 0}, {"indeterminate_pb", 0, "Indeterminate", 1}, {"warning_pb", 0, "Warning", 2},
    {"minor_pb", 0, "Minor", 3},     {"critical2_pb", 0, "Critical", 4},           {"major_pb", 0, "Major", 5},
    {"nooverride2_pb", 0, "*no override*", 99}};

}  // namespace

OverrideCfm::OverrideCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asOverrideCorrDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "override_dialog", _eseMsg(1, 58, "Override"), 335, 301, StoreDnode, CancelDnode,
                        &form, &sep);
    // The base of 100 turns form positions into percentages, so the spans from 0 to 100 below
    // cover the full width.
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget statusLab = rowLabel(form, nullptr, 15, "status_label", 59, "Status:");
    status_ = optionMenu(form, kStatus);
    attachBelow(status_.menu, statusLab, 0);
    span(status_.menu, 0, 100);
    Widget severityLab = rowLabel(form, status_.menu, 0, "severity_label", 60, "Severity:");
    severity_ = optionMenu(form, kSeverity);
    attachBelow(severity_.menu, severityLab, 0);
    span(severity_.menu, 0, 100);
    Widget second = separator(form, severity_.menu, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    DisplayDnode();
}

void* OverrideCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not an Override Node" << std::endl;
        return nullptr;
    }
    // A node with severity 9 matches no entry, so 99 is selected, and OK then replaces the 9 by 99
    // even if the user touched nothing.
    severity_.show(dnode_->getSeverity(), kNoOverride);
    status_.show(dnode_->getStatus(), kNoOverride);
    showComments(desText_, dnode_, true);
    return nullptr;
}

void OverrideCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<OverrideCfm*>(client);
    OverrideCorrDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not an Override Node" << std::endl;
    } else {
        const int status = self->status_.current();
        RS_TRACE << "status data is " << status << std::endl;
        node->setStatus(status);
        const int severity = self->severity_.current();
        RS_TRACE << "severity data is " << severity << std::endl;
        node->setSeverity(severity);
        storeComments(self->desText_, node, true);
    }
    // Without an override node finish still runs, with the same false that Cancel passes.
    self->finish(w, node != nullptr);
    RS_TRACE << "Returning from StoreDnode for override" << std::endl;
}

void OverrideCfm::CancelDnode(Widget w, XtPointer client, XtPointer) {
    static_cast<OverrideCfm*>(client)->finish(w, false);
}
