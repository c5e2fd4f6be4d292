// The symbol commands on the program's own map model over the real object and
// map databases and the real application manager, without a display: a
// read-write map current in the atlas, a window with no widgets, the
// program's own registration, and registered applications whose connections
// are real channels. Each application reads the questions it is sent and
// answers them the way an application does, over its connection. The
// message boxes are the dialogs' recording fakes, answered by the test.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>
#include <X11/Intrinsic.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "appmgr/AppManager.h"
#include "appmgr/ChildSignals.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "appmgr/Dispatcher.h"
#include "appmgr/Events.h"
#include "layout/MapDb.h"
#include "model/ActiveMap.h"
#include "model/Atlas.h"
#include "model/Clipboard.h"
#include "model/Containers.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/MapObject.h"
#include "model/MapSymbol.h"
#include "model/ModelTypes.h"
#include "model/Selection.h"
#include "model/Submap.h"
#include "objdb_setup.h"
#include "qzguitest_fakes.h"
#include "qztest.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/SymbolCommands.h"
#include "widgets/Dialogs.h"
#include "widgets/MainWin.h"

namespace symstage {

inline const char* ownAppName() { return "Own Map Program"; }

// One question as an application read it: symbol id -> its entry.
using Question = std::vector<QZwSymbolVerify>;

class SymbolStage : public ::testing::Test {
protected:
    AppManager* manager = nullptr;
    ActiveMap* map = nullptr;
    Submap* root = nullptr;
    Main_win* window = nullptr;
    App* own = nullptr;
    std::vector<std::string> errors, warnings;
    int warningAnswer = 1;  // 1 OK, 2 Cancel

    void SetUp() override {
        setenv("LANG", "C", 1);
        setenv("QZwAppName", ownAppName(), 1);
        ASSERT_STREQ(getAppName(), ownAppName());
        ASSERT_TRUE(qztest::openObjectDatabase());
        ASSERT_TRUE(qztest::overlayGroup("qz", 4711));
        qzfake::clear();
        using qzfake::onCall;
        onCall<int, const char*, Widget>("showErrorDialog", [this](const void*, const char* text, Widget) {
            errors.push_back(text != nullptr ? text : "");
            return 1;
        });
        onCall<int, const char*, Widget>("showWarningDialog", [this](const void*, const char* text, Widget) {
            warnings.push_back(text != nullptr ? text : "");
            return warningAnswer;
        });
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
        manager->advertise();
        ASSERT_NE(manager->listener, nullptr);
        atlas = new Atlas(0, 15, 800, 600, 30, 10);
        // One map per test, so that the tests also run one after another.
        static int serial = 0;
        std::string name = "symbols-" + std::to_string(++serial);
        map = new ActiveMap(atlas, name.c_str(), nullptr, nullptr, layoutNone, 0);
        ASSERT_TRUE(map->isOpen()) << mapDbErrorText();
        map->endBatchMode(batchCreate);
        atlas->setMap(map);
        root = map->rootSubmap();
        ASSERT_NE(root, nullptr);
        window = new Main_win("symbols", 0, 0, 0, 0, nullptr);
        own = new App;
        own->setName(ownAppName());
        manager->appList()->add(own);
    }

    void TearDown() override {
        if (manager == nullptr || atlas == nullptr || map == nullptr || own == nullptr) return;
        // Nothing of one test may wait into the next.
        for (auto& p : peers)
            if (p->instance != nullptr) SymbolVerifyReply(p->app, nullptr);
        // The connections end while the map is still there, as in the program.
        peers.clear();
        delete window;
        window = nullptr;
        atlas->clearMap();
        // A filled clipboard goes with the map (the tests that cut or copy
        // leave it filled on purpose).
        delete map;
        map = nullptr;
        delete atlas;
        atlas = nullptr;
        manager->appList()->remove(own->name());
        free(own->name_);
        own->name_ = nullptr;
        delete own;
        own = nullptr;
        delete manager;
        manager = nullptr;
        app_c = savedContext;
        qzfake::clear();
    }

    // ---- the map ----------------------------------------------------------------------

