// The widgets of one submap window: the framed, scrolled map drawing widget
// inside a framework view (or, without one, a top-level shell of its own),
// its corner, the submap and symbol popups, the busy cursor and the
// background pictures it holds.
#pragma once

#include <X11/Intrinsic.h>

#include "qzlist.h"

class Map;
class MapSymbol;
class Submap;
class SubmapWin;
class SymbolType;
class ViewNode;
class Xwin;
class ZrInterface;
struct QZwFieldBindList;

class Main_win {
public:
    // Width and height 0 take the application's map size. Without a view node
    // (or one without a container) the window lives in a top-level shell of
    // its own on the program's display, destroyed with it.
    Main_win(const char* name, int x, int y, int width, int height, ViewNode* viewNode);
    ~Main_win();
    Main_win(const Main_win&) = delete;
    Main_win& operator=(const Main_win&) = delete;

    Widget mapWidget() const;
    ViewNode* viewNode() const;
    SubmapWin* submapWindow() const;
    void setSubmapWindow(SubmapWin* owner);
    MapSymbol* popupSymbol() const;
    Widget symbolPopupMenu() const;
    Submap* submap();
    Map* map();
    Widget windowWidget();
    Widget menuBar();
    void createMenuBar();
    void destroyMenuBar();
    void takeMenuBar(ViewNode* from);
    void setBusy(Boolean on, Widget extra);
    int showError(const char* text);
    // 1 for OK.
    int showWarning(const char* text);
    void raise();
    void hide();
    void showInView(ZrInterface* view);
    int displayState();
    void updateTitle(const char* text);
    void setLeftMessage(const char* text);
    void setRightMessage(const char* text);
    void redraw();
    void suspendDrawing(Boolean on);
    int addIcon(SymbolType* type, const char* label, int status, unsigned int flags, Boolean shadow, int x, int y,
                MapSymbol* symbol);
    int addConnection(SymbolType* type, const char* label, int status, unsigned int flags, Boolean shadow,
                      int fromHandle, int toHandle, MapSymbol* symbol);
    int addRingBackbone(int x, int y, int radius, XtPointer userData);
    int addBusBackbone(int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused,
                       XtPointer userData);
    int setRingBackbone(int handle, int x, int y, int radius);
    int setBusBackbone(int handle, int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused);
    int removeSymbol(int handle);
    int moveIcon(int handle, int x, int y);
    int setSelected(int handle, unsigned int flags);
    int setShadow(int handle, Boolean on);
    int setStatus(int handle, int status);
    int setLabel(int handle, const char* label);
    int setSymbolType(int handle, SymbolType* type);
    void setHoldingFactor(int factor);
    void setMapRadius(int radius);
    void setMinLabelRadius(int radius);
    void setUserShadows(Boolean on);
    void setZoom(float factor, int mapWidth, int mapHeight, int zoomX, int zoomY);
    void setGeometry(int x, int y, int width, int height);
    void getGeometry(int* x, int* y, int* width, int* height);
    void getMapGeometry(int* x, int* y, int* mapWidth, int* mapHeight);
    int setBackgroundGraphics(const char* file);
    MapSymbol* createIconSymbol(SymbolType* type, const char* label, int x, int y, const char* selectionName,
                                const char* objectName, QZwFieldBindList* fieldValues);
    MapSymbol* createConnSymbol(SymbolType* type, const char* label, MapSymbol* end1, MapSymbol* end2,
                                const char* selectionName, const char* objectName, QZwFieldBindList* fieldValues);
    void popupSymbolMenu(MapSymbol* symbol, int x, int y);
    void popupSubmapMenu(XtPointer item, int x, int y);

    // The busy cursor, made by the first window; 0 until then.
    static Cursor busyc;

    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Widget frame = nullptr;
    Widget mapWidget_ = nullptr;
    Widget corner = nullptr;
    int holdingFactor = 0;
    const char* name = nullptr;  // not copied
    Widget symbolPopup = nullptr;
    Widget symbolPopupTitle = nullptr;
    Widget submapPopup = nullptr;
    Widget submapPopupTitle = nullptr;
    MapSymbol* popupSymbol_ = nullptr;
    XtPointer popupObject = nullptr;
    SubmapWin* submapWindow_ = nullptr;
    ViewNode* viewNode_ = nullptr;
    // The background files asked for, each with the picture it was loaded as
    // (an owned record private to the window), in the order they were added.
    _List* backgroundNames = nullptr;
    Widget maximizeButton = nullptr;
    Widget minimizeButton = nullptr;
    // The shell of its own when no framework view holds the window; owned.
    Xwin* ownShell_ = nullptr;
};
