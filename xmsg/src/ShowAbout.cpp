// ShowAbout: the product information window in a shell of its own; its OK
// button ends the program.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <Xm/DragDrop.h>
#include <Xm/Xm.h>

#include <clocale>
#include <vector>

#include "classes/Catalog.h"
#include "widgets/ColorConverter.h"
#include "widgets/Dialogs.h"
#include "widgets/ProductInfo.h"
#include "widgets/WidgetShield.h"

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    // The title stands in for the program's name, so the toolkit takes it as
    // the application's name and the window's title; an option is left to it.
    const char* title = argc > 1 && argv[1][0] != '-' ? argv[1]
                                                       : catalogMessage(1, 36, "PRODUCT CONFIGURATION");
    std::vector<char*> args(argv, argv + argc);
    args.push_back(nullptr);
    args[0] = const_cast<char*>(title);
    XtAppContext app;
    Widget shell = XtAppInitialize(&app, "ShowAbout", nullptr, 0, &argc, args.data(), nullptr, nullptr, 0);
    toplevel = shell;
    app_c = app;
    wsEnableByApp = 1;
    zrInitColorConverter(app);
    Display* display = XtDisplay(shell);
    XColor gray, exact;
    if (XAllocNamedColor(display, DefaultColormap(display, DefaultScreen(display)), "gray", &gray, &exact))
        XtVaSetValues(shell, XmNbackground, gray.pixel, nullptr);
    Widget xmDisplay = XmGetXmDisplay(display);
    XtVaSetValues(xmDisplay, XmNdragInitiatorProtocolStyle, XmDRAG_NONE, XmNdragReceiverProtocolStyle,
                  XmDRAG_NONE, nullptr);
    createProductInfoWindow(shell, nullptr, nullptr);
    XtVaSetValues(shell, XmNminWidth, 200, XmNminHeight, 200, nullptr);
    XtRealizeWidget(shell);
    XtAppMainLoop(app);
    return 0;
}
