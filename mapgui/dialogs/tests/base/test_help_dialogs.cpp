// "Help On Version" and "Application Index" on a private X server over a
// registry of test applications: what they list, one dialog however often
// opened, hiding instead of closing, the picked application's texts (by an
// XTest click on the list), and an application that leaves the registry
// while it is listed.
#include "DialogTestSupport.h"

#include <Xm/List.h>
#include <Xm/Text.h>

#include <unistd.h>

#include <memory>

#include "appmgr/AppManager.h"
#include "appmgr/Requests.h"
#include "dialogs/HelpDialogs.h"
#include "registration/App.h"

namespace {

using dlgtest::DialogGuiTest;

char** linesOf(const std::vector<std::string>& lines) {
    if (lines.empty()) return nullptr;
    auto** out = static_cast<char**>(calloc(lines.size() + 1, sizeof(char*)));
    for (size_t i = 0; i < lines.size(); ++i) out[i] = strdup(lines[i].c_str());
    return out;
}

// Releases what linesOf built, strings first and then the array, with free because they came from
// strdup and calloc. Null, the form for no lines, is accepted.
void freeLines(char** lines) {
    if (lines == nullptr) return;
    for (char** l = lines; *l != nullptr; ++l) free(*l);
    free(lines);
}

// Motif hands back the list's own item array here, not a copy, so nothing is freed; the texts are
// copied out at once because a later change to the list may invalidate the array.
std::vector<std::string> itemsOf(Widget list) {
    XmStringTable items = nullptr;
    int count = 0;
    XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(dlgtest::textOf(items[i]));
    return out;
}

// Whether w's shell lies above the other's among the root's children.
bool above(Widget w, Widget other) {
    Display* dpy = XtDisplay(w);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    // XQueryTree returns the children from bottom to top, so the larger index is nearer the front.
    // Both windows have to be direct children of the root to be found.
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return false;
    int iw = -1, io = -1;
    for (unsigned int i = 0; i < n; ++i) {
        if (children[i] == XtWindow(w)) iw = static_cast<int>(i);
        if (children[i] == XtWindow(other)) io = static_cast<int>(i);
    }
    XFree(children);
    // With w at index 5 and the other at 3 this is true. A window that was not found stays at -1:
    // the second test rejects a missing other, and a missing w cannot exceed an index of 0 or
    // more.
    return iw > io && io >= 0;
}

// XmTextGetString allocates a copy the caller must give back with XtFree, which also accepts null.
std::string valueOf(Widget text) {
    char* v = XmTextGetString(text);
    std::string out = v != nullptr ? v : "";
    XtFree(v);
    return out;
}

struct HelpDialogs : DialogGuiTest {
    void SetUp() override {
        DialogGuiTest::SetUp();
        manager = std::make_unique<AppManager>();
        AppManager::appmgr = manager.get();
        // The fakes look into the fixture's registry when they are called, so applications added
        // or removed in the middle of a test count from the next lookup on.
        qzfake::onCall<AppList*>("AppManager::appList", [this](const void*) { return &registry; });
        qzfake::onCall<App*, const char*>("AppManager::findApp", [this](const void*, const char* name) {
            return name != nullptr ? registry.find(name) : nullptr;
        });
        // Records the topic of each help request in order of arrival, in place of sending it.
        qzfake::onCall<int, App*, unsigned long, const char*>(
            "qzwSendHelpRequest", [this](const void*, App*, unsigned long, const char* topic) {
                topics.push_back(topic != nullptr ? topic : "");
                return 0;
            });
    }

    // The base class goes first, so both dialogs have to be gone, their static pointers cleared,
    // before the records they listed are freed. appmgr is reset last because the manager it points
    // to dies with the fixture.
    void TearDown() override {
        DialogGuiTest::TearDown();
        EXPECT_EQ(nullptr, OnVersionBox::onVersionBox);
        EXPECT_EQ(nullptr, AppIndexBox::appIndexBox);
        for (App* a : apps) forget(a);
        apps.clear();
        AppManager::appmgr = nullptr;
    }

    // A registered application; the records' fake constructor leaves every
    // field empty, so the test fills them.
    App* add(const char* name, const char* version, std::vector<std::string> copyright = {},
             std::vector<std::string> description = {}, bool builtin = false) {
        App* a = new App;
        a->name_ = strdup(name);
        // A null version stays null, which is how an application without a registered version is
        // expressed; the others are strdup copies, since forget() releases them with free.
        a->version_ = version != nullptr ? strdup(version) : nullptr;
        a->copyright_ = linesOf(copyright);
        a->description_ = linesOf(description);
        // The flag marks the program's own entries, which the tests expect to be left out of both
        // lists.
        a->flags_ = builtin ? appBuiltin : 0;
        registry.add(a);
        apps.push_back(a);
        return a;
    }

