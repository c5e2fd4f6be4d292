// The add-connection dialog over a real map and real submap windows: the
// palette of connection types, the ends as they are clicked (each refusal
// with its message), the provisional line, the windows' clicks going to the
// dialog only while ends are being chosen, the connection made on the add
// dialog's OK with event 12 and its execute behaviour, and the ways back to
// no type chosen.
#include "ConnStage.h"

#include <memory>

namespace {

using connstage::ConnStage;

// These tests walk one dialog object through the states held in the static AddConn::selecting: no
// type, source wanted, destination wanted, describing. ConnStage supplies the map, the submap
// windows, the peer applications and the helpers that click an end and return the text of the box
// it raised. The add dialog is a recorded fake, so a test reads its construction from addDialogs()
// and calls addConnection, verify and reset itself, in the order the real OK or Cancel would need.
// Since the state is static and the dialog is reused, each test depends on the steps before it
// having left the expected state.
class AddConnTest : public ConnStage {
protected:
    // Both loops run before the base tear-down, while the peers' records can still be reached.
    // Nulling each pointer after its release keeps later clean-up from touching freed memory.
    void TearDown() override {
        // An application record leaves its action list, and an action its
        // name, to whoever made them.
        for (auto& p : peers) {
            delete p->app->actions_;
            p->app->actions_ = nullptr;
        }
        for (auto& a : actions) {
            free(a->name_);
            a->name_ = nullptr;
        }
        ConnStage::TearDown();
        // The Action objects themselves are destroyed only here, after the stage is down, so
        // nothing the base tear-down does can meet a dead action.
        actions.clear();
    }
    // An action of the application; maxSelected 0 refuses every target.
    Action* actionOf(Peer* p, const char* name, int maxSelected = -1) {
        // The vector holds pointers, so its growth moves those and not the actions; a raw pointer
        // returned earlier stays valid.
        actions.push_back(std::make_unique<Action>());
        Action* a = actions.back().get();
        a->setName(name);
        a->maxSelected = maxSelected;
        // The action must be filled in before it is added, and a result of 1 is taken as accepted.
        EXPECT_EQ(p->app->addAction(a), 1);
        return a;
    }
    // Ends chosen from a to b (null: the backbone of the window's submap):
    // the add dialog is open.
    void describeBetween(AddConn* d, Main_win* w, MapSymbol* a, MapSymbol* b, int backbone = 0) {
        choose(d, ethernet);
        ASSERT_EQ(pickEnd(w, a), "");
        ASSERT_EQ(pickEnd(w, b, backbone), "");
        ASSERT_EQ(AddConn::selecting, connDescribing);
        addDialogs();
    }
    // The one symbol of the object of that selection name, or null.
    MapSymbol* symbolNamed(const char* selectionName) {
        MapObject* o = map->findMapObjectBySelectionName(selectionName);
        if (o == nullptr || o->symbols() == nullptr) return nullptr;
        MapSymbolListIter it(o->symbols());
        return it++;
    }
    // Tries the first backbone handle, mwBackboneBit + 1, in the window's map and returns 0 when
    // nothing is drawn under it. Tests assert a result other than 0 before using it as an end.
    static int backboneOf(Main_win* w) {
        int handle = static_cast<int>(mwBackboneBit) + 1;
        return mwBackboneFor(mapOf(w->mapWidget()), handle) != nullptr ? handle : 0;
    }

