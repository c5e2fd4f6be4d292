// A fixture map built through the real model (root -> A -> A1, A2; B) on the
// real object and map databases, a private X server, and the display shell
// as a recording fake carrying the framework resources read for the screen.
// The icon strips and the tree manager are fakes; a strip icon is made here
// as the strips make theirs: a box widget whose first child is a map widget
// holding the node's icon.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <string>
#include <vector>

#include "classes/DisplayShell.h"
#include "classes/EuiResources.h"
#include "classes/MainWindow.h"
#include "classes/NavTree.h"
#include "classes/NavTreeMgr.h"
#include "classes/ViewBoxes.h"
#include "classes/ViewNode.h"
#include "layout/MapDb.h"
#include "mapwidget/MapWidgetP.h"
#include "model/Atlas.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "model/SymbolClass.h"
#include "model/SymbolType.h"
#include "model/tests/AppStage.h"
#include "../integration/FixtureMap.h"
#include "objdb_setup.h"
#include "qzguitest.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "widgets/Qzmap.h"
#include "widgets/XzrBox.h"

namespace nodetest {

constexpr int kFirstIcon = 0x40000001;

using fixturemap::TestMap;

// The map widget's record of a map widget's first icon.
inline IconC* iconOf(Widget map) { return map != nullptr ? mwIconFor(mapOf(map), kFirstIcon) : nullptr; }
inline IconShape* shapeOf(Widget map, int shape) {
    if (shape < 0) return mapOf(map)->map.builtinShapes[-shape - 1];
    return QzmapClassRec.map_class.shapes[shape];
}
inline std::string iconLabel(Widget map) {
    IconC* ic = iconOf(map);
    return ic != nullptr && ic->label != nullptr ? ic->label : "";
}
inline Pixel statusColourOf(Widget box) {
    Pixel p = 0;
    XtVaGetValues(box, "statusColor", &p, nullptr);
    return p;
}

// The push button of the box's node menu with that label, or null.
inline Widget menuItem(Widget box, const char* label) {
    Widget menu = nullptr;
    XtVaGetValues(box, "boxMenu", &menu, nullptr);
    if (menu == nullptr) return nullptr;
    WidgetList kids = nullptr;
    Cardinal n = 0;
    XtVaGetValues(menu, XmNchildren, &kids, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; ++i)
        if (strcmp(XtName(kids[i]), label) == 0) return kids[i];
    return nullptr;
}
inline bool itemSensitive(Widget box, const char* label) {
    Widget item = menuItem(box, label);
    return item != nullptr && XtIsSensitive(item);
}

inline int countOf(const std::string& name) { return static_cast<int>(qzfake::callsTo(name).size()); }

class NodeStage : public qzgui::GuiTest, public maptest::AppStage, public fixturemap::FixtureMap {
protected:
    EuiResources resources{};
    DisplayShell* shell = nullptr;
    std::vector<ViewNode*> nodes;  // deleted in reverse order
    std::vector<ViewScrolledBox*> strips;
    std::vector<ZrInterface*> windows;  // fakes standing for other windows
    Widget drawing = nullptr;

    void SetUp() override {
        GuiTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        setenv("LANG", "C", 1);
        qzfake::clear();
        installApps();
        XtGetApplicationResources(topLevel(), &resources, euiResources, eui_resource_num, nullptr, 0);
        int error = 0;
        shell = new DisplayShell(&error);
        shell->resources = &resources;
        shell->workWidget_ = topLevel();
        _displayShellPtr = shell;
        numRootNodes = 0;

        ASSERT_NO_FATAL_FAILURE(build("nodes"));

        drawing = XtVaCreateManagedWidget("drawing", xmDrawingAreaWidgetClass, topLevel(), XmNwidth, 400, XmNheight,
                                          300, XmNmarginWidth, 0, XmNmarginHeight, 0, nullptr);
        XtRealizeWidget(topLevel());
        ASSERT_TRUE(waitViewable(drawing));
    }

    void TearDown() override {
        // Leaves first, as the window commands destroy subtrees.
        while (!nodes.empty()) {
            auto leaf = nodes.end();
            for (auto it = nodes.begin(); it != nodes.end(); ++it)
                if ((*it)->firstChild() == nullptr) leaf = it;
            if (leaf == nodes.end()) leaf = nodes.end() - 1;
            delete *leaf;
            nodes.erase(leaf);
        }
        for (ViewScrolledBox* s : strips) delete s;
        strips.clear();
        for (ZrInterface* w : windows) delete w;
        windows.clear();
        destroy();
        clearApps();
        _displayShellPtr = nullptr;
        delete shell;
        shell = nullptr;
        numRootNodes = 0;
        qzfake::clear();
        GuiTest::TearDown();
    }

    ViewNode* node(Submap* s, ViewNode* parent = nullptr) {
        auto* n = new ViewNode(nullptr, s);
        if (parent != nullptr) n->setParent(parent);
        nodes.push_back(n);
        return n;
    }

    // A strip window (a fake) and an icon of the node in it, registered as
    // the strips register theirs.
    ViewScrolledBox* strip(bool rootsStrip) {
        auto* s = new ViewScrolledBox(nullptr, 0, "strip", 0, 0, WindowGeometry{}, Background{}, ColourCode{}, 0);
        s->treeMode = rootsStrip;
        strips.push_back(s);
        return s;
    }
    Widget stripIcon(ViewNode* n, ViewScrolledBox* s) {
        Widget box = XtVaCreateManagedWidget("icon", xzrBoxWidgetClass, drawing, XmNwidth, 60, XmNheight, 60, XmNx,
                                             300, XmNy, 200, nullptr);
        Widget m = XtVaCreateManagedWidget("MapWidget", QzmapWidgetClass, box, XmNwidth, 60, XmNheight, 60,
                                           "holdingFactor", 0, "mapRadius", 12, nullptr);
        int shape = 0, picture = 0, a = 0, b = 0, status = 0;
        char* label = nullptr;
        MapSymbol* symbol = nullptr;
        n->iconParameters(&shape, &picture, &a, &b, &status, &label, &symbol);
        QzmapAddIcon(m, shape, picture, 24, 15, False, 0, status, label, symbol);
        n->addSymbolWidget(s, box);
        return box;
    }

    // Windows of other groups as their fakes build them.
    template <class W>
    W* keep(W* w) {
        windows.push_back(w);
        return w;
    }
    NavTreeMgr* fakeManager() {
        int status = 0;
        return keep(new NavTreeMgr(nullptr, 0, "NavTree", 0, 0, WindowGeometry{}, Background{}, ColourCode{}, false,
                                   &status));
    }
    NavTree* fakeTree() {
        int status = 0;
        return keep(new NavTree(nullptr, nullptr, 0, "NavTree", 0, 0, WindowGeometry{}, Background{}, ColourCode{}, 0,
                                &status));
    }
    MainWindow* fakeMainWindow() {
        int status = 0;
        return keep(new MainWindow(nullptr, MainWindowOptions{}, 0, "main", 0, 0, WindowGeometry{}, Background{},
                                   ColourCode{}, &status));
    }

    // A registered symbol class with a shape of its own and a type of it.
    static SymbolType* routerType() {
        static SymbolType* type = [] {
            static short square[] = {-10, -10, 10, -10, 10, 10, -10, 10};
            QzmapShapeDesc desc;
            desc.kind = 1;
            desc.extent = 10;
            desc.count = 4;
            desc.data = square;
            auto* cls = new SymbolClass("Router", &desc);
            return new SymbolType("Router", cls, varietyIcon, 0);
        }();
        return type;
    }
};

}  // namespace nodetest
