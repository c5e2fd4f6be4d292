// Small toolkit chores of the own widgets and their users: colour and font
// conversion, compound strings and line splitting, destruction test, and
// moving a realized widget to another parent.
#include "widgets/XzrUtil.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/CompositeP.h>
#include <X11/ConstrainP.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "widgets/WidgetShield.h"
#include "XzrDropSites.h"

namespace {

bool convert(Widget widget, const char* from, const char* toType, void* to, unsigned size) {
    XrmValue src, dst;
    src.addr = const_cast<XPointer>(from);
    src.size = static_cast<unsigned>(strlen(from) + 1);
    dst.addr = static_cast<XPointer>(to);
    dst.size = size;
    return XtConvertAndStore(widget, XtRString, &src, toType, &dst) && dst.size == size;
}

// Where the next line of text starts (after newline runs) and ends; false at
// the end of the text. A written escape (backslash, 'n') ends a line too.
bool nextLine(const char*& p, std::string* line) {
    while (*p == '\n') ++p;
    if (!*p) return false;
    const char* start = p;
    while (*p && *p != '\n' && !(p[0] == '\\' && p[1] == 'n')) ++p;
    if (line) line->assign(start, static_cast<size_t>(p - start));
    if (p[0] == '\\' && p[1] == 'n') p += 2;
    return true;
}

// The constraint records the reparenting made. A widget's first record is
// Xt's, inside the widget's own block, and must never be freed; a record made
// here is freed when the widget moves on or is destroyed. They come from
// malloc, not XtMalloc, so the leak checker (which passes over Xt's own
// allocations) sees one that is lost. The store itself lives as long as the
// process: widgets destroyed during the exit still find it.
struct MovedRecords {
    std::unordered_map<Widget, void*> current;  // the widget's record, made here
    // Records of destroyed widgets: Xt calls the constraint destroy procedures
    // after the destroy callbacks, so they are freed only once the
    // destruction is over, from the event loop.
    std::vector<void*> retired;
};

MovedRecords& movedRecords() {
    static MovedRecords* records = new MovedRecords;
    return *records;
}

void drainRetired(XtPointer, XtIntervalId*) {
    MovedRecords& m = movedRecords();
    for (void* r : m.retired) free(r);
    m.retired.clear();
}

void retireRecord(Widget widget, XtPointer, XtPointer) {
    MovedRecords& m = movedRecords();
    auto it = m.current.find(widget);
    if (it == m.current.end()) return;
    m.retired.push_back(it->second);
    m.current.erase(it);
    // One timeout per widget rather than a flag: a timeout lost with its
    // application context must not hold back later ones.
    XtAppAddTimeOut(XtWidgetToApplicationContext(widget), 0, drainRetired, nullptr);
}

// Gives the widget a record made here with the old one's contents; frees the
// old one only when it was made here too.
void replaceConstraints(Widget widget, Cardinal size, Cardinal oldSize) {
    void* record = calloc(1, size ? size : 1);
    if (record == nullptr) XtError("XzrReparentWidget: out of memory");
    void* old = widget->core.constraints;
    if (old != nullptr && oldSize) memcpy(record, old, oldSize < size ? oldSize : size);
    widget->core.constraints = static_cast<XtPointer>(record);
    MovedRecords& m = movedRecords();
    auto it = m.current.find(widget);
    if (it == m.current.end()) {
        m.current.emplace(widget, record);
        XtAddCallback(widget, XtNdestroyCallback, retireRecord, nullptr);
        return;
    }
    if (it->second == old) free(old);
    it->second = record;
}

bool within(Widget w, Widget subtree) {
    for (; w != nullptr; w = XtParent(w))
        if (w == subtree) return true;
    return false;
}

// A shell whose keyboard focus lies in the moving subtree keeps a destroy
// callback on that focus widget naming the shell; once the subtree lives
// under another shell, destroying the focus widget would hand the focus back
// to a shell that may be gone by then. The old shell lets go first.
void releaseFocusOutside(Widget subtree) {
    Widget focus = XmGetFocusWidget(subtree);
    if (focus == nullptr || !within(focus, subtree)) return;
    Widget shell = XtParent(subtree);
    while (shell != nullptr && !XtIsShell(shell)) shell = XtParent(shell);
    if (shell != nullptr) XtSetKeyboardFocus(shell, None);
}

}  // namespace

Pixel XzrConvertColor(Widget widget, const char* colorName) {
    Pixel pixel = 0;
    if (colorName && convert(widget, colorName, XtRPixel, &pixel, sizeof pixel)) return pixel;
    pixel = 0;
    convert(widget, "XtDefaultBackground", XtRPixel, &pixel, sizeof pixel);
    return pixel;
}

