// The framework's windows together: the program's display opened as its main
// opens it (class "QZw", app-defaults from a directory of these tests), the
// base object and the display shell on it, and the fixture map opened so
// that its home submap shows in the main window's view area. The
// application server is the program's own (no application connects); menus
// and dialogs are the recording fakes; the menu-bar manager exists.
#pragma once

#include <gtest/gtest.h>

#include <X11/Intrinsic.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "FixtureMap.h"
#include "qzguitest.h"
#include "qzguitest_fakes.h"

class AppManager;
class DisplayShell;
class MainWindow;
class MapSymbol;
class NavTree;
class Shell;
class Submap;
class ViewArea;
class ViewNode;
class ViewScrolledBox;

namespace windowstage {

class WindowStage : public qzgui::GuiTest {
protected:
    // The directory under appdefaults/ whose "QZw" the program reads.
    virtual const char* appDefaults() const { return "defaults"; }
    void SetUp() override;
    void TearDown() override;

    // The home submap shown as the map's opening shows it; waits for the
    // main shell to be viewable.
    void openHome();
    // Double clicks the symbol in its submap's window and waits until the
    // child submap is shown; false when it never was.
    bool openBySymbol(MapSymbol* symbol);
    // Opens A, A1 and A2 in the main view area as double clicks ask for
    // them, coming back to A through the ancestors strip between them; ends
    // on A with A1 and A2 not shown.
    void walkThroughA();
    // Waits until the submap is shown in a realized drawing.
    bool waitShown(Submap* submap);
    // Opens the symbol's child submap in the view area of the symbol's
    // window, as a double click in that window asks for it.
    bool openInView(MapSymbol* symbol);
    // The symbol's centre in root coordinates; false without an icon.
    bool symbolCentre(MapSymbol* symbol, int* x, int* y);
    Widget mapWidgetOf(Submap* submap) const;

    ViewNode* nodeOf(Submap* submap) const;
    ViewArea* mainArea() const;
    // The names of the nodes whose icons the strip has managed, in order.
    static std::vector<std::string> stripNames(ViewScrolledBox* strip);
    // The node's icon in the strip, or null.
    static Widget iconIn(ViewScrolledBox* strip, ViewNode* node);
    // Clicks the node's icon in the strip and waits until the area shows it.
    bool selectIn(ViewScrolledBox* strip, ViewNode* node, ViewArea* area);
    // The top-level shell widget holding a framework window's widget.
    static Widget topOf(Widget w);
    static std::string titleOf(Widget top);
    // The top-level shells of the program's display that are realized and mapped.
    std::vector<Widget> mappedShells() const;
    int count(const std::string& name) const { return static_cast<int>(qzfake::callsTo(name).size()); }

    // XTest input from a connection of its own, sent once a drag loop holds
    // the pointer (the loop runs in the test's thread): button 0 is a motion;
    // kAwaitDragOutline waits until the screen around the step's point
    // changes: the outline a drag loop draws where the pointer went.
    static constexpr int kAwaitDragOutline = -1;
    struct HandStep {
        int button;
        bool press;
        int x, y;
    };
    void handAfterGrab(std::vector<HandStep> steps, std::atomic<bool>* started = nullptr);
    // Presses the button at the point and moves a little, so that a box or
    // map drawing starts its drag; the hand then finishes it. Pumps until
    // done holds (true) or the time is up. A box widget given tells the hand
    // when its drag has started (its drag callback).
    bool dragFrom(int x, int y, int button, std::vector<HandStep> rest, const std::function<bool()>& done,
                  Widget box = nullptr);

    fixturemap::FixtureMap m;
    AppManager* manager = nullptr;
    DisplayShell* ds = nullptr;
    Display* programDisplay = nullptr;

private:
    std::thread hand_;
    std::atomic<bool> dragStarted_{false};
    std::atomic<bool> pressSent_{true};
    std::atomic<bool> handDone_{true};
    std::atomic<bool> outlineMissed_{false};
    std::set<Widget> watched_;
    std::vector<char*> argv_;
    int argc_ = 0;
};

}  // namespace windowstage
