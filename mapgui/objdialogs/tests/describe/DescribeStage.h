// What the description tests share: the map description dialogs' stage (a
// private X server, the real object and map databases, a read-write map
// current in the atlas, registered applications on real channels, message
// boxes answered through XTest) with the root submap shown in a window, the
// program's timer list, objects with a level and comments, and the recording
// box in place of the add and describe dialog: its constructors are scripted
// to keep their owner, and its Cancel to end the description as the box does.
#pragma once

#include "DescStage.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "model/Map.h"
#include "model/MapObject.h"
#include "model/Selection.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "model/Xbase.h"
#include "objdialogs/AddDescribe.h"
#include "objdialogs/Describe.h"
#include "qzwmaprecords.h"
#include "registration/XTimer.h"
#include "widgets/MainWin.h"
#include "widgets/SubmapWin.h"

namespace describetest {

// One event an application was sent: its kind, the object it names and the
// level among its values (-1 when none).
struct Sent {
    int kind = 0;
    QZwObjectId object = 0;
    int level = -1;
    std::string selectionName;
};

class DescribeStage : public desctest::DescStage {
protected:
    Main_win* window = nullptr;
    std::vector<AddDescribe*> boxes;  // every box the descriptions made

    void SetUp() override {
        DescStage::SetUp();
        if (HasFatalFailure()) return;
        if (disp == nullptr) disp = XtDisplay(topLevel());
        if (XTimer::xtimer == nullptr) new XTimer(app());
        static char program[] = "qzw";
        static char* argv[] = {program, nullptr};
        new Xbase(app(), 1, argv);
        // The program's own resource table: queryTimeout at its default.
        xbase->loadResources(topLevel());
        map->rootSubmap()->display(nullptr);
        ASSERT_NE(map->rootSubmap()->window(), nullptr);
        window = map->rootSubmap()->window()->mainWin();
        ASSERT_NE(window, nullptr);
        scriptBoxes();
    }

    void TearDown() override {
        closeAll();
        // What no description freed; each box leaves `boxes` as it goes.
        std::vector<AddDescribe*> left;
        left.swap(boxes);
        for (AddDescribe* b : left) delete b;
        // The windows go while the display is still open.
        if (map != nullptr && map->rootSubmap() != nullptr) map->rootSubmap()->closeDisplay();
        window = nullptr;
        if (xbase != nullptr) {
            delete xbase->resources_;
            xbase->resources_ = nullptr;
            delete xbase;
            xbase = nullptr;
        }
        DescStage::TearDown();
        delete XTimer::xtimer;
        XTimer::xtimer = nullptr;
        delete Describe::map_table;
        Describe::map_table = nullptr;
        delete Describe::snap_table;
        Describe::snap_table = nullptr;
    }

    // The recording box keeps its owner and form as the real one does;
    // Cancel ends the description (the box itself stays for TearDown); a
    // box freed by its description leaves the boxes kept here.
    void scriptBoxes() {
        qzfake::onCall<void>("AddDescribe::~AddDescribe", [this](const void* self) {
            boxes.erase(std::remove(boxes.begin(), boxes.end(), self), boxes.end());
        });
        qzfake::onCall<void, Widget, QZwFieldBindList*, const char*, const char*, int, Describe*, int>(
            "AddDescribe::AddDescribe",
            [this](const void* self, Widget, QZwFieldBindList*, const char*, const char*, int, Describe* owner,
                   int mode) { keep(self, owner, mode, false); });
        qzfake::onCall<void>("AddDescribe::cancelAction", [](const void* self) {
            auto* box = static_cast<AddDescribe*>(const_cast<void*>(self));
            Describe* owner = box->owner.describe;
            box->owner.describe = nullptr;
            if (owner != nullptr) owner->close();
        });
    }
    // The attributes-only form from now on; `closeAsked` makes it find "RE
    // Rar" not interested, as the real form does when no enrolment matches.
    void scriptAttributeBoxes(bool closeAsked) {
        qzfake::onCall<void, QZwFieldBindList*, const char*, const char*, int, Describe*, int>(
            "AddDescribe::AddDescribe",
            [this, closeAsked](const void* self, QZwFieldBindList*, const char*, const char*, int, Describe* owner,
                               int mode) {
                keep(self, owner, mode, true);
                if (closeAsked) owner->requestClose();
            });
    }
    static void setQueryTimeout(int seconds) { xbase->resources()->queryTimeout = seconds; }
    void keep(const void* self, Describe* owner, int mode, bool attributesOnly) {
        auto* box = static_cast<AddDescribe*>(const_cast<void*>(self));
        box->owner.describe = owner;
        box->mode = mode;
        box->attributesOnly = attributesOnly;
        boxes.push_back(box);
    }

