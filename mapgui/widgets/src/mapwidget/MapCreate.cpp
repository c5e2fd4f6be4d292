// The creation layer's two map-widget creators: a plain map widget, and one
// inside its own scrolled window that the widget scrolls itself.
#include <Xm/ScrolledW.h>

#include <cstdio>

#include "mapwidget/MapWidgetP.h"
#include "widgets/Create.h"
#include "widgets/WidgetShield.h"

namespace {

int mapCounter = 0;
int scrolledMapCounter = 0;
constexpr int kArgRoom = 20;

// The chosen name, by the layer's naming rule.
const char* chooseName(const char* name, int* counter) {
    const char* chosen = MakeUniqueName(name, "map", counter);
    if (chosen) return chosen;
    return name && *name ? name : "map";
}

// Appends the map's own arguments to the pending list; an entry that finds
// the list full is left out rather than written past its end.
void queueMapArgs(int holdingFactor, int width, int height) {
    auto add = [](const char* res, XtArgVal v) {
        if (widgetArgCnt >= kArgRoom) return;
        widgetArgs[widgetArgCnt].name = const_cast<char*>(res);
        widgetArgs[widgetArgCnt].value = v;
        ++widgetArgCnt;
    };
    if (width) add("mapWidth", width);
    if (height) add("mapHeight", height);
    add("holdingFactor", holdingFactor);
}

Widget createMap(Widget parent, const char* name, int holdingFactor, int width, int height) {
    if (widgetArgCnt < 0 || widgetArgCnt > kArgRoom) widgetArgCnt = 0;
    queueMapArgs(holdingFactor, width, height);
    Widget w = wsCreateManagedWidget(__FILE__, __LINE__, "CreateMapWidget", const_cast<char*>(name),
                                     QzmapWidgetClass, parent, widgetArgs, widgetArgCnt);
    widgetArgCnt = 0;
    return w;
}

}  // namespace

Widget CreateMapWidget(Widget parent, const char* name, int holdingFactor, int width, int height) {
    const char* chosen = chooseName(name, &mapCounter);
    return createMap(parent, chosen, holdingFactor, width, height);
}

Widget CreateScrolledMapWidget(Widget parent, const char* name, int holdingFactor, int width, int height) {
    char mapName[96];
    snprintf(mapName, sizeof mapName, "%s", chooseName(name, &scrolledMapCounter));
    char swName[96];
    // Cut to the buffer: a 94-character name loses its last letters, never
    // the buffer's neighbours.
    snprintf(swName, sizeof swName, "%.93sSW", mapName);
    Arg args[7];
    Cardinal n = 0;
    XtSetArg(args[n], XmNscrollingPolicy, XmAPPLICATION_DEFINED), ++n;
    XtSetArg(args[n], XmNvisualPolicy, XmVARIABLE), ++n;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), ++n;
    XtSetArg(args[n], XmNshadowThickness, 0), ++n;
    XtSetArg(args[n], XmNwidth, width), ++n;
    XtSetArg(args[n], XmNheight, height), ++n;
    XtSetArg(args[n], XmNspacing, 0), ++n;
    Widget sw = wsXmCreateScrolledWindow(__FILE__, __LINE__, "CreateScrolledMapWidget", parent, swName, args, n);
    if (!sw) {
        widgetArgCnt = 0;
        return nullptr;
    }
    Widget map = createMap(sw, mapName, holdingFactor, width, height);
    XtManageChild(sw);
    return map;
}
