// The control desk's application strips on a private X server: the icons
// made from what each application reports, the column's one current
// application, the park, drags of their icons with XTest, what deleting a
// strip leaves, and strips of many hundred icons.
//
// The applications and the desk are recording fakes here. Assertions on
// their call log ("ApplShell::...", "ControlDesk::...") hold only while they
// are fakes; everything read from the widgets, the strips and the drop
// target holds on the real neighbours too.
#include "DeskWorld.h"

#include "../boxes/BoxFixture.h"

#include <Xm/Xm.h>

#include "widgets/XzrUtil.h"

#include <string>
#include <vector>

using applboxes::DeskTest;
using applboxes::IconLook;
using boxtest::leadOf;

namespace {

using Strings = std::vector<std::string>;

// The client data is the test's own int, so that int has to outlive every widget the callback is
// added to.
void countDestroyed(Widget, XtPointer count, XtPointer) { ++*static_cast<int*>(count); }

// Two tests use the drag added here with opposite expectations: a column icon has to reach the
// target window, a parked one must not.
class Strips : public DeskTest {
protected:
    // Drags the application's icon onto the middle of the target shell's
    // form, (*x, *y); true once the target took a drop.
    bool dragOntoTarget(ApplScrolledBox* strip, ApplShell* appl, int* x, int* y) {
        // The icon may just have been added, so pending events run first; a pointer press reaches
        // the icon's window only once it is viewable.
        pumpPending();
        Widget icon = iconOf(strip, appl);
        // False from here means that no drag was tried, while false from dragIcon below means that
        // the drag brought no drop.
        if (icon == nullptr || !waitViewable(icon)) return false;
        targetCentre(x, y);
        // The target keeps the drops of the whole test, so this condition speaks of the present
        // drag only while drops is still empty at its start.
        return dragIcon(icon, *x, *y, [&] { return !target->drops.empty(); });
    }
};

// The type an application reports decides which resources its icon gets. The picture name lands in
// fileName for applIconPicture and in bitmapFileName for applIconBitmap, and is ignored otherwise;
// iconPixel becomes the icon colour for applIconColour alone, and the other types get white. The
// label colour applies to every type.
TEST_F(Strips, AnIconShowsWhatItsApplicationReports) {
    // Three different colours, so that the label's, the icon's and the white default cannot be
    // mistaken for one another in the checks.
    const Pixel labelPixel = XzrConvertColor(deskForm, "red");
    const Pixel iconPixel = XzrConvertColor(deskForm, "blue");
    const Pixel white = XzrConvertColor(deskForm, "white");
    struct Case {
        const char* what;
        IconLook icon;
        const char* fileName;       // "" when not set
        const char* bitmapFileName; // "" when not set
        Pixel iconColor;
        // The expected labelNum, one more than the line breaks in the label: "Picture" gives 1,
        // the label with one break gives 2.
        int lines;
    } cases[] = {
        {"picture", {"Picture", labelPixel, applIconPicture, iconPixel, "ApplPicture"}, "ApplPicture", "", white, 1},
        {"colour", {"Colour", labelPixel, applIconColour, iconPixel, "ignored.gif"}, "", "", iconPixel, 1},
        {"bitmap", {"Bitmap", labelPixel, applIconBitmap, iconPixel, "bits.xbm"}, "", "bits.xbm", white, 1},
        {"type 3: no picture, no colour", {"Other", labelPixel, 3, iconPixel, "x.gif"}, "", "", white, 1},
        {"two lines", {"Two\nLines", labelPixel, applIconColour, iconPixel, ""}, "", "", iconPixel, 2},
    };
    for (const Case& c : cases) {
        // The icons of earlier cases stay in the park, so each case finds its own by application
        // and not by position.
        ApplShell* a = application(c.icon);
        park->addIcon(a);
        Widget icon = iconOf(park, a);
        ASSERT_NE(nullptr, icon) << c.what;
        EXPECT_EQ(icon, a->iconWidget) << c.what << ": the application knows its icon";
        EXPECT_EQ(1, callsOn("ApplShell::iconInfo", a)) << c.what;
        // XtVaGetValues leaves a variable alone when the widget has no resource of that name, so
        // the start values are ones that no case expects. It also writes as many bytes as the
        // resource has, so Boolean and Dimension must not be widened to int here.
        int type = -1, labelNum = -1, labelAreaHeight = -1;
        Pixel labelColor = 0, iconColor = 0;
        char* fileName = nullptr;
        char* bitmapFileName = nullptr;
        Boolean labelArea = False;
        Dimension width = 0, height = 0;
        XtVaGetValues(icon, "iconType", &type, "labelNum", &labelNum, "labelColor", &labelColor, "iconColor",
                      &iconColor, "fileName", &fileName, "bitmapFileName", &bitmapFileName, "labelArea", &labelArea,
                      "labelAreaHeight", &labelAreaHeight, XmNwidth, &width, XmNheight, &height, nullptr);
        EXPECT_EQ(c.icon.type, type) << c.what;
        EXPECT_EQ(c.lines, labelNum) << c.what;
        EXPECT_EQ(labelPixel, labelColor) << c.what;
        EXPECT_EQ(c.iconColor, iconColor) << c.what;
        // EXPECT_STREQ tells a null pointer from an empty string, so null is turned into "" first
        // and either form counts as not set.
        EXPECT_STREQ(c.fileName, fileName != nullptr ? fileName : "") << c.what;
        EXPECT_STREQ(c.bitmapFileName, bitmapFileName != nullptr ? bitmapFileName : "") << c.what;
        EXPECT_TRUE(labelArea) << c.what;
        EXPECT_EQ(35, labelAreaHeight) << c.what;
        EXPECT_EQ(60, width) << c.what;
        EXPECT_EQ(60, height) << c.what;
        // The widget's name is the whole label, line break included. The layout tests depend on
        // it, as they compare what leadOf answers with labels.
        EXPECT_EQ(c.icon.label, XtName(icon)) << c.what << ": named after its label";
        // pushButton is 1 for a pressed icon and 2 for a released one; a new park icon starts
        // released.
        EXPECT_EQ(2, pushButtonOf(icon)) << c.what;
    }
}

TEST_F(Strips, LookupsAnswerByApplication) {
    ApplShell* a = application("A");
    ApplShell* stranger = application("S");
    // The column does not hold the application yet: makeCurrent alone has to give it an icon
    // there, as the lookups below show.
    column->makeCurrent(a);
    Widget icon = nullptr;
    EXPECT_EQ(0, column->findIcon(a, &icon));
    EXPECT_EQ(a->iconWidget, icon);
    // An invented address that is compared but never dereferenced; if a failed lookup wrote
    // anything, even null, the comparison would show it.
    Widget untouched = reinterpret_cast<Widget>(0x1234);
    EXPECT_EQ(6, column->findIcon(stranger, &untouched));
    EXPECT_EQ(reinterpret_cast<Widget>(0x1234), untouched) << "a miss leaves the out-parameter alone";
    // The application has an icon, but in the column: each strip answers for its own entries only.
    EXPECT_EQ(6, park->findIcon(a, &untouched));
    EXPECT_TRUE(column->contains(a));
    EXPECT_FALSE(column->contains(stranger));
    EXPECT_TRUE(column->hasIcons());
    EXPECT_FALSE(park->hasIcons());
    EXPECT_EQ(kindApplCache, column->kind());
    EXPECT_EQ(kindApplPark, park->kind());
    // Strip and desk have to know each other; the checks from here on cover the link in both
    // directions.
    EXPECT_EQ(desk, column->owner());
    EXPECT_EQ(desk, park->owner());
    EXPECT_EQ(column, desk->applCache());
    EXPECT_EQ(park, desk->applPark());
}

// Adding an application makes it the current one: its icon is pressed, and the one before is
// released and hidden. The newly current window is not shown by this; showing is left to select
// and switchTo.
TEST_F(Strips, TheColumnHasOneCurrentApplicationPressed) {
    ApplShell* a = application("A");
    ApplShell* b = application("B");
    column->add(a);
    EXPECT_EQ(a, column->currentApplication());
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
    // -1 says that setVisible was never called on it, which is different from 0, hidden.
    EXPECT_EQ(-1, visibility(a)) << "making current does not show the window";
    // leadOf with true asks for the icon above, as the column needs, and with false for the one
    // before it in the park's row. The first icon of a strip answers "form".
    EXPECT_EQ("form", leadOf(iconOf(column, a), true));

    column->add(b);
    EXPECT_EQ(b, column->currentApplication());
    EXPECT_EQ(2, pushButtonOf(iconOf(column, a)));
    EXPECT_EQ(1, pushButtonOf(iconOf(column, b)));
    EXPECT_EQ(0, visibility(a)) << "the one before is hidden";
    EXPECT_EQ("A", leadOf(iconOf(column, b), true)) << "appended under the first";
    EXPECT_EQ((Strings{"A", "B"}), labels(column));
    EXPECT_TRUE(XtIsManaged(iconOf(column, b)));
    EXPECT_TRUE(treatDragOf(iconOf(column, b))) << "column icons can be dragged";
    // One call for each of the two add calls.
    EXPECT_EQ(2, callsOn("ControlDesk::setMenuSensitive", desk));

    // Again: the icon keeps its place, nothing is added.
    column->makeCurrent(a);
    EXPECT_EQ((Strings{"A", "B"}), labels(column));
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
    EXPECT_EQ(2, pushButtonOf(iconOf(column, b)));
    EXPECT_EQ(2, column->count());
}

TEST_F(Strips, ClickingAnIconShowsItsApplicationAndClickingTheCurrentOneChangesNothing) {
    ApplShell* a = inColumn("A");
    ApplShell* b = inColumn("B");
    pumpPending();
    // Building the column has already hidden A when B came in. With the record emptied, the two
    // visibility checks below speak of the click alone.
    visible.clear();
    click(iconOf(column, a));
    // The click arrives through the X server, so the column changes only while events are pumped;
    // without that change the checks below would mean nothing, hence the ASSERT.
    ASSERT_TRUE(pumpUntil([&] { return column->currentApplication() == a; }));
    EXPECT_EQ(1, visibility(a));
    EXPECT_EQ(0, visibility(b));
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
    EXPECT_EQ(2, pushButtonOf(iconOf(column, b)));

    visible.clear();
    forgetCalls();
    // Called directly because a click that changes nothing would leave pumpUntil no condition to
    // wait for.
    column->select(a);
    EXPECT_EQ(a, column->currentApplication());
    EXPECT_TRUE(visible.empty()) << "selecting the current one hides and shows nothing";
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
}

TEST_F(Strips, NextAndPreviousWrapAroundAndNeedTwoApplications) {
    ApplShell* a = application("A");
    ApplShell* b = application("B");
    ApplShell* c = application("C");
    // Each row gives the column's content, the application to start from, the direction and the
    // application that has to be current afterwards.
    struct Case {
        const char* what;
        std::vector<ApplShell*> column;
        ApplShell* current;
        bool next;
        ApplShell* expected;
    } cases[] = {
        {"next of the first", {a, b, c}, a, true, b},
        {"next of the last wraps to the first", {a, b, c}, c, true, a},
        {"previous of the last", {a, b, c}, c, false, b},
        {"previous of the first wraps to the last", {a, b, c}, a, false, c},
        {"next with one does nothing", {a}, a, true, a},
        {"previous with one does nothing", {a}, a, false, a},
    };
    for (const Case& k : cases) {
        // The three applications are used again in every case, so the column is emptied first.
        // Removing one it does not hold does nothing, which covers the first pass and the rows
        // with a single application.
        for (ApplShell* x : {a, b, c}) column->removeAndReselect(x);
        ASSERT_EQ(0, column->count()) << k.what;
        for (ApplShell* x : k.column) column->add(x);
        // Adding leaves the last application current, C in a full column, so the starting point of
        // the case has to be selected explicitly.
        column->select(k.current);
        ASSERT_EQ(k.current, column->currentApplication()) << k.what;
        if (k.next)
            column->selectNext();
        else
            column->selectPrevious();
        EXPECT_EQ(k.expected, column->currentApplication()) << k.what;
        EXPECT_EQ(1, pushButtonOf(iconOf(column, k.expected))) << k.what;
        // The comparison is evaluated before the addition, so each pressed icon counts 1. For
        // "next of the last" A gives 1 and B and C give 0, in total 1.
        int pressed = 0;
        for (ApplShell* x : k.column) pressed += pushButtonOf(iconOf(column, x)) == 1;
        EXPECT_EQ(1, pressed) << k.what << ": exactly one icon pressed";
    }
}

// The column falls back on the first entry and not on a neighbour: with A, B, C and C current,
// removing C selects A, although B stood next to it.
TEST_F(Strips, RemovingTheCurrentApplicationReselectsTheFirst) {
    ApplShell* a = application("A");
    ApplShell* b = application("B");
    ApplShell* c = application("C");
    for (ApplShell* x : {a, b, c}) column->add(x);
    ASSERT_EQ(c, column->currentApplication());
    // The add calls have recorded A and B as hidden; this drops those entries so that the 1
    // expected for A can only come from the removal.
    visible.clear();

    column->removeAndReselect(c);
    EXPECT_EQ(a, column->currentApplication());
    EXPECT_EQ(1, visibility(a)) << "the new current one is shown";
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
    EXPECT_EQ(nullptr, iconOf(column, c));
    EXPECT_EQ(nullptr, c->iconWidget) << "the application forgets its icon";

    // Not the current one: the current one stays.
    column->removeAndReselect(a);
    // A had become current when C went, so its removal selects again and B, now the first entry,
    // follows. Once B goes too, nothing is left to select and the current application is null.
    EXPECT_EQ(b, column->currentApplication());
    column->select(b);
    column->removeAndReselect(b);
    EXPECT_EQ(nullptr, column->currentApplication());
    EXPECT_EQ(0, column->count());
    // An application the column does not hold changes nothing.
    column->removeAndReselect(a);
    EXPECT_EQ(nullptr, column->currentApplication());
}

TEST_F(Strips, IconsAfterARemovedOneCloseTheGap) {
    std::vector<ApplShell*> apps;
    for (const char* name : {"A", "B", "C", "D"}) apps.push_back(application(name));
    for (ApplShell* x : apps) column->add(x);
    // The park gets an icon for each column icon, named PA, PB, PC and PD, so no name occurs in
    // both strips.
    for (ApplShell* x : apps) park->addIcon(application(std::string("P") + XtName(iconOf(column, x))));
    // The column loses B from its middle and the park loses PA from its front, the two places
    // where a following icon has to be attached anew.
    column->remove(apps[1]);
    // The park's applications were not kept in a variable, so the first is taken from the entry
    // list, where data points to the application of the icon.
    park->removeIcon(static_cast<ApplShell*>(static_cast<IconEntry*>(park->entries->getFirst())->data));
    pumpPending();
    EXPECT_EQ((Strings{"A", "C", "D"}), labels(column));
    EXPECT_EQ("form", leadOf(iconOf(column, apps[0]), true));
    // C hung below B, which is gone, and has to hang below A now; D keeps C as its lead.
    EXPECT_EQ("A", leadOf(iconOf(column, apps[2]), true));
    EXPECT_EQ("C", leadOf(iconOf(column, apps[3]), true));
    EXPECT_EQ((Strings{"PB", "PC", "PD"}), labels(park));
    ObjectLstIter it(park->entries);
    std::vector<std::string> leads;
    while (auto* e = static_cast<IconEntry*>(it++)) leads.push_back(leadOf(e->widget, false));
    // PB takes over the form's edge from PA, and the two behind it keep their order.
    EXPECT_EQ((Strings{"form", "PB", "PC"}), leads);
    // Closing the gap must not leave an icon unmanaged, so every remaining entry of both strips is
    // checked.
    for (ApplScrolledBox* strip : std::vector<ApplScrolledBox*>{column, park}) {
        ObjectLstIter all(strip->entries);
        while (auto* e = static_cast<IconEntry*>(all++)) EXPECT_TRUE(XtIsManaged(e->widget)) << XtName(e->widget);
    }
}

TEST_F(Strips, SwitchingLetsEveryApplicationWatchItsShellAgain) {
    ApplShell* a = inColumn("A");
    ApplShell* b = inColumn("B");
    // Without this the hidden state that A got when B was added would still be on record.
    visible.clear();
    column->switchTo(a);
    EXPECT_EQ(a, column->currentApplication());
    EXPECT_EQ(0, visibility(b));
    EXPECT_EQ(1, visibility(a));
    // The call log was not cleared after the two add calls, so the exact list also shows that
    // adding makes no watchShell call.
    EXPECT_EQ((std::vector<const void*>{a, b}), selves("ApplShell::watchShell")) << "in list order";
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
    EXPECT_EQ(2, pushButtonOf(iconOf(column, b)));
    // Not in the column: nothing happens.
    ApplShell* stranger = application("S");
    column->switchTo(stranger);
    EXPECT_EQ(a, column->currentApplication());
}

TEST_F(Strips, AddingAParkedApplicationAddsNoIconButEnablesTheMenu) {
    ApplShell* a = parked("A");
    forgetCalls();
    column->add(a);
    EXPECT_FALSE(column->contains(a));
    EXPECT_EQ(nullptr, column->currentApplication());
    // An ASSERT, because the next line indexes the first recorded call and must not run on an
    // empty list.
    ASSERT_EQ(1u, qzfake::callsTo("ControlDesk::setMenuSensitive").size());
    EXPECT_EQ("true", qzfake::callsTo("ControlDesk::setMenuSensitive")[0].args[0]);

    // The first application in and the last one out both enable it.
    ApplShell* b = application("B");
    // The column is still empty here, as the parked application was not taken in, so B goes in and
    // becomes current.
    column->addIfEmpty(b);
    EXPECT_EQ(b, column->currentApplication());
    column->addIfEmpty(a);
    EXPECT_FALSE(column->contains(a)) << "only into an empty column";
    // Drops the calls made while adding, so that the single one expected below belongs to the
    // removal.
    forgetCalls();
    column->remove(b);
    EXPECT_EQ(1u, qzfake::callsTo("ControlDesk::setMenuSensitive").size());
}

TEST_F(Strips, TheParkTakesWhatNeitherStripHolds) {
    ApplShell* a = application("A");
    ApplShell* b = application("B");
    column->add(a);
    park->park(a);
    EXPECT_FALSE(park->contains(a)) << "unless the column already holds it";
    park->park(b);
    // Parking the same application again must not make a second icon for it.
    park->park(b);
    EXPECT_EQ((Strings{"B"}), labels(park)) << "unless the park already holds it";
    EXPECT_FALSE(treatDragOf(iconOf(park, b))) << "parked icons cannot be dragged";
    EXPECT_TRUE(XtIsManaged(iconOf(park, b)));

    park->unpark(b);
    EXPECT_FALSE(park->contains(b));
    EXPECT_EQ(nullptr, b->iconWidget);
    // A second unpark finds no entry and has to pass without effect.
    park->unpark(b);
    EXPECT_FALSE(park->hasIcons());

    // Each toggle reverses the last: the first parks B, the next three unpark, park and unpark it.
    // An even number therefore leaves B outside, as it was before the first.
    park->toggle(b);
    EXPECT_TRUE(park->contains(b));
    park->toggle(b);
    park->toggle(b);
    park->toggle(b);
    EXPECT_FALSE(park->contains(b)) << "toggling twice leaves the park as it was";
}

TEST_F(Strips, ClickingAParkedIconRaisesAndShowsItsApplication) {
    ApplShell* a = parked("A");
    pumpPending();
    ASSERT_TRUE(waitViewable(iconOf(park, a)));
    click(iconOf(park, a));
    // Showing is the last of the two steps, so once it is on record the raise has to be there as
    // well.
    ASSERT_TRUE(pumpUntil([&] { return visibility(a) == 1; }));
    ASSERT_EQ(1, callsOn("ApplShell::raise", a));
    // Raised first, then shown.
    std::vector<std::string> order;
    // The log holds the calls of all fakes in the order they were made. Keeping just these two
    // names for this one application lets other calls come and go without breaking the check.
    for (const qzfake::Call& c : qzfake::calls())
        if (c.self == a && (c.name == "ApplShell::raise" || c.name == "ApplShell::setVisible"))
            order.push_back(c.name);
    EXPECT_EQ((Strings{"ApplShell::raise", "ApplShell::setVisible"}), order);
}

TEST_F(Strips, EveryApplicationOfAStripGetsTheNewHome) {
    ApplShell* a = inColumn("A");
    ApplShell* b = inColumn("B");
    // Only the value of this pointer counts: the target is no MainWindow, so nothing may be called
    // through it. The check compares its text with the recorded argument.
    auto* home = reinterpret_cast<MainWindow*>(target);
    column->setHomeWindow(home);
    EXPECT_EQ((std::vector<const void*>{a, b}), selves("ApplShell::setHome"));
    for (const qzfake::Call& c : qzfake::callsTo("ApplShell::setHome"))
        EXPECT_EQ(qzfake::text(home), c.args[0]);
}

// The dragged application is the current one, so one drop shows the whole sequence: detached at
// the drop point, taken out of the column, given a park icon, and the remaining application made
// current.
TEST_F(Strips, AColumnIconDroppedOnTheDesktopParksItsApplicationThere) {
    ApplShell* a = inColumn("A");
    ApplShell* b = inColumn("B");
    pumpPending();
    Widget icon = iconOf(column, b);
    ASSERT_TRUE(waitViewable(icon));
    // The point has to lie outside the target shell, or the main window would get the drop; the
    // check that target->drops is empty confirms it.
    ASSERT_TRUE(dragIcon(icon, 1000, 800, [&] { return detachedTo.count(b) != 0; }));
    EXPECT_EQ(1000, detachedTo[b].x) << "its own shell at the drop point";
    EXPECT_EQ(800, detachedTo[b].y);
    EXPECT_EQ(0, detachedTo[b].flag);
    EXPECT_EQ(b, column->droppedApplication());
    EXPECT_FALSE(column->contains(b));
    EXPECT_TRUE(park->contains(b)) << "a park icon for it";
    EXPECT_EQ(a, column->currentApplication()) << "the column reselects";
    EXPECT_EQ(1, pushButtonOf(iconOf(column, a)));
    EXPECT_TRUE(target->drops.empty());
    // The application learns its new place once the drop is over.
    ASSERT_EQ(1, callsOn("ApplShell::nudgeWindow", b));
    const std::vector<qzfake::Call>& all = qzfake::calls();
    // The list size stands for "not found". A missing detach would thus fail the comparison below,
    // while a missing nudgeWindow is already caught by the ASSERT above.
    size_t detachAt = all.size(), nudgeAt = all.size();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i].self != b) continue;
        if (all[i].name == "ApplShell::detach") detachAt = i;
        if (all[i].name == "ApplShell::nudgeWindow") nudgeAt = i;
    }
    EXPECT_LT(detachAt, nudgeAt);
    EXPECT_TRUE(screenshot().size() > 0);
}