XmFontList XzrConvertFontList(Widget widget, const char* fontListName) {
    XmFontList list = nullptr;
    if (fontListName && convert(widget, fontListName, XmRFontList, &list, sizeof list) && list) return list;
    list = nullptr;
    convert(widget, "fixed", XmRFontList, &list, sizeof list);
    return list;
}

XmString XzrCreateString(const char* text) { return XmStringCreateLocalized(const_cast<char*>(text ? text : "")); }

XmString* XzrCreateStringLines(const char* text, int* count) {
    *count = 0;
    if (!text || !*text) return nullptr;
    const size_t limit = 1999;
    std::string copy(text, strnlen(text, limit + 1) > limit ? limit : strlen(text));
    int lines = 0;
    for (const char* p = copy.c_str(); nextLine(p, nullptr);) ++lines;
    if (lines == 0) return nullptr;
    auto* table = static_cast<XmString*>(malloc(sizeof(XmString) * static_cast<size_t>(lines)));
    if (!table) return nullptr;
    std::string line;
    int i = 0;
    for (const char* p = copy.c_str(); i < lines && nextLine(p, &line);) table[i++] = XzrCreateString(line.c_str());
    *count = lines;
    return table;
}

void XzrFreeStringTable(XmString* table, int count) {
    if (!table) return;
    for (int i = 0; i < count; ++i)
        if (table[i]) XmStringFree(table[i]);
    free(table);
}

Boolean XzrIsBeingDestroyed(Widget widget) {
    if (wsEnabled) return False;
    return widget->core.being_destroyed;
}

void XzrReparentWidget(Widget widget, Widget newParent) {
    // The drop-site registry keeps a tree per shell: its sites leave before
    // the move and come back under the new parent's shell.
    xzrdropsites::Moved* dropSites = xzrdropsites::takeOut(widget);
    releaseFocusOutside(widget);
    Display* dpy = XtDisplay(widget);
    // A hidden window never shown has no X window yet: Xt makes it under
    // its new parent when it is first shown.
    if (XtIsRealized(widget) && XtIsRealized(newParent))
        XReparentWindow(dpy, XtWindow(widget), XtWindow(newParent), 0, 0);

    // The form constraints travel with the widget; Motif's attachments are
    // bytes, so each value starts at zero.
    static const char* const names[8] = {XmNtopAttachment,  XmNtopPosition,  XmNbottomAttachment, XmNbottomPosition,
                                         XmNleftAttachment, XmNleftPosition, XmNrightAttachment,  XmNrightPosition};
    int values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    Arg args[8];
    for (int i = 0; i < 8; ++i) XtSetArg(args[i], const_cast<char*>(names[i]), &values[i]);
    XtGetValues(widget, args, 8);

    Widget oldParent = XtParent(widget);
    if (XtIsConstraint(oldParent)) {
        auto* cc = reinterpret_cast<ConstraintWidgetClass>(XtClass(oldParent));
        if (cc->constraint_class.destroy) cc->constraint_class.destroy(widget);
    }
    if (XtIsComposite(oldParent)) {
        auto* cc = reinterpret_cast<CompositeWidgetClass>(XtClass(oldParent));
        if (cc->composite_class.delete_child) cc->composite_class.delete_child(widget);
        if (cc->composite_class.change_managed) cc->composite_class.change_managed(oldParent);
    }
    Cardinal oldSize = XtIsConstraint(oldParent)
                           ? reinterpret_cast<ConstraintWidgetClass>(XtClass(oldParent))->constraint_class.constraint_size
                           : 0;
    widget->core.parent = newParent;
    if (XtIsConstraint(newParent)) {
        auto* cc = reinterpret_cast<ConstraintWidgetClass>(XtClass(newParent));
        replaceConstraints(widget, cc->constraint_class.constraint_size, oldSize);
        if (cc->constraint_class.initialize) {
            Cardinal none = 0;
            cc->constraint_class.initialize(widget, widget, nullptr, &none);
        }
    }
    if (XtIsComposite(newParent)) {
        auto* cc = reinterpret_cast<CompositeWidgetClass>(XtClass(newParent));
        if (cc->composite_class.insert_child) cc->composite_class.insert_child(widget);
        if (cc->composite_class.change_managed) cc->composite_class.change_managed(newParent);
    }
    for (int i = 0; i < 8; ++i) XtSetArg(args[i], const_cast<char*>(names[i]), values[i]);
    XtSetValues(widget, args, 8);
    if (XtClass(widget)->core_class.resize) XtClass(widget)->core_class.resize(widget);
    xzrdropsites::putBack(dropSites);
}
