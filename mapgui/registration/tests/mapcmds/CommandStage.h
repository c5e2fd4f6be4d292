// The map commands on the program's own map model over the real object and
// map databases and the real application manager, without a display: a
// read-write map current in the atlas, a window with no widgets, and
// registered applications whose connections are real channels, so a test
// reads what each application was sent. The message boxes are the dialogs'
// recording fakes, answered by the test.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <X11/Intrinsic.h>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Events.h"
#include "appmgr/PathManager.h"
#include "layout/MapDb.h"
#include "layout/MapDbRecords.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Containers.h"
#include "model/Globals.h"
#include "model/IconSymbol.h"
#include "model/Map.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Snapshot.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"

namespace cmdstage {

// The program's own registration, as the environment names it.
inline const char* ownAppName() { return "Own Map Program"; }

// One event as an application read it.
struct Received {
    int kind = 0;
    unsigned submapId = 0;  // of a submap query
    std::string submapName;
    unsigned long helpType = 0;  // of a help request
    std::string from, path, topic;
};

class CommandStage : public ::testing::Test {
protected:
    AppManager* manager = nullptr;
    ActiveMap* map = nullptr;
    Submap* root = nullptr;
    Main_win* window = nullptr;
    // What the message boxes were asked to show, in order.
    std::vector<std::string> errors, warnings;
    // The warning box's answer: 1 OK, 2 Cancel.
    int warningAnswer = 1;

    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("QZwAppName", ownAppName(), 1);
        setenv("QZwHelpDir", "/help", 1);
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        qzfake::clear();
        scriptMessageBoxes();
        // The connections are served from the program's loop.
        static XtAppContext context = [] {
            XtToolkitInitialize();
            return XtCreateApplicationContext();
        }();
        savedContext = app_c;
        app_c = context;
        manager = new AppManager;
        ASSERT_EQ(AppManager::appmgr, manager);
        // The manager serves the program's children; this test's own stay its own.
        sigset_t signals;
        sigfillset(&signals);
        sigdelset(&signals, SIGPIPE);
        resetSignalHandlers(&signals);
        ASSERT_GE(listener.advertise(0, 5), 0);
        pathmgr = new PathManager;
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        map = new ActiveMap(atlas, "commands", nullptr, nullptr, layoutNone, 0);
        ASSERT_TRUE(map->isOpen()) << mapDbErrorText();
        map->endBatchMode(batchCreate);
        atlas->setMap(map);
        root = map->rootSubmap();
        ASSERT_NE(root, nullptr);
        window = new Main_win("commands", 0, 0, 0, 0, nullptr);
    }

    void TearDown() override {
        delete window;
        window = nullptr;
        if (atlas != nullptr) {
            Map* current = atlas->map();
            atlas->clearMap();
            if (current != map) delete current;
        }
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        peers.clear();
        for (App* a : loose) {
            manager->appList()->remove(a->name());
            free(a->name_);
            a->name_ = nullptr;
            free(a->helpDirectory_);
            a->helpDirectory_ = nullptr;
            delete a;
        }
        loose.clear();
        delete pathmgr;
        pathmgr = nullptr;
        delete manager;
        manager = nullptr;
        app_c = savedContext;
        qzfake::clear();
    }

    void scriptMessageBoxes() {
        using qzfake::onCall;
        onCall<int, const char*, Widget>("showErrorDialog", [this](const void*, const char* text, Widget) {
            errors.push_back(text != nullptr ? text : "");
            return 1;
        });
        onCall<int, const char*, Widget>("showWarningDialog", [this](const void*, const char* text, Widget) {
            warnings.push_back(text != nullptr ? text : "");
            return warningAnswer;
        });
    }

    // ---- applications ------------------------------------------------------------------

    // A registered application with one connected instance, interested in
    // the kinds given.
    App* connectedApp(const char* name, std::initializer_list<int> kinds, bool helpHandler = false) {
        auto peer = std::make_unique<Peer>();
        peer->app = newApp(name);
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
        EXPECT_NE(peer->instance->channel, nullptr) << name;
        for (int kind : kinds) {
            peer->instance->addInterest(kind);
            peer->app->addEventInterest(kind);
        }
        if (helpHandler) peer->app->addHelpRequestInterest();
        peers.push_back(std::move(peer));
        return peers.back()->app;
    }

    // A registered application without a connection.
    App* registeredApp(const char* name) {
        App* a = newApp(name);
        loose.push_back(a);
        return a;
    }