TEST_F(Strips, AColumnIconDroppedOnAMainWindowIsTakenFromTheColumn) {
    ApplShell* a = inColumn("A");
    int x = 0, y = 0;
    ASSERT_TRUE(dragOntoTarget(column, a, &x, &y));
    ASSERT_EQ(1u, target->drops.size());
    // The receiver is handed the strip, not the icon, and has to ask the column for
    // droppedApplication to learn what was carried.
    EXPECT_EQ(column, target->drops[0].source) << "the column stands for its icon";
    EXPECT_EQ(a, target->drops[0].carried);
    EXPECT_EQ(x, target->drops[0].x);
    EXPECT_EQ(y, target->drops[0].y);
    // A drop on a main window must not also give the application a shell of its own.
    EXPECT_TRUE(detachedTo.empty());
    EXPECT_EQ(1, callsOn("ApplShell::nudgeWindow", a));
}

TEST_F(Strips, AParkedIconDraggedOntoAMainWindowMovesNothing) {
    ApplShell* a = parked("A");
    int x = 0, y = 0;
    // A parked icon starts no drag, so dragIcon sends the release after a while and returns once
    // the gesture is over, without any drop.
    EXPECT_FALSE(dragOntoTarget(park, a, &x, &y));
    EXPECT_TRUE(target->drops.empty());
    EXPECT_TRUE(detachedTo.empty());
    EXPECT_TRUE(park->contains(a));
    EXPECT_EQ(nullptr, park->droppedApplication());
    EXPECT_EQ(0, callsOn("ApplShell::nudgeWindow", a));
}

