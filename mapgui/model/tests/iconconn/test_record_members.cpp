// The small members of the registration, application and dialog records: the
// defaults an enrolled field starts with, the codes the registration
// keywords store, and the counters and flags of applications, items, tools
// and the application manager.
#include <gtest/gtest.h>

#include "appmgr/AppManager.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Enrollment.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

namespace {

// The fields are made in the three possible ways: with an id, with nothing, and with an id and a
// label. Nearly all defaults are 0; list selection is the exception and starts at 1, single.
TEST(RecordMembers, AnEnrolledFieldStartsWithTheDefaultsOfAnEmptyBlock) {
    char label[] = "Name";
    EnrolledField generated(42, nullptr);
    EnrolledField parsed;
    EnrolledField labelled(7, label);
    // Each variable starts with a value other than the one expected, so the check fails for any
    // that geometry() doesn't write.
    int x = 0, y = 0, w = 9, h = 9;
    struct Case {
        const char* member;
        int value;
        int expected;
    } cases[] = {
        {"immediate verify", parsed.immediateVerify(), 0},
        {"no display", parsed.noDisplay(), 0},
        {"edit policy (edit)", parsed.editPolicy(), 0},
        {"list display policy (selection list box)", parsed.listDisplayPolicy(), 0},
        {"list selection policy (single)", parsed.listSelectionPolicy(), 1},
        {"integer display policy (integer)", parsed.integerDisplayPolicy(), 0},
        {"edit position", parsed.editPosition(), 0},
        {"field id of a parsed field", static_cast<int>(parsed.fieldId()), 0},
        {"field id of a generated field", static_cast<int>(generated.fieldId()), 42},
    };
    for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.member;
    parsed.geometry(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{-1, -1, 0, 0}));
    EXPECT_EQ(parsed.label(), nullptr);
    EXPECT_EQ(generated.label(), nullptr);
    // Compares the text and not the pointer, so the test holds whether or not the field copies its
    // label.
    EXPECT_STREQ(labelled.label(), "Name");
    EXPECT_EQ(labelled.fieldId(), 7u);
}

TEST(RecordMembers, GeometryWithTwoNumbersForgetsTheSize) {
    EnrolledField f;
    int x = 0, y = 0, w = 0, h = 0;
    f.setGeometry(10, 20, 300, 40);
    f.geometry(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{10, 20, 300, 40}));
    // The short form does not keep the earlier size: 300 by 40 falls back to 0 by 0, the same as
    // in a field that never had one.
    f.setGeometry(5, 6);
    f.geometry(&x, &y, &w, &h);
    EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{5, 6, 0, 0}));
}

