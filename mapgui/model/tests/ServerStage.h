// Applications of the real application server for the tests that run the
// model on the program's own code: the manager listens on loopback, each
// application is a registered record whose command has one started instance,
// and the test's end of that instance connects the way a started process
// does (its init message with the pid and key of its start) and asks for
// its event kinds with interest messages. What the map's changes send is
// then read from that connection, as the application would read it.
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

#include "AppStage.h"
#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Dispatcher.h"
#include "appmgr/Events.h"
#include "model/Atlas.h"
#include "model/Globals.h"
#include "qzwmapinfo.h"
#include "qzwmaprecords.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "widgets/Dialogs.h"

namespace maptest {

class ServerStage {
public:
    // Every event the applications have read, in arrival order; readEvents()
    // adds what has arrived since.
    std::vector<Sent> sent;

    // The manager, with the atlas and its current map as the program has
    // them while a map is open (events about the map go out only then).
    void startServer(Atlas* current, Map* open) {
        // The server works from the program's loop: its listener and each
        // connection are inputs of the application context.
        static XtAppContext context = XtCreateApplicationContext();
        savedContext_ = app_c;
        app_c = context;
        manager_ = new AppManager;
        ASSERT_EQ(AppManager::appmgr, manager_);
        // The manager's handlers serve the program's children; this test's
        // own children (and its harness's) stay its own.
        sigset_t signals;
        sigfillset(&signals);
        sigdelset(&signals, SIGPIPE);
        resetSignalHandlers(&signals);
        manager_->advertise();
        ASSERT_NE(manager_->listener, nullptr);
        atlas = current;
        current->setMap(open);
        openName_ = open->name() != nullptr ? open->name() : "";
    }

    // An application connected and interested in the kinds given.
    App* app(const char* name, std::initializer_list<int> kinds) {
        auto peer = std::make_unique<Peer>();
        peer->app = new App;
        peer->app->setName(name);
        manager_->appList()->add(peer->app);
        peer->command = new Command;
        peer->command->commandLine = strdup(name);
        peer->app->commandTable()->add(peer->command);
        peer->app->setCommand(peer->command);
        peer->command->instances = new CmdInstanceList;
        // What a start leaves behind, for a process that is this test.
        unsigned pid = static_cast<unsigned>(getpid()) + static_cast<unsigned>(peers_.size()) + 1;
        auto* inst = new CmdInstance(pid, peer->command);
        inst->sessionKey = std::string(64, static_cast<char>('a' + peers_.size() % 6));
        inst->channel = new _MsgChannel;
        inst->appInfo = new AppInfo;
        inst->appInfo->application = peer->app;
        inst->appInfo->instance = inst;
        peer->command->instances->add(inst);
        manager_->connections()->add(inst);
        peer->instance = inst;

        // Where the manager tells its children to call it.
        const char* loc = getenv("QZwSessionLoc");
        EXPECT_NE(loc, nullptr);
        EXPECT_NE(peer->end.call("127.0.0.1", loc != nullptr ? atoi(loc) : 0), 0) << name << ": no listener";
        _APiMsg init(2);
        init.setParameter(static_cast<int>(pid));
        init.setParameter(inst->sessionKey.c_str());
        EXPECT_GE(init.send(&peer->end), 0);
        EXPECT_TRUE(serveUntil([inst] { return inst->dispatcher != nullptr; }))
            << name << ": the server took no connection";
        for (int kind : kinds) {
            _APiMsg ask(6);
            ask.setParameter(static_cast<unsigned long>(kind));
            EXPECT_GE(ask.send(&peer->end), 0);
            _MsgChannel* end = &peer->end;
            _APiMsg answer;
            int error = -1;
            EXPECT_TRUE(serveUntil([end] { return waitReadable(*end, 0); }) && answer.receive(end) >= 0 &&
                        answer.getFirstParameter(error) == 0 && error == 0)
                << name << ": interest in " << kind << " not taken";
        }
        peers_.push_back(std::move(peer));
        return peers_.back()->app;
    }

    // Reads every event that has arrived on the applications' connections.
    void readEvents() {
        // What the server still holds for a connection leaves from its loop.
        for (int n = 0; n < 1000 && app_c != nullptr && XtAppPending(app_c) != 0; ++n)
            XtAppProcessEvent(app_c, XtIMAlternateInput | XtIMTimer);
        for (auto& p : peers_) {
            while (waitReadable(p->end, 0)) {
                _APiMsg m;
                if (m.receive(&p->end) < 0) break;
                EXPECT_EQ(m.kind(), QZW_KIND_EVENT);
                sent.push_back(decode(m));
            }
        }
    }
    std::vector<Sent> sentOf(int kind) {
        readEvents();
        std::vector<Sent> out;
        for (const Sent& s : sent)
            if (s.kind == kind) out.push_back(s);
        return out;
    }
    // Forgets what was read, after reading what is still on its way.
    void forgetEvents() {
        readEvents();
        sent.clear();
    }