TEST_F(Strips, WithoutADroppedApplicationTheColumnDetachesNothing) {
    // A valid position, so the only thing lacking is a dropped application; detach has to answer 0
    // and move nothing.
    WindowPosition where{10, 20, 0};
    EXPECT_EQ(0, column->detach(&where));
    EXPECT_TRUE(detachedTo.empty());
}

// The strips differ in ownership. The column owns its applications and deletes them with itself;
// the park only shows icons, so its applications live on and must lose every reference to it.
TEST_F(Strips, DeletingTheColumnDeletesItsApplicationsAndTheParkLeavesThemAlive) {
    ApplShell* a = application("A");
    ApplShell* b = application("B");
    ApplShell* p = application("P");
    ApplShell* q = application("Q");
    column->add(a);
    column->add(b);
    park->park(p);
    park->park(q);
    int destroyed = 0;
    // The icons can be looked up only while their strips exist, so the callbacks are added before
    // anything is deleted.
    for (Widget icon : {iconOf(column, a), iconOf(column, b), iconOf(park, p), iconOf(park, q)})
        XtAddCallback(icon, XmNdestroyCallback, countDestroyed, &destroyed);
    deleteColumn();
    // From here a and b point to deleted objects: they may be compared or passed on as addresses,
    // but not dereferenced.
    EXPECT_FALSE(ZrInterface::isLive(a));
    EXPECT_FALSE(ZrInterface::isLive(b));
    EXPECT_EQ((std::vector<const void*>{a, b}), selves("ApplShell::~ApplShell")) << "in list order";
    EXPECT_EQ(nullptr, desk->applCache());
    // The column's two icons are gone and the park's two are untouched; deleting the park then
    // brings the count to 4.
    EXPECT_EQ(2, destroyed);

    deletePark();
    EXPECT_EQ(4, destroyed);
    EXPECT_TRUE(ZrInterface::isLive(p));
    EXPECT_TRUE(ZrInterface::isLive(q));
    EXPECT_EQ((std::vector<const void*>{p, q}), selves("ApplShell::clearEmbedding"));
    EXPECT_EQ(nullptr, p->iconWidget) << "no icon left behind in a survivor";
    EXPECT_EQ(nullptr, q->iconWidget);
    EXPECT_EQ(nullptr, desk->applPark());
}