    // Owns the actions for the whole test; the applications' lists refer to them but do not free
    // them.
    std::vector<std::unique_ptr<Action>> actions;
};

TEST_F(AddConnTest, ThePaletteShowsEachConnectionTypeAsALine) {
    AddConn* d = open();
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->titleString, "Add Connection");
    EXPECT_EQ(instructionsOf(d), "Select a connection type.");
    EXPECT_EQ(AddConn::selecting, connNoType);
    // Three types, the icon class's none: 80 pixels a type.
    EXPECT_EQ(d->typesWidth, 330);
    EXPECT_EQ(d->typesHeight, 240);
    Dimension height = 0;
    XtVaGetValues(d->typesMap, XmNheight, &height, nullptr);
    EXPECT_EQ(height, 240);
    // The generic type has no member in the stage, so it is fetched as the first entry of the
    // connection class's type list. The palette must follow the order of that list.
    SymbolListIter types(link->typeList());
    SymbolType* generic = types++;
    ASSERT_NE(generic, nullptr);
    EXPECT_STREQ(generic->name(), "Generic");
    const void* expected[] = {generic, ethernet, serial};
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        ConnC* c = row(d, n);
        ASSERT_NE(c, nullptr);
        // The line's user data is the symbol type itself, so a hit on a line can be turned into a
        // type without a separate table.
        EXPECT_EQ(static_cast<const void*>(c->userData), expected[n]);
        EXPECT_STREQ(c->label, static_cast<const SymbolType*>(c->userData)->name());
        ASSERT_TRUE(c->from != nullptr && c->to != nullptr);
        EXPECT_EQ(c->from->x, 50);
        EXPECT_EQ(c->to->x, 290);
        // Rows are 40 apart, starting at 50: the three lines lie at y 50, 90 and 130, and equal
        // ends keep each one level.
        EXPECT_EQ(c->from->y, 50 + 40 * n);
        EXPECT_EQ(c->to->y, c->from->y);
    }
    // Rows count from 0, so row 3 would be a fourth type; its absence shows that no icon type
    // slipped in.
    EXPECT_EQ(row(d, 3), nullptr);
    EXPECT_TRUE(treeMatchesGolden(dlgtest::golden("add_conn.txt"), d->formDialog));
    screenshot("palette");
}

TEST_F(AddConnTest, APaletteClickChoosesATypeAndAClickBesideTheLinesCancels) {
    MapSymbol* a = icon(root, "a");
    Main_win* w = windowOf(root);
    ASSERT_NE(w, nullptr);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);

    clickRow(d, 1);
    // The click is handled in the event loop, so the test pumps until the state changes rather
    // than checking it at once.
    ASSERT_TRUE(pumpUntil([] { return AddConn::selecting == connWantSource; }, 3000));
    EXPECT_EQ(d->connType, ethernet);
    // Item handles count from mwConnBit + 1 while rows count from 0, so row 1 has the handle
    // mwConnBit + 2.
    EXPECT_EQ(d->typeItem, static_cast<int>(mwConnBit) + 2);
    // Bit 1 of the flags is the highlight. It has to follow typeItem, or the palette would show a
    // type other than the one to be added.
    EXPECT_NE(row(d, 1)->flags & 1, 0);
    EXPECT_EQ(instructionsOf(d), "Click on a source symbol.");

    // Another type moves the highlight.
    clickRow(d, 2);
    ASSERT_TRUE(pumpUntil([&] { return d->connType == serial; }, 3000));
    EXPECT_EQ(row(d, 1)->flags & 1, 0);
    EXPECT_NE(row(d, 2)->flags & 1, 0);

    // A source is picked first so that the cancel has a window and an end to give up, not just a
    // type.
    ASSERT_EQ(pickEnd(w, a), "");
    ASSERT_EQ(AddConn::selecting, connWantDestination);
    // Nothing hit: the choice is given up.
    EXPECT_EQ(chooseAnswering(d, -1, nullptr), "Previous connection selection canceled.");
    EXPECT_EQ(AddConn::selecting, connNoType);
    // Handles start above mwConnBit, so 0 is free to mean that no type is chosen.
    EXPECT_EQ(d->typeItem, 0);
    EXPECT_EQ(row(d, 2)->flags & 1, 0);
    EXPECT_EQ(d->window, nullptr);
    EXPECT_EQ(instructionsOf(d), "Select a connection type.");
    // With no type chosen, the same click says nothing.
    EXPECT_EQ(chooseAnswering(d, -1, nullptr), "");
}

