// The two help dialogs over the registered map applications: "Help On
// Version" lists each application with its version, "Application Index" shows
// the version, copyright and description of the application the operator
// picks. Each exists at most once: opening it again refills its list and
// raises it, and OK, Cancel and a closing map only hide it.
#pragma once

#include <X11/Intrinsic.h>

#include "dialogs/Dialog.h"

class OnVersionBox : public Dialog {
public:
    // While onVersionBox exists, refills and shows it and leaves this object
    // unbuilt (the caller owns it; the openers look for the one first).
    explicit OnVersionBox(Widget parent);
    ~OnVersionBox() override;
    // Hides the dialog and empties its list.
    void okAction() override;
    void cancelAction() override;
    // Hides the dialog; it stays for the next opening.
    void mapClosing() override;

    void buildContents();
    // One "name:  version" line per application, the program's own
    // applications left out.
    void fillList();

    static OnVersionBox* onVersionBox;

    Widget parentWidget = nullptr;
    Widget listLabel = nullptr;
    Widget list = nullptr;
    char** items = nullptr;  // XtMalloc'ed texts, owned
    int itemCount = 0;
};

class AppIndexBox : public Dialog {
public:
    // While appIndexBox exists, refills and shows it and leaves this object
    // unbuilt (the caller owns it).
    explicit AppIndexBox(Widget parent);
    ~AppIndexBox() override;
    // Hides the dialog and empties its list.
    void okAction() override;
    void cancelAction() override;
    // Hides the dialog; it stays for the next opening.
    void mapClosing() override;
    // Version, copyright and description of the application at the list
    // position (from 1); nothing for a position or name that is gone.
    virtual void showApplication(int position);

    void buildContents();
    void fillList();

    static void browseCB(Widget w, XtPointer dialog, XtPointer call);

    static AppIndexBox* appIndexBox;

    Widget parentWidget = nullptr;
    Widget listLabel = nullptr;
    Widget list = nullptr;
    Widget versionLabel = nullptr;
    Widget versionText = nullptr;
    Widget descriptionLabel = nullptr;
    Widget descriptionText = nullptr;
    Widget copyrightLabel = nullptr;
    Widget copyrightText = nullptr;
    // Copies of the listed names, in list order (owned): an application whose
    // registration goes away while it is listed leaves no dangling name.
    char** appNames = nullptr;
    int appCount = 0;
};

// Open the dialogs over the parent (the dialog shell).
void showOnVersionBox(Widget parent);
void showAppIndexBox(Widget parent);
