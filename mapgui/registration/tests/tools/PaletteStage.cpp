/*
 * Builds a real tool palette out of registration files in a temporary directory and reads it back
 * as plain strings for the tests to compare. SetUp points the environment at that directory and
 * has the faked selection and permission calls answer from the fixture's members and the
 * unauthorized lists. A test calls registerFiles before buildPalette, which loads the files
 * present at that moment, and select only afterwards, because select writes to the atlas that
 * buildPalette provides. The readers walk the manager's tools or their widgets afresh on each
 * call.
 */
#include "PaletteStage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <Xm/Xm.h>

#include "Unauthorized.h"
#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "classes/DisplayShell.h"
#include "classes/Tool.h"
#include "classes/ToolPalette.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Helpers.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/MenuBarManager.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"
#include "registration/ToolPalManager.h"

void PaletteStage::SetUp() {
    ToolStage::SetUp();
    ASSERT_TRUE(qztest::openObjectDatabase());
    root = qztest::makeTempDir("toolpal");
    for (const char* d : {"registration", "symbols", "bitmaps", "fields"})
        ASSERT_EQ(0, mkdir((root + "/" + d).c_str(), 0755));
    setenv("QZwRegDir", (root + "/registration").c_str(), 1);
    setenv("QZwSymDir", (root + "/symbols").c_str(), 1);
    setenv("QZwBitmapDir", (root + "/bitmaps").c_str(), 1);
    setenv("QZwFieldDir", (root + "/fields").c_str(), 1);
    // The menu bar manager's rule over the lists, while it is a fake.
    qzfake::onCall<int, const char*, int>("isUnauthorizedElement", [](const void*, const char* path, int permission) {
        return inUnauthorizedList(path, permission) ? 1 : 0;
    });
    // The lambda captures the fixture and reads the member when called, so a selection made later
    // by select is seen without faking the call again.
    qzfake::onCall<SelectionList*>("Map::selectionList", [this](const void*) { return selection; });
    // Each call allocates a new list from the current members. With selected at 3 and selectedIds
    // holding only 7, the ids are 7, 101 and 102.
    qzfake::onCall<QZwObjectIdList*>("SelectionList::objectList", [this](const void*) {
        QZwObjectIdList* ids = allocObjectIdList(selected);
        if (ids != nullptr && ids->object_ids != nullptr) ids->count = selected;
        for (int i = 0; ids != nullptr && i < selected; ++i)
            ids->object_ids[i] = i < static_cast<int>(selectedIds.size()) ? selectedIds[static_cast<size_t>(i)]
                                                                         : static_cast<QZwObjectId>(100 + i);
        return ids;
    });
}

void PaletteStage::TearDown() {
    // Cleared before the map is deleted below, so that the atlas is not left pointing at it.
    if (atlas != nullptr) atlas->currentMap = nullptr;
    delete selection;
    selection = nullptr;
    delete map;
    map = nullptr;
    // The lists are static and would otherwise restrict the tools of the next test too.
    clearUnauthorizedElements();
    ToolStage::TearDown();
}

void PaletteStage::registerFiles(const std::map<std::string, std::string>& files, bool shipped) {
    const std::string recorder = recorderScript();
    for (const auto& f : files) {
        // Works on a copy, as the caller's map is const and the one from toolFixtures is shared
        // between tests.
        std::string text = f.second;
        for (size_t at = text.find("RECORDER"); at != std::string::npos; at = text.find("RECORDER", at))
            text.replace(at, 8, recorder);
        qztest::writeFile(root + "/registration/" + f.first, text);
    }
    if (shipped) {
        std::ifstream in(std::string(REGISTRATION_FILES_DIR) + "/registration/C/mapprogram");
        std::stringstream all;
        all << in.rdbuf();
        qztest::writeFile(root + "/registration/mapprogram", all.str());
    }
}

int PaletteStage::buildPalette(const std::string& appDefaults) {
    if (atlas == nullptr) atlas = new Atlas(0, 15, 600, 500, 60, 30);
    if (pathmgr == nullptr) pathmgr = new PathManager;
    // The result is not stored because the constructor itself has to set appmgr, which the next
    // line uses.
    if (appmgr == nullptr) new AppManager;
    EXPECT_EQ(0, appmgr->loadApplications(0, 0));
    start(appDefaults);
    EXPECT_NE(nullptr, ToolPalManager::toolmgr);
    // Distinct from the -1 with which createTools reports a missing own application.
    if (ToolPalManager::toolmgr == nullptr) return -2;
    const int result = ToolPalManager::toolmgr->createTools(appmgr->appList());
    settle();
    return result;
}

