// Windows that move between parent windows while they live (Reparent), and
// the linked window: the base of the view area and the control desk, living
// in a pane of a main window with an optional icon box strip on top.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/LayoutConstraints.h"

class Reparent : public LayoutConstraints {
public:
    Reparent(ZrInterface* parent, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
             Background background, ColourCode colourCode);
    Reparent(ZrInterface* parent, Cursor cursor, const char* name, int horizontalAnchor, int verticalAnchor,
             WindowGeometry geometry, Background background, ColourCode colourCode);
    int kind() override;
    void reparent(ZrInterface* newParent, WindowGeometry geometry) override;
};

struct LinkedWindowOptions {
    bool option0 = false;
    bool hasScrolled = false;
    bool scrolledShown = false;
    bool hasBox = false;
    bool hasBoxMenu = false;
    bool hasControl = false;
    bool controlShown = false;
};

// Variants: 5 the view area, 6 the control desk.
class LinkedWindow : public Reparent {
public:
    LinkedWindow(ZrInterface* parent, LinkedWindowOptions options, Cursor cursor, const char* name,
                 int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                 ColourCode colourCode, int variant, int* status);
    LinkedWindow(ZrInterface* parent, LinkedWindowOptions options, Cursor cursor, const char* name,
                 int horizontalAnchor, int verticalAnchor, WindowGeometry geometry, Background background,
                 ColourCode colourCode, int variant, bool manageNow, int* status);
    ~LinkedWindow() override;

    Widget applicationWidget() const { return applicationWidget_; }
    Widget scrolledWindow() const { return scrolledWindow_; }

    LinkedWindowOptions options{};
    Widget areaWidget = nullptr;
    Widget applicationWidget_ = nullptr;
    Widget scrolledWindow_ = nullptr;
    ClientType* client = nullptr;
    ZrInterface* control = nullptr;
};