    // The order matters: the registry removes by name, so the name must still exist, and forget()
    // frees it. Dropping the record from apps keeps TearDown from freeing it a second time. The
    // record must come from add() and still be in apps, as the result of find is erased unchecked.
    void unregister(App* a) {
        registry.remove(a->name());
        apps.erase(std::find(apps.begin(), apps.end(), a));
        forget(a);
    }

    static void forget(App* a) {
        free(a->name_);
        free(a->version_);
        freeLines(a->copyright_);
        freeLines(a->description_);
        delete a;
    }

    std::unique_ptr<AppManager> manager;
    AppList registry;
    // The records still to be freed: add() appends, unregister() takes out, TearDown frees the
    // rest.
    std::vector<App*> apps;
    std::vector<std::string> topics;
};

TEST_F(HelpDialogs, HelpOnVersionListsEachApplicationWithItsVersionButNotTheProgramsOwn) {
    add("IP Map", "B.01.00");
    add("Trap Viewer", nullptr);
    add("General", "1.0", {}, {}, true);
    add("Capabilities", nullptr, {}, {}, true);
    showOnVersionBox(dialogShell);
    OnVersionBox* box = OnVersionBox::onVersionBox;
    ASSERT_NE(nullptr, box);
    // Four applications are registered, but the two built-in ones are left out, with or without a
    // version. A missing version gets a placeholder instead of dropping the line.
    EXPECT_EQ((std::vector<std::string>{"IP Map:  B.01.00", "Trap Viewer:  (No version registered.)"}),
              itemsOf(box->list));
    EXPECT_EQ(2, box->itemCount);
    ASSERT_TRUE(waitViewable(box->list));
    pumpPending();
    EXPECT_EQ("Help On Version", dlgtest::stringResource(box->formDialog, XmNdialogTitle));
    EXPECT_TRUE(XtIsSensitive(box->list));
    // Compared from the shell down, and only after the list is viewable and the pending events are
    // handled, so that the layout has settled.
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("on_version.txt"), XtParent(box->formDialog)));
    screenshot();
}

TEST_F(HelpDialogs, OpeningAgainRefreshesAndRaisesTheOneDialog) {
    add("IP Map", "1");
    showOnVersionBox(dialogShell);
    showAppIndexBox(dialogShell);
    OnVersionBox* version = OnVersionBox::onVersionBox;
    AppIndexBox* index = AppIndexBox::appIndexBox;
    ASSERT_NE(nullptr, version);
    ASSERT_NE(nullptr, index);
    // OK and Cancel are called directly here; both empty the list as they hide the dialog, unlike
    // the map's close, which leaves it filled.
    version->okAction();
    index->cancelAction();
    EXPECT_TRUE(itemsOf(version->list).empty()) << "empty until the next opening";
    EXPECT_TRUE(itemsOf(index->list).empty());
    // Registered second but expected first below: the lists come out by name, not in the order of
    // registration.
    add("Alarms", "2");
    showOnVersionBox(dialogShell);
    showAppIndexBox(dialogShell);
    EXPECT_EQ(version, OnVersionBox::onVersionBox);
    EXPECT_EQ(index, AppIndexBox::appIndexBox);
    EXPECT_EQ((std::vector<std::string>{"Alarms:  2", "IP Map:  1"}), itemsOf(version->list));
    EXPECT_EQ((std::vector<std::string>{"Alarms", "IP Map"}), itemsOf(index->list));
    EXPECT_TRUE(waitViewable(version->formDialog));
    EXPECT_TRUE(waitViewable(index->formDialog));
    // Opened again, a dialog comes to the front.
    pumpPending();
    // The index was opened last, so it is in front; opening the version box again must turn the
    // order round. The events are pumped before each look so that the raise has taken effect.
    EXPECT_TRUE(above(XtParent(index->formDialog), XtParent(version->formDialog)));
    showOnVersionBox(dialogShell);
    pumpPending();
    EXPECT_TRUE(above(XtParent(version->formDialog), XtParent(index->formDialog)));
    EXPECT_EQ(1u, dlgtest::named(topLevel(), "onVersion").size());
    EXPECT_EQ(1u, dlgtest::named(topLevel(), "appIndex").size());

    // Constructed directly while one is up: the one is refreshed and raised,
    // the new object builds nothing and deletes nothing.
    add("Zeta", nullptr);
    {
        // Both extra objects are destroyed at the end of this block, before the checks that
        // follow, so those checks also cover that their destructors leave the real dialog and its
        // static pointer alone.
        OnVersionBox second(dialogShell);
        EXPECT_EQ(nullptr, second.formDialog);
        EXPECT_FALSE(listed(&second));
        AppIndexBox third(dialogShell);
        EXPECT_EQ(nullptr, third.formDialog);
    }
    EXPECT_EQ(version, OnVersionBox::onVersionBox);
    // IP Map, Alarms and the Zeta added just before: the refresh came from the constructors, as no
    // opener was called in between.
    EXPECT_EQ(3u, itemsOf(version->list).size());
    EXPECT_EQ(3u, itemsOf(index->list).size());
}

