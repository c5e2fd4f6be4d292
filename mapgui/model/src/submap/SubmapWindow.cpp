// The submap's side of its window: opening it and telling the applications,
// showing it again, closing it (and the snapshot with its last window), the
// texts the window shows, and the map API's requests to close a submap's
// window or its whole subtree.
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "classes/DisplayShell.h"
#include "classes/ViewNode.h"
#include "model/ActiveMap.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "qzlookup.h"
#include "qztl.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "registration/App.h"
#include "widgets/SubmapWin.h"
#include "../map/MapInternal.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

// The one buffer of the three title texts: a text lasts until the next.
char titleText[1024];

void setTitleText(const std::string& text) { snprintf(titleText, sizeof titleText, "%s", text.c_str()); }

void notify(Submap* s, int kind) {
    QZwSubmapInfo* info = s->createSubmapInfo();
    if (info == nullptr) return;
    mapmodel::forEachInterestedApp(kind, [&](App* app) {
        if (kind == 30)
            app->sendSubmapOpen(info);
        else
            app->sendSubmapClose(info);
    });
    QZwFreeSubmapInfo(info);
}

bool nodeUsable(const ViewNode* node) { return node != nullptr && node->beingDestroyed == 0; }

}  // namespace

bool Submap::isDisplayed() { return window_ != nullptr; }

void Submap::display(ZrInterface* view) {
    if (!map_->guiReady()) return;
    if (window_ == nullptr) {
        notifySubmapOpened();
        openWindow(view);
    } else if (window_->displayState() != 0) {
        window_->raise();
    } else {
        placeAndRefresh();
        window_->show(view);
    }
}

void Submap::openWindow(ZrInterface* view) {
    if (!map_->guiReady() || windowOpening == 1) return;
    windowOpening = 1;
    int factor = holdingStripFactor(this);
    window_ = new SubmapWin(this, titleName(), factor, record_->windowX, record_->windowY, record_->windowWidth,
                            record_->windowHeight, 0, view);
    windowOpening = 0;
    window_->setUserShadows(isUserPlaneShown() ? True : False);
    int x = 0, y = 0, width = 0, height = 0;
    window_->getGeometry(&x, &y, &width, &height);
    record_->windowWidth = record_->baseZoomWidth = width;
    record_->windowHeight = record_->baseZoomHeight = height;
    if (!isScalingOn()) window_->setZoom(record_->zoomFactor, width, height, 0, 0);
    if (hasBackgroundGraphics() && window_->setBackgroundGraphics(record_->backgroundFile) < 0)
        QZuLogS(80, 4, "qzw", 4, 0, "Background graphic not valid: %s", record_->backgroundFile);
    window_->setMinLabelRadius(minLabelRadius);
    updateMapTitle(nullptr);
    updateTitle();
    // The window builds its object menu itself. The menu bar belongs to the
    // main window that shows the submap: its view area has the bar built for
    // the first submap and handed on to each later one.
    placeAndRefresh();
}

void Submap::closeWindow() {
    for (MapSymbol* s : symbolsOf(symbols_)) s->clearWindowHandle();
    clearBackbone();
    if (window_ != nullptr) {
        // The window's destruction unregisters its menus and may ask the
        // display shell about this submap: it must find no window.
        SubmapWin* w = window_;
        window_ = nullptr;
        delete w;
    } else if (viewNode_ != nullptr && _displayShellPtr != nullptr) {
        _displayShellPtr->submapWindowCommand(this, submapWithdraw);
    }
}

void Submap::closeDisplay() {
    if (_displayShellPtr == nullptr || !_displayShellPtr->closingWholeMap()) notifySubmapClosed();
    closeWindow();
    if (!map_->isSnapshot()) return;
    SubmapTableIter it(map_->submaps());
    for (Submap* s = it(); s != nullptr; s = ++it)
        if (s->isDisplayed()) return;
    ActiveMap* active = static_cast<Snapshot*>(map_)->activeMap();
    if (active != nullptr) active->closeOpenSnapshot();
}

