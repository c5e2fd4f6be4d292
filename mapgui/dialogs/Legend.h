// The legend: the registered symbol types and the status colours drawn in
// map widgets of their own, one dialog kept for every later request.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class DLegend : private Dialog {
public:
    explicit DLegend(Widget parent);
    ~DLegend() override;
    // Hides the dialog.
    void okAction() override;
    void cancelAction() override;
    // The legend stays for the next request.
    void mapClosing() override;

    // The one legend dialog, null until first built.
    static DLegend* dispLegend;

private:
    // The opener raises the one legend itself.
    friend void showLegend(Widget parent);
    void buildContents();
};

// Creates the legend over the parent.
void showLegend(Widget parent);
// Two hidden end icons at (x1, 113) and (x2, 113) joined by a connection.
void addLegendConnection(Widget mapWidget, int x1, int x2, int status, const char* label, unsigned int state);