TEST_F(HelpDialogs, OkCancelTheWindowManagerAndAClosingMapOnlyHide) {
    add("IP Map", "1");
    showOnVersionBox(dialogShell);
    showAppIndexBox(dialogShell);
    OnVersionBox* version = OnVersionBox::onVersionBox;
    AppIndexBox* index = AppIndexBox::appIndexBox;
    // Without a window manager the two overlap: the index goes aside.
    XtVaSetValues(index->formDialog, XmNdefaultPosition, False, XmNx, 700, XmNy, 500, nullptr);
    ASSERT_TRUE(waitViewable(version->okButton()));
    pumpPending();
    click(version->okButton());
    ASSERT_TRUE(pumpUntil([&] { return !dlgtest::viewable(version->formDialog); }));
    // The close message goes to the shell, the form's parent, because that is the window a window
    // manager deals with.
    dlgtest::sendWmDelete(XtParent(index->formDialog));
    ASSERT_TRUE(pumpUntil([&] { return !dlgtest::viewable(index->formDialog); }));
    EXPECT_TRUE(listed(version));
    EXPECT_TRUE(listed(index));

    showOnVersionBox(dialogShell);
    showAppIndexBox(dialogShell);
    ASSERT_TRUE(waitViewable(version->formDialog));
    // Closing the map hides both dialogs at once; the same objects must stay registered and
    // reachable through their static pointers.
    Dialog::closeAllDialogs();
    EXPECT_FALSE(XtIsManaged(version->formDialog));
    EXPECT_FALSE(XtIsManaged(index->formDialog));
    EXPECT_EQ(version, OnVersionBox::onVersionBox);
    EXPECT_EQ(index, AppIndexBox::appIndexBox);
    EXPECT_TRUE(listed(version));
    EXPECT_TRUE(listed(index));
    // The map's close leaves the list as it was: the next opening refills it.
    EXPECT_EQ(1u, itemsOf(version->list).size());
}

TEST_F(HelpDialogs, TheHelpButtonsAskForTheirOwnFiles) {
    for (auto open : {showOnVersionBox, showAppIndexBox}) {
        open(dialogShell);
        // In the first round only the version box exists and is used. In the second the index
        // exists too, so the version box is hidden and d moves on to the index.
        Dialog* d = OnVersionBox::onVersionBox;
        if (AppIndexBox::appIndexBox != nullptr) {
            // One on screen at a time: without a window manager they overlap.
            d->hide();
            d = AppIndexBox::appIndexBox;
        }
        std::vector<Widget> help = dlgtest::named(d->formDialog, "help");
        ASSERT_EQ(1u, help.size());
        ASSERT_TRUE(waitViewable(help[0]));
        click(help[0]);
        pumpPending();
    }
    EXPECT_EQ((std::vector<std::string>{"Dialogs/hlponver.dbx", "Dialogs/hlpidxapp.dbx"}), topics);
}

