// The widget as the ruleset editor uses it: a scrolled, editable graph of
// push-button nodes in a Motif application, driven by XTest alone, each
// step's widget tree against its golden file.
#include "GraphFixture.h"
#include "GraphActions.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <Xm/PushB.h>

namespace {

class GraphSession : public GraphTest {
protected:
    // XTest moves the pointer in root window coordinates, while the tests think in the graph's
    // own. The translation is asked of the server every time, because scrolling or a resize moves
    // the graph's window.
    void root(int x, int y, int* rx, int* ry) {
        Window child;
        XTranslateCoordinates(display(), XtWindow(g), DefaultRootWindow(display()), x, y, rx, ry, &child);
    }
    // Holds a real Control key down around the gesture. The queue is pumped after the press and
    // again after the release, so the modifier's state is settled before the next input.
    void withCtrl(const std::function<void()>& fn) {
        KeyCode ctrl = XKeysymToKeycode(display(), XK_Control_L);
        XTestFakeKeyEvent(display(), ctrl, True, 0);
        pumpPending();
        fn();
        XTestFakeKeyEvent(display(), ctrl, False, 0);
        pumpPending();
    }
    void clickAt(int x, int y, int button) {
        int rx, ry;
        root(x, y, &rx, &ry);
        click(rx, ry, button);
    }
    void dragFromTo(int x0, int y0, int x1, int y1, int button) {
        int rx0, ry0, rx1, ry1;
        root(x0, y0, &rx0, &ry0);
        root(x1, y1, &rx1, &ry1);
        drag(rx0, ry0, rx1, ry1, button);
    }
    // Nodes are counted from the second child on, as child 0 is not one of them. Arcs are children
    // too, so the index fits here because the three nodes are made before the first arc.
    Widget nodeAt(int i) { return ((CompositeWidget)g)->composite.children[i + 1]; }
    int cx(Widget w) { return w->core.x + w->core.width / 2; }
    int cy(Widget w) { return w->core.y + w->core.height / 2; }
    void step(const char* name) {
        pumpPending();
        // The scrolled window alone: the toolkit's tip shell comes and goes.
        Widget sw = XtNameToWidget(topLevel(), "rulesSW");
        EXPECT_TRUE(treeMatchesGolden(std::string(GRAPHWIDGET_GOLDEN_DIR) + "/session-" + name + ".txt", sw))
            << name;
        screenshot(std::string("GraphSession-") + name);
    }
    Widget g = nullptr;
};

TEST_F(GraphSession, NodesAddedLaidOutSelectedMovedJoinedDeletedAndLaidOutAgain) {
    XtVaSetValues(topLevel(), XmNwidth, 640, XmNheight, 480, nullptr);
    Arg args[] = {{(String)XmNeditable, True},
                  {(String)XmNdefaultNodeClass, (XtArgVal)xmPushButtonWidgetClass},
                  {(String)XmNwidth, 600},
                  {(String)XmNheight, 440},
                  // XTest's presses come faster than a hand's: none of them
                  // is to count as a double click here.
                  {(String)XmNdoubleClickInterval, 0}};
    // The widget's name matters: the scrolled window made around "rules" is called "rulesSW", and
    // step() looks it up by that name.
    g = XmCreateScrolledGraph(topLevel(), (String) "rules", args, XtNumber(args));
    XtManageChild(g);
    // The editor names its nodes when they are made.
    XtAddCallback(g, XmNnewNodeCallback,
                  [](Widget, XtPointer, XtPointer call) {
                      // The counter is static, so the labels run on for the life of the process:
                      // rule 1, rule 2, rule 3 here.
                      static int n = 0;
                      auto* cb = (XmGraphCallbackStruct*)call;
                      std::string label = "rule " + std::to_string(++n);
                      XmString s = XmStringCreateLocalized((char*)label.c_str());
                      XtVaSetValues(cb->widget, XmNlabelString, s, nullptr);
                      XmStringFree(s);
                  },
                  nullptr);
    XtRealizeWidget(topLevel());
    ASSERT_TRUE(waitViewable(g));
    pumpPending();

    // Control with button 2 on empty space makes a node. The same button and key dragged from node
    // to node make an arc further down.
    withCtrl([&] {
        clickAt(300, 60, 2);
        clickAt(120, 300, 2);
        clickAt(450, 250, 2);
    });
    ASSERT_EQ(3, XmGraphNumNodes(g));
    step("1-added");

    // Setting this resource works as a command: the layout has run by the time the call returns,
    // as the next line reads the new position without pumping events.
    XtVaSetValues(g, XmNreLayout, True, nullptr);
    EXPECT_EQ(40, nodeAt(0)->core.x);
    step("2-laid-out");

    // A drag of button 1 that starts on empty space selects what its rectangle takes in. Without
    // arcs the nodes stand in one column from x = 40, inside 10 to 250.
    dragFromTo(10, 10, 250, 250, 1);
    EXPECT_EQ(3, XmGraphNumSelectedNodes(g));
    step("3-selected");

    Widget first = nodeAt(0);
    int x0 = first->core.x, y0 = first->core.y;
    // Button 2 without Control moves the node. It is gripped at its centre, and the expected shift
    // is the pointer's own, 100 and 50.
    dragFromTo(cx(first), cy(first), cx(first) + 100, cy(first) + 50, 2);
    EXPECT_EQ(x0 + 100, first->core.x);
    EXPECT_EQ(y0 + 50, first->core.y);
    step("4-moved");

    withCtrl([&] { dragFromTo(cx(nodeAt(0)), cy(nodeAt(0)), cx(nodeAt(1)), cy(nodeAt(1)), 2); });
    ASSERT_EQ(1, XmGraphNumArcs(g));
    Widget from = nullptr, to = nullptr;
    // x0 is reused to receive the number of arcs; the old position is no longer needed.
    XmGraphGetArcNodes(g, XmGraphGetArcs(g, &x0)[0], &from, &to);
    EXPECT_EQ(nodeAt(0), from);
    EXPECT_EQ(nodeAt(1), to);
    step("5-joined");

    // The third node is the one without an arc, so deleting it must leave the arc between the
    // other two. The pointer is not to be used after the deletion.
    Widget doomed = nodeAt(2);
    clickAt(g->core.width - 10, g->core.height - 10, 1);  // empty space: the selection goes
    EXPECT_EQ(0, XmGraphNumSelectedNodes(g));
    clickAt(cx(doomed), cy(doomed), 1);
    ASSERT_EQ(1, XmGraphNumSelectedNodes(g));
    duringDispatch([&] { XmGraphDestroySelected(g); });
    EXPECT_EQ(2, XmGraphNumNodes(g));
    EXPECT_EQ(1, XmGraphNumArcs(g));
    step("6-deleted");

    XtVaSetValues(g, XmNreLayout, True, nullptr);
    EXPECT_EQ(40, nodeAt(0)->core.x);
    // The joined node now stands a column to the right instead of a row below. The width is read
    // from the widget because a push button's size follows its label and font.
    EXPECT_EQ(nodeAt(0)->core.x + nodeAt(0)->core.width + 40, nodeAt(1)->core.x) << "the joined node stands right";
    step("7-laid-out-again");
}

}  // namespace
