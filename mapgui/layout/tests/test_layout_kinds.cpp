// The layout kinds as the model drives them, against the model's recording
// fakes with a small stand-in model behind them: sequences rebuilt when a map
// opens, drops placed through the kind's predecessor, star centres swapped,
// backbone calls to the window, new symbols handed to the model's batched
// layout, and each kind's layout of a small submap.
#include <gtest/gtest.h>

#include <algorithm>

#include "MiniModel.h"
#include "layout/CircleSubmap.h"
#include "layout/GraphSubmap.h"
#include "layout/RowSubmap.h"

using minimodel::Model;

namespace {

// Writes one line of id, x and y per symbol in list order, so a single expected string checks the
// order of the list as well as the coordinates. Symbol 1 at (100, 200) comes out as "1 100 200".
std::string positions(const std::vector<MapSymbol*>& list) {
    std::string out;
    for (MapSymbol* s : list)
        out += std::to_string(s->record_->symbolId) + " " + std::to_string(s->record_->x) + " " +
               std::to_string(s->record_->y) + "\n";
    return out;
}

std::vector<unsigned int> ids(const std::vector<MapSymbol*>& list) {
    std::vector<unsigned int> out;
    for (MapSymbol* s : list) out.push_back(s->record_->symbolId);
    return out;
}

// Every sequence symbol stores the previous one (the first none).
void expectLinked(Submap* submap) {
    unsigned int previous = 0;
    for (MapSymbol* s : Model::list(submap->placedSymbols_)) {
        // Symbols placed in some other way, such as a star centre, are passed over without
        // touching previous, so the ring symbols on either side of one must still point at each
        // other.
        if (s->record_->placementType != placementSequence) continue;
        EXPECT_EQ(s->record_->predecessorId, previous) << s->record_->symbolId;
        previous = s->record_->symbolId;
    }
}

// Looks for an exact match of the whole message. The recorded text carries its own quotation
// marks, so they are added here, and format strings are recorded unexpanded: a caller asks for
// "0x%x", not for the number.
bool logged(const std::string& text) {
    std::vector<std::string> m = Model::messages();
    return std::find(m.begin(), m.end(), "\"" + text + "\"") != m.end();
}

TEST(LayoutKinds, ALoopOfPredecessorsIsBrokenAtOpen) {
    Model m;
    // attach hands the same pointer back, and the test deletes the submap itself while the model
    // is still in scope.
    RingSubmap* ring = m.attach(new RingSubmap(m.map, m.record(layoutRing)));
    // The last number is the predecessor's id. Symbols 1 and 2 name each other, so neither can
    // start the sequence and following the ids would never end.
    m.icon(ring, 1, placementSequence, true, 0, 0, 2);
    m.icon(ring, 2, placementSequence, true, 0, 0, 1);
    ring->construct();
    EXPECT_EQ(qzfake::callsTo("Submap::construct").size(), 1u);
    EXPECT_TRUE(logged("SeqSubmap::createSequence: Loop detected; continuing..."));
    // Both symbols must survive the breaking of the loop. Which of them comes first is left open;
    // what counts is that the stored ids match the resulting order.
    EXPECT_EQ(ids(Model::list(ring->placedSymbols_)).size(), 2u);
    expectLinked(ring);
    delete ring;
}

TEST(LayoutKinds, MissingPredecessorsGoToTheHeadOrTheEnd) {
    Model m;
    RowSubmap* row = m.attach(new RowSubmap(m.map, m.record(layoutRow)));
    RowSubmap* other = m.attach(new RowSubmap(m.map, m.record(layoutRow)));
    m.icon(other, 50, placementSequence, true);
    m.icon(row, 1, placementSequence, true, 0, 0, 0);
    m.icon(row, 2, placementSequence, true, 0, 0, 1);
    m.icon(row, 3, placementSequence, true, 0, 0, 99);  // no such symbol
    m.icon(row, 4, placementSequence, true, 0, 0, 50);  // on another submap
    m.icon(row, 5, placementSequence, true, 0, 0, 2);
    row->construct();
    // Symbols 1, 2 and 5 form the chain 0, 1, 2. Symbol 3 names an id found nowhere and goes to
    // the head, even before symbol 1, which has no predecessor. Symbol 4 names one that exists on
    // the other submap and goes to the end.
    EXPECT_EQ(ids(Model::list(row->placedSymbols_)), (std::vector<unsigned int>{3, 1, 2, 5, 4}));
    EXPECT_TRUE(logged("Submap::createSequence: No predecessor."));
    expectLinked(row);
    delete row;
    delete other;
}

TEST(LayoutKinds, RemovingFromTheMiddleRelinksTheSequence) {
    Model m;
    RowSubmap* row = m.attach(new RowSubmap(m.map, m.record(layoutRow)));
    IconSymbol* p = m.icon(row, 1, placementSequence, true);
    IconSymbol* q = m.icon(row, 2, placementSequence, true, 0, 0, 1);
    IconSymbol* r = m.icon(row, 3, placementSequence, true, 0, 0, 2);
    // The icons are made with ids alone; relinking first puts the submap in a consistent state, so
    // that the removal below has a proper chain to close.
    row->relinkSequence();
    EXPECT_EQ(row->removeSymbolFromSubmap(q), 0);
    // Closing the gap has to update both forms of the link, the stored id and the pointer. If one
    // were left behind, symbol 3 would still refer to the symbol that was taken out.
    EXPECT_EQ(r->record_->predecessorId, 1u);
    EXPECT_EQ(r->predecessor_, p);
    EXPECT_EQ(ids(Model::list(row->placedSymbols_)), (std::vector<unsigned int>{1, 3}));
    EXPECT_EQ(q->record_->predecessorId, 1u);  // its own record keeps its place
    EXPECT_EQ(qzfake::callsTo("Submap::removeSymbolFromSubmap").size(), 1u);
    EXPECT_EQ(row->removeSequenceSymbol(nullptr, 1), -1);
    EXPECT_TRUE(logged("SeqSubmap::removeSequenceSymbol: No symbol."));
    delete row;
}

TEST(LayoutKinds, ARowLayoutMergesAndPlacesTheHoldingArea) {
    Model m;
    RowSubmap* row = m.attach(new RowSubmap(m.map, m.record(layoutRow)));
    EXPECT_EQ(row->radius_, 25);  // the atlas spacing
    EXPECT_EQ(row->labelSpace, 37);
    for (unsigned int i = 1; i <= 7; i++) m.icon(row, i, placementNone, false);
    IconSymbol* star = m.icon(row, 8, placementStarCenter, false);
    // With no sort order the rows keep the order in which the symbols were made, which the
    // expected positions below rely on.
    row->record_->busLastX = sortByNone;
    EXPECT_EQ(row->doLayout(), 0);
    EXPECT_TRUE(logged("SeqSubmap::mergeSequence: Star center found."));
    // A row has no centre, so the star centre is reported and left out of the sequence, yet it
    // must not stay in the holding area either.
    EXPECT_FALSE(row->placedSymbols_->isIn(star));
    EXPECT_TRUE(row->holdingArea_->isEmpty());
    EXPECT_EQ(positions(Model::list(row->placedSymbols_)),
              "1 100 100\n2 200 100\n3 300 100\n4 100 200\n5 200 200\n6 300 200\n7 100 300\n");
    expectLinked(row);
    // Three columns at x 100, 200 and 300 take seven symbols as rows of 3, 3 and 1, hence three
    // rows.
    EXPECT_EQ(row->record_->busNumRows, 3);
    EXPECT_EQ(row->record_->busRowWidth, 350);
    // Without a window nothing moves.
    row->window_ = nullptr;
    row->doRowLayout();
    EXPECT_TRUE(logged("BaseRowSubmap::doRowLayout: No submap window."));
    EXPECT_EQ(row->record_->busNumRows, 3);
    delete row;
}

TEST(LayoutKinds, SortingByLabelStopsTheSerpentine) {
    Model m;
    BusSubmap* bus = m.attach(new BusSubmap(m.map, m.record(layoutBus)));
    EXPECT_EQ(bus->alternateDirection, 1);
    EXPECT_EQ(bus->dropLength, 12);
    const char* labels[] = {"delta", "Alpha", "charlie", "bravo"};
    for (unsigned int i = 0; i < 4; i++) m.icon(bus, i + 1, placementNone, false, 0, 0, 0, labels[i]);
    bus->record_->busLastX = 42;  // unknown: the labels (Alpha, bravo, charlie, delta)
    bus->doLayout();
    // The unknown order is also replaced in the record, so it does not stay at 42 for the next
    // reader.
    EXPECT_EQ(bus->record_->busLastX, 0);
    EXPECT_EQ(bus->alternateDirection, 0);
    // The list keeps the order 1 to 4 while the coordinates follow the labels: Alpha (2), bravo
    // (4) and charlie (3) fill the first row, and delta (1) starts the second row at the left
    // edge.
    EXPECT_EQ(positions(Model::list(bus->placedSymbols_)), "1 100 200\n2 100 100\n3 300 100\n4 200 100\n");
    bus->setSortOrder(sortByNone);
    // Changing the order stores the record once and asks the model once for a new layout. That
    // request is merely recorded here, so the test runs the layout itself afterwards.
    EXPECT_EQ(qzfake::callsTo("Submap::relayout").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("Submap::write").size(), 1u);
    bus->doLayout();
    EXPECT_EQ(bus->alternateDirection, 0);  // until the map is opened again
    delete bus;
}

TEST(LayoutKinds, StatusesSortByTheirTextsAndUnhiddenSymbolsReturnToTheirPlace) {
    Model m;
    RowSubmap* row = m.attach(new RowSubmap(m.map, m.record(layoutRow)));
    unsigned int statuses[] = {1, 4, 2, 3};  // Unknown, Critical, Normal, Marginal
    for (unsigned int i = 0; i < 4; i++) m.icon(row, i + 1, placementNone, false)->record_->status = statuses[i];
    row->record_->busLastX = sortByStatus;
    row->doLayout();
    // Critical, Marginal, Normal, Unknown: by the text, not by severity.
    EXPECT_EQ(positions(Model::list(row->placedSymbols_)), "1 100 200\n2 100 100\n3 300 100\n4 200 100\n");
    // Hidden and shown again, a symbol leaves the sequence and the next
    // layout puts it back after its old predecessor.
    row->record_->busLastX = sortByNone;
    // Index 1 is symbol 2, because the sort moved the coordinates and not the list.
    MapSymbol* second = Model::list(row->placedSymbols_)[1];
    second->record_->state |= symbolHidden;
    row->hideSymbol(second);
    // Hiding leaves the symbol in the placed list; it is the unhiding that moves it to the holding
    // area.
    EXPECT_TRUE(row->placedSymbols_->isIn(second));
    // The flag is cleared before unhideSymbol is called, as the model would have done. The cast
    // makes the complement an unsigned mask.
    second->record_->state &= ~static_cast<unsigned>(symbolHidden);
    row->unhideSymbol(second);
    EXPECT_TRUE(row->holdingArea_->isIn(second));
    EXPECT_EQ(ids(Model::list(row->placedSymbols_)), (std::vector<unsigned int>{1, 3, 4}));
    row->doLayout();
    // Symbol 2 kept its own predecessor id of 1 while it was out of the sequence, and that id
    // brings it back between 1 and 3 instead of at the end.
    EXPECT_EQ(ids(Model::list(row->placedSymbols_)), (std::vector<unsigned int>{1, 2, 3, 4}));
    expectLinked(row);
    delete row;
}

TEST(LayoutKinds, ANewBusGetsOneRowOfFiveColumns) {
    Model m;
    m.useApplicationForm();
    // This constructor takes no record and builds its own, so the values checked below are the
    // defaults it fills in.
    BusSubmap* bus = new BusSubmap(m.map, nullptr, nullptr, policyShared, 0, "b", layoutBus, 0);
    submapinfo* r = bus->record_;
    EXPECT_EQ(r->busNumRows, 1);
    EXPECT_EQ(r->busUpperX, 25);
    // The top leaves room for the spacing and the label space, 25 + 37 = 62. The row height adds
    // the drop length and the label space to 50: 12 + 50 + 37 = 99.
    EXPECT_EQ(r->busUpperY, 25 + 37);
    EXPECT_EQ(r->busRowWidth, 22 * 25);
    EXPECT_EQ(r->busRowHeight, 12 + 50 + 37);
    EXPECT_EQ(r->busLastX, sortByNone);
    // The new record is stored once, from within the constructor.
    EXPECT_EQ(qzfake::callsTo("Submap::write").size(), 1u);
    EXPECT_EQ(bus->minLabelRadius, 15);
    delete bus;
    // A ring made for an application starts with its circle.
    RingSubmap* ring = new RingSubmap(m.map, nullptr, nullptr, policyShared, 0, "r", layoutRing, 0);
    EXPECT_EQ(ring->record_->circleRadius, 125);
    EXPECT_EQ(ring->record_->circleCenterX, 187);
    delete ring;
}

TEST(LayoutKinds, BackboneCallsReachTheWindow) {
    Model m;
    BusSubmap* bus = m.attach(new BusSubmap(m.map, m.record(layoutBus)));
    submapinfo* r = bus->record_;
    r->busUpperX = 25;
    r->busUpperY = 63;
    r->busRowWidth = 350;
    r->busRowHeight = 100;
    r->busNumRows = 3;
    // The returns are queued: the first add yields a value that is negative as an int, the second
    // a usable handle. The cast is there because the first literal does not fit an int.
    qzfake::returns<int>("SubmapWin::addBusBackbone", static_cast<int>(0x80000001));
    qzfake::returns<int>("SubmapWin::addBusBackbone", 0x10000001);
    bus->positionBackboneSymbol();
    EXPECT_TRUE(logged("BusSubmap::positionBackboneSymbol: Symbol ERROR 0x%x."));
    // A failed add must leave the handle at 0, since 0 is what makes the next call add again
    // instead of updating a backbone that does not exist.
    EXPECT_EQ(bus->busHandle, 0u);
    bus->positionBackboneSymbol();
    EXPECT_EQ(bus->busHandle, 0x10000001u);
    // With a handle in place the third call goes to setBusBackbone, so the number of adds stays at
    // two.
    bus->positionBackboneSymbol();
    std::vector<qzfake::Call> adds = qzfake::callsTo("SubmapWin::addBusBackbone");
    ASSERT_EQ(adds.size(), 2u);
    // The row height is recorded with six decimals because it is passed as a floating-point value.
    // The 375 equals the left edge plus the row width, 25 + 350.
    EXPECT_EQ(adds[1].args, (std::vector<std::string>{"25", "63", "350", "100.000000", "3", "375", "null"}));
    std::vector<qzfake::Call> sets = qzfake::callsTo("SubmapWin::setBusBackbone");
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].args[0], std::to_string(0x10000001));
    EXPECT_TRUE(bus->hasBackbone());
    // The window's handle travels in a pointer type, so it is compared as a number and must not be
    // dereferenced.
    EXPECT_EQ(reinterpret_cast<unsigned long>(bus->backboneSymbol()), 0x10000001u);
    bus->clearBackbone();
    EXPECT_EQ(bus->busHandle, 0u);
    delete bus;

    RingSubmap* ring = m.attach(new RingSubmap(m.map, m.record(layoutRing)));
    ring->record_->circleRadius = 125;
    ring->record_->circleCenterX = 165;
    ring->record_->circleCenterY = 165;
    qzfake::returns<int>("SubmapWin::addRingBackbone", 0x10000002);
    ring->positionBackboneSymbol();
    ring->positionBackboneSymbol();
    std::vector<qzfake::Call> rings = qzfake::callsTo("SubmapWin::addRingBackbone");
    ASSERT_EQ(rings.size(), 1u);
    // The centre is passed on as it stands, while the radius given to the window is 75, which is
    // 50 less than the record's 125.
    EXPECT_EQ(rings[0].args, (std::vector<std::string>{"165", "165", "75", "null"}));
    EXPECT_EQ(qzfake::callsTo("SubmapWin::setRingBackbone").size(), 1u);
    delete ring;
}

