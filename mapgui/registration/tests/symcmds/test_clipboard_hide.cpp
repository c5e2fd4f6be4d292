// Cut, copy and paste through the map's clipboard, hide and unhide, and the
// symbol popup's forms of delete and hide.
#include <algorithm>
#include <functional>

#include "SymbolStage.h"
#include "model/Clipboard.h"

namespace {

// Adds to the stage a second submap, a child of an object with an icon on the root, so that pastes
// have a target and an object can have symbols in two places.
class ClipboardAndHide : public symstage::SymbolStage {
protected:
    MapObject* parent = nullptr;
    Submap* other = nullptr;

    // A failed ASSERT in the base SetUp returns from that function alone. The wrapper stops this
    // one as well, which would otherwise go on to create objects on a null map.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SymbolStage::SetUp());
        parent = object("parent");
        icon(root, parent, "P");
        other = childOf(parent, "other");
    }

    // Counts instead of just searching, so that an expected 1 also fails when a paste puts the
    // object on the submap twice.
    int count(const std::vector<QZwObjectId>& ids, QZwObjectId id) {
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }
};

TEST_F(ClipboardAndHide, CutThenPasteMovesTheObjectToAnotherSubmap) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    MapObject* b = object("b");
    // Naming alpha as an application of the symbol is what makes the cut ask it. The ids are kept
    // because a symbol accepted for deletion is gone afterwards.
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    unsigned idb = icon(root, b, "B", {alpha.app})->symbolId();
    select({a, b});
    // The final 0 takes the objects from the selection list; the popup test passes 1 to act on the
    // window's popup symbol.
    CutObjects(map, root, window, scopeThisSubmap, 0);
    std::vector<symstage::Question> q = questionsTo(alpha);
    // Both symbols arrive in a single question, so one answer can accept one and refuse the other.
    ASSERT_EQ(q.size(), 1u);
    // Refuses B and accepts A. The call waits for the server's reply, so the checks below see the
    // outcome.
    answer(alpha, q[0], {idb});

    // The accepted symbol left, its object stays for the paste; the refused one stays.
    EXPECT_FALSE(alive(ida));
    EXPECT_TRUE(alive(idb));
    ASSERT_NE(map->findMapObject(a->objectId()), nullptr);
    EXPECT_EQ(map->selectionList()->size(), 0);
    ASSERT_NE(map->clipboard()->symbols(), nullptr);
    EXPECT_EQ(map->clipboard()->symbols()->size(), 1);
    EXPECT_EQ(errors, std::vector<std::string>{"1 symbols could not be deleted.\nUse hide to remove the symbol(s)."});

    // Drops the message about the refused symbol, so that the next check concerns the paste alone.
    errors.clear();
    PasteObjects(map, other, window);
    EXPECT_TRUE(errors.empty());
    std::vector<QZwObjectId> pasted = objectsOn(other);
    EXPECT_EQ(count(pasted, a->objectId()), 1);
    EXPECT_EQ(count(pasted, b->objectId()), 0);
    EXPECT_EQ(count(objectsOn(root), a->objectId()), 0);
}

TEST_F(ClipboardAndHide, ACutWithEverySymbolRefusedLeavesTheClipboardAsItWas) {
    Peer& alpha = connectedApp("alpha");
    MapObject* kept = object("kept");
    // No application is attached to this symbol, and it is copied first so that the clipboard has
    // known content before the refused cut.
    icon(root, kept, "K");
    select({kept});
    CopyObjects(map, root, window, scopeThisSubmap, 0);
    ASSERT_EQ(map->clipboard()->symbols()->size(), 1);
    MapObject* a = object("a");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    select({a});
    CutObjects(map, root, window, scopeAllSubmaps, 0);
    std::vector<symstage::Question> q = questionsTo(alpha);
    ASSERT_EQ(q.size(), 1u);
    answer(alpha, q[0], {ida});
    EXPECT_TRUE(alive(ida));
    // The paste reveals what the clipboard holds: the earlier copy must appear, and the object of
    // the refused cut must not.
    PasteObjects(map, other, window);
    std::vector<QZwObjectId> pasted = objectsOn(other);
    EXPECT_EQ(count(pasted, kept->objectId()), 1);
    EXPECT_EQ(count(pasted, a->objectId()), 0);
}

