// What the map description dialog's buttons do: create a map (registered for
// this host), store a description (status rules, comments, a rename that
// moves the registry entry), and how the dialog ends with a map or snapshot.
// After every error the dialog stays open with what the operator entered.
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "MapDescState.h"
#include "../DialogScope.h"
#include "../MapdbRecord.h"
#include "classes/DisplayShell.h"
#include "dialogs/AvailMaps.h"
#include "dialogs/MapDesc.h"
#include "dialogs/MapNames.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapRegistry.h"
#include "objdialogs/Attributes.h"
#include "qzcat.h"
#include "qzwdb.h"

namespace {

std::string textOf(Widget w) {
    if (w == nullptr) return "";
    char* text = XmTextGetString(w);
    std::string out = text != nullptr ? text : "";
    XtFree(text);
    return out;
}

bool isSet(Widget toggle) { return toggle != nullptr && XmToggleButtonGetState(toggle); }

// A threshold field's value when it holds a valid one, else the default.
int thresholdOf(Widget field, int fallback) {
    std::string text = textOf(field);
    if (text.empty()) return fallback;
    int value = atoi(text.c_str());
    return validThreshold(value) ? value : fallback;
}

void setOthersSensitive(bool on) {
    if (AvailMapsBox::mapsBox != nullptr) AvailMapsBox::mapsBox->setSensitive(on);
    if (MapDesc::mapDesc != nullptr) MapDesc::mapDesc->setSensitive(on);
}

using Registry = dlgregistry::Record;

}  // namespace

