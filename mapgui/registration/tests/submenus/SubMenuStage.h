// The view sub-menus over the program's framework windows and the fixture
// map (real model, real object and map databases): the home submap shown in
// the main window's view area, a row submap R beside the fixture's submaps,
// a menu bar of the test's own to hang the pull-downs in, and applications
// whose event senders are the recording fakes.
#pragma once

#include "WindowStage.h"

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

class App;
class Atlas;
class Map;
class Main_win;
class MapObject;
class MapSymbol;
class Submap;
struct OnOffToggles;
struct ToggleSet;

namespace submenustage {

typedef Widget (*Creator)(Widget parent, Widget* cascade, const char* label, Main_win* window);

// One event 40 as the fake sender saw it.
struct Event40 {
    const void* app = nullptr;
    std::string submapName;
    unsigned long submapId = 0;
    int layoutOn = -1;
};

class SubMenuStage : public windowstage::WindowStage {
protected:
    void SetUp() override;
    void TearDown() override;

    // A pull-down made by the creator in the test's menu bar; its record is
    // freed with it, as the menu manager frees it. Every toggle counts the
    // value-changed callbacks it runs in `valueChanges`.
    Widget build(Creator creator, const char* label, Main_win* window, Widget* cascade = nullptr);
    // The cascade's cascading callbacks, as an opening runs them.
    static void open(Widget cascade);
    // The operator's choice: flips the toggle, running its callbacks.
    static void choose(Widget toggle);
    static bool isSet(Widget toggle);
    static bool isSensitive(Widget toggle);
    static OnOffToggles* pairOf(Widget pane);
    static ToggleSet* setOf(Widget pane);

    // Shows R in the main view area; its window, or null.
    Main_win* showRows();
    // The window shown in the main view area now.
    Main_win* shownWindow() const;
    // A registered application with that interest in event 40.
    App* addApp(const char* name, int interest);
    // Every event 40 the fake sender is given goes to `events` (again after
    // the call log was cleared).
    void recordEvents();
    // The stored flags of the submap's record as the map database holds
    // them now; 0 when it holds no such record.
    unsigned int storedState(Submap* submap);
    // The texts the error box was asked to show, in order.
    static std::vector<std::string> errorTexts();

    Main_win* rootWin = nullptr;
    Widget bar = nullptr;
    MapObject* objR = nullptr;
    MapSymbol* symR = nullptr;
    Submap* rows = nullptr;
    std::vector<Event40> events;
    int valueChanges = 0;

private:
    std::vector<App*> apps_;
};

// The view shows no submap for the scope of the object: with `mapToo` the
// map is still found through the atlas, otherwise there is none.
class NoSubmap {
public:
    NoSubmap(Main_win* window, fixturemap::FixtureMap& m, bool mapToo);
    ~NoSubmap();
    NoSubmap(const NoSubmap&) = delete;
    NoSubmap& operator=(const NoSubmap&) = delete;

private:
    Main_win* window_;
    fixturemap::FixtureMap& m_;
    void* saved_;
    Atlas* savedAtlas_;
    Map* savedMap_;
};

// For the scope of the object the fixture map is the atlas's current map,
// as the program's open map is.
class MapInAtlas {
public:
    explicit MapInAtlas(fixturemap::FixtureMap& m);
    ~MapInAtlas();
    MapInAtlas(const MapInAtlas&) = delete;
    MapInAtlas& operator=(const MapInAtlas&) = delete;

private:
    fixturemap::FixtureMap& m_;
    Atlas* savedAtlas_;
    Map* savedMap_;
};

// Map and submap state words restored at the end of the scope.
class KeepState {
public:
    KeepState(fixturemap::FixtureMap& m, std::vector<Submap*> submaps);
    ~KeepState();
    KeepState(const KeepState&) = delete;
    KeepState& operator=(const KeepState&) = delete;

private:
    fixturemap::FixtureMap& m_;
    unsigned int mapState_;
    std::vector<std::pair<Submap*, unsigned int>> submaps_;
};

}  // namespace submenustage
