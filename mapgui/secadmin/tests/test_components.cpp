// The component base classes on a bare server: a component's widget tree
// destroyed from outside leaves the component nothing to destroy twice, and
// showing it twice registers its destroy handler once. The group table:
// references counted per group, the emptied group's action run exactly when
// the last one goes.
#include "qzguitest.h"
// After the test framework, whose names the X headers' macros would take.
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "GroupList.h"
#include "UIComponent.h"

namespace {

using zrsadmin::GroupList;
using zrsadmin::Groups;
using zrsadmin::UIComponent;

// A component whose base widget is a dialog form, counting its tree's
// destructions as the base class sees them.
class FormComponent : public UIComponent {
public:
    FormComponent(Widget parent, int* destroyed) : UIComponent("FormComponent"), destroyed_(destroyed) {
        _w = XmCreateFormDialog(parent, const_cast<char*>("formDialog"), nullptr, 0);
    }
    void WidgetDestroyed() override {
        ++*destroyed_;
        UIComponent::WidgetDestroyed();
    }

private:
    int* destroyed_;
};

struct Components : qzgui::GuiTest {};

TEST_F(Components, ATreeDestroyedFromOutsideIsNotDestroyedAgain) {
    int destroyed = 0;
    auto* c = new FormComponent(topLevel(), &destroyed);
    c->Manage();
    ASSERT_TRUE(waitViewable(c->BaseWidget()));
    EXPECT_STREQ(c->ClassName(), "UIComponent");
    EXPECT_STREQ(c->Name(), "FormComponent");
    Widget shell = XtParent(c->BaseWidget());
    duringDispatch([&] { XtDestroyWidget(shell); });
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(c->BaseWidget(), nullptr);
    delete c;   // would destroy the freed form again under ASan's eye
    EXPECT_EQ(destroyed, 1);
}

TEST_F(Components, ManagedTwiceItsHandlerRunsOnceAndDeletionDestroysTheTree) {
    int destroyed = 0;
    auto* c = new FormComponent(topLevel(), &destroyed);
    c->Manage();
    c->Unmanage();
    c->Manage();
    pumpPending();
    Widget form = c->BaseWidget();
    bool formGone = false;
    XtAddCallback(form, XmNdestroyCallback, [](Widget, XtPointer gone, XtPointer) { *static_cast<bool*>(gone) = true; },
                  &formGone);
    duringDispatch([&] { delete c; });
    EXPECT_TRUE(formGone);
    // The handler was taken off before the tree went: no call into the
    // deleted component, and never a second one.
    EXPECT_EQ(destroyed, 0);
}

// The table with an emptied-group action that records its group.
struct GroupTable : ::testing::Test {
    void SetUp() override {
        zrsadmin::_curGroupList.Clear();
        zrsadmin::_curGroupList.SetEmptied([this](const Groups& g, Widget parent, bool cascade) {
            emptied.push_back(std::string(g.GetName()) + (cascade ? "+cascade" : ""));
            return ask ? question : parent;
        });
    }
    void TearDown() override {
        zrsadmin::_curGroupList.SetEmptied(nullptr);
        zrsadmin::_curGroupList.Clear();
    }
    std::vector<std::string> emptied;
    bool ask = false;
    Widget question = reinterpret_cast<Widget>(0x2);
    Widget parent = reinterpret_cast<Widget>(0x1);
};

TEST_F(GroupTable, TheLastOfThreeReleasesEmptiesTheGroupOnce) {
    GroupList& t = zrsadmin::_curGroupList;
    EXPECT_EQ(t.Add("g", "/Groups/g"), 0);
    EXPECT_EQ(t.AddRef("g"), 2);
    EXPECT_EQ(t.AddRef("g"), 3);
    Widget result = nullptr;
    EXPECT_EQ(t.Release("g", parent, &result, false), 2);
    EXPECT_EQ(t.Release("g", parent, &result, false), 1);
    EXPECT_TRUE(emptied.empty());
    EXPECT_EQ(result, nullptr);  // set only when the count reaches 0
    ask = true;
    EXPECT_EQ(t.Release("g", parent, &result, true), 0);
    EXPECT_EQ(emptied, std::vector<std::string>{"g+cascade"});
    EXPECT_EQ(result, question);
    // Below 0 nothing more happens; the entry keeps its slot.
    result = nullptr;
    EXPECT_EQ(t.Release("g", parent, &result, false), -1);
    EXPECT_EQ(emptied.size(), 1u);
    EXPECT_EQ(result, nullptr);
    EXPECT_EQ(t.Find("g"), 0);
    EXPECT_STREQ(t.Entry(0)->ProfilePath(), "/Groups/g");
}

TEST_F(GroupTable, UnknownAndRepeatedNamesAreRefused) {
    GroupList& t = zrsadmin::_curGroupList;
    Widget result = nullptr;
    EXPECT_EQ(t.AddRef("none"), -1);
    EXPECT_EQ(t.Release("none", parent, &result, false), -1);
    EXPECT_EQ(t.Find("none"), -1);
    EXPECT_EQ(t.Add("a", "/Groups/a"), 0);
    EXPECT_EQ(t.Add("b", "/Groups/b"), 1);
    EXPECT_EQ(t.Add("a", "/Groups/other"), -1);
    EXPECT_EQ(t.Entry(0)->Count(), 1);
    EXPECT_STREQ(t.Entry(0)->ProfilePath(), "/Groups/a");
    // Without a question the answer is the parent itself.
    EXPECT_EQ(t.Release("b", parent, &result, false), 0);
    EXPECT_EQ(result, parent);
    EXPECT_EQ(emptied, std::vector<std::string>{"b"});
}

TEST_F(GroupTable, AFullTableTakesNoMoreGroups) {
    GroupList& t = zrsadmin::_curGroupList;
    for (int i = 0; i < GroupList::kSlots; ++i) ASSERT_EQ(t.Add("g" + std::to_string(i), "/Groups/g"), i);
    EXPECT_EQ(t.Add("one-more", "/Groups/one-more"), -1);
    EXPECT_EQ(t.Find("one-more"), -1);
    t.Clear();
    EXPECT_EQ(t.Entries(), 0);
    EXPECT_EQ(t.Add("one-more", "/Groups/one-more"), 0);
}

}  // namespace
