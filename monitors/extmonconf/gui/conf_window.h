// The configuration program's window: the list of applications, the form
// of one application's values, the message area, the five buttons and the
// three dialogs, with their resource names as the operator's tools and the
// tests address them.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

#include "conf_form.h"

struct ConfWindow {
    Widget shell = nullptr;
    Widget form1 = nullptr;
    Widget selectionlist = nullptr;
    Widget addnametext = nullptr;
    Widget selagent = nullptr;
    Widget host = nullptr, port = nullptr, community = nullptr, upint = nullptr, upseq = nullptr,
           autostart = nullptr, trace = nullptr, tracefilesize = nullptr;
    Widget messagetext = nullptr;
    Widget okbutton = nullptr, applybutton = nullptr, deletebutton = nullptr, cancelbutton = nullptr,
           helpbutton = nullptr;
    // The start question, the set-up question and the error box.
    Widget messagebox = nullptr, messagebox3 = nullptr, messagebox1 = nullptr;

    void build(Widget toplevel);
    ConfValues values() const;
    void show(const ConfValues& v);
    void clearFields();
    void setList(const std::vector<std::string>& names);
    // The message area holds the newest 1000 characters.
    void setMessages(const std::string& text);
    void setSelected(const std::string& name);
    std::string newName() const;
    void clearNewName();
    // A question's text, then shown over the window.
    void ask(Widget box, const std::string& text);
    void error(const std::string& text);
    static void hide(Widget box);
};

std::string textOfField(Widget w);
