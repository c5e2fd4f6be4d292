/*
 * Sets up and takes down the Motif surroundings in which a strip can be built, and reads back how
 * its widgets are attached. SetUp fills the resource record, hangs it on a display shell reached
 * through a global pointer, then realizes a holder window; a test builds its strips on that holder
 * and must drop them before TearDown. View nodes are linked by hand into parent, child and sibling
 * pointers and belong to the Nodes object that made them. The edge and lead readers turn Xt
 * resources into values that an expectation can compare and print.
 */
#include "BoxFixture.h"

#include <Xm/Form.h>

#include <ostream>

#include "classes/DisplayShell.h"
#include "classes/ViewNode.h"
#include "qzguitest_fakes.h"

namespace boxtest {

Holder::Holder(Widget parentWidget, int width, int height)
    : LayoutConstraints(nullptr, anchorLeft, anchorTop, WindowGeometry{100, 100, 0},
                        Background{const_cast<char*>("gray"), 1}, ColourCode{}) {
    // Without XmRESIZE_NONE the form could resize itself to suit the strips, and the sizes that
    // tests expect would drift.
    form = XtVaCreateManagedWidget("holder", xmFormWidgetClass, parentWidget, XmNwidth, width, XmNheight, height,
                                   XmNresizePolicy, XmRESIZE_NONE, nullptr);
    setWidget(form);
    setWorkWidget(form);
}

Holder::~Holder() = default;

Nodes::~Nodes() {
    // The vector is the owner, so nodes that a test has relinked are freed once too; the tree
    // links are not followed.
    for (ViewNode* n : nodes_) delete n;
}

ViewNode* Nodes::add(const char* name, ViewNode* parent, int width, int height) {
    auto* n = new ViewNode(nullptr, nullptr);
    n->iconDescription_.name = const_cast<char*>(name);
    n->iconDescription_.iconType = 1;
    n->width_ = width;
    n->height_ = height;
    n->parent_ = parent;
    if (parent != nullptr) {
        if (parent->firstChild_ == nullptr) {
            parent->firstChild_ = n;
        } else {
            Node* last = parent->firstChild_;
            while (last->rightSibling_ != nullptr) last = last->rightSibling_;
            last->rightSibling_ = n;
            n->leftSibling_ = last;
        }
    }
    nodes_.push_back(n);
    return n;
}

void StripTest::SetUp() {
    qzgui::GuiTest::SetUp();
    qzfake::clear();
    resources.scrolledBoxBoxWidth = 60;
    resources.scrolledBoxBoxHeight = 60;
    resources.viewNodeHeight = 60;
    resources.viewNodeWidth = 60;
    resources.navTreeHasBox = True;
    resources.replaceView = True;
    resources.defaultColor = const_cast<char*>("gray");
    resources.viewShownColor = const_cast<char*>("blue");
    resources.viewNotShownColor = const_cast<char*>("white");
    int error = 0;
    shell = new DisplayShell(&error);
    shell->resources = &resources;
    _displayShellPtr = shell;
    holder_ = std::make_unique<Holder>(topLevel(), 600, 400);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(holder_->form));
}

void StripTest::TearDown() {
    holder_.reset();
    // Cleared before the shell is deleted, so the global never points to a freed shell; the holder
    // went first, while both were still there.
    _displayShellPtr = nullptr;
    delete shell;
    shell = nullptr;
    qzgui::GuiTest::TearDown();
}

bool Edges::operator==(const Edges& o) const {
    return topAttachment == o.topAttachment && topOffset == o.topOffset && bottomAttachment == o.bottomAttachment &&
           bottomOffset == o.bottomOffset && leftAttachment == o.leftAttachment && leftOffset == o.leftOffset &&
           rightAttachment == o.rightAttachment && rightOffset == o.rightOffset;
}

Edges edgesOf(Widget w) {
    // Motif stores attachments as unsigned char and XtVaGetValues writes just that many bytes, so
    // these may not be int; the return widens them.
    unsigned char ta = 0, ba = 0, la = 0, ra = 0;
    int to = 0, bo = 0, lo = 0, ro = 0;
    XtVaGetValues(w, XmNtopAttachment, &ta, XmNtopOffset, &to, XmNbottomAttachment, &ba, XmNbottomOffset, &bo,
                  XmNleftAttachment, &la, XmNleftOffset, &lo, XmNrightAttachment, &ra, XmNrightOffset, &ro, nullptr);
    return Edges{ta, to, ba, bo, la, lo, ra, ro};
}

void PrintTo(const Edges& e, std::ostream* os) {
    *os << "top " << e.topAttachment << "/" << e.topOffset << " bottom " << e.bottomAttachment << "/"
        << e.bottomOffset << " left " << e.leftAttachment << "/" << e.leftOffset << " right " << e.rightAttachment
        << "/" << e.rightOffset;
}

std::string leadOf(Widget icon, bool vertical) {
    unsigned char attachment = 0;
    Widget lead = nullptr;
    XtVaGetValues(icon, vertical ? XmNtopAttachment : XmNleftAttachment, &attachment,
                  vertical ? XmNtopWidget : XmNleftWidget, &lead, nullptr);
    if (attachment == XmATTACH_FORM) return "form";
    if (attachment == XmATTACH_WIDGET && lead != nullptr) return XtName(lead);
    return "none";
}

}  // namespace boxtest
