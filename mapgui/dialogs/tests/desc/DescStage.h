// The map description dialog on a private X server over the real object and
// map databases, the real map registry, model and application manager: a
// read-write map current in the atlas and registered for this station,
// registered applications whose connections are real channels (a test reads
// what each was sent), and the real message boxes answered through XTest.
#pragma once

#include "DialogTestSupport.h"

#include <Xm/List.h>
#include <Xm/Text.h>
#include <Xm/ToggleB.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Events.h"
#include "appmgr/Command.h"
#include "appmgr/PathManager.h"
#include "dialogs/MapDesc.h"
#include "layout/MapDb.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Map.h"
#include "model/MapRegistry.h"
#include "model/ModelTypes.h"
#include "objdb_setup.h"
#include "qztest.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Enrollment.h"

namespace desctest {

inline std::string localHost() {
    char name[256] = {};
    gethostname(name, sizeof name - 1);
    return name;
}

class DescStage : public dlgtest::DialogGuiTest {
protected:
    AppManager* manager = nullptr;
    ActiveMap* map = nullptr;
    QZwFieldId levelField = 0;

    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("ZRMODE", "1", 1);  // maps kept per host: entries carry this station's name
        DialogGuiTest::SetUp();
        // This station under its own name; "farhost" is another one.
        ASSERT_TRUE(qztest::overlayFile("/etc/hosts", "127.0.0.1 localhost\n127.0.5.5 " + localHost() +
                                                          "\n127.0.6.6 farhost\n"));
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        ASSERT_NE(QZwDbCreateField("mapdbList", qzwStringField, QZW_LIST_FIELD), 0u);
        ASSERT_NE(QZwDbCreateField("mapdbTimeStamp", qzwIntField, 0), 0u);
        ASSERT_NE(createMapdbObject(), 0u);
        levelField = QZwDbCreateField("cfgLevel", qzwIntField, 0);
        ASSERT_NE(levelField, 0u);

        manager = new AppManager;
        sigset_t signals;
        sigfillset(&signals);
        sigdelset(&signals, SIGPIPE);
        resetSignalHandlers(&signals);
        ASSERT_GE(listener.advertise(0, 5), 0);
        pathmgr = new PathManager;
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new ActiveMap(atlas, "current", nullptr, nullptr, layoutNone, 0);
        ASSERT_TRUE(map->isOpen()) << mapDbErrorText();
        map->endBatchMode(batchCreate);
        atlas->setMap(map);
        addEntry("current");
    }

    void TearDown() override {
        stopAnswering();
        DialogGuiTest::TearDown();
        if (atlas != nullptr) {
            Map* current = atlas->map();
            atlas->clearMap();
            delete current;
        }
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        peers.clear();
        delete pathmgr;
        pathmgr = nullptr;
        delete manager;
        manager = nullptr;
        qzfake::clear();
    }

    // ---- the map registry --------------------------------------------------

    std::vector<std::string> entries() {
        std::vector<std::string> out;
        QZwFieldValue* v = getMapdbList();
        if (v == nullptr) return out;
        for (int i = 0; i < v->un.list_val->count; ++i) out.push_back(v->un.list_val->list[i].un.string_val);
        QZwDbFreeFieldValue(v);
        return out;
    }
    bool registered(const std::string& name, const std::string& host) {
        for (const std::string& e : entries())
            if (e == name + " " + host) return true;
        return false;
    }
    void addEntry(const char* name) {
        QZwObjectId object = 0;
        QZwFieldId field = 0;
        ASSERT_EQ(getMapdbIds(&object, &field), 0);
        QZwFieldValue* v = getMapdbList();
        ASSERT_EQ(mapdbAddMap(name, v, object, field), 0);
        if (v != nullptr) QZwDbFreeFieldValue(v);
    }
    void moveEntry(const char* name, const char* host) {
        QZwObjectId object = 0;
        QZwFieldId field = 0;
        ASSERT_EQ(getMapdbIds(&object, &field), 0);
        QZwFieldValue* v = getMapdbList();
        ASSERT_EQ(mapdbSetHost(host, name, v, object, field), 0);
        if (v != nullptr) QZwDbFreeFieldValue(v);
    }

