// The collection query dialog: the event attribute that names the object,
// the Kohort it is tested against (from the collection service's list or
// typed) and whether the event goes on when the object is in it or not.
//
// The Kohort editor is started as a child of its own and watched from the
// event loop, so the editor and its map connection keep working while it
// runs; when it ends the Kohort sub-dialog is built afresh with the list
// read again, the old one gone first.
#include <Xm/RowColumn.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include "ChildWatch.h"
#include "DialogFields.h"
#include "KohortList.h"
#include "NodeDialogs.h"
#include "SelectionDialog.h"
#include "aotlog.h"
#include "esemsg.h"
#include "rsGuiNode.h"
#include "zrcollcmpdnode.h"

using namespace dialogfields;

namespace {

const SelectionDialog::Kind kSource = {"collcfm_source", 129, "Source Selection", "CollSource", false};
const SelectionDialog::Kind kKohort = {"collcfm_coll",
                                       142,
                                       "Kohort Selection",
                                       "CollName",
                                       true,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       "collcfm_coll_editor_pb",
                                       143,
                                       "Kohort Editor..."};

const char* text(const zrcString& s) { return s.c_str() ? s.c_str() : ""; }

}  // namespace

const char* CollCfm::editorPath = "/usr/QZ/bin/seteditor";

CollCfm::CollCfm(rsGuiNode* guiNode, Widget parent, const char*)
    : dnode_(guiNode->GetDnode() ? guiNode->GetDnode()->asZRCollCmpDnode() : nullptr) {
    guiNode_ = guiNode;
    Widget form = nullptr, sep = nullptr;
    shell_ = buildFrame(parent, "collcfm_dialog", _eseMsg(1, 138, "Kohort Query"), 335, 400, StoreDnode, CancelDnode,
                        &form, &sep);
    XtVaSetValues(form, XmNfractionBase, 100, nullptr);
    Widget l = rowLabel(form, nullptr, 15, "collcfm_source_lab", 55, "Object ID Source:");
    sourceText_ =
        selectRow(form, l, 0, "collcfm_source_text", "collcfm_source_select_pb", false, sourceSelectCB, this).text;
    XtVaSetValues(sourceText_, XmNrightPosition, 69, nullptr);
    l = rowLabel(form, sourceText_, 0, "collcfm_coll_lab", 139, "Kohort:");
    kohortText_ = selectRow(form, l, 0, "collcfm_coll_text", "collcfm_coll_select_pb", true, kohortSelectCB, this).text;
    XtVaSetValues(kohortText_, XmNrightPosition, 69, nullptr);
    Widget fourth = separator(form, kohortText_, 10, "fourth_sep");
    l = rowLabel(form, fourth, 5, "forwardevent_label", 121, "Forward Event When:");
    radio_ = twoWayBox(form, "forwardevent_box", l, 140, "Contained in Kohort", 141, "Not Contained in Kohort");
    Widget second = separator(form, radio_, 5, "second_sep");
    desText_ = buildComments(form, second, 5, 10, sep);
    DisplayDnode();
}

CollCfm::~CollCfm() {
    *alive_ = false;
    // The sub-dialog goes with the shell; it must not report to this.
    if (kohort_) kohort_->onGone(nullptr);
}

void CollCfm::sourceSelectCB(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CollCfm*>(client);
    SelectionDialog::open(kSource, w, self->sourceText_, SelectionDialog::varbindSources());
}

void CollCfm::openKohorts(Widget over) {
    kohort_ = SelectionDialog::open(kKohort, over, kohortText_, kohorts::names());
    if (kohort_ == nullptr) return;
    kohort_->onGone([this] { kohort_ = nullptr; });
    kohort_->onExtra([this] { startEditor(); });
}

void CollCfm::kohortSelectCB(Widget w, XtPointer client, XtPointer) { static_cast<CollCfm*>(client)->openKohorts(w); }

void CollCfm::startEditor() {
    if (editor_ > 0) return;  // one at a time from this dialog
    const std::shared_ptr<bool> alive = alive_;
    editor_ = ChildWatch::start(XtWidgetToApplicationContext(shell_), editorPath, {"seteditor"}, [this, alive](int) {
        if (!*alive) return;
        editor_ = 0;
        // The old sub-dialog goes before the fresh one is built over this
        // dialog's shell, as the old one was.
        if (kohort_) kohort_->close();
        openKohorts(shell_);
    });
    if (editor_ < 0) {
        AOT_ERROR << "fork failed... " << std::endl;
        editor_ = 0;
    }
}

void* CollCfm::DisplayDnode() {
    if (dnode_ == nullptr) {
        AOT_ERROR << "This is not a Kohort query node" << std::endl;
        return nullptr;
    }
    setText(sourceText_, text(dnode_->objectAttribute()));
    setText(kohortText_, text(dnode_->collectionName()));
    const bool contained = dnode_->contains() != 0;
    XmToggleButtonSetState(XtNameToWidget(radio_, "button_0"), contained, False);
    XmToggleButtonSetState(XtNameToWidget(radio_, "button_1"), !contained, False);
    showComments(desText_, dnode_, true);
    return nullptr;
}

void CollCfm::StoreDnode(Widget w, XtPointer client, XtPointer) {
    auto* self = static_cast<CollCfm*>(client);
    ZRCollCmpDnode* node = self->dnode_;
    if (node == nullptr) {
        AOT_ERROR << "This is not a Kohort query node" << std::endl;
        self->finish(w, false);
        return;
    }
    node->setObjectAttribute(textOf(self->sourceText_).c_str());
    node->setCollectionName(textOf(self->kohortText_).c_str());
    node->setContains(XmToggleButtonGetState(XtNameToWidget(self->radio_, "button_0")) ? 1 : 0);
    storeComments(self->desText_, node, true);
    self->finish(w, true);
}

void CollCfm::CancelDnode(Widget w, XtPointer client, XtPointer) { static_cast<CollCfm*>(client)->finish(w, false); }
