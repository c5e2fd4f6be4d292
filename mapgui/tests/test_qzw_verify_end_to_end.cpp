// The verifying peer end to end: the map program with a map application
// beside it that enrols for the nodes the operator adds, describes and
// connects (a page with a field of every type and setting), answers the
// program's questions as the test sets it (valid, invalid with a message,
// claiming the new symbol or not, naming the object, or not at all within
// the two seconds the program waits), and reports the confirmations. A
// second application only listens. The operator works by XTest input alone:
// drags a type from the palette, types into the pages, presses Verify and
// OK; the object database is read afterwards.
#include "menus_stage.h"
#include "qzguitest_geometry.h"
#include "station/selection_shown.h"

#include <X11/keysym.h>

#include <iterator>

namespace {

using namespace menustage;

const std::string kHome = "Root";
const std::string kAddTitle = "Add Object";
const std::string kAddPage = "Add Object - Set Attributes";
const std::string kDescribeTitle = "Object Description";
const std::string kConnTitle = "Add Connection";
const std::string kNoAnswer = "Application didn't respond";
const std::string kPeerApp = "E2E Verify";
// The peer's place in the pages' application lists: after the program's
// own page of an object's capabilities.
const int kPeerEntry = 1;
// The computer class in the palette (after the cards), and its one type.
const int kComputerClass = 1;
const int kGenericType = 0;

// The fields the peer enrols, as an installation of it would make them.
struct FieldDef {
    const char* name;
    int type;
    unsigned flags;
};
const unsigned kList = 0x1;
const FieldDef kFields[] = {
    {"e2e Location", qzwStringField, 0}, {"e2e Serial", qzwStringField, 0},     {"e2e Count", qzwIntField, 0},
    {"e2e Address", qzwIntField, 0},     {"e2e Mask", qzwIntField, 0},          {"e2e Mode", qzwIntField, 0},
    {"e2e Enabled", qzwBooleanField, 0}, {"e2e Kind", qzwEnumField, 0},         {"e2e Aliases", qzwStringField, kList},
    {"e2e Ports", qzwIntField, kList},   {"e2e Birth", qzwStringField, 0},      {"e2e Fixed", qzwIntField, 0},
    {"e2e Secret", qzwStringField, 0}};

std::string goldenPath(const std::string& step) {
    return std::string(MAPGUI_TEST_DIR) + "/golden/verify_" + step + ".txt";
}

// The string value of a field of an object in the object database, "" when
// it has none.
std::string stringField(QZwObjectId object, const char* field) {
    QZwFieldValue* v = QZwDbGetFieldValue(object, QZwDbFieldNameToFieldId(field));
    std::string out = v != nullptr && !v->is_list && v->un.string_val != nullptr ? v->un.string_val : "";
    if (v != nullptr) QZwDbFreeFieldValue(v);
    return out;
}

// One dialog's widgets (names, classes, those not on the screen marked), from
// its dialog shell down: the dump the golden files hold.
void dumpFrom(const RemoteShell& shell, const RemoteWidget& w, int depth, std::ostringstream& out) {
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << w.name << " (" << w.widgetClass << ")";
    if (!onScreen(w)) {
        out << (w.window == 0 ? " unrealized" : " unmapped") << "\n";
        return;
    }
    out << "\n";
    for (const RemoteWidget* c : childrenOf(shell, w)) dumpFrom(shell, *c, depth + 1, out);
}

std::string dialogDump(const RemoteShell& shell) {
    std::ostringstream out;
    out << "dialog \"" << shell.title << "\"\n";
    for (const RemoteWidget& w : shell.widgets)
        if (w.window == shell.window) dumpFrom(shell, w, 1, out);
    return out.str();
}

// The objects a test makes, the names they go by and where they were dropped.
const Point kFirstDrop = {150, 110};
const Point kSecondDrop = {420, 110};

class VerifyStation : public MenuStation {
protected:
    void SetUp() override {
        MenuStation::SetUp();
        if (HasFatalFailure()) return;
        for (const FieldDef& f : kFields) ASSERT_NE(0u, QZwDbCreateField(f.name, f.type, f.flags)) << f.name;
        const char* kinds[] = {"alpha", "beta", "gamma"};
        QZwEnumConstants names{3, const_cast<char**>(kinds)};
        ASSERT_EQ(0, QZwDbSetEnumConstants(QZwDbFieldNameToFieldId("e2e Kind"), &names));
        // The program waits two seconds for an answer; the attribute pages
        // are tall enough to show every field without scrolling.
        qztest::writeFile(kResources, "*productInfoCloseTime: 1\n*queryTimeout: 2\n*attributesHeight: 760\n");
        registerApps({"e2e_verify.reg", "e2e_verify_watch.reg"}, {"verify-peer", "verify-watch"});
        ASSERT_TRUE(startProgram());
        ASSERT_TRUE(peer_.waitFor("ready")) << err();
        ASSERT_TRUE(watch_.waitFor("ready")) << err();
    }

