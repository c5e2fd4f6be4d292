// The model's handle on the window of one submap.
#include "widgets/SubmapWin.h"

#include "classes/DisplayShell.h"
#include "classes/ViewNode.h"
#include "model/Map.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "widgets/MainWin.h"
#include "widgets/Qzmap.h"

namespace {

// Connects one submap of the model with the Main_win that shows it. Most calls pass straight to
// the window, with symbol types looked up by name and planes turned into shadows on the way, while
// zoom, size, radius and holding factor are also kept here for later calls. Two flags guard
// against calls that come back: closing blocks resizes during construction and after close(), and
// resizing blocks radius changes while the submap works out a new geometry. Going away follows
// either close(), started from the window, or the destructor.
constexpr unsigned int kUserPlane = 4;

Boolean shadowFor(unsigned int plane) { return plane == kUserPlane ? True : False; }

}  // namespace

SubmapWin::SubmapWin(Submap* submap, const char* title, int holdingFactor, int x, int y, int width, int height,
                     int /*reserved*/, ZrInterface* view) {
    // Set during construction because creating and sizing the window can already bring a resize,
    // which resized() must answer with 0 until everything is in place. It is cleared as the last
    // step.
    closing = 1;
    resizing = 0;
    this->width = width;
    this->height = height;
    this->holdingFactor = holdingFactor;
    submap_ = submap;
    zoomFactor_ = 0;
    zoomX = zoomY = 0;
    mapRadius = 0;

    ViewNode* node = submap != nullptr ? submap->viewNode() : nullptr;
    // A submap that has no node yet gets one first, since the window is built on the node and the
    // node must already know its view.
    if (node == nullptr && _displayShellPtr != nullptr) node = _displayShellPtr->createViewNode(submap);
    if (node != nullptr) node->setView(view);

    mainWin_ = new Main_win("mwin", x, y, width, height, node);
    mainWin_->setHoldingFactor(holdingFactor);
    // Lets the window's callbacks find this object, and comes before setGeometry, which may
    // trigger them.
    mainWin_->setSubmapWindow(this);
    // Drawing stays off until setMapRadius or show() turns it on, so a half-filled map is not
    // drawn.
    mainWin_->suspendDrawing(True);
    mainWin_->setGeometry(x, y, width, height);
    mainWin_->updateTitle(title);
    closing = 0;
}

SubmapWin::~SubmapWin() {
    Submap* submap = submap_;
    // Cleared first so that close() below stops after tidying the window and does not call back
    // into the submap that is dropping it.
    submap_ = nullptr;
    // A window not yet closed is closed and deleted here, and the shell is told. If close() ran
    // earlier, only the window is left to delete.
    if (!closing) {
        close();
        if (mainWin_ != nullptr) {
            mainWin_->destroyMenuBar();
            delete mainWin_;
            mainWin_ = nullptr;
        }
        if (_displayShellPtr != nullptr) _displayShellPtr->submapWindowCommand(submap, 'W');
    }
    if (mainWin_ != nullptr) {
        mainWin_->destroyMenuBar();
        delete mainWin_;
        mainWin_ = nullptr;
    }
}

int SubmapWin::addIcon(SymbolType* type, const char* label, int status, unsigned int flags, unsigned int plane, int x,
                       int y, MapSymbol* symbol) {
    return mainWin_->addIcon(type, label, status, flags, shadowFor(plane), x, y, symbol);
}

int SubmapWin::addIconByTypeName(const char* typeName, const char* label, int status, unsigned int flags,
                                 unsigned int plane, int x, int y, MapSymbol* symbol) {
    SymbolType* type = typeName != nullptr ? findSymbolType(typeName) : nullptr;
    // An unknown type name adds nothing and gives 0x80000001, which is -2147483647 as an int, so
    // it cannot be mistaken for a valid handle.
    if (type == nullptr) return static_cast<int>(0x80000001u);
    return addIcon(type, label, status, flags, plane, x, y, symbol);
}

int SubmapWin::addConnection(SymbolType* type, const char* label, int status, unsigned int flags, unsigned int plane,
                             int fromHandle, int toHandle, MapSymbol* symbol) {
    return mainWin_->addConnection(type, label, status, flags, shadowFor(plane), fromHandle, toHandle, symbol);
}

