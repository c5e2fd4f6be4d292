// The picture behind a submap's symbols: the window shows it, the graph
// topology of a map built by the topology map application keeps it too, and
// a drawing that reached into negative coordinates is moved so that the
// picture's corner stays in view.
#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "model/Atlas.h"
#include "model/Map.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "qzwcat.h"
#include "qzwdb.h"
#include "vado.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"
#include "SubmapInternal.h"

using namespace submapcode;

namespace {

void showError(Submap* s, const char* text) {
    if (s->window_ != nullptr && s->window_->mainWin() != nullptr) s->window_->mainWin()->showError(text);
}

// The topology map application's submaps mirror a graph of the graph
// service: its background follows. Failures are shown and otherwise ignored.
void tellGraphService(Submap* s, const char* file) {
    Atlas* a = atlasOf(s);
    if (a == nullptr) return;
    GraphInfo info;
    if (a->getGraphInfo(s->parentObjectId(), &info) != 0) {
        char text[2048];
        snprintf(text, sizeof text, "%s%s", info.errorText,
                 _qzwstringMsg(4, 35, "Database could not be updated.\nBackground change will not be permanent."));
        showError(s, text);
        return;
    }
    if (vadoInit(info.serverName, 0, 1) != 0) {
        showError(s, _qzwstringMsg(4, 37,
                                   "Could not initialize dadi.\nDatabase could not be updated.\nBackground change will "
                                   "not be permanent."));
        return;
    }
    vadoReturnCode rc = info.isBox ? vadoChangeBoxBackground(info.oid, info.selectionName, file)
                                   : vadoChangeGraphBackground(info.oid, info.selectionName, file);
    if (rc != 0)
        showError(s, _qzwstringMsg(4, 36,
                                   "vadoChangeGraphBackground failed.\nDatabase could not be updated.\nBackground "
                                   "change will not be permanent."));
    vadoDone();
}

// Moves a drawing that reaches into negative coordinates so that its upper
// left symbol stands one maximum radius plus one radius from the corner.
void shiftIntoView(Submap* s) {
    SubmapBounds box{INT_MAX, INT_MAX, 0, 0};
    s->addBackboneExtent(&box);
    std::vector<MapSymbol*> shown;
    for (MapSymbol* m : symbolsOf(s->placedSymbols_)) {
        if (!m->isPlaced() || m->isHidden()) continue;
        shown.push_back(m);
        if (m->xCoord() < box.minX) box.minX = m->xCoord();
        if (m->yCoord() < box.minY) box.minY = m->yCoord();
        if (m->xCoord() > box.maxX) box.maxX = m->xCoord();
        if (m->yCoord() > box.maxY) box.maxY = m->yCoord();
    }
    if (box.minX >= 0 && box.minY >= 0 && box.maxX >= 0 && box.maxY >= 0) return;
    int shift = maximumRadius(s) + s->radius_;
    for (MapSymbol* m : shown) {
        m->setPosition(shift + m->xCoord() - box.minX, shift + m->yCoord() - box.minY);
        m->setModified();
        m->flush();
    }
    s->shiftBackbone(&box, shift);
}

}  // namespace

int Submap::setBackgroundGraphics(const char* file, bool write) {
    _QZwError = 0;
    if (!map_->isOpen()) {
        _QZwError = mapErrMapNotOpen;
        return -1;
    }
    if (map_->isReadOnly()) {
        _QZwError = mapErrMapReadOnly;
        return -1;
    }
    if (file != nullptr && file[0] == '\0') file = nullptr;
    if (file != nullptr && record_->backgroundFile != nullptr && strcoll(file, record_->backgroundFile) == 0) return 0;
    if (window_ != nullptr) {
        window_->suspendDrawing();
        if (window_->setBackgroundGraphics(file) < 0) {
            window_->resumeDrawing();
            return -1;
        }
        if (record_->creatingApp != nullptr && strcmp(record_->creatingApp, "XX Map") == 0)
            tellGraphService(this, file);
    }
    bool hadOne = hasBackgroundGraphics();
    bool addedOrRemoved = hadOne != (file != nullptr);
    if (!replaceString(&record_->backgroundFile, file)) {
        _QZwError = mapErrNoMemory;
        return -1;
    }
    if (addedOrRemoved) record_->width = record_->height = 0;
    setModified();
    if (addedOrRemoved && hasBackgroundGraphics()) shiftIntoView(this);
    if (isDisplayed()) refreshGeometry();
    if (write) writeIfModified();
    return 0;
}
