// The form constraint widget: children placed by attaching each edge to the
// form, a position, a sibling or nothing; base geometry rescaled on resize.
#include "XzrP.h"

#include <X11/StringDefs.h>

#include <string>

void (*xzrWarningHook)(Widget, const char*, const char*) = nullptr;

void xzrWarning(Widget widget, const char* text, const char* name) {
    if (xzrWarningHook) xzrWarningHook(widget, text, name ? name : "");
}

namespace {

#define FOFF(field) XtOffsetOf(XzrFormRec, form.field)
XtResource formResources[] = {
    {const_cast<char*>("proportionBase"), const_cast<char*>("Thickness"), const_cast<char*>(XtRInt), sizeof(int),
     FOFF(proportionBase), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(100)},
};
#undef FOFF

#define COFF(field) XtOffsetOf(XzrFormConstraintsRec, form.field)
#define INTRES(name, field, def)                                                                           \
    {const_cast<char*>(name), const_cast<char*>("Thickness"), const_cast<char*>(XtRInt), sizeof(int), COFF(field), \
     const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(static_cast<long>(def))}
#define WIDGETRES(name, field)                                                                          \
    {const_cast<char*>(name), const_cast<char*>("Widget"), const_cast<char*>(XtRWidget), sizeof(Widget), \
     COFF(field), const_cast<char*>(XtRImmediate), nullptr}
XtResource constraintResources[] = {
    {const_cast<char*>("resizable"), const_cast<char*>(XtCBoolean), const_cast<char*>(XtRBoolean), sizeof(Boolean),
     COFF(resizable), const_cast<char*>(XtRImmediate), reinterpret_cast<XtPointer>(False)},
    INTRES("topAttachment", topAttachment, 0),
    INTRES("bottomAttachment", bottomAttachment, 0),
    INTRES("rightAttachment", rightAttachment, 0),
    INTRES("leftAttachment", leftAttachment, 0),
    INTRES("topPosition", topPosition, 0),
    INTRES("bottomPosition", bottomPosition, 100),
    INTRES("rightPosition", rightPosition, 100),
    INTRES("leftPosition", leftPosition, 0),
    INTRES("topOffset", topOffset, 0),
    INTRES("bottomOffset", bottomOffset, 0),
    INTRES("rightOffset", rightOffset, 0),
    INTRES("leftOffset", leftOffset, 0),
    WIDGETRES("topWidget", topWidget),
    WIDGETRES("bottomWidget", bottomWidget),
    WIDGETRES("rightWidget", rightWidget),
    WIDGETRES("leftWidget", leftWidget),
    INTRES("minWidth", minWidth, XzrNotSet),
    INTRES("maxWidth", maxWidth, XzrNotSet),
    INTRES("minHeight", minHeight, XzrNotSet),
    INTRES("maxHeight", maxHeight, XzrNotSet),
};
#undef COFF
#undef INTRES
#undef WIDGETRES

XzrFormPart* part(Widget w) { return xzrFormPart(w); }
XzrFormConstraintsPart* cons(Widget child) { return xzrFormConstraints(child); }

bool isChildOf(Widget form, Widget w) { return w && XtParent(w) == form; }

const char* nameOf(Widget w) { return XtName(w); }

// One axis of a child's edges: the fields of top/bottom or left/right.
struct Axis {
    int* startAttachment;
    int* endAttachment;
    int* startPosition;
    int* endPosition;
    int startOffset, endOffset;
    Widget startWidget, endWidget;
    int* minSize;
    int* maxSize;
    const char* startName;  // "top" / "left"
    const char* endName;    // "bottom" / "right"
    const char* minName;
    const char* maxName;
};

Axis verticalAxis(XzrFormConstraintsPart* c) {
    return {&c->topAttachment, &c->bottomAttachment, &c->topPosition, &c->bottomPosition, c->topOffset,
            c->bottomOffset, c->topWidget, c->bottomWidget, &c->minHeight, &c->maxHeight,
            "top", "bottom", "minHeight", "maxHeight"};
}

Axis horizontalAxis(XzrFormConstraintsPart* c) {
    return {&c->leftAttachment, &c->rightAttachment, &c->leftPosition, &c->rightPosition, c->leftOffset,
            c->rightOffset, c->leftWidget, c->rightWidget, &c->minWidth, &c->maxWidth,
            "left", "right", "minWidth", "maxWidth"};
}

void warnConstraint(Widget child, const char* what, const char* constraint) {
    std::string text = std::string("XzrWarning : Invalid ") + what + " constraint " + constraint + " in widget ";
    xzrWarning(child, text.c_str(), nameOf(child));
}

void warnValue(Widget child, const char* constraint) {
    std::string text = std::string("XzrWarning : Invalid value of constraint ") + constraint + " in widget ";
    xzrWarning(child, text.c_str(), nameOf(child));
}

void correctAxis(Widget child, Axis a) {
    std::string startPos = std::string(a.startName) + "Position";
    std::string endPos = std::string(a.endName) + "Position";
    if (*a.startAttachment == XzrAttachPosition && *a.startPosition < 0) {
        *a.startPosition = 0;
        warnValue(child, startPos.c_str());
    }
    if (*a.endAttachment == XzrAttachPosition && *a.endPosition < 0) {
        *a.endPosition = 100;
        warnValue(child, endPos.c_str());
    }
    if (*a.startAttachment == XzrAttachPosition && *a.endAttachment == XzrAttachPosition &&
        *a.endPosition < *a.startPosition) {
        *a.endPosition = *a.startPosition > 99 ? *a.startPosition : 100;
        warnValue(child, endPos.c_str());
    }
    if (*a.minSize != XzrNotSet && *a.minSize < 1) {
        *a.minSize = XzrNotSet;
        warnValue(child, a.minName);
    }
    if (*a.maxSize != XzrNotSet && *a.maxSize < 1) {
        *a.maxSize = XzrNotSet;
        warnValue(child, a.maxName);
    }
}

// The edges that both layout paths place the same way.
int oppositeFormStart(Widget child, int extent, int offset, const std::string& offsetName) {
    int s = extent + offset;
    if (offset > 0 || s < 0) {
        s = 0;
        warnValue(child, offsetName.c_str());
    }
    return s;
}

int formEnd(Widget child, int extent, int start, int offset) {
    int z = extent - start - offset;
    if (z <= 0) {
        z = extent - start;
        if (z <= 0) z = 1;
        xzrWarning(child, "XzrWarning : Cannot attach to Form, child lays outside parent in widget ", nameOf(child));
    }
    return z;
}

int oppositeFormEnd(Widget child, int start, int offset, const std::string& offsetName) {
    if (offset <= 0 && -offset - start > 0) return -offset - start;
    warnValue(child, offsetName.c_str());
    return 1;
}

int clampToLimits(int size, int minSize, int maxSize) {
    if (minSize != XzrNotSet && size < minSize) size = minSize;
    if (maxSize != XzrNotSet && size > maxSize) size = maxSize;
    return size;
}

// Start edge and size along one axis against a form of extent `extent`, as a
// new child or a child whose constraints changed.
void computeAxis(Widget form, Widget child, const Axis& a, int extent, int current, int currentSize,
                 bool vertical, int* start, int* size) {
    const int base = part(form)->proportionBase;
    std::string startOff = std::string(a.startName) + "Offset";
    std::string endOff = std::string(a.endName) + "Offset";
    std::string startW = std::string(a.startName) + "Widget";
    std::string endW = std::string(a.endName) + "Widget";
    int s = 0;
    switch (*a.startAttachment) {
    case XzrAttachNone:
        s = current;
        break;
    case XzrAttachForm:
        s = a.startOffset;
        break;
    case XzrAttachOppositeForm:
        s = oppositeFormStart(child, extent, a.startOffset, startOff);
        break;
    case XzrAttachPosition:
        s = static_cast<int>(static_cast<long>(extent) * *a.startPosition / base);
        break;
    case XzrAttachWidget:
        if (isChildOf(form, a.startWidget)) {
            XzrFormConstraintsPart* sc = cons(a.startWidget);
            s = vertical ? sc->newY + sc->newHeight : sc->newX + sc->newWidth;
            s += a.startWidget->core.border_width;
        } else {
            s = current;
            warnConstraint(child, "widget in", startW.c_str());
        }
        break;
    default:
        s = 0;
        break;
    }
    int z = 1;
    switch (*a.endAttachment) {
    case XzrAttachNone:
        z = currentSize;
        break;
    case XzrAttachForm:
        z = formEnd(child, extent, s, a.endOffset);
        break;
    case XzrAttachOppositeForm:
        z = oppositeFormEnd(child, s, a.endOffset, endOff);
        break;
    case XzrAttachPosition:
        z = static_cast<int>(static_cast<long>(extent) * *a.endPosition / base) - s;
        if (z < 1) z = 1;
        z = clampToLimits(z, *a.minSize, *a.maxSize);
        break;
    case XzrAttachWidget:
        if (isChildOf(form, a.endWidget)) {
            XzrFormConstraintsPart* ec = cons(a.endWidget);
            int edge = vertical ? ec->newY : ec->newX;
            if (s < edge) {
                z = edge - s;
            } else {
                z = currentSize;
                xzrWarning(child, "XzrWarning : Cannot attach to widget, geometry incompatibility in widget ",
                           nameOf(child));
            }
        } else {
            z = currentSize;
            warnConstraint(child, "widget in", endW.c_str());
        }
        break;
    default:
        z = 1;
        break;
    }
    *start = s;
    *size = z;
}

void computeGeometry(Widget form, Widget child, int width, int height) {
    XzrFormConstraintsPart* c = cons(child);
    correctAxis(child, verticalAxis(c));
    correctAxis(child, horizontalAxis(c));
    int x = 0, y = 0, w = 1, h = 1;
    computeAxis(form, child, verticalAxis(c), height, child->core.y, child->core.height, true, &y, &h);
    computeAxis(form, child, horizontalAxis(c), width, child->core.x, child->core.width, false, &x, &w);
    c->newX = static_cast<Position>(x);
    c->newY = static_cast<Position>(y);
    c->newWidth = static_cast<Dimension>(w);
    c->newHeight = static_cast<Dimension>(h);
}

void copyNewToBase(Widget child) {
    XzrFormConstraintsPart* c = cons(child);
    c->baseX = c->newX;
    c->baseY = c->newY;
    c->baseWidth = c->newWidth;
    c->baseHeight = c->newHeight;
}

void layoutChild(Widget form, Widget child);

// The start edge and size of one axis on the resize path.
void layoutAxis(Widget form, Widget child, const Axis& a, int extent, int formBase, int baseStart, int baseSize,
                bool vertical, int* start, int* size) {
    XzrFormConstraintsPart* c = cons(child);
    const int border = child->core.border_width;
    std::string startOff = std::string(a.startName) + "Offset";
    std::string endOff = std::string(a.endName) + "Offset";
    int s = 0;
    switch (*a.startAttachment) {
    case XzrAttachNone:
    case XzrAttachForm:
        s = baseStart;
        break;
    case XzrAttachOppositeForm:
        s = oppositeFormStart(child, extent, a.startOffset, startOff);
        break;
    case XzrAttachPosition:
        s = formBase == 0 ? 0 : static_cast<int>(static_cast<long>(baseStart) * extent / formBase);
        break;
    case XzrAttachWidget:
        if (isChildOf(form, a.startWidget)) {
            layoutChild(form, a.startWidget);
            Widget sw = a.startWidget;
            s = vertical ? sw->core.y + sw->core.height : sw->core.x + sw->core.width;
            s += sw->core.border_width;
        } else {
            s = vertical ? child->core.y : child->core.x;
        }
        break;
    default:
        s = 0;
        break;
    }
    int z = 1;
    switch (*a.endAttachment) {
    case XzrAttachNone:
        z = baseSize;
        break;
    case XzrAttachForm:
        z = formEnd(child, extent, s, a.endOffset);
        break;
    case XzrAttachOppositeForm:
        z = oppositeFormEnd(child, s, a.endOffset, endOff);
        break;
    case XzrAttachPosition: {
        long r = formBase == 0 ? 0 : static_cast<long>(baseStart + baseSize + 2 * border) * extent / formBase;
        z = static_cast<int>(r) - s - 2 * border;
        if (z < 1) z = 1;
        if (vertical)
            c->requestedHeight = z;
        else
            c->requestedWidth = z;
        z = clampToLimits(z, *a.minSize, *a.maxSize);
        break;
    }
    case XzrAttachWidget:
        if (isChildOf(form, a.endWidget)) {
            layoutChild(form, a.endWidget);
            int edge = vertical ? a.endWidget->core.y : a.endWidget->core.x;
            if (s < edge) {
                z = edge - s;
            } else {
                z = vertical ? child->core.height : child->core.width;
                xzrWarning(child, "XzrWarning : Cannot attach to widget, geometry incompatibility in widget ",
                           nameOf(child));
            }
        } else {
            z = vertical ? child->core.height : child->core.width;
        }
        break;
    default:
        z = 1;
        break;
    }
    *start = s;
    *size = z;
}

void layoutChild(Widget form, Widget child) {
    if (!XtIsManaged(child)) return;
    XzrFormConstraintsPart* c = cons(child);
    if (c->layoutState == 2) return;
    if (c->layoutState == 1) {
        String params[2] = {XtName(child), XtName(form)};
        Cardinal count = 2;
        XtAppWarningMsg(XtWidgetToApplicationContext(form), "constraintLoop", "xzrFormLayout", "XawToolkitError",
                        "constraint loop detected while laying out child '%s' in XzrFormWidget '%s'", params,
                        &count);
        return;
    }
    c->layoutState = 1;
    XzrFormPart* f = part(form);
    int x = 0, y = 0, w = 1, h = 1;
    layoutAxis(form, child, horizontalAxis(c), form->core.width, f->baseWidth, c->baseX, c->baseWidth, false, &x,
               &w);
    layoutAxis(form, child, verticalAxis(c), form->core.height, f->baseHeight, c->baseY, c->baseHeight, true, &y,
               &h);
    if (w <= 0 || h <= 0) {
        xzrWarning(child, "XzrWarning : Unexpected value 0 found for the width or height of widget ",
                   nameOf(child));
        if (w <= 0) w = 1;
        if (h <= 0) h = 1;
    }
    c->newX = static_cast<Position>(x);
    c->newY = static_cast<Position>(y);
    c->newWidth = static_cast<Dimension>(w);
    c->newHeight = static_cast<Dimension>(h);
    XtConfigureWidget(child, c->newX, c->newY, c->newWidth, c->newHeight, child->core.border_width);
    c->layoutState = 2;
}

void classInitialize() {}

void classPartInitialize(WidgetClass wc) {
    auto* self = reinterpret_cast<XzrFormClassRec*>(wc);
    auto* super = reinterpret_cast<XzrFormClassRec*>(wc->core_class.superclass);
    if (self->form_class.layout == reinterpret_cast<XzrLayoutProc>(_XtInherit))
        self->form_class.layout = super->form_class.layout;
}

void initialize(Widget, Widget w, ArgList, Cardinal*) {
    if (w->core.width == 0) w->core.width = 500;
    if (w->core.height == 0) w->core.height = 500;
    XzrFormPart* f = part(w);
    f->oldWidth = f->baseWidth = w->core.width;
    f->oldHeight = f->baseHeight = w->core.height;
    f->noRefigure = 0;
    f->needsRelayout = False;
    f->resizeInLayout = True;
    f->preferredWidth = 1;
    f->preferredHeight = 1;
    if (f->proportionBase < 1) f->proportionBase = 100;
}

void initChild(Widget child) {
    Widget form = XtParent(child);
    computeGeometry(form, child, form->core.width, form->core.height);
    copyNewToBase(child);
    XzrFormConstraintsPart* c = cons(child);
    c->requestedWidth = c->newWidth;
    c->requestedHeight = c->newHeight;
}

void realize(Widget w, XtValueMask* mask, XSetWindowAttributes* attributes) {
    (*constraintClassRec.core_class.realize)(w, mask, attributes);
    XzrFormPart* f = part(w);
    if (w->core.width != f->baseWidth || w->core.height != f->baseHeight) {
        f->baseWidth = w->core.width;
        f->baseHeight = w->core.height;
        CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
        for (Cardinal i = 0; i < cw->composite.num_children; ++i) initChild(cw->composite.children[i]);
    }
}

void resize(Widget w) { xzrFormResize(w); }

Boolean setValues(Widget, Widget, Widget, ArgList, Cardinal*) { return False; }

Boolean layout(Widget w, Dimension, Dimension) {
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
    XzrFormPart* f = part(w);
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) cons(cw->composite.children[i])->layoutState = 0;
    int pw = 1, ph = 1;
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) {
        Widget child = cw->composite.children[i];
        if (!XtIsManaged(child)) continue;
        XzrFormConstraintsPart* c = cons(child);
        Dimension nw = c->newWidth ? c->newWidth : 1;
        Dimension nh = c->newHeight ? c->newHeight : 1;
        XtConfigureWidget(child, c->newX, c->newY, nw, nh, child->core.border_width);
        int right = child->core.x + child->core.width + 2 * child->core.border_width;
        int bottom = child->core.y + child->core.height + 2 * child->core.border_width;
        if (right > pw) pw = right;
        if (bottom > ph) ph = bottom;
    }
    f->preferredWidth = static_cast<Dimension>(pw);
    f->preferredHeight = static_cast<Dimension>(ph);
    if (f->resizeInLayout && (f->preferredWidth != w->core.width || f->preferredHeight != w->core.height)) {
        f->oldWidth = w->core.width;
        f->oldHeight = w->core.height;
    }
    return True;
}