TEST(LayoutKinds, NewSymbolsWaitForTheModelsBatchedLayout) {
    Model m;
    BusSubmap* bus = m.attach(new BusSubmap(m.map, m.record(layoutBus)));
    for (unsigned int i = 1; i <= 3; i++) bus->addSymbol(m.icon(bus, i, placementNone, false));
    // Each goes to the model's one layout entry, which defers to the end of
    // a batch; the kind lays out nothing by itself.
    EXPECT_EQ(qzfake::callsTo("Submap::layout").size(), 3u);
    // While automatic layout is on, the kind handles the new symbol itself and does not fall back
    // on the base class's addSymbol.
    EXPECT_EQ(qzfake::callsTo("Submap::addSymbol").size(), 0u);
    for (MapSymbol* s : Model::list(bus->holdingArea_)) EXPECT_EQ(s->record_->x, 0);
    EXPECT_EQ(qzfake::callsTo("Submap::propagateStatus").size(), 3u);  // status 0 is not normal
    // With the layout flag off the same call goes to the base class instead, which the count of
    // one below shows.
    bus->record_->state &= ~static_cast<unsigned>(submapLayoutOn);
    bus->addSymbol(m.icon(bus, 4, placementNone, false));
    EXPECT_EQ(qzfake::callsTo("Submap::addSymbol").size(), 1u);
    delete bus;
}

