// The text a Motif label shows, "" without one.
#pragma once

#include <Xm/Xm.h>

#include <string>

inline std::string labelText(Widget label) {
    XmString s = nullptr;
    XtVaGetValues(label, XmNlabelString, &s, nullptr);
    char* text = nullptr;
    std::string out;
    if (s != nullptr && XmStringGetLtoR(s, const_cast<char*>(XmFONTLIST_DEFAULT_TAG), &text) && text != nullptr) {
        out = text;
        XtFree(text);
    }
    XmStringFree(s);
    return out;
}
