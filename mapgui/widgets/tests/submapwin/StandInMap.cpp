#include "StandInMap.h"

#include <X11/IntrinsicP.h>
#include <X11/StringDefs.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/Separator.h>

#include <cstddef>
#include <string>

#include "qzguitest_fakes.h"
#include "widgets/Create.h"
#include "widgets/Qzmap.h"
#include "widgets/WidgetShield.h"
#include "widgets/XzrUtil.h"

namespace {

struct StandInPart {
    XtPointer storageData;
    String holdingAreaTitle;
    Dimension mapWidth;
    Dimension mapHeight;
    int holdingFactor;
    int mapRadius;
    int minLabelRadius;
    Boolean fromMainWin;
    Boolean userShadows;
    float zoomFactor;
    int zoomX;
    int zoomY;
    XtPointer backgroundGraphics;
    XtCallbackList resizeCallback;
    XtCallbackList singleSelectionCallback;
    XtCallbackList multipleSelectionCallback;
    XtCallbackList dragCallback;
    XtCallbackList popupCallback;
    int exposures;
};

struct StandInRec {
    CorePart core;
    StandInPart map;
};

#define OFF(f) XtOffsetOf(StandInRec, map.f)
XtResource resources[] = {
    {const_cast<char*>("storageData"), const_cast<char*>("StorageData"), XtRPointer, sizeof(XtPointer),
     OFF(storageData), XtRImmediate, nullptr},
    {const_cast<char*>("holdingAreaTitle"), const_cast<char*>("HoldingAreaTitle"), XtRString, sizeof(String),
     OFF(holdingAreaTitle), XtRImmediate, nullptr},
    {const_cast<char*>("mapWidth"), const_cast<char*>("MapWidth"), XtRDimension, sizeof(Dimension), OFF(mapWidth),
     XtRImmediate, reinterpret_cast<XtPointer>(600)},
    {const_cast<char*>("mapHeight"), const_cast<char*>("MapHeight"), XtRDimension, sizeof(Dimension),
     OFF(mapHeight), XtRImmediate, reinterpret_cast<XtPointer>(500)},
    {const_cast<char*>("holdingFactor"), const_cast<char*>("HoldingFactor"), XtRInt, sizeof(int),
     OFF(holdingFactor), XtRImmediate, nullptr},
    {const_cast<char*>("mapRadius"), const_cast<char*>("MapRadius"), XtRInt, sizeof(int), OFF(mapRadius),
     XtRImmediate, reinterpret_cast<XtPointer>(20)},
    {const_cast<char*>("minLabelRadius"), const_cast<char*>("MinLabelRadius"), XtRInt, sizeof(int),
     OFF(minLabelRadius), XtRImmediate, reinterpret_cast<XtPointer>(7)},
    {const_cast<char*>("fromMainWin"), const_cast<char*>("FromMainWin"), XtRBoolean, sizeof(Boolean),
     OFF(fromMainWin), XtRImmediate, reinterpret_cast<XtPointer>(False)},
    {const_cast<char*>("userShadows"), const_cast<char*>("UserShadows"), XtRBoolean, sizeof(Boolean),
     OFF(userShadows), XtRImmediate, reinterpret_cast<XtPointer>(True)},
    {const_cast<char*>("zoomFactor"), const_cast<char*>("ZoomFactor"), XtRFloat, sizeof(float), OFF(zoomFactor),
     XtRString, const_cast<char*>("0.0")},
    {const_cast<char*>("zoomX"), const_cast<char*>("ZoomX"), XtRInt, sizeof(int), OFF(zoomX), XtRImmediate, nullptr},
    {const_cast<char*>("zoomY"), const_cast<char*>("ZoomY"), XtRInt, sizeof(int), OFF(zoomY), XtRImmediate, nullptr},
    {const_cast<char*>("backgroundGraphics"), const_cast<char*>("BackgroundGraphics"), XtRPointer, sizeof(XtPointer),
     OFF(backgroundGraphics), XtRImmediate, nullptr},
    {const_cast<char*>("resizeCallback"), const_cast<char*>("ResizeCallback"), XtRCallback, sizeof(XtPointer),
     OFF(resizeCallback), XtRCallback, nullptr},
    {const_cast<char*>("singleSelectionCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(singleSelectionCallback), XtRCallback, nullptr},
    {const_cast<char*>("multipleSelectionCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(multipleSelectionCallback), XtRCallback, nullptr},
    {const_cast<char*>("dragCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(dragCallback), XtRCallback, nullptr},
    {const_cast<char*>("popupCallback"), const_cast<char*>("Callback"), XtRCallback, sizeof(XtPointer),
     OFF(popupCallback), XtRCallback, nullptr},
};
#undef OFF

void expose(Widget w, XEvent*, Region) { ++reinterpret_cast<StandInRec*>(w)->map.exposures; }

void initialize(Widget, Widget created, ArgList, Cardinal*) {
    auto* r = reinterpret_cast<StandInRec*>(created);
    r->map.exposures = 0;
    if (r->core.width == 0) r->core.width = r->map.mapWidth;
    if (r->core.height == 0) r->core.height = r->map.mapHeight;
}

CoreClassRec standInClassRec = {
    {
        reinterpret_cast<WidgetClass>(&widgetClassRec),  // superclass
        const_cast<char*>("StandInMap"),                 // class_name
        sizeof(StandInRec),                               // widget_size
        nullptr,                                          // class_initialize
        nullptr,                                          // class_part_initialize
        False,                                            // class_inited
        initialize,                                       // initialize
        nullptr,                                          // initialize_hook
        XtInheritRealize,                                 // realize
        nullptr,                                          // actions
        0,                                                // num_actions
        resources,                                        // resources
        XtNumber(resources),                              // num_resources
        NULLQUARK,                                        // xrm_class
        True,                                             // compress_motion
        XtExposeCompressMultiple,                         // compress_exposure
        True,                                             // compress_enterleave
        False,                                            // visible_interest
        nullptr,                                          // destroy
        nullptr,                                          // resize
        expose,                                           // expose
        nullptr,                                          // set_values
        nullptr,                                          // set_values_hook
        XtInheritSetValuesAlmost,                         // set_values_almost
        nullptr,                                          // get_values_hook
        nullptr,                                          // accept_focus
        XtVersion,                                        // version
        nullptr,                                          // callback_private
        nullptr,                                          // tm_table
        XtInheritQueryGeometry,                           // query_geometry
        XtInheritDisplayAccelerator,                      // display_accelerator
        nullptr,                                          // extension
    },
};

// The creators take the pending argument list and empty it.
Widget withPending(Widget (*create)(Widget, String, ArgList, Cardinal), Widget parent, const char* name) {
    Widget w = create(parent, const_cast<char*>(name != nullptr ? name : "widget"), widgetArgs,
                      static_cast<Cardinal>(widgetArgCnt));
    widgetArgCnt = 0;
    return w;
}

Widget label(Widget parent, const char* name, const char* text, Widget (*create)(Widget, String, ArgList, Cardinal)) {
    XmString s = XmStringCreateLocalized(const_cast<char*>(text != nullptr ? text : ""));
    XtSetArg(widgetArgs[widgetArgCnt], XmNlabelString, s), ++widgetArgCnt;
    Widget w = withPending(create, parent, name);
    XmStringFree(s);
    return w;
}

}  // namespace

namespace standin {

WidgetClass mapWidgetClass = reinterpret_cast<WidgetClass>(&standInClassRec);

int exposures(Widget map) { return reinterpret_cast<StandInRec*>(map)->map.exposures; }
void resetExposures(Widget map) { reinterpret_cast<StandInRec*>(map)->map.exposures = 0; }

void installToolkit(bool realMap) {
    if (!realMap) QzmapWidgetClass = mapWidgetClass;
    qzfake::onCall<Widget, Widget, const char*, int>("CreateFrame", [](const void*, Widget p, const char* n, int) {
        return withPending(XmCreateFrame, p, n);
    });
    qzfake::onCall<Widget, Widget, const char*, const char*, int>(
        "CreateLabel", [](const void*, Widget p, const char* n, const char* t, int) {
            return label(p, n, t, XmCreateLabel);
        });
    qzfake::onCall<Widget, Widget, const char*>("CreateSeparator", [](const void*, Widget p, const char* n) {
        return withPending(XmCreateSeparator, p, n != nullptr ? n : "separator");
    });
    qzfake::onCall<Widget, Widget, const char*, const char*, XtCallbackProc, XtPointer, int>(
        "CreatePushButton",
        [](const void*, Widget p, const char* t, const char* n, XtCallbackProc cb, XtPointer data, int) {
            Widget w = label(p, n, t, XmCreatePushButton);
            if (cb != nullptr) XtAddCallback(w, XmNactivateCallback, cb, data);
            return w;
        });
    qzfake::onCall<Widget, const char*, int, const char*, String, WidgetClass, Widget, ArgList, Cardinal>(
        "wsCreateManagedWidget",
        [](const void*, const char*, int, const char*, String n, WidgetClass c, Widget p, ArgList a, Cardinal k) {
            return XtCreateManagedWidget(n, c, p, a, k);
        });
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreateScrolledWindow", [](const void*, const char*, int, const char*, Widget p, String n, ArgList a,
                                       Cardinal k) { return XmCreateScrolledWindow(p, n, a, k); });
    qzfake::onCall<Widget, const char*, int, const char*, Widget, String, ArgList, Cardinal>(
        "wsXmCreatePopupMenu", [](const void*, const char*, int, const char*, Widget p, String n, ArgList a,
                                  Cardinal k) { return XmCreatePopupMenu(p, n, a, k); });
    qzfake::onCall<void, const char*, int, const char*, Widget>(
        "wsDestroyWidget", [](const void*, const char*, int, const char*, Widget w) {
            if (w != nullptr) XtDestroyWidget(w);
        });
    qzfake::onCall<Widget, Widget, const char*, int, int, int>(
        "CreateScrolledMapWidget", [](const void*, Widget p, const char* n, int holding, int w, int h) {
            std::string sw = std::string(n) + "SW";
            Arg a[8];
            Cardinal k = 0;
            XtSetArg(a[k], XmNscrollingPolicy, XmAPPLICATION_DEFINED), ++k;
            XtSetArg(a[k], XmNvisualPolicy, XmVARIABLE), ++k;
            XtSetArg(a[k], XmNscrollBarDisplayPolicy, XmSTATIC), ++k;
            XtSetArg(a[k], XmNshadowThickness, 0), ++k;
            XtSetArg(a[k], XmNspacing, 0), ++k;
            XtSetArg(a[k], XmNwidth, w), ++k;
            XtSetArg(a[k], XmNheight, h), ++k;
            Widget scrolled = XmCreateScrolledWindow(p, const_cast<char*>(sw.c_str()), a, k);
            XtManageChild(scrolled);
            Arg m[3];
            Cardinal j = 0;
            XtSetArg(m[j], const_cast<char*>("holdingFactor"), holding), ++j;
            XtSetArg(m[j], XmNwidth, w), ++j;
            XtSetArg(m[j], XmNheight, h), ++j;
            return XtCreateWidget(const_cast<char*>(n), mapWidgetClass, scrolled, m, j);
        });
    qzfake::onCall<Pixel, Widget, const char*>("XzrConvertColor", [](const void*, Widget w, const char* name) {
        XColor exact, screen;
        Display* d = XtDisplay(w);
        Colormap cm = DefaultColormap(d, DefaultScreen(d));
        if (name != nullptr && XAllocNamedColor(d, cm, name, &screen, &exact) != 0) return screen.pixel;
        return BlackPixel(d, DefaultScreen(d));
    });
}

}  // namespace standin
