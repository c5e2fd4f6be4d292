// The window of one submap: the model's side of the map drawing, forwarding
// to the window's widgets and asking the submap when the window is resized.
#pragma once

#include <X11/Intrinsic.h>

class Main_win;
class Map;
class MapObject;
class MapSymbol;
class Submap;
class SymbolType;
class ZrInterface;
struct QZwFieldBindList;

class SubmapWin {
public:
    // Drawing stays suspended until the submap shows the window; `view` is
    // the framework container it is to appear in, or null.
    SubmapWin(Submap* submap, const char* title, int holdingFactor, int x, int y, int width, int height, int reserved,
              ZrInterface* view);
    ~SubmapWin();
    SubmapWin(const SubmapWin&) = delete;
    SubmapWin& operator=(const SubmapWin&) = delete;

    int addIcon(SymbolType* type, const char* label, int status, unsigned int flags, unsigned int plane, int x, int y,
                MapSymbol* symbol);
    // 0x80000001 without drawing for an unregistered type.
    int addIconByTypeName(const char* typeName, const char* label, int status, unsigned int flags, unsigned int plane,
                          int x, int y, MapSymbol* symbol);
    int addConnection(SymbolType* type, const char* label, int status, unsigned int flags, unsigned int plane,
                      int fromHandle, int toHandle, MapSymbol* symbol);
    int addConnectionByTypeName(const char* typeName, const char* label, int status, unsigned int flags,
                                unsigned int plane, int fromHandle, int toHandle, MapSymbol* symbol);
    int addRingBackbone(int x, int y, int radius, XtPointer userData);
    int addBusBackbone(int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused,
                       XtPointer userData);
    int setRingBackbone(int handle, int x, int y, int radius);
    int setBusBackbone(int handle, int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused);
    int removeSymbol(int handle);
    int moveIcon(int handle, int x, int y);
    int setSelected(int handle, unsigned int flags);
    int setStatus(int handle, int status);
    int setLabel(int handle, const char* label);
    int setSymbolType(int handle, const char* typeName);
    int setShadow(int handle, unsigned int plane);
    void setHoldingFactor(int factor);
    void setZoomFactor(float factor);
    void setZoom(float factor, int baseWidth, int baseHeight, int zoomX, int zoomY);
    int setBackgroundGraphics(const char* file);
    void setLeftMessage(const char* text);
    void setRightMessage(const char* text);
    void updateTitle(const char* text);
    void setMapRadius(int radius);
    void setMinLabelRadius(int radius);
    void setUserShadows(Boolean on);
    void suspendDrawing();
    void resumeDrawing();
    void show(ZrInterface* view);
    void hide();
    void showOtherSubmap(Submap* submap);
    void raise();
    int displayState();
    void getGeometry(int* x, int* y, int* width, int* height);
    void mapSize(int* width, int* height);
    // The height of the font the map widget chooses for the label "MWM" on
    // a symbol of this radius (what the row layout keeps under each row).
    int labelFontHeight(int radius);
    Map* map();
    MapSymbol* createIconSymbol(SymbolType* type, const char* label, int x, int y, const char* selectionName,
                                const char* objectName, QZwFieldBindList* fieldValues);
    MapSymbol* createConnSymbol(SymbolType* type, const char* label, MapSymbol* end1, MapSymbol* end2,
                                const char* selectionName, const char* objectName, QZwFieldBindList* fieldValues);
    // The map radius for the new size; 0 while closing.
    int resized(int x, int y, int width, int height);
    void close();

    Main_win* mainWin() const;
    Submap* submap() const;
    float zoomFactor() const;

    int closing = 0;
    int resizing = 0;
    int width = 0;
    int height = 0;
    int zoomX = 0;
    int zoomY = 0;
    int holdingFactor = 0;
    int mapRadius = 0;
    Submap* submap_ = nullptr;     // null once the destructor has started
    Main_win* mainWin_ = nullptr;  // owned
    float zoomFactor_ = 0;         // 0: not zoomed
};