TEST_F(Strips, ADeskTakesOneColumnAndOnePark) {
    // Set to a value that is no expected answer, so the constructor has to write the status
    // itself.
    int status = -1;
    Background grey{const_cast<char*>("gray"), 1};
    auto* second = new ApplCache(desk, 0, nullptr, anchorLeft, anchorTop, WindowGeometry{12, 88, 0}, grey,
                                 ColourCode{}, 0, &status);
    EXPECT_EQ(fwAlreadyHeld, status) << "the desk's answer is the column's status";
    // The refused column is still a complete object, but one without an owner, so the test has to
    // delete it.
    EXPECT_EQ(nullptr, second->owner());
    EXPECT_EQ(column, desk->applCache());
    delete second;
    // Reset, or the answer to the second column would satisfy the check on the second park.
    status = -1;
    auto* secondPark = new ApplPark(desk, 0, nullptr, anchorRight, anchorBottom, WindowGeometry{100, 12, 0}, grey,
                                    ColourCode{}, 0, &status);
    EXPECT_EQ(fwAlreadyHeld, status);
    EXPECT_EQ(nullptr, secondPark->owner());
    EXPECT_EQ(park, desk->applPark());
    delete secondPark;
    // Deleting the refused strips must not break the desk's links to the ones it holds.
    EXPECT_EQ(column, desk->applCache());
    EXPECT_EQ(park, desk->applPark());
}