    // Everything the application has been sent so far.
    std::vector<Received> receivedBy(App* app) {
        for (int n = 0; n < 1000 && XtAppPending(app_c) != 0; ++n)
            XtAppProcessEvent(app_c, XtIMAlternateInput | XtIMTimer);
        std::vector<Received> out;
        for (auto& p : peers) {
            if (p->app != app) continue;
            pollfd readable{p->end.id(), POLLIN, 0};
            while (poll(&readable, 1, 0) == 1) {
                _APiMsg m;
                if (m.receive(&p->end) < 0) break;
                out.push_back(decode(m));
            }
        }
        return out;
    }

    // ---- the map's contents ------------------------------------------------------------

    template <class F>
    auto created(F make) {
        map->beginBatchMode(batchCreate);
        auto made = make();
        map->endBatchMode(batchCreate);
        return made;
    }
    MapObject* object(const char* name) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, nullptr); });
        EXPECT_NE(o, nullptr) << name << " error " << _QZwError;
        return o;
    }
    MapSymbol* icon(Submap* on, MapObject* o, const char* label) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, static_cast<SymbolType*>(nullptr), label, 0u, statusNormal,
                                        sourceObject, nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << label << " error " << _QZwError;
        return s;
    }
    Submap* childOf(MapObject* parent, const char* name, App* creator = nullptr, int style = layoutNone) {
        Submap* s = created([&] { return map->createSubmap(creator, parent, policyShared, 0, name, style, 0); });
        EXPECT_NE(s, nullptr) << name << " error " << _QZwError;
        return s;
    }
    void setReadOnly(Map* m, bool on) {
        if (on)
            m->record_->state |= mapReadOnly;
        else
            m->record_->state &= ~static_cast<unsigned>(mapReadOnly);
    }

    // What a request served while a question is up may do to the map: close
    // it as the atlas does (the map and everything on it are freed), and
    // open it again from its database afterwards.
    void closeMapNow() {
        atlas->closeMap();
        map = nullptr;
        root = nullptr;
    }
    void reopenMap() {
        if (map != nullptr) return;
        map = dynamic_cast<ActiveMap*>(atlas->openMap("commands", 0));
        ASSERT_NE(map, nullptr) << mapDbErrorText();
        atlas->setMap(map);
        root = map->rootSubmap();
        ASSERT_NE(root, nullptr);
    }

private:
    App* newApp(const char* name) {
        App* a = new App;
        a->setName(name);
        manager->appList()->add(a);
        return a;
    }

    struct Peer {
        _MsgChannel end;  // the application's end
        App* app = nullptr;
        Command* command = nullptr;
        CmdInstance* instance = nullptr;
        ~Peer() {
            AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
            if (apps != nullptr && app != nullptr && app->name() != nullptr) apps->remove(app->name());
            delete instance;  // with the map's end of the channel
            if (app != nullptr) app->commandTable()->remove(command);
            delete command;
            if (app != nullptr) {
                free(app->name_);
                app->name_ = nullptr;
                free(app->helpDirectory_);
                app->helpDirectory_ = nullptr;
            }
            delete app;
        }
    };

    Received decode(_APiMsg& m) {
        Received r;
        r.kind = m.id();
        if (r.kind == 10003) {
            const char* from = nullptr;
            const char* path = nullptr;
            const char* topic = nullptr;
            long sentAt = 0;
            EXPECT_EQ(m.getFirstParameter(r.helpType), 0);
            EXPECT_EQ(m.getNextParameter(sentAt), 0);
            EXPECT_EQ(m.getNextParameter(from), 0);
            EXPECT_EQ(m.getNextParameter(path), 0);
            EXPECT_EQ(m.getNextParameter(topic), 0);
            r.from = from != nullptr ? from : "";
            r.path = path != nullptr ? path : "";
            r.topic = topic != nullptr ? topic : "";
            return r;
        }
        QZwMapInfo* current = nullptr;
        EXPECT_EQ(m.getFirstParameter(current), 0) << "event " << r.kind;
        QZwFreeMapInfo(current);
        if (r.kind == 38) {
            QZwSubmapInfo* submap = nullptr;
            EXPECT_EQ(m.getNextParameter(submap), 0);
            if (submap != nullptr) {
                r.submapId = submap->submap_id;
                r.submapName = submap->submap_name != nullptr ? submap->submap_name : "";
            }
            QZwFreeSubmapInfo(submap);
        }
        return r;
    }

    _MsgChannel listener;
    std::vector<std::unique_ptr<Peer>> peers;
    std::vector<App*> loose;
    XtAppContext savedContext = nullptr;
};

}  // namespace cmdstage
