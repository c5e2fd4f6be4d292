// The template palette: a window of the 21 node kinds, each dragged onto
// the graph with button 2 to add a node of its kind there.
#pragma once

#include <Xm/Xm.h>

class rsTemplate {
public:
    rsTemplate(XtAppContext app, Widget w);
    ~rsTemplate();
    rsTemplate(const rsTemplate&) = delete;
    rsTemplate& operator=(const rsTemplate&) = delete;

    void Raise();
    void hide();
    void show();
    Widget GetWidget() const { return shell_; }

    static void StartDrag(Widget w, XEvent* event, String*, Cardinal*);
    static Boolean ConvertProc(Widget w, Atom* selection, Atom* target, Atom* type, XtPointer* value,
                               unsigned long* length, int* format);
    static void DragDropFinish(Widget, XtPointer, XtPointer);
    static void SetLabel(Widget w, XtPointer client, XEvent* event, Boolean*);
    static void ClearLabel(Widget w, XtPointer client, XEvent* event, Boolean*);

private:
    rsTemplate* myThisPtr;
    Widget shell_;
    Widget form_;
    Widget nodeLabel_;
    Atom newNodeType_;
};