TEST_F(ClipboardAndHide, CopyThenPasteLeavesTheOriginalAndAsksNobody) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    unsigned ida = icon(root, a, "A", {alpha.app})->symbolId();
    select({a});
    CopyObjects(map, root, window, scopeAllSubmaps, 0);
    // The symbol does belong to alpha, so the empty result shows that copying asks no one.
    // questionsTo() runs the pending events before it looks.
    EXPECT_TRUE(questionsTo(alpha).empty());
    EXPECT_TRUE(alive(ida));
    PasteObjects(map, other, window);
    EXPECT_EQ(count(objectsOn(other), a->objectId()), 1);
    EXPECT_EQ(count(objectsOn(root), a->objectId()), 1);
    // The busy cursor's moment passes without the window's help.
    serveAll();
    EXPECT_TRUE(errors.empty());
}

TEST_F(ClipboardAndHide, WithoutAMapEveryCommandSaysSo) {
    struct Case {
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"delete", [&] { DeleteObjects(nullptr, nullptr, window, scopeAllSubmaps, 0); }},
        {"copy", [&] { CopyObjects(nullptr, nullptr, window, scopeAllSubmaps, 0); }},
        {"paste", [&] { PasteObjects(nullptr, nullptr, window); }},
        {"hide", [&] { HideObjects(nullptr, nullptr, window, scopeAllSubmaps, 0); }},
    };
    for (const Case& c : cases) {
        // Cleared for each command, so that exactly one message is compared; otherwise the second
        // case would find two.
        errors.clear();
        c.run();
        EXPECT_EQ(errors, std::vector<std::string>{"No map currently open."}) << c.name;
    }
    // Must return quietly with neither map nor submap; no message is checked for it.
    UnhideSymbols(nullptr, nullptr);
}

TEST_F(ClipboardAndHide, HideOnThisSubmapOrEverywhereThenUnhideSubmapOrWholeMap) {
    MapObject* a = object("a");
    MapSymbol* here = icon(root, a, "A");
    // A second symbol of the same object on another submap, which separates hiding on one submap
    // from hiding everywhere.
    MapSymbol* there = icon(other, a, "A'");
    select({a});
    HideObjects(map, root, window, scopeThisSubmap, 0);
    EXPECT_EQ(warnings, std::vector<std::string>{"About to hide objects. "});
    EXPECT_TRUE(here->isHidden());
    EXPECT_FALSE(there->isHidden());

    // Selected again so that the second hide does not depend on what the first left in the
    // selection list.
    select({a});
    HideObjects(map, root, window, scopeAllSubmaps, 0);
    EXPECT_TRUE(there->isHidden());

    UnhideSymbols(map, other);
    EXPECT_FALSE(there->isHidden());
    EXPECT_TRUE(here->isHidden());
    // Hides this symbol again, so that both are hidden when the next call, with a null submap,
    // unhides across the whole map.
    HideSymbol(window, there);
    EXPECT_TRUE(there->isHidden());
    UnhideSymbols(map, nullptr);
    EXPECT_FALSE(here->isHidden());
    EXPECT_FALSE(there->isHidden());
    EXPECT_TRUE(alive(here->symbolId()));
}

TEST_F(ClipboardAndHide, HideRefusalsAndCancel) {
    MapObject* a = object("a");
    MapSymbol* s = icon(root, a, "A");
    select({});
    HideObjects(map, root, window, scopeAllSubmaps, 0);
    EXPECT_EQ(errors, std::vector<std::string>{"Cannot perform operation. Selection list empty. "});
    // The recording dialog reads this at each call, so both hides from here on are cancelled.
    warningAnswer = 2;
    select({a});
    HideObjects(map, root, window, scopeAllSubmaps, 0);
    HideSymbol(window, s);
    EXPECT_FALSE(s->isHidden());
    // Two warnings, both from the cancelled hides: the attempt with an empty selection stopped at
    // its error and asked nothing.
    EXPECT_EQ(warnings, (std::vector<std::string>{"About to hide objects. ", "About to hide symbol: A"}));
}