// Three stages share one dialog: a table of clicks up to describing, the add dialog and
// provisional line that follow, then a second round on a bus submap where the backbone is a valid
// end.
TEST_F(AddConnTest, EachEndIsCheckedAsItIsClicked) {
    MapSymbol* a = icon(root, "a");
    MapSymbol* b = icon(root, "b");
    MapSymbol* ab = line(a, b, "ab");
    Submap* bus = childOf(a, "Bus", policyShared, layoutBus);
    MapSymbol* c = icon(bus, "c");
    icon(bus, "d");
    // As the model keeps the connections between two ends.
    Submap* meta = childOf(b, "Meta", policyShared, layoutNone);
    ASSERT_NE(meta, nullptr);
    // The policy is written straight into the record after the submap is made, so that the icon
    // below sits on a submap the dialog must refuse.
    meta->record_->policy = policyMetaConn;
    MapSymbol* e = icon(meta, "e");
    Main_win* rootWin = windowOf(root);
    Main_win* busWin = windowOf(bus);
    Main_win* metaWin = windowOf(meta);
    ASSERT_TRUE(rootWin && busWin && metaWin);
    int backbone = backboneOf(busWin);
    ASSERT_NE(backbone, 0);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);
    choose(d, ethernet);

    const std::string kConnectionEnd =
        "Invalid selection:\nYou have selected a connection symbol\nas an endpoint for the new connection.\n";
    // The rows run in order against the same dialog, and the state expected of one row is the
    // starting state of the next. Moving or inserting a row therefore changes what the later ones
    // test.
    const struct {
        const char* label;
        Main_win* window;
        MapSymbol* symbol;  // null: the backbone
        int handle;
        std::string message;
        int state;
        const char* instructions;
    } clicks[] = {
        {"source on a meta-connection submap", metaWin, e, 0,
         "You cannot add a connection directly to a meta-connection submap.", connWantSource,
         "Select another source symbol."},
        {"source on a backbone", busWin, nullptr, backbone, "You can only use backbone as a destination.",
         connWantSource, "Select another source symbol."},
        {"source where there is no backbone", rootWin, nullptr, 7, "", connWantSource,
         "Select another source symbol."},
        {"a connection as source", rootWin, ab, 0, kConnectionEnd + "Please select an icon symbol.", connWantSource,
         "Select another source symbol."},
        {"an icon as source", rootWin, a, 0, "", connWantDestination, "Click on a destination symbol."},
        {"destination in another window", busWin, c, 0,
         "Both ends of the connection must be on the same submap.", connWantDestination,
         "Click on a destination symbol."},
        {"destination where there is no backbone", rootWin, nullptr, 7, "", connWantDestination,
         "Click on a destination symbol."},
        {"a connection as destination, no backbone", rootWin, ab, 0, kConnectionEnd + "Please select an icon symbol.",
         connWantDestination, "Click on a destination symbol."},
        {"the source again", rootWin, a, 0,
         "Cannot connect source symbol to itself.\nClick on a different destination symbol.", connWantDestination,
         "Click on a destination symbol."},
        {"another icon", rootWin, b, 0, "", connDescribing, "Fill in semantic information."},
        {"a click while describing", rootWin, a, 0, "", connDescribing, "Fill in semantic information."},
    };
    for (const auto& k : clicks) {
        SCOPED_TRACE(k.label);
        // An empty string means that no box came up, so accepted ends and silent misses look the
        // same here and are told apart by the state checked next.
        EXPECT_EQ(pickEnd(k.window, k.symbol, k.handle), k.message);
        EXPECT_EQ(AddConn::selecting, k.state);
        EXPECT_EQ(instructionsOf(d), k.instructions);
    }
    EXPECT_EQ(d->window, rootWin);
    EXPECT_EQ(d->source, a->symbolId());
    EXPECT_EQ(d->destination, b->symbolId());

    // The add dialog for a new object of the type, over the window's
    // submap, matched against both ends' values.
    auto made = addDialogs();
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(d->connDescribe, made[0].self);
    // The order of the arguments matters further down too: index 1 is the type, 4 the submap, 6
    // and 7 the field values of source and destination.
    EXPECT_EQ(made[0].args, (std::vector<std::string>{qzfake::text(topLevel()), qzfake::text(ethernet), "11",
                                                      qzfake::text(d), qzfake::text(root), "1",
                                                      qzfake::text(a->mapObject()->fieldValues(true)),
                                                      qzfake::text(b->mapObject()->fieldValues(true))}));
    // The provisional line joins the two drawings; reset takes it away.
    ConnC* provisional = mwConnFor(mapOf(rootWin->mapWidget()), d->tempConnItem);
    ASSERT_NE(provisional, nullptr);
    EXPECT_EQ(provisional->from, mwIconFor(mapOf(rootWin->mapWidget()), a->windowHandle()));
    EXPECT_EQ(provisional->to, mwIconFor(mapOf(rootWin->mapWidget()), b->windowHandle()));
    // The provisional line has no user data, unlike a palette line, as no symbol stands behind it
    // yet.
    EXPECT_EQ(static_cast<const void*>(provisional->userData), nullptr);
    // The handle is copied before the reset so that the old line can still be looked up
    // afterwards.
    int item = d->tempConnItem;
    d->reset();
    EXPECT_EQ(mwConnFor(mapOf(rootWin->mapWidget()), item), nullptr);
    EXPECT_EQ(AddConn::selecting, connNoType);
    EXPECT_EQ(d->connDescribe, nullptr);

    // On a submap with a backbone: a connection there names both kinds of
    // valid destination, and the backbone is one (no second end's values).
    MapSymbol* d2 = nullptr;
    {
        // The icon "d" was made without keeping its pointer, so it is found again as the icon on
        // the bus submap that is not c.
        MapSymbolListIter it(bus->symbols());
        for (MapSymbol* s = it++; s != nullptr; s = it++)
            if (s != c && s->isIconSymbol()) d2 = s;
    }
    ASSERT_NE(d2, nullptr);
    MapSymbol* cd = line(c, d2, "cd");
    // Pending work is run first so that the window can take up the new connection before it is
    // clicked.
    pumpPending();
    choose(d, serial);
    ASSERT_EQ(pickEnd(busWin, c), "");
    // The same mistake in the root window ended with "Please select an icon symbol."; here the
    // text depends on the submap having a backbone.
    EXPECT_EQ(pickEnd(busWin, cd),
              kConnectionEnd + "A valid selection is an icon symbol or\nthe backbone.");
    EXPECT_EQ(AddConn::selecting, connWantDestination);
    EXPECT_EQ(pickEnd(busWin, nullptr, backbone), "");
    EXPECT_EQ(AddConn::selecting, connDescribing);
    // Symbol id 0 as destination stands for the backbone, which has no symbol of its own.
    EXPECT_EQ(d->destination, 0u);
    EXPECT_NE(mwConnFor(mapOf(busWin->mapWidget()), d->tempConnItem), nullptr);
    made = addDialogs();
    // The record of add dialogs grows through the test, so the one for this round is at index 1.
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1].args[1], qzfake::text(serial));
    EXPECT_EQ(made[1].args[4], qzfake::text(bus));
    EXPECT_EQ(made[1].args[7], "null");
}