    // Ends every open description as its box's Cancel would.
    void closeAll() {
        for (AddDescribe* b : boxes)
            if (b->owner.describe != nullptr) {
                Describe* owner = b->owner.describe;
                b->owner.describe = nullptr;
                owner->close();
            }
    }

    // ---- objects --------------------------------------------------------------

    // A binding list with the level and, when given, a selection name.
    QZwFieldBindList* values(int level, const char* selectionName = nullptr) {
        QZwFieldBindList* list = levelBinding(level);
        if (selectionName == nullptr) return list;
        list->fields = static_cast<QZwFieldBinding*>(realloc(list->fields, 2 * sizeof(QZwFieldBinding)));
        list->count = 2;
        QZwFieldBinding& b = list->fields[1];
        b.field_id = QZwDbFieldNameToFieldId("Selection Name");
        b.field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        b.field_val->field_type = qzwStringField;
        b.field_val->un.string_val = strdup(selectionName);
        return list;
    }
    MapObject* object(const char* selectionName, int level, const char* comments) {
        QZwFieldBindList* v = values(level);
        MapObject* o = map->createMapObject(selectionName, v, comments);
        QZwDbFreeFieldBindList(v);
        EXPECT_NE(o, nullptr) << selectionName;
        return o;
    }
    int storedLevel(QZwObjectId id) {
        QZwFieldBindList* v = QZwDbGetFieldValues(id);
        int level = levelOf(v);
        if (v != nullptr) QZwDbFreeFieldBindList(v);
        return level;
    }
    void removeObject(MapObject* o) { ASSERT_EQ(map->deleteMapObject(o), 0); }

    // ---- descriptions and boxes -------------------------------------------------

    static Describe* openOn(MapObject* o) { return Describe::findOpen(o); }
    // The description the window's request opened for the object.
    Describe* described(MapObject* o) {
        Describe::describeObject(window, o);
        return openOn(o);
    }
    // The selection names of the boxes constructed in describe mode, in order.
    static std::vector<std::string> describedNames() {
        std::vector<std::string> out;
        for (const qzfake::Call& c : qzfake::callsTo("AddDescribe::AddDescribe"))
            if (c.args.size() == 7) out.push_back(c.args[2]);
        return out;
    }
    static size_t attributeBoxesMade() {
        size_t n = 0;
        for (const qzfake::Call& c : qzfake::callsTo("AddDescribe::AddDescribe"))
            if (c.args.size() == 6) ++n;
        return n;
    }
    static size_t timersPending() {
        size_t n = 0;
        for (TimerRecord* r = XTimer::xtimer->records; r != nullptr; r = r->next) ++n;
        return n;
    }

    // Answers the next error box over the submap window (its own shell).
    void answerWindowError(std::string* text) { answer("error", XmDIALOG_OK_BUTTON, text, window->windowWidget()); }

    // ---- applications -----------------------------------------------------------

    // The describe events (7 and 8) the application has been sent so far.
    std::vector<Sent> describeEvents(Peer* p) {
        std::vector<Sent> out;
        pollfd readable{p->end.id(), POLLIN, 0};
        while (poll(&readable, 1, 0) == 1) {
            _APiMsg m;
            if (m.receive(&p->end) < 0) break;
            Sent s;
            s.kind = m.id();
            QZwMapInfo* info = nullptr;
            QZwObjectInfo* object = nullptr;
            QZwFieldBindList* list = nullptr;
            if (m.getFirstParameter(info) == 0 && m.getNextParameter(object) == 0 && m.getNextParameter(list) == 0) {
                s.object = object != nullptr ? object->object_id : 0;
                s.level = levelOf(list);
                QZwFieldId name = QZwDbFieldNameToFieldId("Selection Name");
                for (int i = 0; list != nullptr && i < list->count; ++i)
                    if (list->fields[i].field_id == name && list->fields[i].field_val != nullptr &&
                        list->fields[i].field_val->un.string_val != nullptr)
                        s.selectionName = list->fields[i].field_val->un.string_val;
            }
            if (info != nullptr) QZwFreeMapInfo(info);
            if (object != nullptr) QZwFreeObjectInfo(object);
            if (list != nullptr) QZwDbFreeFieldBindList(list);
            out.push_back(s);
        }
        return out;
    }

    // A registered application without any connection.
    App* registeredOnly(const char* name) {
        auto peer = std::make_unique<Peer>();
        peer->app = new App;
        peer->app->setName(name);
        manager->appList()->add(peer->app);
        peers.push_back(std::move(peer));
        return peers.back()->app;
    }
};

}  // namespace describetest
