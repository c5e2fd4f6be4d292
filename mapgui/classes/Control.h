// The control pane in the corner of a view area or control desk: a frame
// with the "Tree" and "Tools" buttons that bring the navigation tree's and
// the tool palette's windows to the front.
#pragma once

#include <X11/Intrinsic.h>

#include "classes/LayoutConstraints.h"

// The three flag bytes of the constructors.
struct ControlFlags {
    unsigned char attached = 0;  // tie the top and right edges to the neighbours
    unsigned char hasTree = 0;
    unsigned char hasTools = 0;
};

class Control : public LayoutConstraints {
public:
    Control(ZrInterface* parent, ControlFlags flags, Widget upperNeighbour, Widget rightNeighbour, Cursor cursor,
            const char* name, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
            Background background, ColourCode colourCode, int* status);
    // manageNow 0 collects the widgets for a later manageWidgets.
    Control(ZrInterface* parent, ControlFlags flags, Widget upperNeighbour, Widget rightNeighbour, Cursor cursor,
            const char* name, int horizontalAnchor, int verticalAnchor, WindowGeometry geometry,
            Background background, ColourCode colourCode, unsigned char manageNow, int* status);
    ~Control() override;

    int kind() override;
    // Maps the frame tied to the neighbours, or unmaps it placed by percent.
    void setVisible(bool visible) override;

    void setManaged(bool managed);
    void navigationTreeActivated();
    void toolPaletteActivated();

    Widget frame = nullptr;
    Widget form = nullptr;
    Widget treeButton = nullptr;
    Widget toolsButton = nullptr;
    Widget upperNeighbour = nullptr;
    Widget rightNeighbour = nullptr;
    unsigned char attached = 0;
    unsigned char hasTree = 0;
    unsigned char hasTools = 0;
    unsigned char manageNow = 1;

private:
    void createWidgets(ControlFlags flags, Widget upper, Widget right, unsigned char manage, int* status);
    // Managed at once, or collected for manageWidgets.
    void place(Widget w);

    // The percent positions of the top and right edges while they are not
    // tied to the neighbours.
    int topPosition = 0;
    int rightPosition = 0;
};

// "activateCallback" of the two buttons; clientData is the pane.
void navigationTreeProc(Widget w, XtPointer clientData, XtPointer callData);
void toolPaletteProc(Widget w, XtPointer clientData, XtPointer callData);