// Selection serves as the probe: a click that reaches the window selects an object, and one taken
// by the dialog does not.
TEST_F(AddConnTest, WindowClicksGoToTheDialogOnlyWhileEndsAreChosen) {
    MapSymbol* a = icon(root, "a");
    MapSymbol* b = icon(root, "b");
    Main_win* w = windowOf(root);
    ASSERT_NE(w, nullptr);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);

    clickSymbol(a);
    ASSERT_TRUE(pumpUntil([&] { return a->mapObject()->isSelected() != 0; }, 3000)) << "no type: clicks select";

    clickRow(d, 1);
    ASSERT_TRUE(pumpUntil([] { return AddConn::selecting == connWantSource; }, 3000));
    clickSymbol(b);
    ASSERT_TRUE(pumpUntil([] { return AddConn::selecting == connWantDestination; }, 3000));
    clickSymbol(a);
    ASSERT_TRUE(pumpUntil([] { return AddConn::selecting == connDescribing; }, 3000));
    // Object a was selected before the type was chosen and has since been clicked as destination,
    // b as source. Both keep the selection state they had.
    EXPECT_NE(a->mapObject()->isSelected(), 0u) << "the choice changes no selection";
    EXPECT_EQ(b->mapObject()->isSelected(), 0u);
    screenshot("provisional-line");

    // The add dialog's OK: the connection, then the dialog's reset.
    d->addConnection("ba", nullptr, "ba", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    d->reset();
    ASSERT_NE(symbolNamed("ba"), nullptr);
    clickSymbol(b);
    ASSERT_TRUE(pumpUntil([&] { return b->mapObject()->isSelected() != 0; }, 3000)) << "after the add";
    // An ordinary click replaces the selection, so a losing its mark shows that the window handles
    // clicks normally again.
    EXPECT_EQ(a->mapObject()->isSelected(), 0u);

    // The dialog's OK with a source chosen hides it and gives the choice up.
    choose(d, ethernet);
    ASSERT_EQ(pickEnd(w, a), "");
    // Runs the button's activate callbacks directly, with null call data, instead of sending a
    // click.
    XtCallCallbacks(d->okButton(), XmNactivateCallback, nullptr);
    pumpPending();
    EXPECT_FALSE(XtIsManaged(d->formDialog));
    EXPECT_EQ(AddConn::selecting, connNoType);
    EXPECT_EQ(d->typeItem, 0);
    clickSymbol(a);
    ASSERT_TRUE(pumpUntil([&] { return a->mapObject()->isSelected() != 0; }, 3000)) << "after the dialog's OK";
    // The next request shows the same dialog again.
    AddConn::create(topLevel(), 17);
    EXPECT_EQ(AddConn::addConn, d);
    EXPECT_TRUE(XtIsManaged(d->formDialog));
}

