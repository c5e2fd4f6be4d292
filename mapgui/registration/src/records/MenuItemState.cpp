// A menu item's state in each window that shows it (its widget and whether
// that is sensitive) and on each open map (whether it is enabled there).
#include "registration/MenuItem.h"

#include <new>

namespace {

// Compares with the recorded state first, so a repeated request makes no toolkit call. A record
// without a widget still remembers the new state. Callers pass 0 or 1, the same two values
// setWidget stores, which the comparison relies on.
void applySensitive(ItemWidgetRecord* record, int sensitive) {
    if (record->sensitive == sensitive)
        return;
    record->sensitive = sensitive;
    if (record->widget != nullptr)
        XtSetSensitive(record->widget, sensitive ? True : False);
}

}  // namespace

ItemWidgetRecord* MenuItem::setWidget(Main_win* window, Widget widget, int sensitive) {
    if (widgets_ == nullptr || window == nullptr)
        return nullptr;
    // A window keeps one record: a second call for it finds the first record and replaces its
    // widget, while its map and selection stay as they were.
    ItemWidgetRecord* record = widgets_->find(window);
    if (record == nullptr) {
        record = new (std::nothrow) ItemWidgetRecord;
        if (record == nullptr)
            return nullptr;
        record->window = window;
        // The table refused the entry, so nothing else holds the record and it is deleted here.
        if (widgets_->add(window, record) == nullptr) {
            delete record;
            return nullptr;
        }
    }
    record->widget = widget;
    // Stored as 0 or 1, whatever non-zero value came in: 5 becomes 1, which applySensitive then
    // recognises as equal to its own 1.
    record->sensitive = sensitive != 0;
    // Set without asking applySensitive: if the record already said 1 and a new widget arrives
    // with 1, the comparison would skip a widget that has never been told.
    if (widget != nullptr)
        XtSetSensitive(widget, sensitive ? True : False);
    return record;
}

void MenuItem::removeWidget(Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    if (record == nullptr)
        return;
    // The entry leaves the table before the record is deleted, so the table never holds a pointer
    // to freed memory.
    widgets_->remove(window);
    delete record;
}

Widget MenuItem::widget(Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    return record != nullptr ? record->widget : nullptr;
}

// A caller that already holds the record passes it and saves the lookup; window is then not used.
// With a null record the window's own is looked up, and a window without one is left alone.
void MenuItem::sensitize(Main_win* window, ItemWidgetRecord* record) {
    if (record == nullptr && widgets_ != nullptr)
        record = widgets_->find(window);
    if (record != nullptr)
        applySensitive(record, 1);
}

void MenuItem::desensitize(Main_win* window, ItemWidgetRecord* record) {
    if (record == nullptr && widgets_ != nullptr)
        record = widgets_->find(window);
    if (record != nullptr)
        applySensitive(record, 0);
}

// A window without a record reads as not sensitive, the same answer as for a widget switched off.
int MenuItem::isSensitive(Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    return record != nullptr ? record->sensitive : 0;
}

unsigned int MenuItem::windowSelection(Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    return record != nullptr ? record->selection : 0;
}

void MenuItem::setWindowSelection(Main_win* window, unsigned int selection) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    if (record != nullptr)
        record->selection = selection;
}

void MenuItem::setWindowMap(Map* map, Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    if (record == nullptr)
        return;
    record->map = map;
    // The selection is stored per window, not per map, so a value from the map shown before must
    // not carry over.
    record->selection = 0;
}

void MenuItem::clearWindowMap(Map* map, Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    // Clears only while the window is still on that map. If it has moved from map A to map B, a
    // late call for A leaves B and its selection untouched.
    if (record == nullptr || record->map != map)
        return;
    record->map = nullptr;
    record->selection = 0;
}

int MenuItem::isWindowOnMap(Map* map, Main_win* window) {
    ItemWidgetRecord* record = widgets_ != nullptr ? widgets_->find(window) : nullptr;
    // The null test keeps a null map from matching a window that is on no map.
    return record != nullptr && record->map != nullptr && record->map == map ? 1 : 0;
}

// Finds the map's record or creates it, so the setters work on a map not met before. The plain
// queries look in maps_ directly and add nothing. Null means the record could not be made or
// stored.
ItemMapRecord* MenuItem::mapEntry(Map* map) {
    if (maps_ == nullptr)
        return nullptr;
    ItemMapRecord* record = maps_->find(map);
    if (record != nullptr)
        return record;
    record = new (std::nothrow) ItemMapRecord;
    if (record == nullptr)
        return nullptr;
    record->map = map;
    if (maps_->add(map, record) == nullptr) {
        delete record;
        return nullptr;
    }
    return record;
}

void MenuItem::removeMapEntry(Map* map) {
    ItemMapRecord* record = maps_ != nullptr ? maps_->find(map) : nullptr;
    if (record == nullptr)
        return;
    maps_->remove(map);
    delete record;
}

namespace {

void setOnMap(ItemMapRecord* entry, ItemWidgetMap* widgets, Map* map, int enabled, int widgetsToo) {
    // An entry already in the requested state ends the call here, before the windows are visited,
    // even when widgetsToo is set.
    if (entry == nullptr || entry->enabled == enabled)
        return;
    entry->enabled = enabled;
    if (widgetsToo == 0 || widgets == nullptr)
        return;
    ItemWidgetMapIter it(widgets);
    // Windows on other maps keep their state; the item's state on one map does not reach them.
    for (ItemWidgetRecord* r = it(); r != nullptr; r = ++it)
        if (r->map == map)
            applySensitive(r, enabled);
}

}  // namespace

void MenuItem::enableOnMap(Map* map, int widgetsToo) { setOnMap(mapEntry(map), widgets_, map, 1, widgetsToo); }

void MenuItem::disableOnMap(Map* map, int widgetsToo) { setOnMap(mapEntry(map), widgets_, map, 0, widgetsToo); }

int MenuItem::isEnabledOnMap(Map* map) {
    ItemMapRecord* record = maps_ != nullptr ? maps_->find(map) : nullptr;
    return record != nullptr ? record->enabled : 0;
}

unsigned int MenuItem::mapSelection(Map* map) {
    ItemMapRecord* record = maps_ != nullptr ? maps_->find(map) : nullptr;
    return record != nullptr ? record->selection : 0;
}

// Creates the map's entry when there is none, whereas mapSelection answers 0 for such a map and
// leaves the table as it is.
void MenuItem::setMapSelection(Map* map, unsigned int selection) {
    ItemMapRecord* record = mapEntry(map);
    if (record != nullptr)
        record->selection = selection;
}

namespace {

// Reaches existing records only: a map without an entry gets none, and isEnabledOnMap goes on
// answering 0 for it after sensitizeAll.
void setAll(ItemWidgetMap* widgets, ItemMapTab* maps, int on) {
    if (widgets != nullptr) {
        ItemWidgetMapIter it(widgets);
        for (ItemWidgetRecord* r = it(); r != nullptr; r = ++it)
            applySensitive(r, on);
    }
    if (maps != nullptr) {
        ItemMapTabIter it(maps);
        for (ItemMapRecord* r = it(); r != nullptr; r = ++it)
            r->enabled = on;
    }
}

}  // namespace

void MenuItem::sensitizeAll() { setAll(widgets_, maps_, 1); }

void MenuItem::desensitizeAll() { setAll(widgets_, maps_, 0); }