void refigure(Widget w) {
    XzrFormPart* f = part(w);
    if (f->noRefigure) {
        f->needsRelayout = True;
        return;
    }
    auto* wc = reinterpret_cast<XzrFormClassRec*>(XtClass(w));
    (*wc->form_class.layout)(w, w->core.width, w->core.height);
    f->needsRelayout = False;
}

void changeManaged(Widget w) {
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) {
        Widget child = cw->composite.children[i];
        if (!XtIsManaged(child)) continue;
        XzrFormConstraintsPart* c = cons(child);
        if (child->core.width != 1) c->requestedWidth = child->core.width;
        if (child->core.height != 1) c->requestedHeight = child->core.height;
    }
    refigure(w);
}

XtGeometryResult geometryManager(Widget child, XtWidgetGeometry* request, XtWidgetGeometry*) {
    const XtGeometryMask allowed = CWX | CWY | CWWidth | CWHeight | XtCWQueryOnly;
    if (request->request_mode & ~allowed) return XtGeometryNo;
    XzrFormConstraintsPart* c = cons(child);
    if (!c->resizable) return XtGeometryNo;
    Dimension w = (request->request_mode & CWWidth) ? request->width : child->core.width;
    Dimension h = (request->request_mode & CWHeight) ? request->height : child->core.height;
    if (w == child->core.width && h == child->core.height) return XtGeometryNo;
    if (!(request->request_mode & XtCWQueryOnly)) {
        child->core.width = w;
        child->core.height = h;
        c->requestedWidth = w;
        c->requestedHeight = h;
        refigure(XtParent(child));
    }
    return XtGeometryYes;
}