TEST(RecordMembers, KeywordsStoreTheirCodes) {
    // The codes are pinned as numbers because the same number serves several keywords: EDIT, NONE,
    // INTEGER and ADD are all 0. A code has a meaning only together with the member that holds it,
    // and reordering an enumeration would change what is stored.
    struct Case {
        const char* keyword;
        int code;
        int expected;
    } cases[] = {
        {"EDIT", fieldEdit, 0},
        {"NOEDIT", fieldNoEdit, 1},
        {"EDITONCREATION", fieldEditOnCreation, 2},
        {"SELECTIONLISTBOX", fieldSelectionListBox, 0},
        {"NONE", fieldSelectNone, 0},
        {"SINGLE", fieldSelectSingle, 1},
        {"MULTIPLE", fieldSelectMultiple, 2},
        {"INTEGER", fieldShowInteger, 0},
        {"UNSIGNED", fieldShowUnsigned, 1},
        {"HEX", fieldShowHex, 2},
        {"OCTAL", fieldShowOctal, 3},
        {"IPADDR", fieldShowIPAddr, 4},
        {"ADD", EnrollAdd, 0},
        {"DESCRIBE", EnrollDescribe, 1},
        {"ADD, DESCRIBE", EnrollAddDescribe, 2},
        {"CONNECT", EnrollConnect, 3},
        {"CONFIGURATION", EnrollConfiguration, 4},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.keyword;
    // What a setter stores is read back unchanged.
    EnrolledField f;
    // Each value differs from the default of its member, so a setter that stores nothing is
    // noticed.
    f.setEditPolicy(fieldEditOnCreation);
    f.setListSelectionPolicy(fieldSelectMultiple);
    f.setIntegerDisplayPolicy(fieldShowIPAddr);
    f.setImmediateVerify(1);
    f.setNoDisplay(1);
    f.setEditPosition(3);
    EXPECT_EQ(f.editPolicy(), 2);
    EXPECT_EQ(f.listSelectionPolicy(), 2);
    EXPECT_EQ(f.integerDisplayPolicy(), 4);
    EXPECT_EQ(f.immediateVerify(), 1);
    EXPECT_EQ(f.noDisplay(), 1);
    EXPECT_EQ(f.editPosition(), 3);
}

TEST(RecordMembers, InterestCountersNeverGoBelowZero) {
    App app;
    EXPECT_EQ(app.helpRequestInterest(), 0);
    // Dropping at 0 must stay at 0. If it went to -1, the two adds and one drop below would end at
    // 0 instead of the expected 1.
    app.dropHelpRequestInterest();
    EXPECT_EQ(app.helpRequestInterest(), 0);
    app.addHelpRequestInterest();
    app.addHelpRequestInterest();
    app.dropHelpRequestInterest();
    EXPECT_EQ(app.helpRequestInterest(), 1);
    app.addBroadcastInterest();
    app.addBroadcastInterest();
    EXPECT_EQ(app.broadcastInterest(), 2);
    // The two counters are apart.
    EXPECT_EQ(app.helpRequestInterest(), 1);
}

TEST(RecordMembers, FlagSettersTouchOnlyTheirBits) {
    App app;
    app.setFlags(appBuiltin);
    EXPECT_TRUE(app.isHiddenFromIndex());
    // setFlags replaces the whole set instead of adding to it, so the builtin flag is gone and the
    // application shows again.
    app.setFlags(appOwn);
    EXPECT_FALSE(app.isHiddenFromIndex());

    MenuItem item;
    item.setHelpItem();
    item.setBitmapLabel();
    EXPECT_TRUE(item.isHelpItem());
    EXPECT_TRUE(item.isBitmapLabel());
    // The second setter must keep the bit of the first, so both are expected: 0x8 and 0x200
    // together make 0x208.
    EXPECT_EQ(static_cast<unsigned>(item.flags_), 0x8u | 0x200u);

    ToolItem tool;
    tool.setFlags(0x7);
    // Single click is bit 0x1 and double click bit 0x2, so 0x7 becomes 0x6 and then 0x4, with the
    // remaining bit untouched throughout.
    tool.clearSingleClick();
    EXPECT_EQ(tool.flags(), 0x6u);
    tool.clearDoubleClick();
    EXPECT_EQ(tool.flags(), 0x4u);

    AppManager manager;
    // A second flag is set beside the running one to show that clearing the first leaves it in
    // place.
    manager.flags = appmgrRunning | appmgrDaemonMode;
    manager.clearRunning();
    EXPECT_EQ(manager.flags, static_cast<int>(appmgrDaemonMode));

    Action action;
    action.setSecurity(1);
    EXPECT_EQ(action.security, 1);

    AppInfo info;
    info.setRegContext(&app);
    // The addresses are compared: the record refers to this very application, not to a copy, and
    // accepts null to let go of it.
    EXPECT_EQ(info.regContext, &app);
    info.setRegContext(nullptr);
    EXPECT_EQ(info.regContext, nullptr);

    QZwFieldBindList values{};
    app.setDefaultConfigValues(&values);
    EXPECT_EQ(app.defaultConfigValues(), &values);
    // Locals are destroyed in reverse order, so values goes before app. Taking the pointer back
    // keeps app from holding a dangling one when its own turn comes.
    app.setDefaultConfigValues(nullptr);
}

}  // namespace
