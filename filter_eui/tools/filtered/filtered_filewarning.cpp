// The warning a filter file gets when parts of it do not read as rules: the
// lines named in a read-only text under the message, so a long list scrolls
// instead of growing the box past the screen.
#include <Xm/MessageB.h>
#include <Xm/Text.h>
#include <Xm/Xm.h>

#include "filter_lang.h"
#include "filtered.h"

namespace {

struct PendingWarning {
    std::string path;
    std::string lines;
    Widget parent;
};

void showNow(XtPointer data, XtIntervalId*) {
    auto* pending = static_cast<PendingWarning*>(data);
    const std::string message = filledText(
        _filteredMsg(1, 140, "Parts of the filter file\n%s\ndo not read as filter rules.\nRules that do not "
                             "parse are not listed; the lines:"),
        pending->path.c_str());
    Widget d = createMessageDialog(0, _filteredMsg(1, 141, "Filter File Warning"), message.c_str(),
                                   "FileWarningDialog", pending->parent, nullptr, nullptr);
    Arg args[10];
    int n = 0;
    XtSetArg(args[n], XmNeditMode, XmMULTI_LINE_EDIT), ++n;
    XtSetArg(args[n], XmNeditable, False), ++n;
    XtSetArg(args[n], XmNcursorPositionVisible, False), ++n;
    // The keyboard stays on OK: Return answers the box.
    XtSetArg(args[n], XmNtraversalOn, False), ++n;
    XtSetArg(args[n], XmNwordWrap, True), ++n;
    XtSetArg(args[n], XmNscrollHorizontal, False), ++n;
    XtSetArg(args[n], XmNrows, 6), ++n;
    XtSetArg(args[n], XmNcolumns, 60), ++n;
    Widget text = XmCreateScrolledText(d, const_cast<char*>("problems"), args, n);
    XmTextSetString(text, const_cast<char*>(pending->lines.c_str()));
    XtManageChild(text);
    XtManageChild(d);
    delete pending;
}

}  // namespace

void warnMalformedFile(const std::string& path, const FilterFileCheck& check, Widget parent) {
    if (check.problems.empty() || !parent) return;
    // Shown from the loop: the file may be listed before its window exists.
    XtAppAddTimeOut(XtWidgetToApplicationContext(parent), 0, showNow,
                    new PendingWarning{path, describeProblems(check), parent});
}

void warnMalformedRule(const std::string& path, const std::string& rule, Widget parent) {
    // Opened by its name, a rule the list would leave out still shows: the
    // operator is told, by line, what in it does not read, as the list of
    // its file would tell him.
    FilterFileCheck check = checkFilterFile(path);
    FilterFileCheck own;
    for (const FilterFileProblem& p : check.problems)
        if (p.rule == rule) own.problems.push_back(p);
    if (check.badRules.count(rule)) own.badRules.insert(rule);
    warnMalformedFile(path, own, parent);
}
