// What the map dialogs' tests share: a private X server with the program's
// dialog shell, the real object database with the map registry, the real
// atlas and map database with maps made for the test, and a script of
// answers that XTest gives the message boxes as they come up (the test waits
// in the box's own loop meanwhile), recording what each box said.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/Text.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "DialogTestSupport.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/DefaultMap.h"
#include "model/Globals.h"
#include "model/Map.h"
#include "model/MapRegistry.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"

namespace mapstest {

inline std::string localHost() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

// One box as it came up, and the button it got.
struct Box {
    std::string name;     // "error", "warning" or "special"
    std::string message;
};

// The whole text of a compound string, a newline for each separator.
inline std::string wholeText(XmString s) {
    std::string out;
    if (s == nullptr) return out;
    XmStringContext context = nullptr;
    if (!XmStringInitContext(&context, s)) return out;
    unsigned int length = 0;
    XtPointer value = nullptr;
    for (XmStringComponentType type; (type = XmStringGetNextTriple(context, &length, &value)) !=
                                     XmSTRING_COMPONENT_END;) {
        if (type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT)
            out.append(static_cast<const char*>(value), length);
        else if (type == XmSTRING_COMPONENT_SEPARATOR)
            out += "\n";
        XtFree(static_cast<char*>(value));
        value = nullptr;
    }
    XmStringFreeContext(context);
    return out;
}

inline std::string wholeResource(Widget w, const char* name) {
    XmString s = nullptr;
    XtVaGetValues(w, name, &s, nullptr);
    std::string out = wholeText(s);
    if (s != nullptr) XmStringFree(s);
    return out;
}

struct Answer {
    const char* box;       // the box expected
    unsigned char button;  // XmDIALOG_OK_BUTTON ...
};

struct MapsStage : dlgtest::DialogGuiTest {
    std::vector<Box> boxes;

    void SetUp() override {
        DialogGuiTest::SetUp();
        setenv("LANG", "C", 1);
        // This station is known by its name; "farhost" is another one.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.5.5 " + localHost() +
                                                          "\n127.0.6.6 farhost\n"));
        setenv("ZRMODE", "1", 1);
        unsetenv("ZRSERVER");
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_NE(QZwDbCreateField("mapdbList", qzwStringField, QZW_LIST_FIELD), 0u);
        ASSERT_NE(QZwDbCreateField("mapdbTimeStamp", qzwIntField, 0), 0u);
        ASSERT_NE(createMapdbObject(), 0u);
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
    }

    void TearDown() override {
        if (atlas != nullptr) {
            atlas->closeMap();
            delete atlas;
            atlas = nullptr;
        }
        DialogGuiTest::TearDown();
    }

    static void makeMap(const char* name, const char* comments = nullptr) {
        mapinfo* m = createMap(name, comments);
        ASSERT_NE(m, nullptr) << name << ": " << mapDbErrorText();
        closeMapInfo(m);
        freeMapInfo(m);
    }

    static ActiveMap* open(const char* name) {
        Map* m = atlas->openMap(name, 0);
        EXPECT_NE(m, nullptr) << name << ": " << atlas->dbErrorText();
        return static_cast<ActiveMap*>(m);
    }

    static std::vector<std::string> registry() {
        std::vector<std::string> out;
        QZwFieldValue* v = getMapdbList();
        if (v == nullptr) return out;
        for (int i = 0; v->un.list_val != nullptr && i < v->un.list_val->count; ++i)
            out.push_back(v->un.list_val->list[i].un.string_val ? v->un.list_val->list[i].un.string_val : "");
        QZwDbFreeFieldValue(v);
        return out;
    }

    static void writeRegistry(const std::vector<std::string>& list) {
        QZwObjectId obj = 0;
        QZwFieldId field = 0;
        ASSERT_EQ(getMapdbIds(&obj, &field), 0);
        std::vector<QZwListFieldEntry> items(list.size());
        for (size_t i = 0; i < list.size(); ++i) items[i].un.string_val = const_cast<char*>(list[i].c_str());
        QZwListFieldValue l = {static_cast<int>(items.size()), items.data()};
        QZwFieldValue v = {};
        v.is_list = 1;
        v.field_type = qzwStringField;
        v.un.list_val = &l;
        ASSERT_EQ(QZwDbSetFieldValue(obj, field, &v), 0);
    }

    static bool mapListed(const char* name) { return atlas->mapExists(name) != 0; }

    // The names of the local map database's maps, in its order.
    static std::vector<std::string> localMaps() {
        std::vector<std::string> out;
        for (mapinfo* r = atlas->loadMapList(); r != nullptr; r = r->next) out.push_back(r->name ? r->name : "");
        return out;
    }

    // Answers the boxes, in order, as they come up; each box's text is kept.
    void script(std::vector<Answer> answers) {
        auto queue = std::make_shared<std::vector<Answer>>(std::move(answers));
        auto last = std::make_shared<Widget>(nullptr);
        Widget root = topLevel();
        dlgtest::Poll::every(app(), [this, queue, last, root] {
            if (queue->empty()) return true;
            Answer a = queue->front();
            Widget box = dlgtest::boxNamed(root, a.box);
            if (box == nullptr || box == *last) return false;
            Widget b = XmMessageBoxGetChild(box, a.button);
            if (!dlgtest::viewable(b)) return false;
            boxes.push_back(Box{a.box, wholeResource(box, XmNmessageString)});
            *last = box;
            queue->erase(queue->begin());
            dlgtest::pressNow(b);
            return queue->empty();
        });
    }

    static std::vector<std::string> listItems(Widget list) {
        std::vector<std::string> out;
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
        for (int i = 0; i < count; ++i) out.push_back(wholeText(items[i]));
        return out;
    }

    // A picture of the dialog once it is on the screen and drawn.
    void shoot(Widget dialogForm, const char* name) {
        EXPECT_TRUE(waitViewable(dialogForm));
        pumpPending();
        screenshot(name);
    }

    static bool sensitive(Widget w) {
        Boolean s = False;
        XtVaGetValues(w, XmNsensitive, &s, nullptr);
        return s != False;
    }

    static Widget child(Widget root, const char* name) {
        std::vector<Widget> all = dlgtest::named(root, name);
        return all.empty() ? nullptr : all.back();
    }

    static std::string text(Widget w) {
        char* t = XmTextGetString(w);
        std::string out = t != nullptr ? t : "";
        XtFree(t);
        return out;
    }
};

}  // namespace mapstest
