// The widget shield: destructions it refuses (unrecorded widgets, widgets
// already gone with their parent, the never-destroy switch), the registry in
// debug mode with its "x" marks, and the switches read from the environment
// at the first recording. Each case is a process of its own, so the switches
// settle afresh.
#include "qzguitest.h"

#include <X11/IntrinsicP.h>

#include <Xm/Form.h>
#include <Xm/List.h>
#include <Xm/PushB.h>

#include <cstdlib>
#include <set>
#include <string>

#include "ToolkitTestSupport.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"

namespace {

std::string golden(const std::string& name) { return std::string(TOOLKIT_TEST_DIR) + "/golden/" + name; }

struct Shield : qzgui::GuiTest {
    void SetUp() override {
        for (const char* v : {"QZwWidgetShieldDisable", "QZwWidgetShieldDebug", "QZwWidgetShieldNeverDestroyWidget"})
            unsetenv(v);
        GuiTest::SetUp();
        wsEnableByApp = 1;
    }
    void TearDown() override {
        // The registry printed at exit would walk widgets of a closed display.
        wsDebug = 0;
        GuiTest::TearDown();
    }
    // Destruction is seen through the widget's own destroy callback, so a
    // destroyed widget is never read.
    void watch(Widget w) { XtAddCallback(w, XmNdestroyCallback, noteGone, &gone_); }
    bool alive(Widget w) { return gone_.count(w) == 0 && !w->core.being_destroyed; }
    static void noteGone(Widget w, XtPointer set, XtPointer) { static_cast<std::set<Widget>*>(set)->insert(w); }
    std::set<Widget> gone_;
};

TEST_F(Shield, RecordsCountFromOneAndUnrecordedWidgetsAreNotDestroyed) {
    Widget form = CreateForm(topLevel(), "form");
    EXPECT_EQ(1, widgetRecId(form));
    EXPECT_EQ(1, wsEnabled);
    // Made directly by the toolkit: the shield has no record of it.
    Widget list = CreateScrolledList(form, "list", 0, nullptr);
    Widget plain = XmCreatePushButton(form, const_cast<char*>("plain"), nullptr, 0);
    EXPECT_EQ(-1, widgetRecId(list));
    EXPECT_EQ(-1, widgetRecId(XtParent(list)));
    watch(list);
    watch(plain);
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", list);
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", plain);
    pumpPending();
    EXPECT_TRUE(alive(list));
    EXPECT_TRUE(alive(plain));
    EXPECT_EQ(-1, widgetRecId(nullptr));
}

TEST_F(Shield, ChildrenDestroyedWithTheirParentAreRefusedWithoutBeingTouched) {
    Widget form = CreateForm(topLevel(), "outer");
    Widget inner = CreateForm(form, "inner");
    Widget button = CreatePushButton(inner, "B", "button", nullptr, nullptr, 0);
    ASSERT_NE(-1, widgetRecId(button));
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", form);
    EXPECT_EQ(-1, widgetRecId(form));
    // Xt ends the destruction after the call: the children's records went with it.
    EXPECT_EQ(-1, widgetRecId(inner));
    EXPECT_EQ(-1, widgetRecId(button));
    // The freed children are refused; the sanitizer sees no use of them.
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", button);
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", form);
    Widget next = CreateForm(topLevel(), "next");
    EXPECT_EQ(4, widgetRecId(next));
}

TEST_F(Shield, DebugModeKeepsDestroyedRecordsMarkedAndPrintsBothTrees) {
    setenv("QZwWidgetShieldDebug", "", 1);
    tktest::StderrCapture err;
    Widget form = CreateForm(topLevel(), "panel");
    Widget ok = CreatePushButton(form, "OK", "ok", nullptr, nullptr, 0);
    Widget cancel = CreatePushButton(form, "Cancel", "cancel", nullptr, nullptr, 1);
    Widget other = CreateForm(topLevel(), "other");
    watch(other);
    XtManageChild(ok);
    XtManageChild(cancel);
    EXPECT_EQ(1, wsDebug);
    wsDestroyWidget("caller.cpp", 10, "XtDestroyWidget", form);
    // A second destruction of the form and one of its destroyed child: refused.
    wsDestroyWidget("caller.cpp", 11, "XtDestroyWidget", form);
    wsDestroyWidget("caller.cpp", 12, "XtDestroyWidget", ok);
    EXPECT_EQ(2, widgetRecId(ok));
    printWidgetTree();
    std::string out = tktest::withoutLineNumbers(err.take());
    EXPECT_TRUE(qzgui::matchesGolden(golden("shield_debug.txt"), out));
    EXPECT_TRUE(alive(other));
}

TEST_F(Shield, WithTheShieldDisabledNothingIsRecordedAndEveryDestructionHappens) {
    setenv("QZwWidgetShieldDisable", "0", 1);   // set counts, whatever its value
    Widget form = CreateForm(topLevel(), "form");
    EXPECT_EQ(0, wsEnabled);
    EXPECT_EQ(-1, widgetRecId(form));
    Widget list = CreateList(form, "list", 0, nullptr);
    watch(form);
    watch(list);
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", list);
    EXPECT_FALSE(alive(list));
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", form);
    EXPECT_FALSE(alive(form));
    pumpPending();
}

TEST_F(Shield, TheNeverDestroySwitchKeepsEveryWidget) {
    setenv("QZwWidgetShieldNeverDestroyWidget", "", 1);
    setenv("QZwWidgetShieldDisable", "", 1);
    Widget form = CreateForm(topLevel(), "form");
    EXPECT_EQ(1, wsNeverDestroyWidget);
    watch(form);
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", form);
    pumpPending();
    EXPECT_TRUE(alive(form));
}

TEST_F(Shield, TheProgramsOptInDecidesAtTheFirstRecording) {
    wsEnableByApp = 0;
    Widget form = CreateForm(topLevel(), "form");
    EXPECT_EQ(0, wsEnabled);
    wsEnableByApp = 1;   // too late: the switches are settled
    Widget second = CreateForm(topLevel(), "second");
    EXPECT_EQ(0, wsEnabled);
    EXPECT_EQ(-1, widgetRecId(second));
    (void)form;
}

TEST_F(Shield, ARecordWhoseParentRecordWentEarlierIsStillRemoved) {
    // The parent exists in the toolkit but is destroyed by hand, outside the
    // shield: its child's record stays under the parent's until the child's
    // own destroy callback finds it.
    Widget parent = CreateForm(topLevel(), "parent");
    Widget child = CreateForm(parent, "child");
    Widget grandchild = CreatePushButton(child, "G", "grandchild", nullptr, nullptr, 0);
    wsDestroyWidget(__FILE__, __LINE__, "XtDestroyWidget", child);
    EXPECT_EQ(-1, widgetRecId(grandchild));
    Widget late = CreateForm(parent, "late");
    XtDestroyWidget(parent);
    EXPECT_EQ(-1, widgetRecId(late));
    EXPECT_EQ(-1, widgetRecId(parent));
}

}  // namespace