XtGeometryResult queryGeometry(Widget w, XtWidgetGeometry* proposed, XtWidgetGeometry* reply) {
    XzrFormPart* f = part(w);
    reply->request_mode = CWWidth | CWHeight;
    reply->width = f->preferredWidth;
    reply->height = f->preferredHeight;
    if ((proposed->request_mode & (CWWidth | CWHeight)) == (CWWidth | CWHeight) &&
        proposed->width == reply->width && proposed->height == reply->height)
        return XtGeometryYes;
    if (reply->width == w->core.width && reply->height == w->core.height) return XtGeometryNo;
    return XtGeometryAlmost;
}

void constraintInitialize(Widget, Widget child, ArgList, Cardinal*) { initChild(child); }

Boolean constraintSetValues(Widget, Widget, Widget child, ArgList, Cardinal*) {
    Widget form = XtParent(child);
    XzrFormPart* f = part(form);
    XzrFormConstraintsPart* c = cons(child);
    computeGeometry(form, child, f->baseWidth, f->baseHeight);
    copyNewToBase(child);
    computeGeometry(form, child, form->core.width, form->core.height);
    c->resizable = True;
    XtWidgetGeometry request;
    request.request_mode = CWX | CWY | CWWidth | CWHeight;
    request.x = c->newX;
    request.y = c->newY;
    request.width = c->newWidth;
    request.height = c->newHeight;
    XtMakeGeometryRequest(child, &request, nullptr);
    xzrFormResize(form);
    return True;
}

}  // namespace