// Each case makes a real connection between new icons and then checks the symbol, its behaviour,
// the box shown and the events sent. The idle application is registered for event 10 only, so it
// must hear nothing.
TEST_F(AddConnTest, OkMakesTheConnectionTellsTheApplicationsAndSetsItsBehaviour) {
    Main_win* w = windowOf(root);
    ASSERT_NE(w, nullptr);
    Peer* watcher = connectedApp("Watcher", {12}, false);
    Peer* idle = connectedApp("Idle", {10}, false);
    Action* open_ = actionOf(watcher, "Open");
    // With a limit of 0, even the connection's own object is one target too many, which drives the
    // "refused" case below.
    Action* none = actionOf(watcher, "Nothing", 0);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);

    // execute and action are what is asked for, while executable is what must result. They differ
    // in "refused", where execute is 1 but the symbol ends up without the behaviour.
    struct Case {
        const char* name;
        int hideLabel;
        int execute;
        Action* action;
        int targetMode;
        bool executable;
        std::string message;  // the window's box
    } cases[] = {
        {"self", 1, 1, open_, targetChoiceSelf, true, ""},
        {"none", 0, 1, open_, targetChoiceUnset, true, ""},
        {"refused", 0, 1, none, targetChoiceSelf, false,
         "Your connection has been added but is NOT represented\nby an executable symbol.  It could not be made\n"
         "executable with the information you entered.\nYou can use the symbol description dialog to reconfigure "
         "it."},
        {"explode", 0, 0, nullptr, targetChoiceSelf, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh ends each time: a second line between two ends would make
        // the two a meta-connection.
        MapSymbol* a = icon(root, (std::string(c.name) + "-from").c_str());
        MapSymbol* b = icon(root, (std::string(c.name) + "-to").c_str());
        pumpPending();
        ASSERT_NO_FATAL_FAILURE(describeBetween(d, w, a, b));
        // Reading the events also empties them, so the count checked below covers this connection
        // alone.
        receivedBy(watcher);
        SimpleAppList claimed;
        claimed.insert(watcher->app);
        std::string shown;
        // The answer is prepared before the call because the box comes up while addConnection is
        // running.
        answerOverWindow(w, &shown);
        d->addConnection(c.name, "new link", c.name, c.hideLabel, c.execute, nullptr, &claimed, watcher->app,
                         c.action, nullptr, c.targetMode);
        stopAnswering();
        d->reset();
        EXPECT_EQ(shown, c.message);
        MapSymbol* s = symbolNamed(c.name);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->isConnSymbol());
        EXPECT_EQ(s->submap(), root);
        EXPECT_EQ(s->endpoint1Id(), a->symbolId());
        EXPECT_EQ(s->endpoint2Id(), b->symbolId());
        EXPECT_STREQ(s->label(), c.name);
        // The two flags are opposite: "self" passes hideLabel 1 and must show no label, the other
        // cases pass 0 and must show one.
        EXPECT_EQ(s->isLabelDisplayed(), c.hideLabel == 0);
        EXPECT_STREQ(s->mapObject()->comments(), "new link");
        EXPECT_EQ(s->hasExecuteBehavior(), c.executable);
        if (c.executable) {
            EXPECT_STREQ(s->executableApp(), "Watcher");
            EXPECT_STREQ(s->executableAction(), "Open");
            if (c.targetMode == targetChoiceSelf) {
                ASSERT_NE(s->targets(), nullptr);
                EXPECT_EQ(s->targets()[0], s->objectId()) << "its own object is its one target";
            } else {
                EXPECT_EQ(s->targets(), nullptr);
            }
        }
        std::vector<Event> sent = receivedBy(watcher);
        // One event per connection, even in "refused": the connection was added, and only its
        // behaviour failed.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].kind, 12);
        EXPECT_TRUE(receivedBy(idle).empty());
    }
}

