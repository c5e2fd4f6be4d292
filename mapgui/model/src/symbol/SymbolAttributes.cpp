// The attributes of a symbol that the operator and applications change one
// at a time: label (and its copy in the topology graph), label display,
// plane, symbol type, creation flags and the symbol's applications. Each
// change is repeated on the symbol's shadows so they keep looking like it.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "dialogs/MessageBoxes.h"
#include "layout/MapDbRecords.h"
#include "model/Atlas.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/Submap.h"
#include "model/SymbolType.h"
#include "qzcat.h"
#include "qzutil.h"
#include "qzwdb.h"
#include "registration/App.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"
#include "SymbolInternal.h"

namespace symbolmodel {

int checkWritable(MapSymbol* symbol, const char* operation, bool api) {
    Map* m = symbol->map();
    if (m == nullptr || !m->isOpen()) {
        if (api)
            _QZwError = mapErrMapNotOpen;
        else
            debugMessage("%s: Map not open.\n", operation);
        return -1;
    }
    if (m->isReadOnly()) {
        if (api)
            _QZwError = mapErrMapReadOnly;
        else
            debugMessage("%s: Map read-only.\n", operation);
        return -1;
    }
    return 0;
}

void forEachShadow(MapSymbol* symbol, const std::function<void(MapSymbol*)>& change) {
    if (symbol->submap_ == nullptr) return;
    MapSymbolList* shadows = symbol->submap_->shadowSymbols(symbol);
    if (shadows == nullptr) return;
    MapSymbolListIter it(shadows);
    for (MapSymbol* s = it++; s != nullptr; s = it++) change(s);
    delete shadows;
}

}  // namespace symbolmodel

using symbolmodel::checkWritable;
using symbolmodel::forEachShadow;

namespace {

// The application whose submaps mirror their labels into the topology graph.
const char* const kTopologyApp = "XX Map";

const char* const kNotPermanent = "Database could not be updated.\nLabel change will not be permanent.";

void showOnWindow(Submap* submap, const std::string& text) {
    SubmapWin* w = submap->window();
    if (w != nullptr && w->mainWin() != nullptr)
        w->mainWin()->showError(text.c_str());
    else
        showErrorDialog(text.c_str(), nullptr);
}

// Writes the new label into the topology graph; a failure only tells the
// operator that the change will not last.
void changeTopologyLabel(MapSymbol* symbol, const char* label) {
    if (atlas == nullptr) return;
    Submap* submap = symbol->submap_;
    auto* object = new GraphInfo;
    auto* parent = new GraphInfo;
    int objectFailed = atlas->getGraphInfo(symbol->record_->objectId, object);
    int parentFailed = atlas->getGraphInfo(submap->parentObjectId(), parent);
    if (objectFailed != 0 || parentFailed != 0) {
        const GraphInfo* failed = objectFailed != 0 ? object : parent;
        std::string text = std::string(failed->errorText) + _qzwMsg(4, 38, kNotPermanent);
        showOnWindow(submap, text);
    } else {
        int status = 0;
        int result = atlas->changeGraphLabel(parent, object, label, &status);
        if (status == 1)
            showOnWindow(submap,
                         _qzwMsg(4, 39, "Could not initialize dadi.\nDatabase could not be updated.\nLabel change "
                                        "will not be permanent."));
        else if (status >= 2)
            showOnWindow(submap, _qzwMsg(4, 40, "Unexpected Error.\nDatabase could not be updated.\nLabel change "
                                                "will not be permanent."));
        else if (result != 0)
            showOnWindow(submap, _qzwMsg(4, 41, "vadoChangeLabel failed.\nDatabase could not be updated.\nLabel "
                                                "change will not be permanent."));
    }
    delete object;
    delete parent;
}

}  // namespace

int MapSymbol::setLabel(const char* label, bool flush, bool syncTopology) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::setLabel", true) != 0) return -1;
    if (label != nullptr && record_->label != nullptr && strcmp(label, record_->label) == 0) return 0;
    if (replaceString(&record_->label, label) == 0) {
        _QZwError = mapErrNoMemory;
        return -1;
    }
    if (syncTopology && submap_ != nullptr && submap_->creatingApp() != nullptr &&
        strcmp(submap_->creatingApp(), kTopologyApp) == 0)
        changeTopologyLabel(this, label);
    setModified();
    if (submap_ != nullptr && submap_->window() != nullptr && windowHandle_ != 0)
        submap_->window()->setLabel(windowHandle_, record_->label);
    if (flush) this->flush();
    forEachShadow(this, [label](MapSymbol* s) { s->setLabel(label, true, false); });
    return 0;
}

int MapSymbol::setDisplayLabelState(bool show, bool flush) {
    if (checkWritable(this, "MapSymbol::setDisplayLabelState", false) != 0) return -1;
    if (show == isLabelDisplayed()) return 0;
    if (show)
        clearNoLabelDisplay();
    else
        setNoLabelDisplay();
    setModified();
    updateWindowState();
    if (flush) this->flush();
    forEachShadow(this, [show](MapSymbol* s) { s->setDisplayLabelState(show, true); });
    return 0;
}