void Submap::retitleAndClose() {
    Map* m = map_;
    if (map_->isSnapshot()) {
        ActiveMap* active = static_cast<Snapshot*>(map_)->activeMap();
        if (active != nullptr) m = active;
    }
    updateMapTitle(m);
    closeDisplay();
}

void Submap::notifySubmapOpened() { notify(this, 30); }
void Submap::notifySubmapClosed() { notify(this, 31); }

const char* Submap::titleName() {
    const char* n = name() != nullptr ? name() : "";
    if (map_ != nullptr && map_->isSnapshot())
        snprintf(titleText, sizeof titleText, _qzwstringMsg(4, 12, "%s  [Snapshot]"), n);
    else
        snprintf(titleText, sizeof titleText, "%s", n);
    return titleText;
}

void Submap::updateIconName() {
    if (window_ != nullptr) window_->updateTitle(titleName());
}

void Submap::updateMapTitle(Map* map) {
    Map* m = map != nullptr ? map : map_;
    std::string text;
    char* server = QZDefaultServerName();
    std::string part;
    if (server != nullptr && server[0] != '\0') {
        part = server;
        if (!isdigit(static_cast<unsigned char>(server[0]))) part = part.substr(0, part.find('.'));
    }
    free(server);
    const char* mapName = m->name();
    if (!part.empty() && mapName != nullptr) text = std::string(mapName) + "@" + part;
    if (m->isSnapshot())
        text += _qzwstringMsg(4, 42, " [Snapshot]");
    else if (m->isReadOnly())
        text += _qzwstringMsg(4, 43, " [Read-Only]");
    else
        text += _qzwstringMsg(4, 44, " [Read-Write]");
    if (!m->isSnapshot()) {
        auto* active = dynamic_cast<ActiveMap*>(m);
        if (active != nullptr && active->syncCount != 0) text += _qzwstringMsg(4, 45, " [Synchronizing]");
    }
    if (m->isClosing()) text += _qzwstringMsg(4, 46, " [Closing]");
    setTitleText(text);
    setWindowTitle(titleText);
}

void Submap::updateTitle() {
    std::string text = name() != nullptr ? name() : "";
    if (record_->policy == policyMetaConn) text += _qzwstringMsg(4, 47, " [Meta-Conn]");
    if (int hidden = numHiddenIcons()) {
        char part[128];
        snprintf(part, sizeof part, _qzwstringMsg(4, 48, " [Hidden: %d]"), hidden);
        text += part;
    }
    if (isLayoutOn()) text += _qzwstringMsg(4, 49, " [Auto-Layout]");
    // A read-only map makes every one of its submaps read-only for the
    // operator, whatever the submap's own state says.
    if (isReadOnly() || (map_ != nullptr && map_->isReadOnly())) text += _qzwstringMsg(4, 43, " [Read-Only]");
    setTitleText(text);
    // The window keeps one title for its frame, its icon and its line.
    if (window_ != nullptr) window_->updateTitle(titleText);
}

void Submap::setWindowTitle(const char* text) {
    if (window_ != nullptr) window_->updateTitle(text);
}

int Submap::closeSubmapWindow() {
    _QZwError = 0;
    if (!nodeUsable(viewNode_)) {
        _QZwError = 112;
        return -1;
    }
    if (viewNode_->displayState() == 0) {
        _QZwError = 110;
        return -1;
    }
    if (_displayShellPtr != nullptr && viewNode_->windowWidget() != nullptr) {
        _displayShellPtr->submapWindowCommand(this, submapCloseWindow);
        return 0;
    }
    _QZwError = 111;
    return -1;
}

int Submap::closeSubmapAndWindows() {
    _QZwError = 0;
    if (!nodeUsable(viewNode_)) {
        _QZwError = 112;
        return -1;
    }
    if (_displayShellPtr != nullptr && viewNode_->windowWidget() != nullptr) {
        _displayShellPtr->submapWindowCommand(this, submapCloseDescendants);
        return 0;
    }
    _QZwError = 111;
    return -1;
}

bool Submap::isOpenInView() { return nodeUsable(viewNode_) && viewNode_->displayState() == 1; }

bool Submap::hasWindowOrOpening() { return window_ != nullptr || windowOpening == 1; }
