// The submap dialog's OK: a description applies its fields to the described
// submap, a creation makes the submap and opens its window. Whatever a
// warning's own loop lets happen meanwhile, the submap is looked up again
// by id after it.
#include <string>

#include "SubmapDescParts.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Submap.h"
#include "objdialogs/SubmapDesc.h"
#include "qzcat.h"
#include "qzutil.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

using namespace submapdesc;

namespace {

Main_win* windowOf(Submap* s) {
    SubmapWin* w = s != nullptr ? s->window() : nullptr;
    return w != nullptr ? w->mainWin() : nullptr;
}

const char* orNull(const std::string& s) { return s.empty() ? nullptr : s.c_str(); }

}  // namespace

void SubmapDesc::okAction() {
    if (describing)
        okDescribe();
    else
        okCreate();
}

void SubmapDesc::okDescribe() {
    Submap* s = describedSubmap();
    if (s == nullptr) {
        showError(kDescribedGone);
        return;
    }
    // The fields as they are now: a warning below lets the dialog close.
    std::string name = objwidgets::textOf(nameText);
    std::string comments = objwidgets::textOf(commentsText);
    std::string background = objwidgets::textOf(backgroundText);
    const float factor = zoomFactor;
    const unsigned int chosenParent = parentSubmapId;
    const int allocation = checkZoomAllocation();

    if (strcmp_new(name.c_str(), s->name()) != 0) s->setName(name.c_str(), false);
    if (strcmp_new(comments.c_str(), s->comments()) != 0) s->comments(comments.c_str(), false);

    bool askedBackground = false;
    if (strcmp_new(background.c_str(), s->backgroundGraphics()) != 0) {
        Main_win* window = windowOf(s);
        if (factor > static_cast<float>(allocation) && !background.empty() && window != nullptr) {
            askedBackground = true;
            int answer = window->showWarning(
                _qzwMsg(5, 241,
                        "Setting background graphics on a submap\nwith zoom presentation demands a large\namount "
                        "of memory. Do you want to continue ?"));
            if (formDialog == nullptr || (s = describedSubmap()) == nullptr) return;
            if (answer == 1) s->setBackgroundGraphics(orNull(background), false);
        } else {
            s->setBackgroundGraphics(orNull(background), false);
        }
    }

    width = s->windowWidth();
    height = s->windowHeight();
    Main_win* window = windowOf(s);
    bool apply = true;
    if (factor > static_cast<float>(allocation) && s->hasBackgroundGraphics() && !askedBackground &&
        window != nullptr) {
        int answer = window->showWarning(
            _qzwMsg(5, 242,
                    "Zooming on a submap with background graphics\ndemands a large amount of memory. Do you\nwant to "
                    "continue ?"));
        if (formDialog == nullptr || (s = describedSubmap()) == nullptr) return;
        apply = answer == 1;
    }
    if (apply) s->zoomFactor(factor, width, height, true, 0, 0);

    // Only a parent submap the menu offered re-parents: "None" (no symbol of
    // the parent object to hold it) and a chosen submap deleted meanwhile
    // leave the submap where it is rather than detach it.
    if (Submap* parent = chosenParent != 0 ? map->findSubmap(chosenParent) : nullptr) s->parentSubmap(parent, false);
    s->writeIfModified();
    closeWindow();
}

void SubmapDesc::okCreate() {
    MapObject* object = parentObject();
    // The child submap of an object removed meanwhile is never made as a
    // submap without parent object.
    if (parentObjectId != 0 && object == nullptr) {
        showError(kParentGone);
        show();
        return;
    }
    std::string name = objwidgets::textOf(nameText);
    std::string comments = objwidgets::textOf(commentsText);
    std::string background = objwidgets::textOf(backgroundText);
    Submap* made = map->createSubmap(object, orNull(name), layoutStyle, parentSubmap(), orNull(comments),
                                     orNull(background), 1, 0.0f, 0, 0);
    if (made == nullptr) {
        showError(_qzwMsg(5, 243,
                          "There are no resources available to create the submap described here.\n    Try again or "
                          "cancel the description dialog box to continue."));
        // A creation answered "OK" at its question was never shown: the
        // message asks the operator to change or cancel it.
        show();
        return;
    }
    made->zoomFactor(zoomFactor, made->windowWidth(), made->windowHeight(), true, 0, 0);
    made->display(nullptr);
    closeWindow();
}