int MapSymbol::plane(unsigned int plane, bool flush) {
    if (checkWritable(this, "MapSymbol::plane", false) != 0) return -1;
    if (plane == record_->plane) return 0;
    record_->plane = plane;
    setModified();
    if (submap_ != nullptr && submap_->window() != nullptr && windowHandle_ != 0)
        submap_->window()->setShadow(windowHandle_, plane);
    if (flush) this->flush();
    return 0;
}

int MapSymbol::setSymbolType(SymbolType* type, unsigned int flags, bool flush) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::setSymbolType", true) != 0) return -1;
    if (type == nullptr) {
        _QZwError = mapErrBadSymbolType;
        return -1;
    }
    if ((flags & ~7u) != 0) {
        _QZwError = mapErrBadSymbolType3;
        return -1;
    }
    if (type != symbolType_) {
        bool fits = (record_->variety == varietyIcon && type->variety() == typeVarietyIcon) ||
                    (record_->variety == varietyConnection && type->variety() == typeVarietyConnection);
        if (!fits) {
            _QZwError = mapErrBadSymbolType2;
            return -1;
        }
        if (replaceString(&record_->symbolType, type->fullName()) == 0) {
            _QZwError = mapErrNoMemory;
            return -1;
        }
        setModified();
        if (submap_ != nullptr && submap_->window() != nullptr && windowHandle_ != 0)
            submap_->window()->setSymbolType(windowHandle_, record_->symbolType);
        symbolType_ = type;
        if (flush) this->flush();
    }
    if (flags != 0) applyCreateFlags(flags);
    forEachShadow(this, [type, flags](MapSymbol* s) { s->setSymbolType(type, flags, true); });
    return 0;
}

void MapSymbol::applyCreateFlags(unsigned int flags) {
    if (flags & 1u) {
        setNoLabelDisplay();
        updateWindowState();
    }
    if (flags & 4u) cascadeRemove = 1;
    if (flags & 2u) applyTypeCapabilities();
}

void MapSymbol::applyTypeCapabilities() {
    if (symbolType_ != nullptr && mapObject_ != nullptr)
        mapObject_->setCapabilityFieldValues(symbolType_->capabilities());
}

int MapSymbol::addSymbolApp(App* app, bool flush) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::addSymbolApp", true) != 0) return -1;
    if (app == nullptr) {
        debugMessage("MapSymbol::addSymbolApp: No application.\n");
        return -1;
    }
    if (apps_.isIn(app)) return 0;
    if (addAppName(app->name()) != 0) return -1;
    apps_.insert(app);
    plane(planeApplication, false);
    if (flush) this->flush();
    forEachShadow(this, [app](MapSymbol* s) { s->addSymbolApp(app, true); });
    return 0;
}

int MapSymbol::removeSymbolApp(App* app, bool flush) {
    _QZwError = 0;
    if (checkWritable(this, "MapSymbol::removeSymbolApp", true) != 0) return -1;
    if (app == nullptr) {
        debugMessage("MapSymbol::removeSymbolApp: No application.\n");
        return -1;
    }
    if (!apps_.isIn(app)) return 0;
    removeAppName(app->name());
    apps_.remove(app);
    if (record_->numAppNames == 0) plane(planeUser, false);
    if (flush) this->flush();
    forEachShadow(this, [app](MapSymbol* s) { s->removeSymbolApp(app, true); });
    return 0;
}

bool MapSymbol::hasApp(App* app) { return apps_.isIn(app) != 0; }

int MapSymbol::hasAppName(const char* name) {
    for (unsigned int i = 0; i < record_->numAppNames; ++i)
        if (strcoll_new(record_->appNames[i], name) == 0) return 1;
    return 0;
}

int MapSymbol::addAppName(const char* name) {
    _QZwError = 0;
    if (hasAppName(name)) return 0;
    unsigned int count = record_->numAppNames;
    // The record's arrays are the map database's: malloc'd, freed with free.
    auto* names = static_cast<char**>(malloc((count + 1) * sizeof(char*)));
    char* copy = name != nullptr ? strdup(name) : nullptr;
    if (names == nullptr || (name != nullptr && copy == nullptr)) {
        free(names);
        free(copy);
        _QZwError = mapErrNoMemory;
        return -1;
    }
    for (unsigned int i = 0; i < count; ++i) names[i] = record_->appNames[i];
    free(record_->appNames);
    names[count] = copy;
    record_->appNames = names;
    record_->numAppNames = count + 1;
    setModified();
    return 0;
}

void MapSymbol::removeAppName(const char* name) {
    unsigned int count = record_->numAppNames;
    for (unsigned int i = 0; i < count; ++i) {
        if (strcoll_new(record_->appNames[i], name) != 0) continue;
        free(record_->appNames[i]);
        for (unsigned int j = i + 1; j < count; ++j) record_->appNames[j - 1] = record_->appNames[j];
        record_->appNames[count - 1] = nullptr;
        record_->numAppNames = count - 1;
        setModified();
        return;
    }
}
