// The palette greyed again on every change of the view's selection: a table
// over the view's map (none, or one with a selection count), the actions'
// selection bounds, merged tools (one applicable action is enough) and the
// user's execute permission; the selection is read again only when its
// change count moved.
#include "PaletteStage.h"

#include "ToolFixtures.h"
#include "classes/Tool.h"
#include "qzwdb.h"
#include "Unauthorized.h"
#include "registration/ToolItem.h"
#include "registration/ToolPalManager.h"

namespace {

class Greying : public PaletteStage {};

TEST_F(Greying, EverySelectionChangeRegreysThePalette) {
    setUnauthorizedElements({}, {"Beta->Locked"});
    registerFiles(toolFixtures());
    ASSERT_EQ(0, buildPalette());
    ToolPalManager* manager = ToolPalManager::toolmgr;

    // No view in front: nothing may run.
    select(nullptr, 0);
    manager->updateSensitivity(nullptr);
    EXPECT_TRUE(sensitiveTools().empty());
    showFrontWindow();

    StageMap* shown = new StageMap;
    map = shown;
    struct Row {
        const char* what;
        bool withMap;
        int count;
        bool bump;
        std::vector<std::string> sensitive;
    };
    // High needs one object, Ping's actions no object (Alpha) or up to two
    // (Beta), Secret up to two, Unset, Low and Broken any selection; Locked
    // may not be run.
    const Row rows[] = {
        {"no map", false, 0, false, {"Unset", "Secret", "Ping", "Low", "Broken"}},
        {"map, nothing selected", true, 0, true, {"Unset", "Secret", "Ping", "Low", "Broken"}},
        {"one selected", true, 1, true, {"High", "Unset", "Secret", "Ping", "Low", "Broken"}},
        {"two selected", true, 2, true, {"High", "Unset", "Secret", "Ping", "Low", "Broken"}},
        {"three selected", true, 3, true, {"High", "Unset", "Low", "Broken"}},
        {"a count unchanged keeps the selection read", true, 1, false, {"High", "Unset", "Low", "Broken"}},
        {"back to nothing", true, 0, true, {"Unset", "Secret", "Ping", "Low", "Broken"}},
        {"no map again", false, 0, false, {"Unset", "Secret", "Ping", "Low", "Broken"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        select(r.withMap ? shown : nullptr, r.count, r.bump);
        manager->updateSensitivity(r.withMap ? shown : nullptr);
        EXPECT_EQ(r.sensitive, sensitiveTools());
        // Greying without a map takes the view's map.
        manager->updateSensitivity(nullptr);
        EXPECT_EQ(r.sensitive, sensitiveTools());
        SelectionEntry* entry = manager->selectionEntry(r.withMap ? shown : nullptr);
        ASSERT_NE(nullptr, entry);
        if (r.withMap) EXPECT_EQ(selection->changeCount(), entry->stamp);
        else EXPECT_EQ(0u, entry->stamp);
    }
}

TEST_F(Greying, ApplicabilityNeedsATheViewAPermittedToolAndOneApplicableAction) {
    registerFiles(toolFixtures());
    ASSERT_EQ(0, buildPalette());
    ToolPalManager* manager = ToolPalManager::toolmgr;
    Main_win* view = showFrontWindow();
    ASSERT_NE(nullptr, view);
    select(nullptr, 0);
    SelectionEntry* entry = manager->selectionEntry(nullptr);
    struct Row {
        const char* what;
        ToolItem* tool;
        Main_win* window;
        bool applicable;
    };
    ToolItem* ping = tool("Ping");
    ASSERT_NE(nullptr, ping);
    const Row rows[] = {
        {"no tool", nullptr, view, false},
        {"no window", ping, nullptr, false},
        {"permitted, an action applies", ping, view, true},
        {"High needs an object", tool("High"), view, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.applicable, manager->isToolApplicable(r.tool, entry, nullptr, r.window)) << r.what;
    ping->setPermitted(0);
    EXPECT_FALSE(manager->isToolApplicable(ping, entry, nullptr, view)) << "not permitted";
    ping->setPermitted(1);
}

// A selection rule decides over the selected objects' values in the object
// database; the cached answer is asked again whenever the selection changed.
TEST_F(Greying, TheSelectionRuleOfAToolsActionDecides) {
    const QZwFieldId isNode = QZwDbCreateField("isNode", qzwBooleanField, QZW_CAPABILITY_FIELD);
    ASSERT_NE(0u, isNode) << _QZwError;
    const QZwObjectId node = QZwDbCreateObjectBySelectionName("node1");
    const QZwObjectId node2 = QZwDbCreateObjectBySelectionName("node2");
    const QZwObjectId host = QZwDbCreateObjectBySelectionName("host1");
    ASSERT_TRUE(node != 0 && node2 != 0 && host != 0) << _QZwError;
    QZwFieldValue yes{};
    yes.field_type = qzwBooleanField;
    yes.un.bool_val = 1;
    QZwFieldValue no = yes;
    no.un.bool_val = 0;
    ASSERT_EQ(0, QZwDbSetFieldValue(node, isNode, &yes));
    ASSERT_EQ(0, QZwDbSetFieldValue(node2, isNode, &yes));
    ASSERT_EQ(0, QZwDbSetFieldValue(host, isNode, &no));
    registerFiles({{"delta", "Application \"Delta\" {\n"
                             "    Command \"RECORDER\";\n"
                             "    Tool \"Nodes\" { Icon Solid \"blue\"; Action \"nodes\"; }\n"
                             "    Action \"nodes\" { SelectionRule isNode; }\n"
                             "}\n"}});
    ASSERT_EQ(0, buildPalette());
    ASSERT_EQ((std::vector<std::string>{"Nodes"}), labels());
    showFrontWindow();
    map = new StageMap;
    struct Row {
        const char* what;
        std::vector<QZwObjectId> ids;
        bool sensitive;
    };
    const Row rows[] = {
        {"nothing selected", {}, false},
        {"a node", {node}, true},
        {"a host", {host}, false},
        {"two nodes", {node, node2}, true},
        {"a node and a host", {node, host}, false},
        {"a node again", {node}, true},
    };
    for (const Row& r : rows) {
        selectedIds = r.ids;
        select(map, static_cast<int>(r.ids.size()));
        ToolPalManager::toolmgr->updateSensitivity(map);
        ASSERT_NE(nullptr, button("Nodes"));
        EXPECT_EQ(r.sensitive, button("Nodes")->sensitive) << r.what;
    }
}

}  // namespace