    template <class F>
    auto created(F make) {
        map->beginBatchMode(batchCreate);
        auto made = make();
        map->endBatchMode(batchCreate);
        return made;
    }
    MapObject* object(const char* name) {
        MapObject* o = created([&] { return map->createMapObject(name, nullptr, nullptr); });
        EXPECT_NE(o, nullptr) << name;
        return o;
    }
    // An icon of the object whose applications are those given.
    MapSymbol* icon(Submap* on, MapObject* o, const char* label, std::initializer_list<App*> apps = {}) {
        MapSymbol* s = created([&] {
            return on->createIconSymbol(nullptr, o, static_cast<SymbolType*>(nullptr), label, 0u, statusNormal,
                                        sourceObject, nullptr, nullptr);
        });
        EXPECT_NE(s, nullptr) << label << " error " << _QZwError;
        if (s != nullptr)
            for (App* a : apps) s->apps()->insert(a);
        return s;
    }
    Submap* childOf(MapObject* parent, const char* name, int policy = policyShared, App* creator = nullptr) {
        Submap* s = created([&] { return map->createSubmap(creator, parent, policy, 0, name, layoutNone, 0); });
        EXPECT_NE(s, nullptr) << name << " error " << _QZwError;
        return s;
    }
    void select(std::initializer_list<MapObject*> objects) {
        map->selectionList()->clear(0);
        for (MapObject* o : objects) map->selectionList()->select(o);
    }
    bool alive(unsigned id) { return map->findMapSymbol(id) != nullptr; }
    // The objects of the submap's symbols (by the object's name order is not
    // stable; ids are).
    std::vector<QZwObjectId> objectsOn(Submap* s) {
        std::vector<QZwObjectId> out;
        MapSymbolListIter it(s->symbols());
        for (MapSymbol* x = it++; x != nullptr; x = it++) out.push_back(x->objectId());
        return out;
    }

    // ---- applications -----------------------------------------------------------------

    struct Peer {
        std::unique_ptr<_MsgChannel> end{new _MsgChannel};  // the application's end
        App* app = nullptr;
        Command* command = nullptr;
        CmdInstance* instance = nullptr;  // null once the application has died
        unsigned pid = 0;
        std::vector<Question> questions;
        ~Peer() {
            AppList* apps = AppManager::appmgr != nullptr ? AppManager::appmgr->appList() : nullptr;
            if (apps != nullptr && app != nullptr && app->name() != nullptr) apps->remove(app->name());
            delete instance;
            if (app != nullptr) app->commandTable()->remove(command);
            delete command;
            if (app != nullptr) {
                free(app->name_);
                app->name_ = nullptr;
            }
            delete app;
        }
    };

    // A registered application with one connected instance, taking the
    // delete question.
    Peer& connectedApp(const char* name, std::initializer_list<int> kinds = {qzwQueryDeleteSymbols}) {
        auto peer = std::make_unique<Peer>();
        peer->app = new App;
        peer->app->setName(name);
        manager->appList()->add(peer->app);
        peer->command = new Command;
        peer->command->commandLine = strdup(name);
        peer->app->commandTable()->add(peer->command);
        peer->app->setCommand(peer->command);
        peer->command->instances = new CmdInstanceList;
        unsigned pid = static_cast<unsigned>(getpid()) + 100 + static_cast<unsigned>(peers.size());
        auto* inst = new CmdInstance(pid, peer->command);
        inst->sessionKey = std::string(64, static_cast<char>('a' + peers.size() % 6));
        inst->channel = new _MsgChannel;
        inst->appInfo = new AppInfo;
        inst->appInfo->application = peer->app;
        inst->appInfo->instance = inst;
        peer->command->instances->add(inst);
        manager->connections()->add(inst);
        peer->instance = inst;
        peer->pid = pid;
        const char* loc = getenv("QZwSessionLoc");
        EXPECT_NE(loc, nullptr);
        EXPECT_NE(peer->end->call("127.0.0.1", loc != nullptr ? atoi(loc) : 0), 0) << name << ": no listener";
        _APiMsg init(2);
        init.setParameter(static_cast<int>(pid));
        init.setParameter(inst->sessionKey.c_str());
        EXPECT_GE(init.send(peer->end.get()), 0);
        EXPECT_TRUE(serveUntil([inst] { return inst->dispatcher != nullptr; })) << name << ": not taken";
        for (int kind : kinds) {
            _APiMsg ask(6);
            ask.setParameter(static_cast<unsigned long>(kind));
            EXPECT_GE(ask.send(peer->end.get()), 0);
            int error = -1;
            EXPECT_TRUE(reply(*peer, &error) && error == 0) << name << ": interest in " << kind << " not taken";
        }
        peers.push_back(std::move(peer));
        return *peers.back();
    }

