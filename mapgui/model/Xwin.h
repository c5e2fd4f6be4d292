// A top-level application shell whose window-manager close calls Close_CB
// with the close data.
#pragma once

#include <X11/Intrinsic.h>

class Xwin {
public:
    explicit Xwin(XtPointer closeData);
    ~Xwin();
    Xwin(const Xwin&) = delete;
    Xwin& operator=(const Xwin&) = delete;
    // The shell's title and icon name.
    void setTitle(const char* text);
    Widget shell() const;

    int argc = 0;          // from xbase, not owned
    char** argv = nullptr;
    Widget shell_ = nullptr;
};
