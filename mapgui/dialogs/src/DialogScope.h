// Keeps a dialog alive while one of its callbacks runs. A box's nested loop
// lets a timer or a request close the map, and the dialog with it, under a
// callback that is still running: the dialog closed meanwhile is freed only
// when the outermost scope on it ends, and the callback asks closed() before
// it touches the dialog again. The button rows, the help button and the
// boxes enter the same scope; any other callback of a dialog enters it here.
#pragma once

#include "dialogs/Dialog.h"

class DialogScope {
public:
    explicit DialogScope(Dialog* dialog);
    ~DialogScope();
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

    // The dialog has closed: its widgets are gone or going, and nothing more
    // is done for it.
    bool closed() const;

private:
    Dialog* dialog_;
};
