// Every kind of node the editor makes opens its own dialog, as a new node
// does right after it is made; none is left to a stand-in. Each dialog's
// tree is held against its golden file, and a screenshot of each is kept.
#include "node_dialog_fixture.h"

#include <Xm/PushB.h>

#include "NodeKinds.h"

namespace {

using rseditdoc::NodeDialogTest;

class EveryKind : public NodeDialogTest {
protected:
    void SetUp() override {
        NodeDialogTest::SetUp();
        load([](RuleSet*) {});
    }
};

TEST_F(EveryKind, ANewNodeOfEachKindOpensItsOwnDialog) {
    const char* const shells[kLastKind + 1] = {
        nullptr,           "evntattr_dialog", "corrattr_dialog",    "comparemibv_dialog", "forward_dialog",
        "qdbf_dialog",     "queryglobal_dialog", "action_dialog",   "trapset_dialog",     "corrattr_dialog",
        "setmibv_dialog",  "block_dialog",    "setdbf_dialog",      "setglob_dialog",     "userexit_dialog",
        "thresholds_dialog", "setstate_dialog", "checkrt_dialog",   "resolve_dialog",     "collcfm_dialog",
        "override_dialog", "page_dialog"};
    for (int kind = kFirstKind; kind <= kLastKind; ++kind) {
        SCOPED_TRACE(NodeKindDescription(kind));
        Widget w = XtVaCreateManagedWidget(("kind" + std::to_string(kind)).c_str(), xmPushButtonWidgetClass, graph_,
                                           nullptr);
        rsDomain::aoNewDnode(w, kind, doc_.get());
        XtPointer data = nullptr;
        XtVaGetValues(w, XmNuserData, &data, nullptr);
        auto* n = static_cast<rsGuiNode*>(data);
        ASSERT_NE(nullptr, n);
        ASSERT_NE(nullptr, n->Dialog());
        Widget shell = n->Dialog()->GetShell();
        ASSERT_NE(nullptr, shell);
        EXPECT_STREQ(shells[kind], XtName(shell));
        EXPECT_TRUE(waitViewable(shell));
        pumpPending();
        EXPECT_TRUE(treeMatchesGolden(std::string(RSEDIT_TEST_DIR) + "/golden/dialog-kind" + std::to_string(kind) +
                                          ".txt",
                                      shell));
        screenshot(std::string("dialog-kind") + std::to_string(kind));
        // A new set-global node is set to the literal 0; a new compare-MIB
        // node asks with "public".
        if (kind == 13) {
            EXPECT_EQ("0", text(shell, "*setglob_literal_text"));
        }
        if (kind == 3) {
            EXPECT_EQ("public", text(shell, "*commname_text"));
        }
        // Cancel: the second button from the right.
        WidgetList kids = nullptr;
        Cardinal count = 0;
        XtVaGetValues(XtNameToWidget(shell, "*button_form"), XmNchildren, &kids, XmNnumChildren, &count, nullptr);
        ASSERT_GE(count, 3u);
        callCallbacks(kids[count - 2], XmNactivateCallback);
        pumpPending();
        EXPECT_EQ(nullptr, n->Dialog());
    }
}

}  // namespace