TEST(LayoutKinds, DropsJoinTheSequenceWhereThePredecessorSays) {
    Model m;
    // The false turns automatic layout off in the record. Calling doLayout directly still places
    // the three symbols, the first of them at x 100, so a drop at x 40 lies to its left.
    RowSubmap* row = m.attach(new RowSubmap(m.map, m.record(layoutRow, false)));
    for (unsigned int i = 1; i <= 3; i++) m.icon(row, i, placementNone, false);
    row->doLayout();
    // Layout off: a symbol dropped left of the first joins at the head and
    // stays where it was dropped.
    IconSymbol* dropped = m.icon(row, 9, placementCoords, false, 40, 100);
    EXPECT_EQ(row->placeSymbolByCoords(dropped), 0);
    EXPECT_EQ(ids(Model::list(row->placedSymbols_)), (std::vector<unsigned int>{9, 1, 2, 3}));
    EXPECT_EQ(dropped->record_->placementType, placementSequence);
    EXPECT_EQ(dropped->record_->x, 40);
    // The former first symbol must now name the dropped one, or the order would be lost when the
    // sequence is rebuilt from the stored ids.
    EXPECT_EQ(Model::list(row->placedSymbols_)[1]->record_->predecessorId, 9u);
    EXPECT_EQ(qzfake::callsTo("IconSymbol::positionSymbolOnWindow").size(), 1u);
    EXPECT_EQ(row->placeSymbolByCoords(nullptr), -1);
    // A symbol that carries no coordinates gives no position to derive a predecessor from, so it
    // is refused just as a null one is.
    EXPECT_EQ(row->placeSymbolByCoords(m.icon(row, 10, placementNone, false)), -1);
    EXPECT_TRUE(logged("SeqSubmap::placeSymbolByCoords: Not coordinate position."));

    // On a ring, a symbol dragged to the upper left beyond the last symbol
    // becomes the first at the next layout.
    RingSubmap* ring = m.attach(new RingSubmap(m.map, m.record(layoutRing)));
    for (unsigned int i = 21; i <= 24; i++) m.icon(ring, i, placementNone, false);
    ring->doLayout();
    EXPECT_EQ(ring->record_->circleCenterX, 165);
    EXPECT_EQ(ring->record_->circleCenterY, 165);
    MapSymbol* moved = Model::list(ring->placedSymbols_)[1];
    // With the centre at (165, 165), the point (60, 60) lies to the upper left. The placement type
    // must say coordinates, or the next layout would use the old predecessor.
    moved->record_->x = 60;
    moved->record_->y = 60;
    moved->record_->placementType = placementCoords;
    ring->unplaceSymbol(moved);
    EXPECT_TRUE(ring->holdingArea_->isIn(moved));
    ring->doLayout();
    EXPECT_EQ(ids(Model::list(ring->placedSymbols_)), (std::vector<unsigned int>{22, 21, 23, 24}));
    expectLinked(ring);
    delete row;
    delete ring;
}