std::vector<ToolItem*> PaletteStage::paletteTools() const {
    std::vector<ToolItem*> out;
    if (ToolPalManager::toolmgr == nullptr || ToolPalManager::toolmgr->tools() == nullptr) return out;
    ToolItemListIter it(ToolPalManager::toolmgr->tools());
    // The iterator hands out the current tool and steps on, giving null at the end of the list.
    for (ToolItem* t = it++; t != nullptr; t = it++) out.push_back(t);
    return out;
}

std::vector<std::string> PaletteStage::labels() const {
    std::vector<std::string> out;
    for (ToolItem* t : paletteTools()) out.push_back(t->label() ? t->label() : "");
    return out;
}

ToolItem* PaletteStage::tool(const std::string& label) const {
    for (ToolItem* t : paletteTools())
        if (t->label() != nullptr && label == t->label()) return t;
    return nullptr;
}

ApplTool* PaletteStage::button(const std::string& label) const {
    ToolItem* t = tool(label);
    return t != nullptr ? t->tool() : nullptr;
}

// Gives "Alpha:ping" for the action ping of Alpha, and "?" for an entry whose action is null, so a
// broken link still takes its place in the comparison. An unknown label gives an empty result.
std::vector<std::string> PaletteStage::actionsOf(const std::string& label) const {
    std::vector<std::string> out;
    ToolItem* t = tool(label);
    if (t == nullptr || t->functions() == nullptr) return out;
    ItemFuncListIter it(t->functions());
    for (ItemFunction* f = it++; f != nullptr; f = it++) {
        Action* a = f->action();
        out.push_back(a == nullptr ? "?" : std::string(a->appName ? a->appName : "") + ":" + (a->name() ? a->name() : ""));
    }
    return out;
}

std::vector<std::string> PaletteStage::column() const {
    std::vector<std::string> out;
    ToolPalette* p = palette();
    if (p == nullptr) return out;
    // From the separator (or the top) down, each box under the one before.
    std::vector<std::pair<Widget, std::string>> boxes;
    for (ToolItem* t : paletteTools())
        if (t->tool() != nullptr) boxes.emplace_back(t->tool()->widget(), t->label() ? t->label() : "");
    // With no separator this is null, and the first box is then the one attached to the form
    // itself.
    Widget above = p->separator;
    // Follows the chain of top attachments: with High attached to the separator and Unset to High,
    // the rounds yield High, then Unset. Each round adds at most one label, so the number of boxes
    // bounds the walk even if attachments formed a ring.
    for (size_t round = 0; round < boxes.size(); ++round) {
        bool found = false;
        for (const auto& b : boxes) {
            unsigned char attachment = XmATTACH_NONE;
            Widget top = nullptr;
            XtVaGetValues(b.first, XmNtopAttachment, &attachment, XmNtopWidget, &top, nullptr);
            const bool under = above == nullptr ? attachment == XmATTACH_FORM : (attachment == XmATTACH_WIDGET && top == above);
            if (under) {
                out.push_back(b.second);
                above = b.first;
                found = true;
                break;
            }
        }
        // Nothing hangs under the last box, so the chain ends here. Boxes not reached are left
        // out, which makes the result shorter than labels() and fails a comparison with the
        // palette order.
        if (!found) break;
    }
    return out;
}

std::vector<std::string> PaletteStage::sensitiveTools() const {
    std::vector<std::string> out;
    for (ToolItem* t : paletteTools())
        if (t->tool() != nullptr && t->tool()->sensitive) out.push_back(t->label() ? t->label() : "");
    return out;
}

// The selection list is created for the first map that is not null and then kept. Without bump the
// change count stays put, so the manager goes on using what it read before: going from three
// selected to one that way leaves Ping grey, although one object would suit it.
void PaletteStage::select(StageMap* m, int count, bool bump) {
    if (m != nullptr && selection == nullptr) selection = new SelectionList(m);
    atlas->currentMap = m;
    selected = count;
    if (bump && selection != nullptr) selection->bumpChangeCount();
}

void PaletteStage::dumpPalette(const std::string& name) {
    ToolPalette* p = palette();
    ASSERT_NE(nullptr, p);
    Widget top = topOf(shellOf(p));
    ASSERT_NE(nullptr, top);
    ASSERT_TRUE(waitViewable(top));
    settle();
    // Has to be set before matchesGolden runs below.
    if (const char* update = getenv("QZ_UPDATE_GOLDEN")) setenv("QZGUI_UPDATE_GOLDEN", update, 1);
    const std::string dump = qzgui::dumpWidgetTree(top);
    // Written before the comparison, so the dump is there to look at when the golden file does not
    // match.
    std::ofstream(qzgui::artifactDir() + "/" + name + ".txt") << dump;
    screenshot(name);
    EXPECT_TRUE(qzgui::matchesGolden(std::string(TOOLS_REG_TEST_DIR) + "/golden/" + name + ".txt", dump));
}

App* PaletteStage::app(const char* name) const { return appmgr != nullptr ? appmgr->findApp(name) : nullptr; }
