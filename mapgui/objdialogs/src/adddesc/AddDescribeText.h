// What the add and describe dialog's files share: the texts' length, reading
// and writing them, and the small helpers of the form.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

#include "../common/DialogWidgets.h"
#include "model/Helpers.h"

class Main_win;

namespace adddesc {

// The texts take 255 characters; the buffers one more for the end.
constexpr int shownLength = 255;

// An owned text of operator new, released with deleteString.
class TextCopy {
public:
    explicit TextCopy(char* text) : text_(text) {}
    ~TextCopy() { deleteString(text_); }
    TextCopy(const TextCopy&) = delete;
    TextCopy& operator=(const TextCopy&) = delete;
    const char* get() const { return text_ != nullptr ? text_ : ""; }
    void reset(char* text) {
        deleteString(text_);
        text_ = text;
    }

private:
    char* text_;
};

void attachBelow(Widget w, Widget above);
// A copy of the text's contents; an empty one without a widget.
char* textCopy(Widget text);
// The first 255 characters into a 256-byte buffer.
void copyShown(char* buffer, const char* value);
// A copy of the value when it is longer than the texts show, else null.
void assignIfLong(char** whole, const char* value);
// The text's contents, or the whole value when the text still shows its
// first part unchanged.
char* wholeUnlessEdited(Widget text, const char* shown, const char* whole);
// The format with the name in its one %s, however long the name.
std::string withName(const char* format, const char* name);
// Raises the change counter of the window's map's selection.
void markSelectionChanged(Main_win* window);

}  // namespace adddesc
