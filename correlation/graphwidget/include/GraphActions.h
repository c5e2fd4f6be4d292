// The graph's actions and translations, and what the button-1 gestures and
// the button-2 drags share.
#pragma once

#include "GraphP.h"

extern XtActionsRec graphActions[14];
extern const char graphTranslations[];

// The node under the event's pointer: the widget of its subwindow, else the
// gadget there; never the hidden child.
Widget GraphNodeAt(Widget graph, XEvent* event);
void GraphFillCallback(Widget graph, XmGraphCallbackStruct* cb, int reason, XEvent* event, Widget widget);
void DeselectAllNodes(Widget graph);
void DeselectAllArcs(Widget graph);
// Clears the whole selection, telling deselectCallback first; nothing when
// nothing is selected.
void GraphDeselectEverything(Widget graph, XEvent* event);

// The button-2 drags.
void GraphSelectForMotion(Widget graph, XEvent* event, String*, Cardinal*);
void GraphStartAddNode(Widget graph, XEvent* event, String*, Cardinal*);
void GraphDragMotion(Widget graph, XEvent* event);
void GraphDragRelease(Widget graph, XEvent* event);
