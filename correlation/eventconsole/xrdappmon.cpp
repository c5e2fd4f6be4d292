// xrdappmon: a stand-in for the application monitor window. It runs the
// command given after -cmd (straight, without a shell) and shows what the
// command wrote in one window titled with -commandTitle; OK ends it.
#include <X11/Intrinsic.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "WindowPlace.h"

namespace {

// The install step tells its own stand-in from a program of another make by
// this text.
__attribute__((used)) const char kStandIn[] = "Stand-in for an outside program";

const char kUsage[] = "usage: xrdappmon -commandTitle title [-singleDialog] -cmd command [argument...]\n";

std::string output(const std::vector<std::string>& command) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    if (pid > 0) waitpid(pid, nullptr, 0);
    return text;
}

void okCB(Widget, XtPointer, XtPointer) { std::exit(0); }

}  // namespace

int main(int argc, char** argv) {
    XtAppContext app;
    Widget top = XtVaAppInitialize(&app, "XRdAppMon", nullptr, 0, &argc, argv, nullptr, nullptr);
    std::string title;
    std::vector<std::string> command;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-commandTitle") && i + 1 < argc) {
            title = argv[++i];
        } else if (!std::strcmp(argv[i], "-singleDialog")) {
        } else if (!std::strcmp(argv[i], "-cmd") && i + 1 < argc) {
            command.assign(argv + i + 1, argv + argc);
            break;
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    if (title.empty() || command.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    XtVaSetValues(top, XmNtitle, title.c_str(), nullptr);
    Widget form = XtVaCreateManagedWidget("form", xmFormWidgetClass, top, nullptr);
    Widget ok = XtVaCreateManagedWidget("OK", xmPushButtonWidgetClass, form, XmNbottomAttachment, XmATTACH_FORM,
                                        XmNbottomOffset, 10, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition,
                                        40, XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 60, nullptr);
    XtAddCallback(ok, XmNactivateCallback, okCB, nullptr);
    Arg args[10];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNrows, 20), ++n;
    XtSetArg(args[n], XmNcolumns, 100), ++n;
    Widget text = XmCreateScrolledText(form, const_cast<char*>("output"), args, n);
    XtVaSetValues(XtParent(text), XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                  XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET, XmNbottomWidget, ok,
                  XmNbottomOffset, 10, nullptr);
    XmTextSetString(text, const_cast<char*>(output(command).c_str()));
    XtManageChild(text);
    // Over the map program's window that started the program asking for it,
    // else in the middle of the screen, rather than at the screen's corner.
    XtVaSetValues(top, XmNmappedWhenManaged, False, nullptr);
    XtRealizeWidget(top);
    qzplace::placeOverMapNow(top);
    XtMapWidget(top);
    XtAppMainLoop(app);
    return 0;
}