    void shot(const std::string& step) {
        EXPECT_TRUE(qzgui::screenshotDisplay(xvfb_.display(), qzgui::artifactDir() + "/verify-" + step + ".png"));
    }

    // The shell of that title once it shows a widget of that name.
    ::testing::AssertionResult shows(const std::string& title, const std::string& name, FoundWidget* out = nullptr) {
        FoundWidget w;
        if (!hands_->find(title, {}, name, &w, 30000))
            return ::testing::AssertionFailure() << "no " << name << " in \"" << title << "\"\n"
                                                 << describeShells(shells(), {});
        if (out != nullptr) *out = w;
        return ::testing::AssertionSuccess();
    }

    bool gone(const std::string& title) {
        return qztest::eventually(
            [&] {
                const std::vector<RemoteShell> all = shells();
                return std::none_of(all.begin(), all.end(), [&](const RemoteShell& s) { return s.title == title; });
            },
            20000);
    }

    // Drags the computer type onto the root submap at that place of its
    // drawing: the Add Object dialog opens.
    ::testing::AssertionResult dropComputer(Point at) {
        FoundWidget palette;
        if (!hands_->find("Add Object : Palette", {}, "subClasses", &palette, 1000)) {
            if (!hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Object...")}))
                return ::testing::AssertionFailure() << "no Add Object... in the Edit menu";
            if (!hands_->find("Add Object : Palette", {}, "subClasses", &palette))
                return ::testing::AssertionFailure() << "no palette\n" << describeShells(shells(), {});
        }
        if (!hands_->pickPaletteClass(kComputerClass)) return ::testing::AssertionFailure() << "no class grid";
        // The types' grid is the class's once the program has taken the click.
        inputTaken();
        if (!hands_->dragPaletteType(kGenericType, kHome, at)) return ::testing::AssertionFailure() << "no drag";
        return shows(kAddTitle, "set_attr");
    }

    // Chooses the peer in the application list of the add or describe box
    // and opens its page: the page's shell.
    ::testing::AssertionResult openPeerPage(const std::string& box, const std::string& pageTitle,
                                            RemoteShell* page) {
        FoundWidget list, button;
        if (!shows(box, "app_list", &list)) return shows(box, "app_list");
        // The box's fields scroll where it is shorter than they are.
        ::testing::AssertionResult inSight = reveal(box, "app_list", &list);
        if (!inSight) return inSight;
        // The first entry, then down the list with the keyboard.
        hands_->click({list.widget.x + 20, list.widget.y + 8});
        inputTaken();
        for (int i = 0; i < kPeerEntry; ++i) hands_->key(XK_Down);
        inputTaken();
        inSight = reveal(box, "set_attr", &button);
        if (!inSight) return inSight;
        hands_->clickWidget(button);
        return pageShown(pageTitle, page);
    }

    ::testing::AssertionResult pageShown(const std::string& pageTitle, RemoteShell* page) {
        FoundWidget verify;
        if (!shows(pageTitle, "verify", &verify)) return shows(pageTitle, "verify");
        if (page != nullptr) *page = verify.shell;
        return ::testing::AssertionSuccess();
    }

    // The editor of that name and place (from 0) on the page.
    ::testing::AssertionResult editor(const std::string& pageTitle, const std::string& name, size_t index,
                                      FoundWidget* out) {
        const std::vector<FoundWidget> all = hands_->findAll(pageTitle, {}, name);
        if (all.size() <= index)
            return ::testing::AssertionFailure() << all.size() << " " << name << " on \"" << pageTitle << "\"";
        *out = all[index];
        return ::testing::AssertionSuccess();
    }

    // Types a new text into a string editor of the page; it is committed when
    // the editor loses the focus (the editors are multi-line texts, in which
    // Return only starts a new line).
    ::testing::AssertionResult enter(const std::string& pageTitle, size_t stringIndex, const std::string& text) {
        FoundWidget field;
        ::testing::AssertionResult found = editor(pageTitle, "stringText", stringIndex, &field);
        if (!found) return found;
        if (!hands_->typeInto(field, text)) return ::testing::AssertionFailure() << "cannot type " << text;
        return ::testing::AssertionSuccess();
    }

    // What the page's message area shows once it has settled on `wanted`
    // (read again until then, or the last read).
    std::string messages(const std::string& pageTitle, const std::string& wanted) {
        std::string text;
        qztest::eventually(
            [&] {
                FoundWidget area;
                if (!hands_->find(pageTitle, {}, "messages", &area, 2000)) return false;
                return hands_->readText(area, &text) && text == wanted;
            },
            20000);
        return text;
    }

    // The text a box's text field holds.
    std::string textOf(const std::string& title, const std::string& name) {
        FoundWidget w;
        std::string text = "(no " + name + ")";
        if (hands_->find(title, {}, name, &w, 10000) && !hands_->readText(w, &text)) text = "(unreadable)";
        return text;
    }

    // Presses Verify and waits for the question to reach the peer.
    ::testing::AssertionResult verify(const std::string& pageTitle, int kind) {
        const std::string event = "event " + std::to_string(kind) + " ";
        const size_t asked = peer_.matching(event).size();
        if (!hands_->clickWidget(pageTitle, {}, "verify")) return ::testing::AssertionFailure() << "no Verify";
        if (!qztest::eventually([&] { return peer_.matching(event).size() > asked; }, 30000))
            return ::testing::AssertionFailure() << "no question " << kind << "\n" << peer_.dump();
        return ::testing::AssertionSuccess();
    }

    // Every application reports once more: what the program sent them is in.
    void settle() {
        ASSERT_FALSE(peer_.step("mapinfo").empty()) << peer_.dump();
        ASSERT_FALSE(watch_.step("mapinfo").empty()) << watch_.dump();
    }

    // The page moved off the box it belongs to, as the operator would to read
    // the box: to the screen's edge away from the box (the box stands beside
    // the drawing it adds to, on whichever side the screen has room).
    ::testing::AssertionResult movePageOffBox(const std::string& page, const std::string& box) {
        qzgui::TopLevel p, b;
        for (const qzgui::TopLevel& t : qzgui::topLevelWindows(input_)) {
            if (t.title == page) p = t;
            if (t.title == box) b = t;
        }
        if (p.client == 0 || b.client == 0) return ::testing::AssertionFailure() << "no " << page << " over " << box;
        const int screenWidth = DisplayWidth(input_, DefaultScreen(input_));
        if (2 * b.x + b.width < screenWidth) {
            if (!hands_->moveAside(page)) return ::testing::AssertionFailure() << page << " not moved aside";
            return ::testing::AssertionSuccess();
        }
        XMoveWindow(input_, p.client, 0, p.y);
        XSync(input_, False);
        if (!qztest::eventually(
                [&] {
                    for (const qzgui::TopLevel& t : qzgui::topLevelWindows(input_))
                        if (t.title == page) return t.x == 0;
                    return false;
                },
                10000))
            return ::testing::AssertionFailure() << page << " not moved to the left edge";
        return ::testing::AssertionSuccess();
    }

    // The main window raised over the dialogs until the window manager has
    // it on top where the test drops its symbols, and the program has drawn
    // what that uncovered (it answers the probe only after the exposures
    // before). The manager keeps a dialog of the main window over it: such
    // a dialog is moved aside, as the operator would.
    ::testing::AssertionResult raiseDrawing(FoundWidget* drawing) {
        if (!hands_->submapDrawing(kHome, drawing)) return ::testing::AssertionFailure() << "no drawing";
        const RemoteWidget& d = drawing->widget;
        const int right = d.x + kSecondDrop.x + 40, bottom = d.y + kSecondDrop.y + 40;
        const Point corners[] = {{d.x + 1, d.y + 1}, {right, d.y + 1}, {d.x + 1, bottom}, {right, bottom}};
        const auto uncovered = [&] {
            return std::all_of(std::begin(corners), std::end(corners),
                               [&](const Point& p) { return hands_->onTopAt(drawing->shell, p); });
        };
        XRaiseWindow(input_, drawing->shell.window);
        XSync(input_, False);
        if (!qztest::eventually(uncovered, 5000)) {
            for (const RemoteShell& s : shells())
                if (s.title == "Add Object : Palette" || s.title == kConnTitle) hands_->moveAside(s.title);
            XRaiseWindow(input_, drawing->shell.window);
            XSync(input_, False);
        }
        if (!qztest::eventually(uncovered, 20000))
            return ::testing::AssertionFailure() << "the main window stays covered\n" << describeShells(shells(), {});
        inputTaken();
        return ::testing::AssertionSuccess();
    }

    // The symbols the root submap shows (the fill of their status, not yet
    // known), the main window raised over the dialogs; read until two looks
    // in a row agree.
    std::vector<Point> symbols() {
        FoundWidget drawing;
        EXPECT_TRUE(raiseDrawing(&drawing));
        std::vector<Point> seen, before;
        qztest::eventually(
            [&] {
                before = seen;
                seen = hands_->patches(drawing.widget, "SkyBlue", 300);
                return seen == before;
            },
            10000);
        return seen;
    }

    // What the Add Connection box's instructions say once they say `wanted`
    // (read again until then, or the last read).
    std::string instructions(const std::string& wanted) {
        std::string text;
        qztest::eventually(
            [&] {
                FoundWidget field;
                if (!hands_->find(kConnTitle, {}, "instructions", &field, 2000)) return false;
                return hands_->readText(field, &text) && text == wanted;
            },
            20000);
        return text;
    }

    // An object added through the peer's page, answered valid: its id.
    QZwObjectId addNode(Point at, const std::string& name, const std::string& location) {
        EXPECT_EQ("ok", peer_.step("answer add | valid | claim | - | Fine"));
        const size_t confirmed = watch_.matching("event 10 ").size();
        EXPECT_TRUE(dropComputer(at));
        EXPECT_TRUE(hands_->typeInto(kAddTitle, {}, "label", name));
        EXPECT_TRUE(hands_->typeInto(kAddTitle, {}, "selection_name", name));
        EXPECT_TRUE(openPeerPage(kAddTitle, kAddPage, nullptr));
        EXPECT_TRUE(enter(kAddPage, 1, location));
        EXPECT_TRUE(verify(kAddPage, 9));
        EXPECT_EQ("Fine", messages(kAddPage, "Fine"));
        EXPECT_TRUE(hands_->clickWidget(kAddPage, {}, "ok"));
        EXPECT_TRUE(gone(kAddPage));
        EXPECT_TRUE(hands_->clickWidget(kAddTitle, {}, "ok"));
        EXPECT_TRUE(gone(kAddTitle));
        EXPECT_TRUE(qztest::eventually([&] { return watch_.matching("event 10 ").size() > confirmed; }, 30000))
            << watch_.dump();
        return QZwDbSelectionNameToObjectId(name.c_str());
    }

    // What both applications were told by the `times`-th event of that kind
    // (the last line of it in each report); "" for one not told in time.
    std::vector<std::string> toldBoth(int kind, size_t times = 1) {
        const std::string event = "event " + std::to_string(kind) + " ";
        std::vector<std::string> out;
        for (const MapApp* app : {&peer_, &watch_}) {
            const bool told = qztest::eventually([&] { return app->matching(event).size() >= times; }, 30000);
            EXPECT_TRUE(told) << app->dump();
            out.push_back(told ? app->matching(event).back() : "");
        }
        return out;
    }

    MapApp peer_{"verify-peer"};
    MapApp watch_{"verify-watch"};
};

TEST_F(VerifyStation, AnAddIsMadeOnlyOnTheAnswerOfThePeerItAsked) {
    struct Case {
        const char* what;
        std::string answer;      // the peer's answer to the question of the add
        bool stray;              // the other application answers too, unasked
        const char* label;
        const char* name;        // typed as the selection name; null: copied from the label
        std::string location;    // typed on the peer's page
        std::string message;     // what the page then shows
        const char* madeAs;      // the selection name the object is made with; null: nothing is made
        bool claimed;            // the new symbol has the peer among its applications
    } cases[] = {
        {"refused", "invalid | claim | - | Location refused", false, "typed", "typed-node", "Lab 1",
         "Location refused", nullptr, false},
        {"unanswered, an unasked answer ignored", "none", true, "typed", "typed-node", "Lab 2", kNoAnswer, nullptr,
         false},
        {"valid, claiming the symbol and naming the object", "valid | claim | peer-named | Welcome", false, "named",
         "typed-node", "Lab 3", "Welcome", "peer-named", true},
        {"valid, the name copied from the label", "valid | - | - | Fine", false, "plain-node", nullptr, "Lab 4", "Fine",
         "plain-node", false},
    };
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t confirmed = peer_.matching("event 10 ").size();
        ASSERT_TRUE(dropComputer(made == 0 ? kFirstDrop : kSecondDrop));
        ASSERT_TRUE(hands_->typeInto(kAddTitle, {}, "label", c.label));
        if (c.name != nullptr) {
            ASSERT_TRUE(hands_->typeInto(kAddTitle, {}, "selection_name", c.name));
        }
        RemoteShell page;
        ASSERT_TRUE(openPeerPage(kAddTitle, kAddPage, &page));
        if (c.name == nullptr) {
            // Leaving the label filled the empty selection name. The page,
            // which the window manager keeps over the add box it belongs to,
            // is moved off it first, as the operator would to read it.
            ASSERT_TRUE(movePageOffBox(kAddPage, kAddTitle));
            EXPECT_EQ(c.label, textOf(kAddTitle, "selection_name"));
        }
        if (made == 0 && c.madeAs == nullptr && !c.stray) {
            // Every field type and setting the peer enrols, once: no editor
            // for NODISPLAY.
            EXPECT_TRUE(qzgui::matchesGolden(goldenPath("add_page"), dialogDump(page))) << dialogDump(page);
            shot("add-page");
        }
        ASSERT_EQ("ok", peer_.step("answer add | " + c.answer));
        ASSERT_TRUE(enter(kAddPage, 1, c.location));
        // The serial's first four characters are the peer's: nothing typed
        // before them is taken.
        ASSERT_TRUE(enter(kAddPage, 2, "SN-1"));
        ASSERT_TRUE(verify(kAddPage, 9));
        if (c.stray) {
            EXPECT_EQ("rc=0 err=0", watch_.step("stray add"));
        }
        EXPECT_EQ(c.message, messages(kAddPage, c.message));
        // The question carried the page's values and the type's capability.
        const std::string asked = peer_.matching("event 9 ").back();
        EXPECT_TRUE(contains(asked, "capabilities=isNode=true")) << asked;
        EXPECT_TRUE(contains(asked, "e2e Location=\"" + c.location + "\"")) << asked;
        EXPECT_TRUE(contains(asked, "e2e Serial=\"(null)\"")) << asked;
        shot(std::string("add-answered-") + (c.madeAs != nullptr ? c.madeAs : c.stray ? "unanswered" : "refused"));
        if (c.madeAs == nullptr) {
            // OK on a page not verified keeps it (read once the program has
            // taken the click); nothing is made on Cancel.
            ASSERT_TRUE(hands_->clickWidget(kAddPage, {}, "ok"));
            inputTaken();
            EXPECT_TRUE(shows(kAddPage, "verify"));
            ASSERT_TRUE(hands_->clickWidget(kAddPage, {}, "cancel"));
            ASSERT_TRUE(gone(kAddPage));
            ASSERT_TRUE(hands_->clickWidget(kAddTitle, {}, "cancel"));
            ASSERT_TRUE(gone(kAddTitle));
            settle();
            EXPECT_EQ(confirmed, peer_.matching("event 10 ").size()) << peer_.dump();
            EXPECT_EQ(0u, QZwDbSelectionNameToObjectId("typed-node"));
            EXPECT_EQ(static_cast<size_t>(made), symbols().size()) << "the provisional icon stays";
            continue;
        }
        ASSERT_TRUE(hands_->clickWidget(kAddPage, {}, "ok"));
        ASSERT_TRUE(gone(kAddPage));
        // The name the peer answered is the add box's now.
        EXPECT_EQ(c.madeAs, textOf(kAddTitle, "selection_name"));
        ASSERT_TRUE(hands_->clickWidget(kAddTitle, {}, "ok"));
        ASSERT_TRUE(gone(kAddTitle));
        ++made;
        // Both applications hear of the new symbol, with the page's values.
        for (const std::string& told : toldBoth(10, static_cast<size_t>(made))) {
            EXPECT_TRUE(contains(told, "type=Computer:Generic")) << told;
            EXPECT_TRUE(contains(told, "Selection Name=\"" + std::string(c.madeAs) + "\"")) << told;
            EXPECT_TRUE(contains(told, "e2e Location=\"" + c.location + "\"")) << told;
            EXPECT_EQ(c.claimed, contains(told, " apps=" + kPeerApp)) << told;
        }
        const QZwObjectId object = QZwDbSelectionNameToObjectId(c.madeAs);
        ASSERT_NE(0u, object) << c.madeAs;
        EXPECT_EQ(c.location, stringField(object, "e2e Location"));
        EXPECT_EQ(static_cast<size_t>(made), symbols().size());
        shot(std::string("add-made-") + c.madeAs);
    }
    EXPECT_EQ(0u, QZwDbSelectionNameToObjectId("typed-node"));
}

TEST_F(VerifyStation, ADescriptionIsVerifiedBeforeItsPageShowsAndAppliedOnlyWhenValid) {
    const QZwObjectId node = addNode(kFirstDrop, "desc-node", "Lab 5");
    ASSERT_NE(0u, node);
    // The palette is done with.
    ASSERT_TRUE(hands_->clickWidget("Add Object : Palette", {}, "ok"));
    ASSERT_TRUE(gone("Add Object : Palette"));
    const std::string pageTitle = "Attributes for Object desc-node";
    struct Case {
        const char* what;
        bool fromObjectMenu;     // else the menu bar's, for the selected symbol
        std::string answer;      // the peer's answer to every question of the description
        std::string shown;       // the message the page shows when it appears
        const char* location;    // then typed and verified; null: the description is cancelled
    } cases[] = {
        {"refused", false, "invalid | - | - | Not now", "Not now", nullptr},
        {"unanswered", false, "none", "Application didn't respond.", nullptr},
        {"valid", true, "valid | - | - | Described", "Described", "Room 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Point> shown = symbols();
        ASSERT_EQ(1u, shown.size()) << describeShells(shells(), {});
        if (c.fromObjectMenu) {
            ASSERT_TRUE(hands_->chooseObjectMenu(kHome, shown[0], "objMenu_Describe_Object__i"));
        } else {
            hands_->click(shown[0]);
            FoundWidget drawing;
            ASSERT_TRUE(hands_->submapDrawing(kHome, &drawing));
            ASSERT_TRUE(qztest::eventually([&] { return shownSelected(*hands_, drawing.widget, shown[0]); }, 20000))
                << "the click did not select the symbol";
            ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Objects"), menuItemName("Describe...")}));
        }
        ASSERT_TRUE(shows(kDescribeTitle, "set_attr"));
        ASSERT_EQ("ok", peer_.step("answer describe | " + c.answer));
        const size_t asked = peer_.matching("event 7 ").size();
        RemoteShell page;
        ASSERT_TRUE(openPeerPage(kDescribeTitle, pageTitle, &page));
        // The page showed only once the question had gone out.
        EXPECT_EQ(asked + 1, peer_.matching("event 7 ").size()) << peer_.dump();
        const std::string question = peer_.matching("event 7 ").back();
        EXPECT_TRUE(contains(question, "object=" + std::to_string(node))) << question;
        EXPECT_TRUE(contains(question, "e2e Location=\"Lab 5\"")) << question;
        EXPECT_EQ(c.shown, messages(pageTitle, c.shown));
        if (c.location == nullptr) {
            ASSERT_TRUE(hands_->clickWidget(pageTitle, {}, "ok"));
            inputTaken();
            EXPECT_TRUE(shows(pageTitle, "verify")) << "OK without a valid answer closed the page";
            ASSERT_TRUE(hands_->clickWidget(pageTitle, {}, "cancel"));
            ASSERT_TRUE(gone(pageTitle));
            ASSERT_TRUE(hands_->clickWidget(kDescribeTitle, {}, "cancel"));
            ASSERT_TRUE(gone(kDescribeTitle));
            settle();
            EXPECT_TRUE(peer_.matching("event 8 ").empty()) << peer_.dump();
            EXPECT_EQ("Lab 5", stringField(node, "e2e Location"));
            continue;
        }
        EXPECT_TRUE(qzgui::matchesGolden(goldenPath("describe_page"), dialogDump(page))) << dialogDump(page);
        shot("describe-page");
        // Set on creation only: a description cannot change it (its text
        // takes no focus, and what is typed goes elsewhere, here into the
        // location typed over next).
        ASSERT_TRUE(enter(pageTitle, 1, "reborn"));
        ASSERT_TRUE(enter(pageTitle, 0, c.location));
        ASSERT_TRUE(verify(pageTitle, 7));
        const std::string verified = peer_.matching("event 7 ").back();
        EXPECT_TRUE(contains(verified, "e2e Location=\"" + std::string(c.location) + "\"")) << verified;
        EXPECT_FALSE(contains(verified, "reborn")) << verified;
        ASSERT_TRUE(hands_->clickWidget(pageTitle, {}, "ok"));
        ASSERT_TRUE(gone(pageTitle));
        ASSERT_TRUE(hands_->clickWidget(kDescribeTitle, {}, "ok"));
        ASSERT_TRUE(gone(kDescribeTitle));
        // Applied: both applications hear of it with the new values, which
        // the object database holds.
        for (const std::string& told : toldBoth(8)) {
            EXPECT_TRUE(contains(told, "object=" + std::to_string(node))) << told;
            EXPECT_TRUE(contains(told, "e2e Location=\"" + std::string(c.location) + "\"")) << told;
        }
        EXPECT_EQ(c.location, stringField(node, "e2e Location"));
        shot("describe-applied");
    }
}

TEST_F(VerifyStation, AConnectionIsVerifiedByThePeerAndMadeOnItsValidAnswer) {
    const QZwObjectId from = addNode(kFirstDrop, "src-node", "Lab 6");
    const QZwObjectId to = addNode(kSecondDrop, "dst-node", "Lab 7");
    ASSERT_NE(0u, from);
    ASSERT_NE(0u, to);
    ASSERT_TRUE(hands_->clickWidget("Add Object : Palette", {}, "ok"));
    ASSERT_TRUE(gone("Add Object : Palette"));
    const std::vector<Point> ends = symbols();
    ASSERT_EQ(2u, ends.size()) << describeShells(shells(), {});

    ASSERT_TRUE(hands_->chooseMenu(kHome, {menuEntryName("Edit"), menuItemName("Add Connection...")}));
    ASSERT_TRUE(hands_->moveAside(kConnTitle));
    FoundWidget types;
    ASSERT_TRUE(shows(kConnTitle, "types", &types));
    shot("connect-palette");
    // The one connection type's sample line, then the two ends, each
    // click taken once the box's instructions ask for the next (the map
    // takes a click only after its multi-click time, and shows the box
    // again over the main window).
    hands_->click({types.widget.x + 170, types.widget.y + 50});
    ASSERT_EQ("Click on a source symbol.", instructions("Click on a source symbol."));
    const char* const next[] = {"Click on a destination symbol.", nullptr};
    for (size_t i = 0; i < ends.size(); ++i) {
        FoundWidget drawing;
        ASSERT_TRUE(raiseDrawing(&drawing));
        hands_->click(ends[i]);
        if (next[i] != nullptr) {
            ASSERT_EQ(next[i], instructions(next[i]));
        }
    }
    ASSERT_TRUE(shows(kAddTitle, "set_attr"));
    ASSERT_TRUE(hands_->typeInto(kAddTitle, {}, "label", "link"));
    ASSERT_TRUE(hands_->typeInto(kAddTitle, {}, "selection_name", "link-1"));
    RemoteShell page;
    ASSERT_TRUE(openPeerPage(kAddTitle, kAddPage, &page));
    EXPECT_TRUE(qzgui::matchesGolden(goldenPath("connect_page"), dialogDump(page))) << dialogDump(page);
    shot("connect-page");

    struct Step {
        const char* what;
        std::string answer;
        std::string location;
        std::string message;
    } steps[] = {
        {"refused", "invalid | claim | - | No link here", "Hall 1", "No link here"},
        {"valid", "valid | claim | - | Linked", "Hall 2", "Linked"},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.what);
        ASSERT_EQ("ok", peer_.step("answer connect | " + st.answer));
        ASSERT_TRUE(enter(kAddPage, 1, st.location));
        ASSERT_TRUE(verify(kAddPage, 11));
        EXPECT_EQ(st.message, messages(kAddPage, st.message));
        // The question names both ends' objects.
        const std::string question = peer_.matching("event 11 ").back();
        EXPECT_TRUE(contains(question, " from=" + std::to_string(from) + " to=" + std::to_string(to))) << question;
        EXPECT_TRUE(contains(question, "e2e Location=\"" + st.location + "\"")) << question;
    }
    ASSERT_TRUE(hands_->clickWidget(kAddPage, {}, "ok"));
    ASSERT_TRUE(gone(kAddPage));
    ASSERT_TRUE(hands_->clickWidget(kAddTitle, {}, "ok"));
    ASSERT_TRUE(gone(kAddTitle));
    for (const std::string& told : toldBoth(12)) {
        EXPECT_TRUE(contains(told, " from=" + std::to_string(from) + " to=" + std::to_string(to))) << told;
        EXPECT_TRUE(contains(told, "Selection Name=\"link-1\"")) << told;
        EXPECT_TRUE(contains(told, " apps=" + kPeerApp)) << told;
    }
    const QZwObjectId link = QZwDbSelectionNameToObjectId("link-1");
    ASSERT_NE(0u, link);
    EXPECT_EQ("Hall 2", stringField(link, "e2e Location"));
    shot("connect-made");
}

}  // namespace