TEST_F(Strips, TheDeskShowsItsColumnAndPark) {
    IconLook first;
    first.label = "Editor";
    first.labelPixel = XzrConvertColor(deskForm, "black");
    first.iconPixel = XzrConvertColor(deskForm, "yellow");
    // Copied from the first, so label colour and icon type are the same and only the label and the
    // icon colour differ.
    IconLook second = first;
    second.label = "Two\\nLines";
    second.iconPixel = XzrConvertColor(deskForm, "cyan");
    IconLook parked = first;
    parked.label = "Parked";
    parked.iconPixel = XzrConvertColor(deskForm, "orange");
    column->add(application(first));
    column->add(application(second));
    park->park(application(parked));
    pumpPending();
    // Compares the widget tree below the desk's form with a stored file, so a change to the
    // labels, colours or layout used here may need that file renewed.
    EXPECT_TRUE(treeMatchesGolden(std::string(APPLBOXES_GOLDEN_DIR) + "/desk_strips.txt", deskForm));
    EXPECT_FALSE(screenshot().empty());
}

TEST_F(Strips, SixHundredIconsAreLaidOutUnmanagedAndManagedAgain) {
    struct Case {
        const char* what;
        bool vertical;
    } cases[] = {{"column", true}, {"park", false}};
    for (const Case& c : cases) {
        // The cast gives both branches of the conditional a common type, the base class of the two
        // strips.
        ApplScrolledBox* strip = c.vertical ? static_cast<ApplScrolledBox*>(column) : park;
        std::vector<ApplShell*> apps;
        for (int i = 0; i < 600; ++i) {
            // Names run from A0 to A599 without a repeat, which the chain check below needs, since
            // it recognises the predecessor by its name.
            ApplShell* a = application("A" + std::to_string(i));
            apps.push_back(a);
            if (c.vertical)
                column->add(a);
            else
                park->park(a);
        }
        ASSERT_EQ(600, strip->entries->length()) << c.what;
        auto managedCount = [&] {
            int n = 0;
            ObjectLstIter it(strip->entries);
            while (auto* e = static_cast<IconEntry*>(it++)) n += XtIsManaged(e->widget) ? 1 : 0;
            return n;
        };
        EXPECT_EQ(600, managedCount()) << c.what;
        if (c.vertical) {
            // Unmanaging hides the icons but keeps their entries, so layoutIcons can attach and
            // manage all 600 again from the list.
            column->unmanageIcons();
            EXPECT_EQ(0, managedCount()) << c.what;
            column->layoutIcons();
        } else {
            park->unmanageIcons();
            EXPECT_EQ(0, managedCount()) << c.what;
            park->layoutIcons();
        }
        EXPECT_EQ(600, managedCount()) << c.what;
        Widget previous = nullptr;
        int chained = 0;
        ObjectLstIter it(strip->entries);
        while (auto* e = static_cast<IconEntry*>(it++)) {
            // The first icon must answer "form" and each later one the name of the icon before it,
            // so A1 answers "A0". Every match counts 1, and a single broken link leaves the sum
            // below 600.
            chained += leadOf(e->widget, c.vertical) == (previous == nullptr ? "form" : XtName(previous)) ? 1 : 0;
            previous = e->widget;
        }
        EXPECT_EQ(600, chained) << c.what << ": every icon after its predecessor";
        // Out of the middle and the ends, with the rest chained again.
        for (int i : {599, 300, 0}) {
            if (c.vertical)
                column->removeAndReselect(apps[static_cast<size_t>(i)]);
            else
                park->unpark(apps[static_cast<size_t>(i)]);
        }
        // 600 less the three removed; the others must all be managed again after the repeated
        // layout.
        EXPECT_EQ(597, managedCount()) << c.what;
        EXPECT_EQ("form", leadOf(static_cast<IconEntry*>(strip->entries->getFirst())->widget, c.vertical)) << c.what;
        pumpPending();
        if (c.vertical) {
            EXPECT_EQ(apps[1], column->currentApplication()) << "the first one left";
        }
    }
}

}  // namespace
