// The selection-name dialog: the candidates it offers (text name fields
// only, in field id order), choosing one, and what OK, Return, a double
// click, Cancel, the window manager's close and the map closing hand back.
#include <gtest/gtest.h>

#include <optional>

#include "AttrsStage.h"
#include "objdialogs/SelectionName.h"

namespace {

using attrtest::AttrsStage;

// Opens the selection-name dialog on a few name fields and records what its callback hands back.
// Each call adds one entry here, with a null name kept as an empty optional so that cancelling
// differs from accepting an empty text. The list outlives a single dialog, so it is cleared before
// each test and each case, and a size of one then proves that the callback ran exactly once.
std::vector<std::optional<std::string>> handedBack;

void nameCB(void*, const char* name) {
    // The text is copied at once, so the later checks do not depend on how long the dialog keeps
    // its string.
    handedBack.push_back(name != nullptr ? std::optional<std::string>(name) : std::nullopt);
}

class SelectionNameTest : public AttrsStage {
protected:
    QZwFieldId first = 0, second = 0, third = 0;
    FieldBindList names;
    void SetUp() override {
        AttrsStage::SetUp();
        handedBack.clear();
        // The three fields are created in the order the candidates are expected in; the bindings
        // below are added in another order, so the dialog has to sort them.
        first = QZwDbCreateField("nameA", qzwStringField, QZW_NAME_FIELD);
        second = QZwDbCreateField("nameB", qzwStringField, QZW_NAME_FIELD);
        third = QZwDbCreateField("nameC", qzwStringField, QZW_NAME_FIELD);
        // Added out of order, one empty, one not a text.
        names.add(scalar(third, qzwStringField, FieldDataValue("gamma")));
        names.add(scalar(second, qzwStringField, FieldDataValue("")));
        names.add(scalar(first, qzwStringField, FieldDataValue("alpha")));
        names.add(scalar(intField, qzwIntField, FieldDataValue(3)));
    }
    SelectionName* open(const FieldBindList* candidates, const char* current) {
        return new SelectionName(topLevel(), 13, candidates, current, nameCB, this);
    }
};

TEST_F(SelectionNameTest, OffersTheTextNamesInFieldOrderAndTheCurrentName) {
    SelectionName* d = open(&names, "current");
    ASSERT_TRUE(waitViewable(d->formDialog, 3000));
    // Four bindings give two items: the empty name and the integer are left out, and alpha comes
    // before gamma although it was added later.
    EXPECT_EQ(items(d->nameList), (std::vector<std::string>{"alpha", "gamma"}));
    int selected = -1;
    XtVaGetValues(d->nameList, XmNselectedItemCount, &selected, nullptr);
    // The current name goes into the text only; no candidate is chosen for the user at opening.
    EXPECT_EQ(selected, 0);
    EXPECT_EQ(textOf(d->nameText), "current");
    d->closeWindow();

    SelectionName* empty = open(nullptr, nullptr);
    EXPECT_TRUE(items(empty->nameList).empty());
    EXPECT_EQ(textOf(empty->nameText), "");
}

TEST_F(SelectionNameTest, EachWayOfEndingHandsBackTheTextOrNothing) {
    struct Case {
        const char* name;
        const char* current;
        int choose;  // list position chosen first, 0 none
        void (*end)(SelectionName*);
        // An empty string means the user accepted an empty name; no value means nothing was
        // chosen.
        std::optional<std::string> expected;
    } cases[] = {
        {"OK, empty", nullptr, 0, [](SelectionName* d) { AttrsStage::press(d->okButton()); }, std::string()},
        {"chosen then OK", "old", 2, [](SelectionName* d) { AttrsStage::press(d->okButton()); },
         std::string("gamma")},
        {"Return", "typed", 0,
         [](SelectionName* d) { XtCallCallbacks(d->nameText, XmNactivateCallback, nullptr); },
         std::string("typed")},
        {"double click", "old", 1,
         [](SelectionName* d) { XtCallCallbacks(d->nameList, XmNdefaultActionCallback, nullptr); },
         std::string("alpha")},
        {"Cancel", "old", 1,
         [](SelectionName* d) { AttrsStage::press(XtNameToWidget(XtParent(d->okButton()), "cancel")); },
         std::nullopt},
        {"map closing", "old", 0, [](SelectionName* d) { d->mapClosing(); }, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handedBack.clear();
        SelectionName* d = open(&names, c.current);
        // Choosing with callbacks copies the candidate into the text, so position 2 turns "old"
        // into "gamma" before OK reads it.
        if (c.choose > 0) XmListSelectPos(d->nameList, c.choose, True);
        c.end(d);
        ASSERT_EQ(handedBack.size(), 1u);
        EXPECT_EQ(handedBack[0], c.expected);
        EXPECT_FALSE(listed(d));
    }
}

TEST_F(SelectionNameTest, TheWindowManagersCloseIsCancel) {
    SelectionName* d = open(&names, "old");
    ASSERT_TRUE(waitViewable(d->formDialog, 3000));
    dlgtest::sendWmDelete(XtParent(d->formDialog));
    // The close request arrives as an X event, so events must be handled until the callback has
    // run.
    EXPECT_TRUE(pumpUntil([] { return !handedBack.empty(); }, 3000));
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0], std::nullopt);
}

TEST_F(SelectionNameTest, ALongNameStaysWhole) {
    // 300 characters must pass through both the text field and the callback without being cut.
    std::string longName(300, 'n');
    SelectionName* d = open(&names, longName.c_str());
    EXPECT_EQ(textOf(d->nameText), longName);
    press(d->okButton());
    ASSERT_EQ(handedBack.size(), 1u);
    EXPECT_EQ(handedBack[0], longName);
}

}  // namespace
