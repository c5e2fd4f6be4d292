// A submap window on the recording fakes: a real Motif view container under
// the test's shell, a map, its submap, view node, display shell and symbols
// built by the fakes' constructors with records of the fixture's own (the
// model's inline accessors read them), and handlers for the rest, so every
// other call the window makes stays in the call log.
#pragma once

#include "qzguitest.h"

#include <Xm/Form.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "StandInMap.h"
#include "classes/DisplayShell.h"
#include "classes/ViewNode.h"
#include "classes/ZrInterface.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "qzguitest_fakes.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace submapfix {

template <class T>
T* self(const void* p) {
    return const_cast<T*>(static_cast<const T*>(p));
}

class TestMap : public Map {
public:
    TestMap() : Map(nullptr) {}
    long snapshotTime() override { return 0; }
};

// A framework container that records what the window asks of it.
class TestView : public ZrInterface {
public:
    void raise() override { ++raises; }
    void setVisible(bool visible) override { visibility.push_back(visible); }
    int raises = 0;
    std::vector<bool> visibility;
};

class SubmapFixture : public qzgui::GuiTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Forgets the log and puts the handlers back.
    void clearLog();
    // Handlers on the model's and the framework's accessors.
    void installModel();

    // A symbol of an object on the submap, known to the map widget's
    // user-data lookup under handle.
    IconSymbol* addSymbol(const std::string& label, int handle, MapObject* object = nullptr);
    MapObject* addObject();
    Submap* addSubmap(const std::string& name);
    // The name in the submap's record, the label in the symbol's.
    void setName(Submap* submap, const std::string& name);
    void setLabel(MapSymbol* symbol, const std::string& label);
    ViewNode* addNode(Submap* submap, ViewNode* parent);
    // Puts the objects into the map's selection list.
    void selectObjects(const std::vector<MapObject*>& objects);

    // Opens the window as the model does.
    void openWindow();
    Widget mapWidget() const { return window->mainWin()->mapWidget(); }
    // The calls of name in the log since the last clear.
    size_t count(const std::string& name) const { return qzfake::callsTo(name).size(); }

    // True in the program that links the real map drawing widget.
    bool realMap = false;
    Widget viewForm = nullptr;
    TestView view;
    TestMap* map = nullptr;
    Atlas* atlasObject = nullptr;
    Submap* submap = nullptr;
    ViewNode* node = nullptr;
    DisplayShell* shell = nullptr;
    SubmapWin* window = nullptr;
    std::map<const void*, std::string> names;    // submaps' names, symbols' labels
    std::vector<std::unique_ptr<submapinfo>> submapRecords;
    std::vector<std::unique_ptr<syminfo>> symbolRecords;
    std::vector<std::unique_ptr<objinfo>> objectRecords;
    std::map<int, void*> userData;               // map handle -> symbol
    std::vector<std::unique_ptr<IconSymbol>> symbols;
    std::vector<std::unique_ptr<MapObject>> objects;
    std::vector<Submap*> submaps;
    std::vector<ViewNode*> nodes;
};

}  // namespace submapfix