int SubmapWin::addConnectionByTypeName(const char* typeName, const char* label, int status, unsigned int flags,
                                       unsigned int plane, int fromHandle, int toHandle, MapSymbol* symbol) {
    SymbolType* type = typeName != nullptr ? findSymbolType(typeName) : nullptr;
    // Unlike an icon, a connection of unknown type is still added: the null type is passed on.
    return addConnection(type, label, status, flags, plane, fromHandle, toHandle, symbol);
}

int SubmapWin::addRingBackbone(int x, int y, int radius, XtPointer userData) {
    return mainWin_->addRingBackbone(x, y, radius, userData);
}

int SubmapWin::addBusBackbone(int x, int y, int segmentWidth, float rowStep, int segmentCount, int unused,
                              XtPointer userData) {
    return mainWin_->addBusBackbone(x, y, segmentWidth, rowStep, segmentCount, unused, userData);
}

int SubmapWin::setRingBackbone(int handle, int x, int y, int radius) {
    return mainWin_->setRingBackbone(handle, x, y, radius);
}

int SubmapWin::setBusBackbone(int handle, int x, int y, int segmentWidth, float rowStep, int segmentCount,
                              int unused) {
    return mainWin_->setBusBackbone(handle, x, y, segmentWidth, rowStep, segmentCount, unused);
}

int SubmapWin::removeSymbol(int handle) { return mainWin_->removeSymbol(handle); }
int SubmapWin::moveIcon(int handle, int x, int y) { return mainWin_->moveIcon(handle, x, y); }
int SubmapWin::setSelected(int handle, unsigned int flags) { return mainWin_->setSelected(handle, flags); }
int SubmapWin::setStatus(int handle, int status) { return mainWin_->setStatus(handle, status); }
int SubmapWin::setLabel(int handle, const char* label) { return mainWin_->setLabel(handle, label); }

int SubmapWin::setSymbolType(int handle, const char* typeName) {
    SymbolType* type = typeName != nullptr ? findSymbolType(typeName) : nullptr;
    // An unknown name returns 0 and leaves the symbol with its present type.
    if (type == nullptr) return 0;
    return mainWin_->setSymbolType(handle, type);
}

int SubmapWin::setShadow(int handle, unsigned int plane) { return mainWin_->setShadow(handle, shadowFor(plane)); }

void SubmapWin::setHoldingFactor(int factor) {
    mainWin_->setHoldingFactor(factor);
    holdingFactor = factor;
}

void SubmapWin::setZoomFactor(float factor) {
    zoomFactor_ = factor;
    zoomX = zoomY = 0;
    // Zooms from the stored base size with both offsets at 0, so an earlier zoomed position is
    // given up.
    mainWin_->setZoom(factor, width, height, 0, 0);
}

void SubmapWin::setZoom(float factor, int baseWidth, int baseHeight, int zoomX, int zoomY) {
    zoomFactor_ = factor;
    // The base size is kept because setZoomFactor and close() later zoom relative to it.
    width = baseWidth;
    height = baseHeight;
    this->zoomX = zoomX;
    this->zoomY = zoomY;
    mainWin_->setZoom(factor, baseWidth, baseHeight, zoomX, zoomY);
}

int SubmapWin::setBackgroundGraphics(const char* file) { return mainWin_->setBackgroundGraphics(file); }
void SubmapWin::setLeftMessage(const char* text) { mainWin_->setLeftMessage(text); }
void SubmapWin::setRightMessage(const char* text) { mainWin_->setRightMessage(text); }
void SubmapWin::updateTitle(const char* text) { mainWin_->updateTitle(text); }

void SubmapWin::setMapRadius(int radius) {
    // During resized() the new radius reaches the widget as that call's result, so setting it here
    // as well would be a second change in the same resize.
    if (resizing) return;
    mainWin_->suspendDrawing(False);
    mainWin_->setMapRadius(radius);
    // A changed radius makes the widget redraw by itself.
    if (mapRadius == 0 || radius == mapRadius) mainWin_->redraw();
    mapRadius = radius;
}

void SubmapWin::setMinLabelRadius(int radius) { mainWin_->setMinLabelRadius(radius); }
void SubmapWin::setUserShadows(Boolean on) { mainWin_->setUserShadows(on); }
void SubmapWin::suspendDrawing() { mainWin_->suspendDrawing(True); }

void SubmapWin::resumeDrawing() {
    mainWin_->suspendDrawing(False);
    mainWin_->redraw();
}