    // ---- the dialog --------------------------------------------------------

    // OK as its button runs it (the dialog stays alive through the call).
    static void pressOk(Dialog* d) { XtCallCallbacks(d->okButton(), XmNactivateCallback, nullptr); }
    // A program's replacement of the whole text, made with the cursor at the
    // end: at position 0 the name field refuses a change without text.
    static void setText(Widget w, const std::string& text) {
        XmTextSetInsertionPosition(w, XmTextGetLastPosition(w));
        XmTextSetString(w, const_cast<char*>(text.c_str()));
    }
    static std::string textOf(Widget w) {
        char* t = XmTextGetString(w);
        std::string out = t != nullptr ? t : "";
        XtFree(t);
        return out;
    }
    static bool isSet(Widget toggle) { return XmToggleButtonGetState(toggle) != 0; }
    static bool sensitive(Widget w) { return XtIsSensitive(w) != 0; }

    // The whole text of a box, every line of it: each separator is a newline.
    static std::string messageOf(Widget box) {
        XmString s = nullptr;
        XtVaGetValues(box, XmNmessageString, &s, nullptr);
        if (s == nullptr) return "";
        std::string out;
        XmStringContext context = nullptr;
        if (XmStringInitContext(&context, s)) {
            unsigned int length = 0;
            XtPointer value = nullptr;
            XmStringComponentType type;
            while ((type = XmStringGetNextTriple(context, &length, &value)) != XmSTRING_COMPONENT_END) {
                if (type == XmSTRING_COMPONENT_SEPARATOR) out += "\n";
                else if ((type == XmSTRING_COMPONENT_TEXT || type == XmSTRING_COMPONENT_LOCALE_TEXT) && value != nullptr)
                    out.append(static_cast<const char*>(value), length);
                XtFree(static_cast<char*>(value));
                value = nullptr;
            }
            XmStringFreeContext(context);
        }
        XmStringFree(s);
        return out;
    }

    // Answers the next box of that name with the button and keeps its text.
    // An answer still waiting when stopAnswering runs is dropped: it would
    // write into a caller's text that has gone.
    // Boxes over a window of its own are found under that window's shell.
    void answer(const char* boxName, unsigned char button, std::string* text, Widget under = nullptr) {
        std::string name = boxName;
        Widget root = under != nullptr ? under : topLevel();
        auto stop = std::make_shared<bool>(false);
        pending.push_back(stop);
        dlgtest::Poll::every(app(), [root, name, button, text, stop] {
            if (*stop) return true;
            Widget box = dlgtest::boxNamed(root, name.c_str());
            if (box == nullptr) return false;
            Widget b = XmMessageBoxGetChild(box, button);
            if (!dlgtest::viewable(b)) return false;
            if (text != nullptr) *text = messageOf(box);
            dlgtest::pressNow(b);
            *stop = true;
            return true;
        });
    }
    // Drops the answers that found no box, and lets their polls end.
    void stopAnswering() {
        bool waiting = false;
        for (auto& stop : pending) {
            waiting = waiting || !*stop;
            *stop = true;
        }
        pending.clear();
        if (waiting) pumpUntil([] { return false; }, 150);
    }
    void answerError(std::string* text) { answer("error", XmDIALOG_OK_BUTTON, text); }

    // ---- applications ------------------------------------------------------

    struct Peer {
        _MsgChannel end;  // the application's end
        App* app = nullptr;
        Command* command = nullptr;
        CmdInstance* instance = nullptr;
        Enrollment* enrollment = nullptr;
        ~Peer() {
            AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
            if (apps != nullptr && app != nullptr && app->name() != nullptr) apps->remove(app->name());
            if (instance != nullptr && instance->appInfo != nullptr) instance->appInfo->mapSyncs = 0;
            if (command != nullptr && instance != nullptr) command->instances->remove(instance);
            delete instance;
            if (app != nullptr && command != nullptr) app->commandTable()->remove(command);
            delete command;
            if (app != nullptr) {
                free(app->name_);
                app->name_ = nullptr;
            }
            // The record frees neither its enrolments nor its defaults.
            if (app != nullptr && enrollment != nullptr && app->enrollments() != nullptr)
                app->enrollments()->remove(enrollment);
            delete enrollment;
            if (app != nullptr) {
                QZwDbFreeFieldBindList(app->defaultConfigValues());
                app->setDefaultConfigValues(nullptr);
            }
            delete app;
        }
    };

