// The filter editor's message dialogs, rule lists and rule reads, shared by
// its windows.
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Xm.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "filter_lang.h"
#include "filtered.h"

// Builds the modal message dialogs, fills a list widget with a file's rules and reads a single
// rule, for the editor's windows to share. Both rule functions hand back the access layer's status
// without showing an API error, which leaves the call of showApiError to their callers. This
// callback is the default for a dialog's OK.
void DestroyWidgetOnCB(Widget w, XtPointer, XtPointer) { XtDestroyWidget(w); }

Widget createMessageDialog(int kind, const char* title, const char* message, const char* name, Widget parent,
                           XtCallbackProc ok, XtCallbackProc cancel, XtPointer data) {
    XmString text = XmStringCreateLtoR(const_cast<char*>(message), const_cast<char*>(XmFONTLIST_DEFAULT_TAG));
    Arg args[6];
    int n = 0;
    XtSetArg(args[n], XmNmessageString, text), ++n;
    XtSetArg(args[n], XmNdialogStyle, XmDIALOG_PRIMARY_APPLICATION_MODAL), ++n;
    XtSetArg(args[n], XmNmessageAlignment, XmALIGNMENT_CENTER), ++n;
    XtSetArg(args[n], XmNminWidth, 250), ++n;
    XtSetArg(args[n], XmNtitle, title), ++n;
    Widget d = kind == 0   ? XmCreateWarningDialog(parent, const_cast<char*>(name), args, n)
               : kind == 1 ? XmCreateErrorDialog(parent, const_cast<char*>(name), args, n)
                           : XmCreateInformationDialog(parent, const_cast<char*>(name), args, n);
    XmStringFree(text);
    // Without its own OK callback a dialog is gone after OK, so its pointer must not be kept.
    XtAddCallback(d, XmNokCallback, ok ? ok : DestroyWidgetOnCB, data);
    if (cancel)
        XtAddCallback(d, XmNcancelCallback, cancel, data);
    else
        XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(d, XmDIALOG_HELP_BUTTON));
    return d;
}

void showApiError(int status, Widget parent) {
    Widget d = createMessageDialog(1, _filteredMsg(1, 20, "API Error"), zrFilterStatusText(status), "ErrorDialog",
                                   parent ? parent : toplevel, nullptr, nullptr);
    XtManageChild(d);
}

int fillRuleList(Widget listWidget, const char* path, std::vector<std::string>* names, Widget warnParent) {
    FilterRuleNode* rules = nullptr;
    int status = zrFilterListRules(path, &rules);
    // Leaves before the widget or names are touched, so a failed load keeps the old list. On
    // success entries are added to what is there.
    if (status != ZRFILTER_OK) return status;
    const FilterFileCheck check = checkFilterFile(path);
    for (FilterRuleNode* r = rules; r; r = r->next) {
        const char* name = r->name ? r->name : "";
        // Listed, it would open and display as though it were a filter.
        if (check.badRules.count(name)) continue;
        const char* desc = r->description ? r->description : "";
        // The first call only measures: "abc" with "d" gives 35 + 1 + 1 = 37, and the buffer gets
        // one more for the terminator.
        int size = std::snprintf(nullptr, 0, "%-35.35s %s", name, desc);
        std::vector<char> line(static_cast<size_t>(size) + 1);
        std::snprintf(line.data(), line.size(), "%-35.35s %s", name, desc);
        XmString s = XmStringCreateLocalized(line.data());
        XmListAddItemUnselected(listWidget, s, 0);
        XmStringFree(s);
        if (names) names->push_back(name);
    }
    zrFilterFreeRuleList(rules);
    // Notifies the list's selection callback, so names must be complete by now. A skipped rule is
    // missing from both, which keeps line positions and names in step.
    XmListSelectPos(listWidget, 1, True);
    warnMalformedFile(path, check, warnParent);
    return status;
}

int readRule(const std::string& name, const std::string& path, std::string* content, std::string* descriptionOut) {
    FilterRule rule{const_cast<char*>(name.c_str()), nullptr};
    int size = 0;
    std::vector<char> buffer;
    int status = zrFilterGetRule(&rule, path.c_str(), nullptr, &size, 0);
    // The first call passes no buffer and learns the size. It is a loop because the rule may grow
    // in the file between two calls; each retry first frees the previous description.
    while (status == ZRFILTER_SPACE) {
        std::free(rule.description);
        rule.description = nullptr;
        buffer.assign(static_cast<size_t>(size), '\0');
        status = zrFilterGetRule(&rule, path.c_str(), buffer.data(), &size, 0);
    }
    if (status == ZRFILTER_OK && content) content->assign(buffer.empty() ? "" : buffer.data());
    // Set on failure too, while content is written only on success.
    if (descriptionOut) *descriptionOut = rule.description ? rule.description : "";
    std::free(rule.description);
    return status;
}