// Follows a backbone destination through to the stored symbol. The application is told with event
// 12 just as for two icons.
TEST_F(AddConnTest, AConnectionToTheBackboneHasNoSecondEnd) {
    MapSymbol* a = icon(root, "a");
    Submap* bus = childOf(a, "Bus", policyShared, layoutBus);
    MapSymbol* c = icon(bus, "c");
    Main_win* w = windowOf(bus);
    ASSERT_NE(w, nullptr);
    int backbone = backboneOf(w);
    ASSERT_NE(backbone, 0);
    Peer* watcher = connectedApp("Watcher", {12}, false);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_NO_FATAL_FAILURE(describeBetween(d, w, c, nullptr, backbone));
    d->addConnection("c-bus", nullptr, "c-bus", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    d->reset();
    MapSymbol* s = symbolNamed("c-bus");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->endpoint1Id(), c->symbolId());
    // The 0 kept as destination becomes the second endpoint id, so code that looks up both ends
    // must expect no symbol here.
    EXPECT_EQ(s->endpoint2Id(), 0u);
    std::vector<Event> sent = receivedBy(watcher);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].kind, 12);
}

// The ends are symbol ids looked up when used: an end removed while the add
// waits ends it with the message, and nothing is made.
TEST_F(AddConnTest, AnEndRemovedMeanwhileEndsTheAdd) {
    MapSymbol* a = icon(root, "a");
    MapSymbol* b = icon(root, "b");
    MapSymbol* c = icon(root, "c");
    Main_win* w = windowOf(root);
    ASSERT_NE(w, nullptr);
    Peer* checker = connectedApp("Checker", {12}, false);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);

    // The source gone before the destination is clicked.
    choose(d, ethernet);
    ASSERT_EQ(pickEnd(w, a), "");
    removeSymbol(a);
    // The click on b is valid in itself; it is the lookup of the source id that fails. The whole
    // choice is dropped, type included, and no add dialog is opened.
    EXPECT_EQ(pickEnd(w, b), "Symbol no longer exists.");
    EXPECT_EQ(AddConn::selecting, connNoType);
    EXPECT_TRUE(addDialogs().empty());

    // The destination gone before OK: nothing is made, nobody told.
    ASSERT_NO_FATAL_FAILURE(describeBetween(d, w, b, c));
    removeSymbol(c);
    // Drops whatever the earlier steps sent, so that the empty check below speaks for the failed
    // add alone.
    receivedBy(checker);
    std::string shown;
    answerError(&shown);
    d->addConnection("b-c", nullptr, "b-c", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    stopAnswering();
    EXPECT_EQ(shown, "Symbol no longer exists.");
    EXPECT_EQ(map->findMapObjectBySelectionName("b-c"), nullptr);
    EXPECT_TRUE(receivedBy(checker).empty());
    d->reset();

    // The source gone before a verification: the add dialog is cancelled.
    MapSymbol* e = icon(root, "e");
    pumpPending();
    ASSERT_NO_FATAL_FAILURE(describeBetween(d, w, b, e));
    removeSymbol(b);
    // Clears the recorded calls so that the cancels counted below come from this verification
    // only.
    qzfake::clear();
    FieldBindList none;
    answerError(&shown);
    EXPECT_EQ(d->verify(checker->app, &none, &none), -1);
    stopAnswering();
    EXPECT_EQ(shown, "Symbol no longer exists.");
    // Cancelled once the add dialog's own call is over.
    EXPECT_TRUE(qzfake::callsTo("AddDescribe::cancelAction").empty());
    // The cancel is left to the event loop: verify is called from the add dialog, which must not
    // be torn down inside its own call.
    ASSERT_TRUE(pumpUntil([] { return !qzfake::callsTo("AddDescribe::cancelAction").empty(); }, 2000));
    EXPECT_EQ(qzfake::callsTo("AddDescribe::cancelAction").size(), 1u);
    EXPECT_EQ(AddConn::selecting, connNoType);
    EXPECT_FALSE(d->verifyPending);
    EXPECT_TRUE(receivedBy(checker).empty());
}

