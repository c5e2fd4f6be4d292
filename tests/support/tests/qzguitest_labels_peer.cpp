// A program showing one of the geometry check's small windows (named by the
// first argument, label_layouts.h) in a shell titled "labels-<name>", for
// the check to read through the label probe.
#include <cstdio>
#include <string>

#include "label_layouts.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: qzguitest_labels_peer layout\n");
        return 2;
    }
    const std::string layout = argv[1];
    const std::string title = "labels-" + layout;
    XtAppContext app;
    int xargc = 1;
    Widget top = XtVaOpenApplication(&app, "QzGuiLabels", nullptr, 0, &xargc, argv, nullptr,
                                     applicationShellWidgetClass, XmNtitle, title.c_str(), nullptr);
    if (!labellayouts::make(top, layout)) {
        fprintf(stderr, "qzguitest_labels_peer: no layout %s\n", layout.c_str());
        return 2;
    }
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