TEST_F(HelpDialogs, PickingAnApplicationShowsItsVersionCopyrightAndDescription) {
    add("Alarms", "A.02", {"(c) One", "(c) Two"}, {"Shows alarms.", "Two lines."});
    add("Bare", nullptr);
    add("Capabilities", "1.0", {}, {}, true);
    showAppIndexBox(dialogShell);
    AppIndexBox* index = AppIndexBox::appIndexBox;
    ASSERT_NE(nullptr, index);
    EXPECT_EQ("Application Index", dlgtest::stringResource(index->formDialog, XmNdialogTitle));
    EXPECT_EQ((std::vector<std::string>{"Alarms", "Bare"}), itemsOf(index->list)) << "not the program's own";
    ASSERT_TRUE(waitViewable(index->list));
    pumpPending();
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("app_index.txt"), XtParent(index->formDialog)));

    struct Case {
        // Motif counts list positions from 1.
        int position;
        std::string version, copyright, description;
    };
    // Every registered line, the last one included, is shown with a newline after it, so two lines
    // end in "(c) Two\n"; the placeholders have none.
    const Case cases[] = {
        {1, "A.02", "(c) One\n(c) Two\n", "Shows alarms.\nTwo lines.\n"},
        {2, "(No version registered.)", "(No copyright registered.)", "(No description registered.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // The operator clicks the item: the list's browse callback shows it.
        Position ix = 0, iy = 0, x = 0, y = 0;
        Dimension iw = 0, ih = 0;
        ASSERT_TRUE(XmListPosToBounds(index->list, c.position, &ix, &iy, &iw, &ih));
        // Aims 5 pixels inside the item and at half its height, then converts to root coordinates
        // for the click. An item at y 20 with height 14 is hit at 27 within the list.
        XtTranslateCoords(index->list, static_cast<Position>(ix + 5), static_cast<Position>(iy + ih / 2), &x, &y);
        click(x, y);
        // Waiting for the version alone is enough to know that the browse callback has run; the
        // other two texts are read after the pause.
        ASSERT_TRUE(pumpUntil([&] { return valueOf(index->versionText) == c.version; }));
        // The next click is a click of its own, not the second of a double click.
        usleep(static_cast<useconds_t>(XtGetMultiClickTime(display()) + 100) * 1000);
        EXPECT_EQ(c.copyright, valueOf(index->copyrightText));
        EXPECT_EQ(c.description, valueOf(index->descriptionText));
    }
    Boolean editable = True;
    XtVaGetValues(index->copyrightText, XmNeditable, &editable, nullptr);
    EXPECT_FALSE(editable);
    screenshot();
}

TEST_F(HelpDialogs, AnApplicationThatLeavesWhileListedIsNotShownAndLeavesNoStaleName) {
    add("Alarms", "1");
    App* leaving = add("Leaving", "2");
    showAppIndexBox(dialogShell);
    AppIndexBox* index = AppIndexBox::appIndexBox;
    ASSERT_EQ(2, index->appCount);
    // Compares addresses, not letters. unregister() frees the record's name, so a dialog sharing
    // the pointer would be left with a dangling one.
    EXPECT_NE(leaving->name(), index->appNames[1]) << "the dialog keeps its own copies";
    unregister(leaving);
    // Position 2 still has a name in the dialog, but the lookup by that name now finds nothing, so
    // the texts must stay empty.
    index->showApplication(2);
    EXPECT_EQ("", valueOf(index->versionText));
    // With two items, 0 and -1 lie before the list and 3 and 100 past its end; none may be used as
    // an index into the names.
    for (int position : {0, -1, 3, 100}) index->showApplication(position);
    EXPECT_EQ("", valueOf(index->versionText));
    index->showApplication(1);
    EXPECT_EQ("1", valueOf(index->versionText));
}

TEST_F(HelpDialogs, WithoutApplicationsTheListsAreEmpty) {
    // No manager at all, not merely an empty registry: both openers and showApplication have to
    // cope with the null pointer. It is put back before the dialogs are taken down.
    AppManager::appmgr = nullptr;
    showOnVersionBox(dialogShell);
    showAppIndexBox(dialogShell);
    EXPECT_TRUE(itemsOf(OnVersionBox::onVersionBox->list).empty());
    EXPECT_TRUE(itemsOf(AppIndexBox::appIndexBox->list).empty());
    AppIndexBox::appIndexBox->showApplication(1);
    AppManager::appmgr = manager.get();
}

TEST_F(HelpDialogs, UnattendedTheOpenersBuildNothing) {
    add("IP Map", "1");
    setenv("ZRUNATTENDED", "", 1);
    showOnVersionBox(dialogShell);
    showAppIndexBox(dialogShell);
    EXPECT_EQ(nullptr, OnVersionBox::onVersionBox);
    EXPECT_EQ(nullptr, AppIndexBox::appIndexBox);
    EXPECT_TRUE(dlgtest::named(topLevel(), "onVersion").empty());
    // The environment belongs to the whole process, so the variable has to go before another test
    // runs. The checks above are EXPECTs, which do not return early and skip this line.
    unsetenv("ZRUNATTENDED");
}

}  // namespace