// A second create acts by state. While ends are being chosen it drops the choice; while describing
// it also cancels the add dialog and takes away the provisional line.
TEST_F(AddConnTest, ASecondRequestStartsOverAndTheTypeStaysWhileDescribing) {
    MapSymbol* a = icon(root, "a");
    MapSymbol* b = icon(root, "b");
    Main_win* w = windowOf(root);
    ASSERT_NE(w, nullptr);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);

    choose(d, serial);
    ASSERT_EQ(pickEnd(w, a), "");
    AddConn::create(topLevel(), 17);
    EXPECT_EQ(AddConn::addConn, d);
    EXPECT_EQ(AddConn::selecting, connNoType);
    EXPECT_EQ(d->typeItem, 0);
    EXPECT_EQ(row(d, 2)->flags & 1, 0) << "no line stays highlighted";
    EXPECT_EQ(d->window, nullptr);
    EXPECT_EQ(instructionsOf(d), "Select a connection type.");

    ASSERT_NO_FATAL_FAILURE(describeBetween(d, w, a, b));
    // Deliberately a fixed text: the type cannot change under the box.
    EXPECT_EQ(chooseAnswering(d, static_cast<int>(mwConnBit) + 3, serial),
              "Connection in progress. To change the connection type\nyou must first cancel the Add Object box.");
    EXPECT_EQ(d->connType, ethernet);
    EXPECT_EQ(AddConn::selecting, connDescribing);

    int item = d->tempConnItem;
    qzfake::clear();
    AddConn::create(topLevel(), 17);
    // The second request has to cancel the open add dialog, and exactly once, before the dialog
    // forgets it by setting connDescribe to null.
    EXPECT_EQ(qzfake::callsTo("AddDescribe::cancelAction").size(), 1u);
    EXPECT_EQ(AddConn::selecting, connNoType);
    EXPECT_EQ(d->connDescribe, nullptr);
    EXPECT_EQ(mwConnFor(mapOf(w->mapWidget()), item), nullptr);
}

// The dialog keeps a plain pointer to the source window, so it must let go of it when the window
// closes, or later calls would use a window that is gone.
TEST_F(AddConnTest, TheSourceWindowGoingAwayCancelsTheAdd) {
    MapSymbol* a = icon(root, "a");
    Submap* bus = childOf(a, "Bus", policyShared, layoutBus);
    MapSymbol* c = icon(bus, "c");
    MapSymbol* e = icon(bus, "e");
    Main_win* w = windowOf(bus);
    ASSERT_NE(w, nullptr);
    AddConn* d = open();
    ASSERT_NE(d, nullptr);
    ASSERT_NO_FATAL_FAILURE(describeBetween(d, w, c, e));
    qzfake::clear();
    bus->closeWindow();
    pumpPending();
    EXPECT_EQ(qzfake::callsTo("AddDescribe::cancelAction").size(), 1u);
    EXPECT_EQ(d->window, nullptr);
    EXPECT_EQ(d->connDescribe, nullptr);
    EXPECT_EQ(AddConn::selecting, connNoType);
    // Nothing of the window is reached afterwards.
    d->addConnection("late", nullptr, "late", 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, 0);
    d->reset();
    EXPECT_EQ(map->findMapObjectBySelectionName("late"), nullptr);
}

}  // namespace