TEST(LayoutKinds, ASecondStarCentreSendsTheFirstBackToTheRing) {
    Model m;
    StarSubmap* star = m.attach(new StarSubmap(m.map, m.record(layoutStar)));
    std::vector<IconSymbol*> s;
    for (unsigned int i = 1; i <= 4; i++) s.push_back(m.icon(star, i, placementNone, false));
    star->doLayout();
    // The model brings the chosen symbol back through the layout entry.
    auto relayout = [&] {
        // The order matters: symbols placed by coordinates are dealt with first, and the layout
        // then positions the whole sequence.
        star->placeSymbolsByCoords();
        star->doLayout();
    };
    // Choosing a centre does not finish the change. It updates the symbol, puts it in the holding
    // area and requests a layout; starCenterSymbol is checked after that layout has run.
    EXPECT_EQ(star->starCenter(s[0]), 0);
    EXPECT_EQ(qzfake::callsTo("Submap::relayout").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("IconSymbol::updateSubmapWithSymbol").size(), 1u);
    EXPECT_TRUE(star->holdingArea_->isIn(s[0]));
    relayout();
    EXPECT_EQ(star->starCenterSymbol, s[0]);
    EXPECT_EQ(s[0]->record_->placementType, placementStarCenter);
    EXPECT_TRUE(s[0]->record_->state & symbolStarCenter);
    EXPECT_EQ(s[0]->record_->x, star->record_->circleCenterX);
    EXPECT_EQ(s[0]->record_->y, star->record_->circleCenterY);
    EXPECT_EQ(star->starCenter(s[1]), 0);
    relayout();
    EXPECT_EQ(star->starCenterSymbol, s[1]);
    EXPECT_FALSE(s[0]->record_->state & symbolStarCenter);
    std::vector<MapSymbol*> ring;
    for (MapSymbol* x : Model::list(star->placedSymbols_))
        if (x->record_->placementType == placementSequence) ring.push_back(x);
    // The old centre rejoins at the end of the ring and does not return to its first place: 1 was
    // ahead of 3 and 4 and now follows them. The new centre is in the placed list too, hence the
    // filter by placement type.
    EXPECT_EQ(ids(ring), (std::vector<unsigned int>{3, 4, 1}));
    expectLinked(star);
    // The present centre again: nothing.
    m.clearLog();
    EXPECT_EQ(star->starCenter(s[1]), 0);
    EXPECT_TRUE(qzfake::callsTo("IconSymbol::updateSubmapWithSymbol").empty());
    m.readOnly = true;
    EXPECT_EQ(star->starCenter(s[2]), -1);
    EXPECT_TRUE(logged("StarSubmap::starCenter: Map not read-write."));
    delete star;
}