// The popup forms act on the popup symbol's object (or the symbol alone),
// whatever is selected.
TEST_F(ClipboardAndHide, ThePopupFormsActOnThePopupSymbol) {
    Peer& alpha = connectedApp("alpha");
    MapObject* a = object("a");
    MapObject* b = object("b");
    MapSymbol* sa = icon(root, a, "A");
    unsigned aThere = icon(other, a, "A'")->symbolId();
    MapSymbol* sb = icon(root, b, "B", {alpha.app});
    // Taken now, because the symbols are deleted below and their pointers must not be used after
    // that.
    unsigned ida = sa->symbolId(), idb = sb->symbolId();
    // With nothing selected, the popup symbol is the one source of a target for the calls that
    // pass 1.
    select({});

    window->popupSymbol_ = sa;
    HideObjects(map, root, window, scopeAllSubmaps, 1);
    EXPECT_TRUE(sa->isHidden());
    EXPECT_TRUE(map->findMapSymbol(aThere)->isHidden());
    UnhideSymbols(map, nullptr);

    DeleteObjects(map, root, window, scopeAllSubmaps, 1);
    // Neither symbol of this object has an application, so both go at once, without an answer to
    // wait for.
    EXPECT_FALSE(alive(ida));
    EXPECT_FALSE(alive(aThere));
    EXPECT_TRUE(errors.empty());

    // The one symbol, asked of its application.
    warnings.clear();
    // The symbol it pointed to has just been deleted. DeleteSymbol() is handed its symbol directly
    // and needs no popup symbol.
    window->popupSymbol_ = nullptr;
    DeleteSymbol(window, sb);
    EXPECT_EQ(warnings, std::vector<std::string>{"About to delete symbol: B"});
    std::vector<symstage::Question> q = questionsTo(alpha);
    ASSERT_EQ(q.size(), 1u);
    ASSERT_EQ(q[0].size(), 1u);
    EXPECT_EQ(q[0][0].symbol_id, idb);
    // Confirming the warning is not enough: the symbol lives until its application has answered.
    EXPECT_TRUE(alive(idb));
    answer(alpha, q[0]);
    EXPECT_FALSE(alive(idb));

    // Cancelled, nothing happens and nothing waits.
    MapObject* c = object("c");
    MapSymbol* sc = icon(root, c, "C");
    unsigned idc = sc->symbolId();
    warningAnswer = 2;
    DeleteSymbol(window, sc);
    EXPECT_TRUE(alive(idc));
    warningAnswer = 1;
    // The same symbol can be deleted right after the cancel, which shows that the cancelled
    // attempt left nothing pending on it.
    DeleteSymbol(window, sc);
    EXPECT_FALSE(alive(idc));
    EXPECT_TRUE(errors.empty());
}

// The popup's delete needs no registration of the program itself; the
// menu's delete is the program's own acceptance through that registration.
TEST_F(ClipboardAndHide, ThePopupDeleteWorksWithoutTheOwnRegistration) {
    // Takes the program out of the list without deleting its App object, which the test needs
    // again at the end.
    manager->appList()->remove(own->name());
    MapObject* a = object("a");
    MapSymbol* s = icon(root, a, "A");
    unsigned id = s->symbolId();
    select({a});
    DeleteObjects(map, root, window, scopeAllSubmaps, 0);
    // Without the registration the menu's delete leaves the symbol in place, though it is selected
    // and has no application that could refuse.
    EXPECT_TRUE(alive(id));
    DeleteSymbol(window, s);
    EXPECT_FALSE(alive(id));
    // Put back because TearDown removes it from the list by name before freeing it.
    manager->appList()->add(own);
}

}  // namespace
