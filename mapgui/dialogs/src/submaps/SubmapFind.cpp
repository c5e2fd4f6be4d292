// Finding submaps in the list by a case-insensitive pattern: compiling what
// the operator typed, the matches in display order, and stepping through
// them with Find Next and Find Prev.
#include <string.h>

#include <Xm/List.h>
#include <Xm/Text.h>

#include "../DialogScope.h"
#include "SubmapRoute.h"
#include "dialogs/SubmapList.h"
#include "model/Containers.h"
#include "model/Helpers.h"
#include "model/Submap.h"
#include "safe_regex.h"

using submaplist::text;

void SubmapDialog::releasePattern() {
    // The storage of a pattern that failed to compile holds nothing to free.
    if (patternCompiled_ && pattern != nullptr) regfree(pattern);
    patternCompiled_ = false;
}

void SubmapDialog::compilePattern() {
    if (findText == nullptr || pattern == nullptr) return;
    char* typed = XmTextGetString(findText);
    const char* now = typed != nullptr ? typed : "";
    // The same text is not compiled twice, nor refused twice.
    if (patternText != nullptr && strcmp(patternText, now) == 0) {
        XtFree(typed);
        return;
    }
    deleteString(patternText);
    patternText = nullptr;
    if (*now == '\0') {
        XtFree(typed);
        return;
    }
    searched = false;
    patternText = copyString(now);
    XtFree(typed);
    releasePattern();
    // A text that would exhaust the compiler is as invalid as one it refuses.
    if (qzRegcomp(pattern, patternText, REG_ICASE | REG_NOSUB) != 0) {
        XtSetSensitive(findNextButton, False);
        showError(text(165, "Invalid regular expression."));
        return;
    }
    patternCompiled_ = true;
    XtSetSensitive(findNextButton, True);
}

void SubmapDialog::forgetPattern() {
    deleteString(patternText);
    patternText = nullptr;
    // The matches belong to the text that was there.
    searched = false;
    if (findNextButton != nullptr) XtSetSensitive(findNextButton, False);
    if (findPrevButton != nullptr) XtSetSensitive(findPrevButton, False);
}

void SubmapDialog::showMatch(int index) {
    if (submapList == nullptr || matches == nullptr || index < 0 || index >= matchCount) return;
    const int position = matches[index] + 1;
    int top = 0, visible = 0;
    XtVaGetValues(submapList, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
    if (position < top || position > top + visible - 1) XmListSetPos(submapList, position);
    XmListSelectPos(submapList, position, True);
}

void SubmapDialog::findFirst() {
    if (patternText == nullptr || !patternCompiled_ || searched || entries == nullptr) return;
    searched = true;
    delete[] matches;
    matches = nullptr;
    matchCount = 0;
    currentMatch = 0;
    const int size = entries->size();
    if (size > 0) matches = new int[size];
    SubmapInfoOrderListIter it(entries);
    int index = 0;
    for (SubmapInfoEntry* e = it++; e != nullptr; e = it++, ++index) {
        Submap* s = e->submap();
        if (s == nullptr || s->name() == nullptr) continue;
        if (regexec(pattern, s->name(), 0, nullptr, 0) == 0) matches[matchCount++] = index;
    }
    if (matchCount > 0) {
        XmListDeselectAllItems(submapList);
        showMatch(0);
    } else {
        DialogScope scope(this);
        showError(text(166, "No matches found."));
        if (scope.closed()) return;
        XmListDeselectAllItems(submapList);
        delete[] matches;
        matches = nullptr;
        searched = false;
    }
    if (matchCount < 2) XtSetSensitive(findNextButton, False);
}

void SubmapDialog::findAgain(bool next) {
    if (!searched) {
        findFirst();
        return;
    }
    const int before = currentMatch;
    if (next) {
        if (currentMatch < matchCount - 1) {
            ++currentMatch;
            XtSetSensitive(findPrevButton, True);
            if (currentMatch == matchCount - 1) XtSetSensitive(findNextButton, False);
        }
    } else if (currentMatch > 0) {
        --currentMatch;
        XtSetSensitive(findNextButton, True);
        if (currentMatch == 0) XtSetSensitive(findPrevButton, False);
    }
    if (currentMatch == before) {
        showError(text(167, "No more matches in that direction."));
        return;
    }
    XmListDeselectAllItems(submapList);
    showMatch(currentMatch);
}

void SubmapDialog::findFieldFocus(bool in) {
    Widget form = workForms[0];
    if (in) {
        DialogScope scope(this);
        compilePattern();
        if (scope.closed()) return;
        // Return in the field then steps through the matches.
        if (form != nullptr) XtVaSetValues(form, XmNdefaultButton, findNextButton, nullptr);
    } else if (form != nullptr) {
        XtVaSetValues(form, XmNdefaultButton, openButton, nullptr);
    }
}
