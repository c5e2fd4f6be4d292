// What the list dialogs' tests share: the submap list's stage (a private X
// server, a read-write map current in the atlas on the real databases, an
// operator at the message boxes), with connections, hidden symbols, and the
// texts and buttons of a list widget.
#pragma once

#include "SubmapStage.h"

#include <Xm/List.h>
#include <Xm/PushB.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>

#include <string>
#include <vector>

#include "model/Selection.h"

namespace liststage {

class ListsStage : public submapstage::SubmapStage {
protected:
    MapSymbol* connect(MapObject* o, MapSymbol* end1, MapSymbol* end2) {
        MapSymbol* s = created([&] {
            return map->createConnSymbol(nullptr, o, end1, end2, static_cast<SymbolType*>(nullptr), "l", 0u, 2, 1,
                                         nullptr);
        });
        EXPECT_NE(s, nullptr) << "connection";
        return s;
    }
    void hide(MapSymbol* s) { ASSERT_EQ(map->hideSymbol(s), 0); }

    static std::vector<std::string> itemsOf(Widget list) {
        std::vector<std::string> out;
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) out.push_back(submapstage::wholeText(items[i]));
        return out;
    }
    static std::vector<int> selectedIn(Widget list) {
        std::vector<int> out;
        int* positions = nullptr;
        int count = 0;
        if (XmListGetSelectedPos(list, &positions, &count)) out.assign(positions, positions + count);
        XtFree(reinterpret_cast<char*>(positions));
        return out;
    }
    // Chooses the items as clicks would: each selection reports.
    void choose(Widget list, std::initializer_list<int> positions) {
        for (int p : positions) XmListSelectPos(list, p, True);
        pumpPending();
    }
    // The selection names of the map's selected objects, in selection order.
    std::vector<std::string> selectedNames() {
        std::vector<std::string> out;
        SelectionListIter it(map->selectionList());
        for (MapObject* o = it++; o != nullptr; o = it++) {
            const char* n = o->selectionName(false);
            out.push_back(n != nullptr ? n : "");
        }
        return out;
    }
    std::vector<std::string> errorsSeen() const {
        std::vector<std::string> out;
        for (const submapstage::Box& b : boxes->seen)
            if (b.name == "error") out.push_back(b.message);
        return out;
    }
};

}  // namespace liststage
