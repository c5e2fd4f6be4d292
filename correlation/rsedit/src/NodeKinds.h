// The node kinds of the editor (0 the root, 1 to 21 what the templates and
// the New menu offer), their names and pictures, and the row of buttons at
// the bottom of every dialog of the editor.
#pragma once

#include <Xm/Xm.h>

constexpr int kFirstKind = 1;
constexpr int kLastKind = 21;

// The template's name of a kind: "Root" for 0, "Unknown" outside 0 to 21.
const char* NodeKindDescription(int kind);
// The New menu's entry of a kind 1 to 21; null for any other.
const char* NodeKindMenuLabel(int kind);

// The kind's picture over the widget's background; 0 when it cannot be made.
Pixmap NodeKindPixmap(Widget w, int kind);
// The picture with the label drawn over its bottom; also the widget's
// "labelString". Without the "fixed" font the widget's own render table
// draws the label.
Pixmap BuildPixmap(Widget w, int kind, const char* label);

// The kind a drop on the graph carries: exactly four bytes holding a native
// integer from 1 to 21. False for anything else another client may send.
bool dropKind(const void* value, unsigned long length, int* kind);

struct ActionAreaRec {
    const char* label;
    XtCallbackProc callback;
    XtPointer data;
};

// The managed form "button_form" at the bottom of parent with one button
// per item, left to right.
Widget CreateActionArea(ActionAreaRec* items, int n, Widget parent);
