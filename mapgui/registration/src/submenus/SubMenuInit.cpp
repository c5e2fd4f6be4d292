// The cascading callbacks: every opening of a sub-menu reads sensitivity and
// toggle states again from the map model, so the toggles keep nothing of
// their own between openings. No state set here runs a value-changed
// callback.
#include <Xm/Xm.h>

#include "SubMenuView.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "registration/SubMenus.h"
#include "widgets/MainWin.h"

using namespace submenus;

namespace {

struct View {
    Map* map = nullptr;
    Submap* submap = nullptr;
};

// The record of the pull-down and the view behind it; false when either is
// missing (then nothing is touched, except the first-opening move).
template <class Record>
bool opened(XtPointer pulldown, Record* (*recordOf)(Widget), Record** record, View* view) {
    Widget pane = static_cast<Widget>(pulldown);
    *record = recordOf(pane);
    if (*record == nullptr) return false;
    noteOpening(&(*record)->openings, pane);
    Main_win* window = viewIn((*record)->windowWidget);
    if (window == nullptr) return false;
    view->map = window->map();
    view->submap = window->submap();
    return true;
}

bool closing(Map* map) { return map != nullptr && map->isClosing() != 0; }
bool readOnly(Map* map) { return map != nullptr && map->isReadOnly(); }
bool readOnly(Submap* submap) { return submap != nullptr && submap->isReadOnly() != 0; }

void greyAndOff(OnOffToggles* record) {
    setToggle(record->on, false);
    setToggle(record->off, false);
    setPairSensitive(record, false);
}

void greyAndOff(ToggleSet* record) {
    for (Widget t : record->toggles) {
        setToggle(t, false);
        setSensitive(t, false);
    }
}

void setSetSensitive(ToggleSet* record, bool sensitive) {
    for (Widget t : record->toggles) setSensitive(t, sensitive);
}

// The submap rows: grey and off without a submap or while the map closes,
// only grey under `greyOnly`, else sensitive and showing `on`.
void initSubmapPair(XtPointer pulldown, bool (*greyOnly)(const View&), bool (*on)(const View&)) {
    OnOffToggles* record = nullptr;
    View view;
    if (!opened(pulldown, onOffRecord, &record, &view)) return;
    if (view.submap == nullptr || closing(view.map)) {
        greyAndOff(record);
    } else if (greyOnly(view)) {
        setPairSensitive(record, false);
    } else {
        setPairSensitive(record, true);
        setPair(record, on(view));
    }
}

// The whole-map rows: the same with the map in the submap's place.
void initMapPair(XtPointer pulldown, bool (*on)(const View&)) {
    OnOffToggles* record = nullptr;
    View view;
    if (!opened(pulldown, onOffRecord, &record, &view)) return;
    if (view.map == nullptr || closing(view.map)) {
        greyAndOff(record);
    } else if (readOnly(view.map) && (view.submap == nullptr || readOnly(view.submap))) {
        setPairSensitive(record, false);
    } else {
        setPairSensitive(record, true);
        setPair(record, on(view));
    }
}

}  // namespace

void InitSubmapLayout(Widget, XtPointer pulldown, XtPointer) {
    initSubmapPair(
        pulldown, [](const View& v) { return readOnly(v.map) && readOnly(v.submap); },
        [](const View& v) { return v.submap->isLayoutOn() != 0; });
}

void InitMapLayout(Widget, XtPointer pulldown, XtPointer) {
    initMapPair(pulldown, [](const View& v) { return v.map->isLayoutOn() != 0; });
}

void InitSubmapUserPlane(Widget, XtPointer pulldown, XtPointer) {
    initSubmapPair(
        pulldown, [](const View& v) { return readOnly(v.map); },
        [](const View& v) { return v.submap->isUserPlaneShown() != 0; });
}

void InitMapUserPlane(Widget, XtPointer pulldown, XtPointer) {
    initMapPair(pulldown, [](const View& v) { return v.map->isUserPlaneShown() != 0; });
}

// The label rows carry no state: they only grey.
void InitSubmapLabel(Widget, XtPointer pulldown, XtPointer) {
    OnOffToggles* record = nullptr;
    View view;
    if (!opened(pulldown, onOffRecord, &record, &view)) return;
    bool grey = view.submap == nullptr || closing(view.map) || (readOnly(view.map) && readOnly(view.submap));
    setPairSensitive(record, !grey);
}

void InitMapLabel(Widget, XtPointer pulldown, XtPointer) {
    OnOffToggles* record = nullptr;
    View view;
    if (!opened(pulldown, onOffRecord, &record, &view)) return;
    bool grey = view.map == nullptr || closing(view.map) ||
                (readOnly(view.map) && (view.submap == nullptr || readOnly(view.submap)));
    setPairSensitive(record, !grey);
}

void InitSortSubmap(Widget, XtPointer pulldown, XtPointer) {
    ToggleSet* record = nullptr;
    View view;
    if (!opened(pulldown, toggleSetRecord, &record, &view)) return;
    if (view.submap == nullptr || closing(view.map)) {
        greyAndOff(record);
        return;
    }
    if (readOnly(view.map) || (view.map != nullptr && view.map->isSnapshot() != 0) || !view.submap->isSortable()) {
        setSetSensitive(record, false);
        return;
    }
    setSetSensitive(record, true);
    // Orders without a toggle of their own (MAC address) show as None.
    int shown = 0;
    for (int i = 0; i < toggleSetSize; ++i)
        if (sortMenuOrders[i] == view.submap->sortOrder()) shown = i;
    for (int i = 0; i < toggleSetSize; ++i) setToggle(record->toggles[i], i == shown);
}

void InitFilterSubmap(Widget, XtPointer pulldown, XtPointer) {
    ToggleSet* record = nullptr;
    View view;
    if (!opened(pulldown, toggleSetRecord, &record, &view)) return;
    if (view.submap == nullptr || closing(view.map)) {
        greyAndOff(record);
        return;
    }
    if (readOnly(view.map) || (view.map != nullptr && view.map->isSnapshot() != 0)) {
        setSetSensitive(record, false);
        return;
    }
    setSetSensitive(record, true);
    // A set toggle means the class is hidden.
    for (int i = 0; i < toggleSetSize; ++i)
        setToggle(record->toggles[i], !classShown(view.submap, filterStatuses[i]));
}