TEST(LayoutKinds, GraphKindsPlaceFromTheirConnections) {
    Model m;
    MeshSubmap* mesh = m.attach(new MeshSubmap(m.map, m.record(layoutPointToPoint)));
    std::vector<IconSymbol*> v;
    for (unsigned int i = 0; i < 4; i++) v.push_back(m.icon(mesh, i, placementNone, false));
    // The modulus closes the square: 0-1, 1-2, 2-3 and 3-0.
    for (int i = 0; i < 4; i++) m.conn(mesh, v[i], v[(i + 1) % 4]);
    m.conn(mesh, v[0], v[1]);  // a second connection adds nothing
    mesh->doLayout();
    EXPECT_EQ(positions(Model::list(mesh->placedSymbols_)), "0 166 45\n1 181 175\n2 45 252\n3 46 97\n");
    // Graph kinds keep no sequence, so their symbols end up placed by coordinates and carry no
    // order.
    for (IconSymbol* s : v) EXPECT_EQ(s->record_->placementType, placementCoords);
    delete mesh;

    ConnSubmap* pairs = m.attach(new ConnSubmap(m.map, m.record(layoutMetaConn)));
    IconSymbol* p = m.icon(pairs, 1, placementNone, false);
    IconSymbol* q = m.icon(pairs, 2, placementNone, false);
    IconSymbol* r = m.icon(pairs, 3, placementNone, false);
    m.conn(pairs, p, q);
    m.conn(pairs, q, r);
    pairs->doLayout();
    // The first connection puts 1 and 2 on one line. For the second, 2 already has its place and
    // keeps it, so 3 takes the left end of the next line, 60 further down.
    EXPECT_EQ(positions(Model::list(pairs->placedSymbols_)), "1 45 45\n2 225 45\n3 45 105\n");
    EXPECT_TRUE(r->record_->state & symbolEndpointPlaced);
    delete pairs;

    TreeSubmap* tree = m.attach(new TreeSubmap(m.map, m.record(layoutTree)));
    IconSymbol* a = m.icon(tree, 1, placementNone, false);
    IconSymbol* b = m.icon(tree, 2, placementNone, false);
    IconSymbol* hidden = m.icon(tree, 3, placementCoords, true, 7, 7);
    hidden->record_->state |= symbolHidden;
    m.conn(tree, a, b);
    m.conn(tree, hidden, a);
    tree->doLayout();
    // The hidden symbol keeps its coordinates and does not count as a parent although it is
    // connected to 1. So 1 is the root at the top and 2 lies 55 below it.
    EXPECT_EQ(positions(Model::list(tree->placedSymbols_)), "3 7 7\n1 200 0\n2 200 55\n");
    delete tree;
}

}  // namespace