    // A registered application with one connection (a real channel, its
    // AppInfo naming the application), interested in the kinds given; with
    // a configuration enrolment when asked, and a default for cfgLevel.
    Peer* connectedApp(const char* name, std::initializer_list<int> kinds, bool configurable, int level = 7) {
        auto peer = std::make_unique<Peer>();
        peer->app = new App;
        peer->app->setName(name);
        manager->appList()->add(peer->app);
        peer->command = new Command;
        peer->command->commandLine = strdup(name);
        peer->app->commandTable()->add(peer->command);
        peer->app->setCommand(peer->command);
        peer->command->instances = new CmdInstanceList;
        unsigned pid = static_cast<unsigned>(getpid()) + static_cast<unsigned>(peers.size()) + 1;
        peer->instance = new CmdInstance(pid, peer->command);
        peer->command->instances->add(peer->instance);
        EXPECT_NE(peer->end.call(listener.port()), 0) << name;
        peer->instance->channel = listener.answer();
        peer->instance->appInfo = new AppInfo;
        peer->instance->appInfo->application = peer->app;
        for (int kind : kinds) {
            peer->instance->addInterest(kind);
            peer->app->addEventInterest(kind);
        }
        if (configurable) {
            peer->enrollment = new Enrollment(EnrollConfiguration);
            peer->app->addEnrollment(peer->enrollment);
            peer->app->setDefaultConfigValues(levelBinding(level));
        }
        peers.push_back(std::move(peer));
        return peers.back().get();
    }

    // One cfgLevel binding, laid out as the client library frees it.
    QZwFieldBindList* levelBinding(int level) {
        auto* list = static_cast<QZwFieldBindList*>(calloc(1, sizeof(QZwFieldBindList)));
        list->count = 1;
        list->fields = static_cast<QZwFieldBinding*>(calloc(1, sizeof(QZwFieldBinding)));
        list->fields[0].field_id = levelField;
        list->fields[0].field_val = static_cast<QZwFieldValue*>(calloc(1, sizeof(QZwFieldValue)));
        list->fields[0].field_val->field_type = qzwIntField;
        list->fields[0].field_val->un.int_val = level;
        return list;
    }

    // The cfgLevel of a binding list; -1 when it has none.
    int levelOf(const QZwFieldBindList* list) const {
        if (list == nullptr) return -1;
        for (int i = 0; i < list->count; ++i)
            if (list->fields[i].field_id == levelField && list->fields[i].field_val != nullptr)
                return list->fields[i].field_val->un.int_val;
        return -1;
    }

    // The event kinds the application has been sent so far, with the
    // cfgLevel each carried.
    struct Event {
        int kind;
        bool withMap;
        int level;
    };
    std::vector<Event> receivedBy(Peer* p) {
        std::vector<Event> out;
        pollfd readable{p->end.id(), POLLIN, 0};
        while (poll(&readable, 1, 0) == 1) {
            _APiMsg m;
            if (m.receive(&p->end) < 0) break;
            Event e{m.id(), false, -1};
            QZwMapInfo* info = nullptr;
            QZwFieldBindList* values = nullptr;
            if (m.getFirstParameter(info) == 0 && m.getNextParameter(values) == 0) {
                e.withMap = info != nullptr;
                e.level = levelOf(values);
            }
            if (info != nullptr) QZwFreeMapInfo(info);
            if (values != nullptr) QZwDbFreeFieldBindList(values);
            out.push_back(e);
        }
        return out;
    }

    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<std::shared_ptr<bool>> pending;

private:
    _MsgChannel listener;
};

}  // namespace desctest