    void stopServer() {
        peers_.clear();
        if (atlas != nullptr) atlas->clearMap();
        atlas = nullptr;
        delete manager_;
        manager_ = nullptr;
        app_c = savedContext_;
    }

private:
    struct Peer {
        _MsgChannel end;  // the application's end
        App* app = nullptr;
        Command* command = nullptr;
        CmdInstance* instance = nullptr;
        ~Peer() {
            AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
            if (apps != nullptr && app != nullptr && app->name() != nullptr) apps->remove(app->name());
            delete instance;  // leaves the manager's and the command's tables, with its channel
            if (app != nullptr) app->commandTable()->remove(command);
            delete command;
            if (app != nullptr) {
                free(app->name_);
                app->name_ = nullptr;
            }
            delete app;
        }
    };

    static bool waitReadable(_MsgChannel& channel, int milliseconds) {
        pollfd p{channel.id(), POLLIN, 0};
        return poll(&p, 1, milliseconds) == 1;
    }

    // Runs the program's loop (inputs and timers; there is no display)
    // until done holds; false when it still does not after ten seconds.
    template <class F>
    static bool serveUntil(F done) {
        for (int waited = 0; waited < 10000; ++waited) {
            if (done()) return true;
            if (XtAppPending(app_c) != 0)
                XtAppProcessEvent(app_c, XtIMAlternateInput | XtIMTimer);
            else
                usleep(1000);
        }
        return done();
    }

    // The event's ids as the model's unit tests capture them from the
    // senders; the current map's info comes first on all these kinds.
    Sent decode(_APiMsg& m) const {
        Sent s{m.id(), {}, {}, {}};
        QZwMapInfo* current = nullptr;
        EXPECT_EQ(m.getFirstParameter(current), 0) << "event " << m.id();
        EXPECT_TRUE(current != nullptr && current->map_name != nullptr && openName_ == current->map_name)
            << "event " << m.id() << " names another map than the open one";
        QZwFreeMapInfo(current);
        switch (m.id()) {
        case qzwConfirmDeleteObjects: case qzwConfirmCreateObjects: case qzwConfirmManageObjects:
        case qzwConfirmUnmanageObjects: case qzwConfirmObjectStatus: case qzwConfirmCompoundStatus:
        case qzwConfirmCapabilityChange: case qzwConfirmAcknowledgeObjects: case qzwConfirmUnacknowledgeObjects: {
            QZwObjectList* l = nullptr;
            EXPECT_EQ(m.getNextParameter(l), 0);
            for (int i = 0; l != nullptr && i < l->count; ++i) {
                s.ids.push_back(static_cast<unsigned>(l->objects[i].object_id));
                s.scopes.push_back(l->objects[i].op_scope);
                s.withFields.push_back(l->objects[i].field_values != nullptr);
            }
            QZwFreeObjectList(l);
            break;
        }
        case qzwConfirmDeleteSymbols: case qzwConfirmCreateSymbols: case qzwConfirmHideSymbols:
        case qzwConfirmUnhideSymbols: case qzwConfirmSymbolStatus: {
            QZwSymbolList* l = nullptr;
            EXPECT_EQ(m.getNextParameter(l), 0);
            for (int i = 0; l != nullptr && i < l->count; ++i) s.ids.push_back(l->symbols[i].symbol_id);
            QZwFreeSymbolList(l);
            break;
        }
        case qzwConfirmDeleteSubmaps: case qzwConfirmCreateSubmaps: {
            QZwSubmapList* l = nullptr;
            EXPECT_EQ(m.getNextParameter(l), 0);
            for (int i = 0; l != nullptr && i < l->count; ++i) s.ids.push_back(l->submaps[i].submap_id);
            QZwFreeSubmapList(l);
            break;
        }
        case qzwConfirmCreateMetaConnection: {
            QZwSubmapInfo* sub = nullptr;
            QZwSymbolInfo *meta = nullptr, *e1 = nullptr, *e2 = nullptr;
            EXPECT_EQ(m.getNextParameter(sub), 0);
            EXPECT_EQ(m.getNextParameter(meta), 0);
            EXPECT_EQ(m.getNextParameter(e1), 0);
            EXPECT_EQ(m.getNextParameter(e2), 0);
            s.ids = {sub ? sub->submap_id : 0u, meta ? meta->symbol_id : 0u, e1 ? e1->symbol_id : 0u,
                     e2 ? e2->symbol_id : 0u};
            QZwFreeSubmapInfo(sub);
            for (QZwSymbolInfo* x : {meta, e1, e2}) QZwFreeSymbolInfo(x);
            break;
        }
        case qzwConfirmExplodeObject: {
            QZwObjectInfo* o = nullptr;
            EXPECT_EQ(m.getNextParameter(o), 0);
            if (o != nullptr) s.ids.push_back(static_cast<unsigned>(o->object_id));
            QZwFreeObjectInfo(o);
            break;
        }
        case qzwUserSubmapCreate: {
            QZwSymbolInfo* symbol = nullptr;
            EXPECT_EQ(m.getNextParameter(symbol), 0);
            if (symbol != nullptr) s.ids.push_back(symbol->symbol_id);
            QZwFreeSymbolInfo(symbol);
            break;
        }
        default:
            break;  // the kind alone
        }
        return s;
    }

    AppManager* manager_ = nullptr;
    XtAppContext savedContext_ = nullptr;
    std::string openName_;
    std::vector<std::unique_ptr<Peer>> peers_;
};

}  // namespace maptest