void xzrFormResize(Widget w) {
    CompositeWidget cw = reinterpret_cast<CompositeWidget>(w);
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) cons(cw->composite.children[i])->layoutState = 0;
    for (Cardinal i = 0; i < cw->composite.num_children; ++i) layoutChild(w, cw->composite.children[i]);
    part(w)->oldWidth = w->core.width;
    part(w)->oldHeight = w->core.height;
}

void xzrFormRealize(Widget w, XtValueMask* mask, XSetWindowAttributes* attributes) { realize(w, mask, attributes); }

void xzrFormInitChildGeometry(Widget child) { initChild(child); }

XzrFormClassRec xzrFormClassRec = {
    {
        /* superclass */ reinterpret_cast<WidgetClass>(&constraintClassRec),
        /* class_name */ const_cast<char*>("Form"),
        /* widget_size */ sizeof(XzrFormRec),
        /* class_initialize */ classInitialize,
        /* class_part_initialize */ classPartInitialize,
        /* class_inited */ False,
        /* initialize */ initialize,
        /* initialize_hook */ nullptr,
        /* realize */ realize,
        /* actions */ nullptr,
        /* num_actions */ 0,
        /* resources */ formResources,
        /* num_resources */ XtNumber(formResources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ nullptr,
        /* resize */ resize,
        /* expose */ XtInheritExpose,
        /* set_values */ setValues,
        /* set_values_hook */ nullptr,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ nullptr,
        /* accept_focus */ nullptr,
        /* version */ XtVersion,
        /* callback_private */ nullptr,
        /* tm_table */ nullptr,
        /* query_geometry */ queryGeometry,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ nullptr,
    },
    {
        /* geometry_manager */ geometryManager,
        /* change_managed */ changeManaged,
        /* insert_child */ XtInheritInsertChild,
        /* delete_child */ XtInheritDeleteChild,
        /* extension */ nullptr,
    },
    {
        /* resources */ constraintResources,
        /* num_resources */ XtNumber(constraintResources),
        /* constraint_size */ sizeof(XzrFormConstraintsRec),
        /* initialize */ constraintInitialize,
        /* destroy */ nullptr,
        /* set_values */ constraintSetValues,
        /* extension */ nullptr,
    },
    {
        /* layout */ layout,
    },
};

WidgetClass xzrFormWidgetClass = reinterpret_cast<WidgetClass>(&xzrFormClassRec);
