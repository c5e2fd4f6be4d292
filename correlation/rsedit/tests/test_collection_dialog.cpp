// The collection query dialog over the engine's node, the real object
// database and the real collection daemon zrcold: the Kohorts it lists
// (none, logged, with the daemon stopped), the Kohort editor run while the
// editor keeps working and the fresh list after it, and what OK, Cancel
// and the window manager's close leave in the node.
#include "zrcollection.h"  // before the X headers

#include "node_dialog_fixture.h"
#include "objdb_setup.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "ChildWatch.h"
#include "zrcollcmpdnode.h"

namespace {

using rseditdoc::NodeDialogTest;

// Each test starts with a running zrcold, an open object database that has the boolean field
// isRouter, one Kohort named "routers", and two query nodes: one with only a label, one with
// source, Kohort and a contains of 0.
class Collection : public NodeDialogTest {
protected:
    // The order matters: port_ is needed by startDaemon, which waits on it, and isRouter is
    // created before the Kohort whose rule names it.
    void SetUp() override {
        NodeDialogTest::SetUp();
        port_ = qztest::serveZrcoldOnLoopback();
        ASSERT_NE(0, port_);
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_NE(0, QZwDbCreateField("isRouter", qzwBooleanField, QZW_CAPABILITY_FIELD));
        startDaemon();
        // Opening reports failure with a negative value, adding reports success with 0, so the two
        // checks differ. The test's own session is closed again before a dialog opens one.
        ASSERT_GE(zrCollectionOpen(), 0);
        ASSERT_EQ(0, zrCollectionAdd("routers", "the routers", "isRouter = true", 0));
        zrCollectionDone();
        // The first node keeps the contains its constructor gives, which the dialog must show as
        // contained; the second sets 0, so both positions of the toggle pair are covered.
        load([](RuleSet* rs) {
            auto* fresh = new ZRCollCmpDnode();
            fresh->setLabel(zrcString("fresh query"));
            rs->Append_dnode(fresh);
            auto* out = new ZRCollCmpDnode();
            out->setObjectAttribute("Origin");
            out->setCollectionName("routers");
            out->setContains(0);
            out->setLabel(zrcString("not a router"));
            rs->Append_dnode(out);
        });
    }
    // Works also after a test has stopped the daemon itself, since stopDaemon then finds pid_ at
    // -1 and does nothing.
    void TearDown() override {
        stopDaemon();
        QZwDone();
        NodeDialogTest::TearDown();
    }
    // Waits up to 20 seconds for the port, so that no Kohort call runs ahead of a daemon still
    // starting.
    void startDaemon() {
        pid_ = qztest::startProgram({qztest::binPath("zrcold"), "-i", "1"});
        ASSERT_GT(pid_, 0);
        ASSERT_TRUE(qztest::waitForTcpPort(port_, 20000));
    }
    void stopDaemon() {
        if (pid_ > 0) qztest::stopProgram(pid_);
        pid_ = -1;
    }
    // True only with the first button on and the second off; both on or both off gives false.
    bool contained(Widget shell) {
        return XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_0")) &&
               !XmToggleButtonGetState(XtNameToWidget(shell, "*forwardevent_box.button_1"));
    }
    // Looks for the Kohort sub-dialog among the popups of shell and gives null if there is none.
    // Xt destroys in two phases, so a closed sub-dialog can still be in the popup list; those
    // marked being_destroyed are passed over. More than one live match fails the test.
    Widget kohortSub(Widget shell) {
        Widget found = nullptr;
        int count = 0;
        for (Widget w : popupsOf(shell))
            if (std::string(XtName(w)) == "collcfm_coll_dialog" && !w->core.being_destroyed) found = w, ++count;
        EXPECT_LE(count, 1);
        return found;
    }
    uint16_t port_ = 0;
    // -1 while no daemon of this fixture runs.
    pid_t pid_ = -1;
};

TEST_F(Collection, TheDialogShowsItsNodeAndOkStoresWhatWasChosen) {
    Widget shell = openDialog("fresh query");
    ASSERT_NE(nullptr, shell);
    EXPECT_STREQ("collcfm_dialog", XtName(shell));
    EXPECT_EQ("", text(shell, "*collcfm_source_text"));
    EXPECT_EQ("", text(shell, "*collcfm_coll_text"));
    EXPECT_TRUE(contained(shell));
    EXPECT_FALSE(XmTextGetEditable(field(shell, "*collcfm_source_text")));
    press(shell, 1);
    rsGuiNode* n = labelled("not a router");
    shell = openDialog(n);
    EXPECT_EQ("Origin", text(shell, "*collcfm_source_text"));
    EXPECT_EQ("routers", text(shell, "*collcfm_coll_text"));
    EXPECT_FALSE(contained(shell));
    // Cleared first, so the 1 after OK comes from OK itself, which marks the document even when no
    // field was changed.
    doc_->setModified(0);
    press(shell, 0);
    EXPECT_EQ(1, doc_->isModified());
    EXPECT_EQ(0, n->GetDnode()->asZRCollCmpDnode()->contains());

    shell = openDialog(n);
    // The last True makes Motif call the toggle's callbacks, as a click would.
    XmToggleButtonSetState(XtNameToWidget(shell, "*forwardevent_box.button_0"), True, True);
    type(shell, "*collcfm_coll_text", "switches");
    // An emptied description must arrive as an empty label, not a null one. The node is reached
    // through n from here on, because its old label no longer finds it.
    type(shell, "*des_text", "");
    press(shell, 0);
    auto* node = n->GetDnode()->asZRCollCmpDnode();
    EXPECT_EQ(1, node->contains());
    EXPECT_STREQ("switches", node->collectionName().c_str());
    EXPECT_STREQ("", node->getLabel());
}

TEST_F(Collection, TheKohortListComesFromTheDaemonAndIsEmptyWithoutIt) {
    Widget shell = openDialog("fresh query");
    activate(shell, "*collcfm_coll_select_pb");
    Widget sub = kohortSub(shell);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(std::vector<std::string>{"routers"}, listItems(field(sub, "*collcfm_coll_selection_list_w")));
    pick(field(sub, "*collcfm_coll_selection_list_w"), "routers");
    subOk(sub);
    EXPECT_EQ("routers", text(shell, "*collcfm_coll_text"));

    // Stopped: an empty list, and a name typed there is taken.
    stopDaemon();
    // The second opening asks the daemon again: "routers", listed a moment ago, must not appear
    // from an earlier answer.
    activate(shell, "*collcfm_coll_select_pb");
    sub = kohortSub(shell);
    ASSERT_NE(nullptr, sub);
    EXPECT_TRUE(listItems(field(sub, "*collcfm_coll_selection_list_w")).empty());
    EXPECT_TRUE(XmTextGetEditable(field(sub, "*collcfm_coll_select_text")));
    type(sub, "*collcfm_coll_select_text", "typed one");
    subOk(sub);
    EXPECT_EQ("typed one", text(shell, "*collcfm_coll_text"));
    press(shell, 0);
    // The typed name reaches the node although no daemon could confirm that such a Kohort exists.
    EXPECT_STREQ("typed one", dnodeOf<ZRCollCmpDnode>("fresh query")->collectionName().c_str());
}

TEST_F(Collection, TheKohortEditorRunsWhileTheEditorWorksAndTheFreshListShowsWhatItAdded) {
    // The editor stand-in waits until the test, from the editor's own event
    // loop, has added a Kohort through the daemon as the editor would.
    const std::string go = qztest::makeTempDir("kohort") + "/go";
    qztest::writeFile("/usr/QZ/bin/seteditor",
                      "#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.05; done\nexit 0\n", 0755);
    Widget shell = openDialog("fresh query");
    activate(shell, "*collcfm_coll_select_pb");
    Widget first = kohortSub(shell);
    ASSERT_NE(nullptr, first);
    bool gone = false;
    // The callback has no captures, so the flag travels as client data; it tells when the first
    // sub-dialog is really destroyed.
    XtAddCallback(first, XmNdestroyCallback, [](Widget, XtPointer c, XtPointer) { *static_cast<bool*>(c) = true; },
                  &gone);
    activate(first, "*collcfm_coll_editor_pb");
    // Checked straight after the button's callback: it started the child and returned without
    // waiting for it.
    ASSERT_EQ(1, ChildWatch::running());
    // A timer fires while the Kohort editor runs: the editor is not frozen.
    struct Tick {
        std::string go;
        bool fired = false;
        int running = 0;
        // Stays -1 if the daemon could not be opened, which the check for 0 then reports.
        int added = -1;
    } tick{go};
    XtAppAddTimeOut(app(), 50,
                    [](XtPointer c, XtIntervalId*) {
                        auto* t = static_cast<Tick*>(c);
                        t->fired = true;
                        // Sampled before the go file is written, as the child may end at any
                        // moment after that.
                        t->running = ChildWatch::running();
                        if (zrCollectionOpen() >= 0) {
                            t->added = zrCollectionAdd("freshkohort", "added in the editor", "isRouter = false", 0);
                            zrCollectionDone();
                        }
                        // Written last, so the new Kohort is stored before the child ends and the
                        // list is fetched afresh. It is written even if adding failed, so the
                        // child still ends.
                        qztest::writeFile(t->go, "", 0644);
                    },
                    &tick);
    CollCfm* dialog = static_cast<CollCfm*>(labelled("fresh query")->Dialog());
    // The child's end alone is not enough: the new sub-dialog must be up and the old one destroyed
    // before the widgets are looked at.
    ASSERT_TRUE(pumpUntil([&] { return ChildWatch::running() == 0 && dialog->kohortDialog() != nullptr && gone; }));
    EXPECT_TRUE(tick.fired);
    EXPECT_EQ(1, tick.running);
    EXPECT_EQ(0, tick.added) << zrCollectionErrorMsg(zrCollectionError());
    Widget fresh = kohortSub(shell);
    ASSERT_NE(nullptr, fresh);
    EXPECT_NE(first, fresh);
    // Sorted before comparing, so the order in which the daemon lists its Kohorts does not matter.
    EXPECT_EQ((std::vector<std::string>{"freshkohort", "routers"}),
              [&] {
                  std::vector<std::string> items = listItems(field(fresh, "*collcfm_coll_selection_list_w"));
                  std::sort(items.begin(), items.end());
                  return items;
              }());
    pick(field(fresh, "*collcfm_coll_selection_list_w"), "freshkohort");
    subOk(fresh);
    EXPECT_EQ("freshkohort", text(shell, "*collcfm_coll_text"));
    // Closing the owner with the sub-dialog open frees its kind.
    activate(shell, "*collcfm_coll_select_pb");
    EXPECT_TRUE(SelectionDialog::isOpen("collcfm_coll"));
    press(shell, 1);
    EXPECT_FALSE(SelectionDialog::isOpen("collcfm_coll"));
}

TEST_F(Collection, CancelAndTheWindowManagersCloseStoreNothing) {
    // The node starts with "routers" and contains 0, so both edits are real changes that a wrong
    // store would show.
    expectDismissStoresNothing({"not a router"}, [&](Widget shell) {
        type(shell, "*collcfm_coll_text", "other");
        XmToggleButtonSetState(XtNameToWidget(shell, "*forwardevent_box.button_0"), True, True);
    });
}

}  // namespace
