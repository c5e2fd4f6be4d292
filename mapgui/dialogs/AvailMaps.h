// The "Available Maps" dialog: every map the operator can reach with its
// permission and comments (the local map database's maps, then the maps other
// hosts registered in the map registry, for information only), the user
// default map, and Open Map, Set User Default and Delete on a local map. One
// dialog for the program; OK, Cancel and a closing map only hide it.
#pragma once

#include <Xm/Xm.h>

#include "dialogs/Dialog.h"

class MapInfoList;
struct mapinfo;

// One listed map name (a copy, owned).
class MapInfoEntry {
public:
    explicit MapInfoEntry(const char* name);
    ~MapInfoEntry();
    MapInfoEntry(const MapInfoEntry&) = delete;
    MapInfoEntry& operator=(const MapInfoEntry&) = delete;

    char* name = nullptr;
};

class AvailMapsBox : public Dialog {
public:
    // Made by showAvailableMaps only, while mapsBox is null (it refreshes and
    // shows that one); without an atlas, builds nothing.
    explicit AvailMapsBox(Widget parent);
    ~AvailMapsBox() override;
    // Hides the dialog; it stays for the next request.
    void okAction() override;
    void cancelAction() override;
    void mapClosing() override;

    void createContents();
    // The column heading; fills permissionStrings, listWidth and
    // nameColumnWidth. The caller frees the string.
    XmString buildHeading();
    void fillList();
    void showUserDefault();
    // fillList, then showUserDefault.
    void refresh();
    // The entry of the first selected position, or null.
    MapInfoEntry* selectedEntry();
    // Touches the panel only when its sensitivity changes.
    void setButtonsSensitive(bool on);

    Widget mapListWidget() const { return mapList; }
    Widget defaultMapText() const { return defaultMapField; }
    MapInfoList* mapInfoList() const { return mapNames; }

    // Refreshes mapsBox when it exists.
    static void refreshIfOpen();

    static AvailMapsBox* mapsBox;

    mapinfo* mapRecords = nullptr;  // the atlas's list, read only while filling
    Widget parentWidget = nullptr;
    Widget headingLabel = nullptr;
    Widget defaultMapField = nullptr;
    Widget mapList = nullptr;
    Widget sideButtons = nullptr;
    XmString permissionStrings[4]{};  // owned; padded texts of codes 0 to 3
    Dimension listWidth = 0;
    Dimension nameColumnWidth = 0;
    MapInfoList* mapNames = nullptr;  // owned with its entries; position p is element p - 1
};

// Creates the dialog over the parent (the dialog shell).
void showAvailableMaps(Widget parent);

// Side buttons and list; client data the dialog.
void Open_MapCB(Widget w, XtPointer dialog, XtPointer call);
void SetDefault_MapCB(Widget w, XtPointer dialog, XtPointer call);
void Delete_MapCB(Widget w, XtPointer dialog, XtPointer call);
void Select_MapCB(Widget w, XtPointer dialog, XtPointer call);

// Blanks that pad the text to the width in the font, as one string; null when
// the text is as wide already. The caller frees it.
XmString padToWidth(XmString text, XmFontList font, Dimension width);
// How many blanks of font b cover the sample in font a.
int spacesForWidth(XmFontList a, XmFontList b, XmString sample);
// Up to 30 characters, then " ..."; cut at the first newline, then " ...".
XmString truncateForList(const char* text);
// The operator's default map: the stored one, on a client station of that
// mode this host's default map, else the map database's default. A new text
// the caller frees.
char* userDefaultMapName();
