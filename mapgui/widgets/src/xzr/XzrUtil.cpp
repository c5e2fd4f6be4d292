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

#include "widgets/WidgetShield.h"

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
    Display* dpy = XtDisplay(widget);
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
        Cardinal size = cc->constraint_class.constraint_size;
        char* record = static_cast<char*>(XtCalloc(1, size ? size : 1));
        if (widget->core.constraints && oldSize) memcpy(record, widget->core.constraints, oldSize < size ? oldSize : size);
        widget->core.constraints = record;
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
}