    // The questions that have reached the application since it last looked.
    std::vector<Question> questionsTo(Peer& p) {
        serveAll();
        while (readable(*p.end, 0)) {
            _APiMsg m;
            if (m.receive(p.end.get()) < 0) break;
            keep(p, m);
        }
        std::vector<Question> out;
        out.swap(p.questions);
        return out;
    }

    // The application's answer to the question: every symbol accepted except
    // the refused ones. The server's reply is awaited.
    void answer(Peer& p, const Question& q, std::initializer_list<unsigned> refused = {}) {
        Question verdicts = q;
        for (QZwSymbolVerify& v : verdicts)
            for (unsigned id : refused)
                if (v.symbol_id == id) v.verified = 0;
        QZwSymbolVerifyList list{static_cast<int>(verdicts.size()), verdicts.data()};
        QZwMapInfo* info = map->createMapInfo();
        _APiMsg request(575);
        request.setParameter(info);
        request.setParameter(&list);
        ASSERT_GE(request.send(p.end.get()), 0);
        QZwFreeMapInfo(info);
        int error = -1;
        ASSERT_TRUE(reply(p, &error)) << p.app->name() << ": no reply to its answer";
        EXPECT_EQ(error, 0);
    }

    // The application crashes: its connection ends and its process is reaped,
    // as the program's child handling sees it.
    // The connection ends; the process lives on.
    void hangsUp(Peer& p) {
        CmdInstance* inst = p.instance;
        p.end.reset(new _MsgChannel);
        ASSERT_TRUE(serveUntil([inst] { return inst->dispatcher == nullptr; })) << "the connection stayed";
    }

    void dies(Peer& p) {
        ASSERT_NO_FATAL_FAILURE(hangsUp(p));
        recordChildExit(static_cast<pid_t>(p.pid), SIGKILL);
        SigClean(nullptr);
        p.instance = nullptr;
    }

    void serveAll() {
        for (int n = 0; n < 1000 && XtAppPending(app_c) != 0; ++n)
            XtAppProcessEvent(app_c, XtIMAlternateInput | XtIMTimer);
    }

    std::vector<std::unique_ptr<Peer>> peers;

private:
    XtAppContext savedContext = nullptr;

    static bool readable(_MsgChannel& channel, int milliseconds) {
        pollfd p{channel.id(), POLLIN, 0};
        return poll(&p, 1, milliseconds) == 1;
    }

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

    static void keep(Peer& p, _APiMsg& m) {
        if (m.kind() != QZW_KIND_EVENT || m.id() != qzwQueryDeleteSymbols) return;
        QZwMapInfo* info = nullptr;
        QZwSymbolVerifyList* list = nullptr;
        EXPECT_EQ(m.getFirstParameter(info), 0);
        EXPECT_EQ(m.getNextParameter(list), 0);
        Question q;
        for (int i = 0; list != nullptr && i < list->count; ++i) q.push_back(list->symbols[i]);
        p.questions.push_back(q);
        QZwFreeMapInfo(info);
        QZwFreeSymbolVerifyList(list);
    }

    // The server's reply to the application's last request (the int error
    // first); events read on the way are kept.
    bool reply(Peer& p, int* error) {
        _MsgChannel* end = p.end.get();
        for (;;) {
            if (!serveUntil([end] { return readable(*end, 0); })) return false;
            _APiMsg m;
            if (m.receive(end) < 0) return false;
            if (m.kind() == QZW_KIND_EVENT) {
                keep(p, m);
                continue;
            }
            return m.getFirstParameter(*error) == 0;
        }
    }
};

}  // namespace symstage
