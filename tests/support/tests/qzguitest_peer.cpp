// A second X client for the harness's own test: one push button in a shell
// titled "qzguitest-peer"; pressing it writes "pressed" to the file named by
// the first argument and ends the program.
#include <Xm/PushB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>

namespace {

const char* outPath = nullptr;

void pressed(Widget, XtPointer, XtPointer) {
    FILE* f = fopen(outPath, "w");
    if (f) {
        fputs("pressed\n", f);
        fclose(f);
    }
    exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: qzguitest_peer out-file\n");
        return 2;
    }
    outPath = argv[1];
    XtAppContext app;
    int xargc = 1;
    Widget top = XtVaOpenApplication(&app, "QzGuiPeer", nullptr, 0, &xargc, argv, nullptr,
                                     applicationShellWidgetClass, XmNtitle, "qzguitest-peer", XmNwidth, 200,
                                     XmNheight, 100, nullptr);
    Widget b = XmCreatePushButton(top, const_cast<char*>("press"), nullptr, 0);
    XtAddCallback(b, XmNactivateCallback, pressed, nullptr);
    XtManageChild(b);
    XtRealizeWidget(top);
    XtAppMainLoop(app);
    return 0;
}
