// The ends of a new connection as the operator clicks them in the submap
// windows: the source (an icon symbol), then the destination (an icon
// symbol or the backbone of the same submap), then the add dialog.
#include "objdialogs/AddConn.h"

#include "AddConnTexts.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Submap.h"
#include "model/Globals.h"
#include "objdialogs/AddDescribe.h"
#include "widgets/MainWin.h"

namespace {

const char* connectionAsSource() {
    return addconn::text(311,
                         "Invalid selection:\nYou have selected a connection symbol\nas an endpoint for the new "
                         "connection.\nPlease select an icon symbol.");
}

}  // namespace

// Entry point for clicks in the submap windows; without an open dialog it does nothing.
void AddConn::symbolClicked(Main_win* window, MapSymbol* symbol, int handle) {
    if (addConn != nullptr) addConn->symbolSelected(window, symbol, handle);
}

// The current step decides what a click means. With no type chosen, or while the connection is
// being described, clicks are ignored here.
void AddConn::symbolSelected(Main_win* w, MapSymbol* symbol, int handle) {
    if (w == nullptr) return;
    if (selecting == connWantSource)
        pickSource(w, symbol, handle);
    else if (selecting == connWantDestination)
        pickDestination(w, symbol, handle);
}

// The ends are kept as ids and looked up again on each use, because a symbol can disappear between
// two clicks. An id of 0 stands for no symbol.
MapSymbol* AddConn::findSymbol(unsigned int id) {
    Map* m = window != nullptr ? window->map() : nullptr;
    if (m == nullptr || id == 0) return nullptr;
    MapSymbol* s = m->findMapSymbol(id);
    // Only a symbol still on the window's submap is the one chosen there.
    if (s == nullptr || s->submap() == nullptr || s->submap() != window->submap()) return nullptr;
    return s;
}

// A destination of 0 means the backbone, not a missing end. With source 17 and destination 0,
// success gives the symbol for 17 and a null destination. The two outputs are written only on
// success, so callers must not read them after false.
bool AddConn::endsStillThere(MapSymbol** sourceSymbol, MapSymbol** destinationSymbol) {
    MapSymbol* from = findSymbol(source);
    MapSymbol* to = destination != 0 ? findSymbol(destination) : nullptr;
    if (from == nullptr || (destination != 0 && to == nullptr)) {
        showError(addconn::symbolGone());
        return false;
    }
    *sourceSymbol = from;
    *destinationSymbol = to;
    return true;
}

void AddConn::pickSource(Main_win* w, MapSymbol* symbol, int handle) {
    Submap* submap = w->submap();
    if (submap == nullptr) return;
    // This refusal also clears any recorded source, but selecting stays at connWantSource, so the
    // next click can pick a source elsewhere.
    if (submap->policy() == policyMetaConn) {
        showError(addconn::text(308, "You cannot add a connection directly to a meta-connection submap."));
        watchWindow(nullptr);
        sourceItem = 0;
        source = 0;
        setInstructions(addconn::text(313, "Select another source symbol."));
        show();
        return;
    }
    // A null symbol is a click that hit no symbol. It is explained only where the submap has a
    // backbone, which cannot be a source; elsewhere it is ignored.
    if (symbol == nullptr) {
        if (submap->hasBackbone()) showError(addconn::text(309, "You can only use backbone as a destination."));
        return;
    }
    if (symbol->isConnSymbol()) {
        showError(connectionAsSource());
        return;
    }
    // From here on the choice is tied to this window, and its destruction resets the dialog.
    // findSymbol() also needs window to look up the source id.
    watchWindow(w);
    // The handle is the item in the window's map, used to draw the provisional line; the id below
    // is what finds the symbol in the model.
    sourceItem = handle;
    source = symbol->symbolId();
    selecting = connWantDestination;
    setInstructions(addconn::clickDestination());
    show();
}

void AddConn::pickDestination(Main_win* w, MapSymbol* symbol, int handle) {
    // The source is looked up before the click is judged, since every later test compares with it.
    MapSymbol* from = findSymbol(source);
    if (from == nullptr) {
        // The source went while the destination was awaited.
        showError(addconn::symbolGone());
        reset();
        return;
    }
    Submap* submap = w->submap();
    // Both the window and the submap must match the source's. The step stays connWantDestination,
    // so the operator can simply click again.
    if (w != window || submap == nullptr || (symbol != nullptr && symbol->submap() != from->submap())) {
        showError(addconn::text(307, "Both ends of the connection must be on the same submap."));
        setInstructions(addconn::clickDestination());
        show();
        return;
    }
    if (symbol == nullptr) {
        if (!submap->hasBackbone()) return;
        destinationItem = handle;
        // Zero records the backbone, which endsStillThere() relies on later. The handle still goes
        // into destinationItem so that the provisional line has its second end.
        destination = 0;
        startDescribing(w, from, nullptr);
        return;
    }
    if (symbol->isConnSymbol()) {
        if (submap->hasBackbone())
            showError(addconn::text(312,
                                    "Invalid selection:\nYou have selected a connection symbol\nas an endpoint for "
                                    "the new connection.\nA valid selection is an icon symbol or\nthe backbone."));
        else
            showError(connectionAsSource());
        return;
    }
    if (symbol == from) {
        showError(addconn::text(310, "Cannot connect source symbol to itself.\nClick on a different destination "
                                     "symbol."));
        destinationItem = 0;
        destination = 0;
        setInstructions(addconn::clickDestination());
        return;
    }
    destinationItem = handle;
    destination = symbol->symbolId();
    startDescribing(w, from, symbol);
}

// Draws a provisional line between the two clicked items and opens the describe box. Setting
// selecting first makes typeChosen() refuse a change of type from then on, and addConnection()
// accepts only this state.
void AddConn::startDescribing(Main_win* w, MapSymbol* sourceSymbol, MapSymbol* destinationSymbol) {
    selecting = connDescribing;
    tempConnItem = w->addConnection(connType, "", 0, 0, False, sourceItem, destinationItem, nullptr);
    // A negative result means that no line was added. It becomes 0, the value reset() takes as
    // nothing to remove.
    if (tempConnItem < 0) tempConnItem = 0;
    setInstructions(addconn::fillIn());
    MapObject* from = sourceSymbol->mapObject();
    MapObject* to = destinationSymbol != nullptr ? destinationSymbol->mapObject() : nullptr;
    // The backbone, or an end without an object, passes null in place of field values.
    connDescribe = new AddDescribe(dialogShell, connType, 11, this, w->submap(), ownerKindAddConn,
                                   from != nullptr ? from->fieldValues(true) : nullptr,
                                   to != nullptr ? to->fieldValues(true) : nullptr);
}
