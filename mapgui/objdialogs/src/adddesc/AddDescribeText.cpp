// The texts of the add and describe dialog: reading and writing them, the
// whole values behind their 255 characters, and the placing of its widgets.
#include <Xm/Form.h>
#include <Xm/Text.h>
#include <stdio.h>
#include <string.h>

#include "AddDescribeText.h"

#include "../common/DialogWidgets.h"
#include "model/Map.h"
#include "model/Selection.h"
#include "widgets/MainWin.h"

namespace adddesc {

void attachBelow(Widget w, Widget above) {
    if (above == nullptr)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNleftAttachment, XmATTACH_FORM,
                      nullptr);
}

// The caller owns the copy and releases it with deleteString, or hands it to a TextCopy.
char* textCopy(Widget text) { return copyString(objwidgets::textOf(text).c_str()); }

void copyShown(char* buffer, const char* value) {
    // The size counts the terminator: a value of 300 characters is cut to 255 plus the null, so
    // the buffer must hold 256.
    snprintf(buffer, shownLength + 1, "%s", value != nullptr ? value : "");
}

void assignIfLong(char** whole, const char* value) {
    // The old value goes first, so value must not point into *whole.
    deleteString(*whole);
    *whole = value != nullptr && strlen(value) > static_cast<size_t>(shownLength) ? copyString(value) : nullptr;
}

char* wholeUnlessEdited(Widget text, const char* shown, const char* whole) {
    char* entered = textCopy(text);
    // whole is set only for values over 255 characters. If a value of 300 still shows its first
    // 255 unchanged, all 300 are returned; after an edit, the entered text is. The caller owns
    // either result.
    if (whole != nullptr && strcmp(entered, shown) == 0) {
        deleteString(entered);
        return copyString(whole);
    }
    return entered;
}

std::string withName(const char* format, const char* name) {
    // The first pass only measures. "<%s>" with "abc" gives 5, so 6 bytes are made for the
    // terminator and then cut back to 5.
    int n = snprintf(nullptr, 0, format, name != nullptr ? name : "");
    if (n < 0) return format;
    std::string out(static_cast<size_t>(n) + 1, '\0');
    snprintf(&out[0], out.size(), format, name != nullptr ? name : "");
    out.resize(static_cast<size_t>(n));
    return out;
}

void markSelectionChanged(Main_win* window) {
    Map* map = window != nullptr ? window->map() : nullptr;
    SelectionList* selection = map != nullptr ? map->selectionList() : nullptr;
    if (selection != nullptr) selection->bumpChangeCount();
}

}  // namespace adddesc