void SubmapWin::show(ZrInterface* view) {
    // Drawing is switched on before the window enters the view, undoing the suspension from the
    // constructor or from hide().
    resumeDrawing();
    mainWin_->showInView(view);
    mainWin_->raise();
}

void SubmapWin::hide() {
    mainWin_->suspendDrawing(True);
    mainWin_->hide();
}

void SubmapWin::showOtherSubmap(Submap* submap) {
    ViewNode* node = submap_ != nullptr ? submap_->viewNode() : nullptr;
    if (node != nullptr) node->showSubmap(submap);
}

void SubmapWin::raise() { mainWin_->raise(); }
int SubmapWin::displayState() { return mainWin_->displayState(); }
void SubmapWin::getGeometry(int* x, int* y, int* width, int* height) { mainWin_->getGeometry(x, y, width, height); }
void SubmapWin::mapSize(int* width, int* height) { mainWin_->getMapGeometry(nullptr, nullptr, width, height); }

int SubmapWin::labelFontHeight(int radius) {
    Widget w = mainWin_->mapWidget();
    XFontSet font = w != nullptr ? QzmapFontForLabel(w, radius, "MWM") : nullptr;
    if (font == nullptr) return 0;
    XFontSetExtents* extents = XExtentsOfFontSet(font);
    // Uses the logical height, which includes the line spacing of the font set. Without a map
    // widget or a font the result is 0.
    return extents != nullptr ? extents->max_logical_extent.height : 0;
}

Map* SubmapWin::map() { return submap_ != nullptr ? submap_->map() : nullptr; }

MapSymbol* SubmapWin::createIconSymbol(SymbolType* type, const char* label, int x, int y, const char* selectionName,
                                       const char* objectName, QZwFieldBindList* fieldValues) {
    Map* m = map();
    if (m == nullptr || submap_ == nullptr) return nullptr;
    // The object is found or made first, because the symbol needs one to stand for; if that fails,
    // no symbol is made.
    MapObject* object = m->createMapObject(selectionName, fieldValues, objectName);
    if (object == nullptr) return nullptr;
    return submap_->createIconSymbol(object, type, label, 0, x, y);
}

MapSymbol* SubmapWin::createConnSymbol(SymbolType* type, const char* label, MapSymbol* end1, MapSymbol* end2,
                                       const char* selectionName, const char* objectName,
                                       QZwFieldBindList* fieldValues) {
    Map* m = map();
    if (m == nullptr || submap_ == nullptr) return nullptr;
    MapObject* object = m->createMapObject(selectionName, fieldValues, objectName);
    if (object == nullptr) return nullptr;
    return submap_->createConnSymbol(object, end1, end2, type, label, nullptr, 0);
}

int SubmapWin::resized(int x, int y, int width, int height) {
    // Covers construction and closing, when the submap must not be asked to lay itself out.
    if (closing) return 0;
    resizing = 1;
    if (submap_ != nullptr) {
        submap_->setWindowGeometry(x, y, width, height);
        // Read after the new geometry is set, since it depends on it. Without a submap the last
        // known radius is returned.
        mapRadius = submap_->scaledRadius();
    }
    resizing = 0;
    return mapRadius;
}

void SubmapWin::close() {
    // Makes a second call harmless, including one that comes back from the submap while the first
    // is still running.
    if (closing) return;
    closing = 1;
    if (mainWin_ != nullptr) {
        // Background graphics and zoom are reset while the window still exists, and also when the
        // destructor has already cleared submap_.
        mainWin_->setBackgroundGraphics(nullptr);
        mainWin_->setZoom(0, width, height, 0, 0);
    }
    if (submap_ == nullptr) return;
    // Closed from the window, the navigation tree or the strips, the submap
    // is no longer displayed: the applications hear of it as they do when
    // the model closes it, unless the whole map is going.
    if (_displayShellPtr == nullptr || !_displayShellPtr->closingWholeMap()) submap_->notifySubmapClosed();
    // Comes last, after the applications have been told, and no member is read after it, so the
    // submap may dispose of this object here.
    submap_->closeWindow();
}

Main_win* SubmapWin::mainWin() const { return mainWin_; }
Submap* SubmapWin::submap() const { return submap_; }
float SubmapWin::zoomFactor() const { return zoomFactor_; }