void MapDesc::okAction() {
    // A box's nested loop, or the opening of the created map, may close this
    // dialog: the scope tells afterwards.
    DialogScope scope(this);
    if (configBoxOpen) {
        if (configBox != nullptr && configBox->initialVerifyPending())
            showError(_qzwMsg(5, 204, "Command was issued to application.  Wait.\n"));
        else
            showError(_qzwMsg(5, 276, "Configuration box open.  Cancel configuration box first.\n"));
        return;
    }
    if (readOnly) {
        hide();
        return;
    }
    setBusy(true);
    MapStatusRules rules;
    rules.marginal = 50;
    rules.critical = 90;
    int layout = rootLayout;
    std::string comments = textOf(commentsText);

    std::string name;
    if (isNewMap || nameModified) {
        MapName proposed(textOf(nameText).c_str());
        const char* error = isNewMap ? proposed.checkNew() : proposed.checkRename(map != nullptr ? map->name() : "");
        if (error != nullptr) {
            std::string shown = error;
            setBusy(false);
            showError(shown.c_str());
            return;
        }
        if (!isNewMap && map != nullptr && proposed.isSame(map->name())) nameModified = false;
        name = proposed.name() != nullptr ? proposed.name() : "";
    }

    if (isSet(thresholdToggle)) {
        rules.scheme = 3;
        rules.marginal = thresholdOf(marginalText, 50);
        rules.critical = thresholdOf(criticalText, 90);
    } else {
        rules.scheme = isSet(defaultToggle) ? 1 : 2;
    }

    Registry registry;
    if (!registry.read()) {
        std::string shown = QZwErrorMsg(_QZwError) != nullptr ? QZwErrorMsg(_QZwError) : "";
        setBusy(false);
        showError(shown.c_str());
        return;
    }

    if (isNewMap) {
        if (mapdbCheckHost(name.c_str(), registry.value, registry.object, registry.field) == 0) {
            char* host = mapdbFindHost(name.c_str(), registry.value);
            char message[8192];
            snprintf(message, sizeof message,
                     _qzwMsg(5, 278, "Unable to create map: %s\nMap exists on machine: %s"), name.c_str(),
                     host != nullptr ? host : "");
            free(host);
            setBusy(false);
            showError(message);
            return;
        }
        mapdbAddMap(name.c_str(), registry.value, registry.object, registry.field);
        creating = true;
        Map* created = atlas != nullptr ? atlas->createMap(name.c_str(), comments.c_str(), layout,
                                                           reinterpret_cast<const char*>(&rules), 0)
                                        : nullptr;
        if (created == nullptr) {
            creating = false;
            // The entry added for the name goes again: a failed create leaves
            // no trace in the registry. A registry that had no list before
            // got a new one that the value read then does not hold, so the
            // removal reads the registry anew.
            Registry now;
            if (now.read()) mapdbRemoveMap(name.c_str(), now.value, now.object, now.field, 1);
            char message[8192];
            const char* reason = atlas != nullptr ? atlas->dbErrorText() : "";
            snprintf(message, sizeof message, _qzwMsg(5, 277, "Unable to create a new map.\n%s"),
                     reason != nullptr ? reason : "");
            setBusy(false);
            showError(message);
            return;
        }
        storeConfigurations(created, false);
        std::string question = mapCreatedText(name.c_str());
        AvailMapsBox::refreshIfOpen();
        creating = false;

        setSensitive(false);
        setOthersSensitive(false);
        int answer = showWarning(question.c_str(), false);
        if (answer == 1) {
            ZrInterface* saved = _displayShellPtr != nullptr ? _displayShellPtr->savedWindow() : nullptr;
            // The map open so far closes, and every dialog with it, this one
            // included.
            static_cast<ActiveMap*>(created)->makeCurrent();
            if (_displayShellPtr != nullptr) {
                if (saved != nullptr) _displayShellPtr->restoreWindow(saved);
                _displayShellPtr->restoreDetachedWindows();
            }
            // With no map open before, nothing closed this dialog: it has
            // done its work.
            if (!scope.closed()) closeSelf();
        } else {
            // The map stays in the map database and the registry.
            delete created;
            if (!scope.closed()) {
                hide();
                setBusy(false);
                setOthersSensitive(true);
                closeSelf();
            }
        }
        setOthersSensitive(true);
        return;
    }

    if (map == nullptr) {
        setBusy(false);
        return;
    }
    bool failed = map->statusProp(reinterpret_cast<const char*>(&rules), false) < 0;
    if (map->comments(comments.c_str(), false) < 0) failed = true;
    map->writeIfModified();
    if (failed) {
        std::string shown = modifyFailedText(map->name());
        setBusy(false);
        showError(shown.c_str());
        return;
    }
    if (nameModified) {
        std::string oldName = map->name() != nullptr ? map->name() : "";
        if (map->isSnapshot() || static_cast<ActiveMap*>(map)->rename(name.c_str()) < 0) {
            std::string shown = modifyFailedText(map->name());
            setBusy(false);
            showError(shown.c_str());
            return;
        }
        nameModified = false;
        if (mapdbCheckHost(name.c_str(), registry.value, registry.object, registry.field) != 0) {
            // The removal leaves the value as it wrote it: the add extends that.
            mapdbRemoveMap(oldName.c_str(), registry.value, registry.object, registry.field, 0);
            mapdbAddMap(name.c_str(), registry.value, registry.object, registry.field);
        }
    }
    storeConfigurations(map, true);
    AvailMapsBox::refreshIfOpen();
    hide();
    setBusy(false);
}

void MapDesc::cancelAction() {
    if (configBoxOpen && configBox != nullptr) {
        Attributes* box = configBox;
        DialogScope scope(this);
        box->cancelAction();
        if (scope.closed()) return;
        // Cancelled, the configuration dialog has ended whether or not it
        // reported back.
        configBox = nullptr;
        configBoxOpen = false;
    }
    if (isNewMap) {
        closeSelf();
        return;
    }
    hide();
}

void MapDesc::mapClosing() {
    hide();
    if (creating) return;
    closeSelf();
}

void MapDesc::snapshotClosing() {
    if (snapDesc != this) return;
    hide();
    closeSelf();
}
