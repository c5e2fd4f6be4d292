// Running an action: the action message (its parameters in order) to the
// first instance of a running shared command, or a new start of the command
// with the selection, item label, action name and name fields; a message for
// an instance that has not connected waits for it and goes once it connects,
// or is logged as lost when its process ends first; the tool form and the
// failures. The application manager, the commands and the display shell are
// scripted fakes; the message travels a real loopback channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RecordStage.h"
#include "qzguitest.h"
#include "appmgr/CmdInstance.h"
#include "appmgr/Command.h"
#include "classes/DisplayShell.h"
#include "model/Submap.h"
#include "qzwdb.h"
#include "qzwmapinfo.h"
#include "qzwmsgchannel.h"
#include "registration/Action.h"
#include "registration/App.h"
#include "registration/MenuItem.h"
#include "registration/ToolItem.h"

// The log lines written, caught before they reach the trace facility: this
// definition takes the place of the library's.
std::vector<std::string> logged;
// Each entry reads subsys/cls/cat/set/num, a space and the formatted text, for example
// "80/1/qzw/6/0 Application: ...". The tests compare these strings whole, so a change of format
// here breaks them. Text beyond 511 characters is cut by vsnprintf.
extern "C" int QZuLogS(int subsys, unsigned int cls, const char* cat, int set, int num, const char* fmt, ...) {
    char buf[512];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    logged.push_back(std::to_string(subsys) + "/" + std::to_string(cls) + "/" + cat + "/" + std::to_string(set) + "/" +
                     std::to_string(num) + " " + buf);
    return 1;
}

namespace {

using records::RecordStage;

// What the application read from its connection.
struct Received {
    int type = 0;
    int kind = 0;
    std::string action, item;
    std::vector<QZwObjectId> selection;
    // Starts at -1, which no real count can be, so a check for 0 words passes only when something
    // has written the count.
    int wordCount = -1;
    std::vector<std::string> words;
    // The same text that orNone gives for a null name, so a message without map info and one whose
    // map has no name look alike.
    std::string mapName = "(none)";
    unsigned long submapId = 0;
};

// Pointers are kept as passed and compared by identity; the two texts are copied, so they stay
// valid after the call has returned.
struct StartCall {
    Command* command;
    const QZwObjectIdList* selection;
    std::string label;
    std::string action;
    QZwFieldBindList* nameFields;
    Widget window;
};

// Building a std::string from a null pointer is undefined, and the marker also keeps a null text
// apart from an empty one.
std::string orNone(const char* s) { return s != nullptr ? s : "(none)"; }

// The client end plays the application's process, and the server end is what connect() hands to an
// instance. Both instances begin without a channel, so a message for them stays pending until a
// test connects them.
struct RunAction : qzgui::GuiTest {
    RecordStage stage;
    App* parent = nullptr;
    App* app = nullptr;
    Action* ping = nullptr;
    Command command;
    CmdInstance* instance = nullptr;  // the command's running instance
    CmdInstance* started = nullptr;   // what a start makes
    std::vector<StartCall> starts;
    // What the fake Command::isRunning answers. It is read at each call, so a test can change it
    // at any time.
    bool running = true;
    // Raw storage that the test only casts to window and dispatcher pointers: no such object is
    // ever constructed here, and the addresses serve as distinct identities.
    alignas(16) char viewMainStore[16] = {}, mainStore[16] = {}, dispatcherStore[16] = {};
    // A widget inside a realized shell that the display shell knows as the
    // framework window viewMain.
    Widget view = nullptr;
    MainWindow* viewMain = reinterpret_cast<MainWindow*>(viewMainStore);
    _MsgChannel listener, client;
    // Declared after the listener and the client, so it is destroyed before them.
    std::unique_ptr<_MsgChannel> server;
    std::vector<QZwObjectId> ids{101, 102, 103};
    // Points into the storage of ids, so ids has to be declared first and must not grow while the
    // selection is in use.
    QZwObjectIdList selection{3, ids.data()};

    void SetUp() override {
        qzgui::GuiTest::SetUp();
        view = XtVaCreateManagedWidget("view", widgetClass, topLevel(), XtNwidth, 40, XtNheight, 40, nullptr);
        // Windows exist only after this call. The scripted window lookup compares with
        // XtWindow(topLevel()), which has no window to give before it.
        XtRealizeWidget(topLevel());
        logged.clear();
        stage.install();
        parent = stage.app("Network Tools");
        app = stage.app("Ping Tool", "Network Tools");
        app->setCommand(&command);
        ping = stage.action(app, "Ping");
        // Covers quoting and an unset variable at once: the quoted part stays one word and the
        // variable leaves none, so the message carries the two words "-c" and "1 host".
        // NOSUCHVARIABLE must really be unset in the environment.
        ping->callbackArgs = strdup("-c '1 host' ${NOSUCHVARIABLE}");
        command.flags = commandShared;
        command.instances = new CmdInstanceList;
        instance = makeInstance(4321, &command);
        // The key is the pid itself, cast to a pointer, and not the address of anything.
        command.instances->_Hash::insert(reinterpret_cast<void*>(4321L), instance);
        // Not entered in the command's instances: it is reached only through the scripted
        // startCommand, so a message pending on it shows that the start path was taken.
        started = makeInstance(5555, &command);
        int error = 0;
        _displayShellPtr = new DisplayShell(&error);

        // Everything TearDown deletes has been made by now. A failed ASSERT leaves SetUp at once
        // and skips the test body, but TearDown still runs.
        ASSERT_GE(listener.advertise(0, 5), 0);
        ASSERT_NE(0, client.call(listener.port()));
        // The call has to have reached the listener before answer() can pick it up. The port is
        // read back from the listener, so no fixed number can clash with another process.
        ASSERT_TRUE(listener.phone()->waitForRing());
        server.reset(listener.answer());
        ASSERT_TRUE(server);
        script();
    }

    void script() {
        using qzfake::onCall;
        // The lambdas capture the fixture and read its fields when called, so changing running or
        // started needs no new scripting.
        onCall<bool>("Command::isRunning", [this](const void*) { return running; });
        onCall<CmdInstance*, Command*, const QZwObjectIdList*, const char*, const char*, QZwFieldBindList*, Widget>(
            "AppManager::startCommand",
            [this](const void*, Command* c, const QZwObjectIdList* s, const char* label, const char* action,
                   QZwFieldBindList* names, Widget w) {
                starts.push_back(StartCall{c, s, orNone(label), orNone(action), names, w});
                return started;
            });
        onCall<MainWindow*>("AppManager::mainWindow",
                            [this](const void*) { return reinterpret_cast<MainWindow*>(mainStore); });
        onCall<MainWindow*, Window>("DisplayShell::findMainWindowByWindow", [this](const void*, Window w) {
            // Only the shell's window is known, not the view's own. A test that expects viewMain
            // therefore also checks that the lookup goes from the widget up to its shell.
            return w == XtWindow(topLevel()) ? viewMain : nullptr;
        });
    }

    // A fresh call log with the same answers.
    void rescript() {
        // The install has to come first, as the answers are set on the fresh stage. The starts
        // list is not cleared by this, so its size keeps growing across a rescript.
        stage.install();
        script();
    }

    void TearDown() override {
        for (CmdInstance* i : {instance, started}) {
            // Pending messages are found by their instance, so they are dropped while the instance
            // still exists.
            Action::dropPendingMessages(i);
            delete i;
        }
        delete command.instances;
        delete _displayShellPtr;
        // Cleared so that nothing running later finds the deleted shell through the global.
        _displayShellPtr = nullptr;
        stage.release();
        qzgui::GuiTest::TearDown();
    }

    // Sets pid and command itself, so the tests do not depend on the constructor filling them in.
    static CmdInstance* makeInstance(unsigned int pid, Command* c) {
        auto* i = new CmdInstance(pid, c);
        i->pid = pid;
        i->command = c;
        return i;
    }
    // The instance's process has connected.
    void connect(CmdInstance* i) {
        // The fixture's unique_ptr keeps ownership. Both instances may hold this one channel at
        // the same time, and receive() then reads what either of them sends.
        i->channel = server.get();
        i->dispatcher = reinterpret_cast<APiDispatcher*>(dispatcherStore);
    }

    // Reads the parameters strictly in the order they travel: action, item, selection, word count,
    // words, map info, submap id. A parameter added or moved in the message has to be added or
    // moved here too, or the later ones are read as the wrong type.
    Received receive() {
        Received r;
        _BaseMsg in;
        // A bounded wait: when nothing comes, the failure is recorded and the defaults are
        // returned, so the test goes on instead of hanging.
        if (client.waitForData(5000) <= 0) {
            ADD_FAILURE() << "no message came";
            return r;
        }
        EXPECT_GE(in.receive(&client), 0);
        r.type = in.id();
        r.kind = in.kind();
        const char* text = nullptr;
        if (in.getFirstParameter(text) == 0) r.action = orNone(text);
        // Cleared so that a read which delivers no text cannot show the action's name again as the
        // item.
        text = nullptr;
        if (in.getNextParameter(text) == 0) r.item = orNone(text);
        QZwObjectIdList* sel = nullptr;
        if (in.getNextParameter(sel) == 0 && sel != nullptr) {
            // The list belongs to the reader, so the ids are copied out before it is freed. The
            // words and the map info below are handled the same way.
            r.selection.assign(sel->object_ids, sel->object_ids + sel->count);
            QZwDbFreeObjectIdList(sel);
        }
        in.getNextParameter(r.wordCount);
        char** words = nullptr;
        if (in.getNextParameter(words) == 0 && words != nullptr) {
            // The vector ends with a null pointer and is walked without using the count, so the
            // tests check the two independently.
            for (char** w = words; *w != nullptr; ++w) r.words.push_back(*w);
            _BaseMsg::freeTextVector(words);
        }
        QZwMapInfo* info = nullptr;
        if (in.getNextParameter(info) == 0 && info != nullptr) {
            r.mapName = orNone(info->map_name);
            QZwFreeMapInfo(info);
        }
        in.getNextParameter(r.submapId);
        return r;
    }
    // Waits briefly instead of only polling, to give a message already on its way the time to show
    // up.
    bool nothingWaiting() { return client.waitForData(50) <= 0; }
};

TEST_F(RunAction, ARunningSharedCommandGetsTheMessageOnItsFirstInstance) {
    // With a channel in place before the invoke, the message goes out at once and nothing is left
    // pending.
    connect(instance);
    MenuItem item;
    item.setItemId("Tools->Ping");
    item.setLabel("Ping");
    records::TestMap map;
    // Zeroed, so the fields the test does not set are null or 0.
    auto* info = static_cast<QZwMapInfo*>(calloc(1, sizeof(QZwMapInfo)));
    info->map_name = strdup("ops");
    qzfake::returns<QZwMapInfo*>("Map::createMapInfo", info);
    Submap* submap = new Submap(&map, static_cast<submapinfo*>(nullptr));
    submapinfo record;
    record.submapId = 42;
    // The record lives on this test's stack; it is unhooked again before the submap is deleted.
    submap->record_ = &record;

    EXPECT_EQ(ping->invoke(&item, &map, submap, &selection, 0, view), 0);
    Received r = receive();
    EXPECT_EQ(r.type, 10001);
    EXPECT_EQ(r.kind, QZW_KIND_EVENT);
    EXPECT_EQ(r.action, "Ping");
    EXPECT_EQ(r.item, "Tools->Ping");
    EXPECT_EQ(r.selection, ids);
    EXPECT_EQ(r.wordCount, 2);
    EXPECT_EQ(r.words, (std::vector<std::string>{"-c", "1 host"}));
    EXPECT_EQ(r.mapName, "ops");
    EXPECT_EQ(r.submapId, 42u);
    EXPECT_TRUE(starts.empty());
    // The framework window the action ran from learns the process.
    std::vector<qzfake::Call> registered = qzfake::callsTo("DisplayShell::registerProcess");
    ASSERT_EQ(registered.size(), 1u);
    // The arguments as text: process id, framework window, and the drop place, which is 0, 0 for
    // an action run from a menu.
    EXPECT_EQ(registered[0].args,
              (std::vector<std::string>{"4321", qzfake::text(static_cast<void*>(viewMain)), "0", "0"}));
    EXPECT_EQ(qzfake::callsTo("AppManager::enterCritical").size(), 1u);
    EXPECT_EQ(qzfake::callsTo("AppManager::leaveCritical").size(), 1u);
    EXPECT_EQ(logged, std::vector<std::string>{"80/1/qzw/6/0 Application: Ping Tool  Action: Ping  Rule: (none)"});

    // Without an item, map and submap, and without a view.
    rescript();
    // With no argument text at all, the message has to carry a count of 0 and no words.
    free(ping->callbackArgs);
    ping->callbackArgs = nullptr;
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, actionNoView()), 0);
    r = receive();
    EXPECT_EQ(r.item, "(none)");
    EXPECT_TRUE(r.selection.empty());
    EXPECT_EQ(r.wordCount, 0);
    EXPECT_TRUE(r.words.empty());
    EXPECT_EQ(r.mapName, "(none)");
    EXPECT_EQ(r.submapId, 0u);
    // Without a view there is no framework window to look up, so no process is registered although
    // the message was sent.
    EXPECT_TRUE(qzfake::callsTo("DisplayShell::registerProcess").empty());
    submap->record_ = nullptr;
    delete submap;
    item.freeNames();
}

TEST_F(RunAction, AJustStartedInstanceGetsItsMessagesInOrderOnceItConnects) {
    struct Case {
        const char* what;
        int flags;
        bool running;
    } cases[] = {{"not shared", 0, true}, {"shared, not running", commandShared, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        command.flags = c.flags;
        running = c.running;
        starts.clear();
        // The first pass ends with this instance connected. Without the reset, the messages of the
        // second pass would go out at once and never be pending.
        started->channel = nullptr;
        started->dispatcher = nullptr;
        MenuItem item;
        item.setItemId("Tools->Ping");
        item.setLabel("Ping it");
        EXPECT_EQ(ping->invoke(&item, nullptr, nullptr, &selection, 0, view), 0);
        // A second action of the same application, so it runs the same command and its message
        // queues behind the first on the same instance.
        Action* trace = stage.action(app, "Trace");
        EXPECT_EQ(trace->invoke(nullptr, nullptr, nullptr, nullptr, 0, actionNoView()), 0);
        ASSERT_EQ(starts.size(), 2u);
        EXPECT_EQ(starts[0].command, &command);
        EXPECT_EQ(starts[0].selection, &selection);
        EXPECT_EQ(starts[0].label, "Ping it");
        EXPECT_EQ(starts[0].action, "Ping");
        EXPECT_EQ(starts[0].window, view);
        EXPECT_EQ(starts[1].label, "(none)");
        EXPECT_EQ(starts[1].window, actionNoView());
        // Nothing is sent on a channel that is not connected yet.
        EXPECT_EQ(Action::pendingMessageCount(started), 2);
        EXPECT_TRUE(nothingWaiting());

        connect(started);
        // Returns how many messages were sent, 2 here, and empties the queue, so the repeated call
        // below returns 0.
        EXPECT_EQ(Action::sendPendingMessages(started), 2);
        EXPECT_EQ(receive().action, "Ping");
        EXPECT_EQ(receive().action, "Trace");
        EXPECT_EQ(Action::pendingMessageCount(started), 0);
        EXPECT_EQ(Action::sendPendingMessages(started), 0);
        // Connected now: the next one goes at once.
        EXPECT_EQ(trace->invoke(nullptr, nullptr, nullptr, nullptr, 0, actionNoView()), 0);
        EXPECT_EQ(receive().action, "Trace");
        item.freeNames();
        // The stage keeps a list of its actions, so Trace is taken out before the next pass makes
        // another one. The loop variable is a reference: setting it to null marks the slot, and
        // the erase below removes it.
        for (Action*& a : stage.actionRecords)
            if (a == trace) {
                free(a->name_);
                free(a->appName);
                delete a;
                a = nullptr;
            }
        stage.actionRecords.erase(std::remove(stage.actionRecords.begin(), stage.actionRecords.end(), nullptr),
                                  stage.actionRecords.end());
        // The application keeps its own list by name, and the entry there would otherwise point to
        // the deleted action.
        app->actions()->remove("Trace");
    }
}

TEST_F(RunAction, AProcessThatEndsBeforeConnectingLeavesALogLineForItsMessage) {
    command.flags = 0;
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, &selection, 0, view), 0);
    EXPECT_EQ(Action::pendingMessageCount(started), 1);
    // The invoke has already logged its own line, which would spoil the exact comparison below.
    logged.clear();
    // The exit handling may already have cleared the instance's pid.
    started->pid = 0;
    Action::dropPendingMessages(started);
    // The line still names process 5555 although pid is 0 by now, so the number has to be noted
    // when the message is queued and not read from the instance when it is dropped.
    EXPECT_EQ(logged, std::vector<std::string>{"80/1/qzw/6/0 Action message lost: application Ping Tool, action "
                                               "Ping, process 5555: the process ended before it connected\n"});
    EXPECT_EQ(Action::pendingMessageCount(started), 0);
    // A late connection must not bring a dropped message back.
    connect(started);
    EXPECT_EQ(Action::sendPendingMessages(started), 0);
    EXPECT_TRUE(nothingWaiting());
}

TEST_F(RunAction, ASharedInstanceBetweenConnectionsKeepsItsMessagesAndAFailedSendLosesThem) {
    // Running and shared, but its connection is gone for the moment.
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, &selection, 0, view), 0);
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view), 0);
    // The command counts as running, so a missing channel alone leads to waiting and not to a
    // second start.
    EXPECT_TRUE(starts.empty());
    EXPECT_EQ(Action::pendingMessageCount(instance), 2);
    EXPECT_TRUE(nothingWaiting());

    // It connects again on a connection that fails at once: both are lost.
    connect(instance);
    server->shutdown();
    logged.clear();
    // A failed send gives -1 and still empties the queue: the messages are not kept for another
    // try, and each leaves its own log line.
    EXPECT_EQ(Action::sendPendingMessages(instance), -1);
    EXPECT_EQ(Action::pendingMessageCount(instance), 0);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "80/1/qzw/6/0 Action message lost: application Ping Tool, action Ping, process 4321: the "
                         "connection failed\n");
    // Both messages came from the same action for the same process, so their lines are identical.
    EXPECT_EQ(logged[1], logged[0]);
}

TEST_F(RunAction, NameFieldsAndCommandsComeFromTheActionElseItsApplicationElseTheParent) {
    command.flags = 0;
    // The three lists have equal contents on purpose; only the pointer shows which one was handed
    // to the start.
    QZwFieldBindList* own = records::bindings({{5, -1}});
    QZwFieldBindList* appFields = records::bindings({{5, -1}});
    QZwFieldBindList* parentFields = records::bindings({{5, -1}});
    Command parentCommand;
    ping->nameField_ = own;
    app->nameField_ = appFields;
    parent->nameField_ = parentFields;
    parent->setCommand(&parentCommand);
    // Four runs, each with one source changed: the action's own fields, then the application's,
    // then the parent's fields and command, and last the action's own command, which wins while
    // the parent's is still set.
    ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view);
    ping->nameField_ = nullptr;
    ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view);
    app->nameField_ = nullptr;
    app->setCommand(nullptr);
    ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view);
    ping->command = &command;
    ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view);
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(starts[0].nameFields, own);
    EXPECT_EQ(starts[0].command, &command);
    EXPECT_EQ(starts[1].nameFields, appFields);
    EXPECT_EQ(starts[2].nameFields, parentFields);
    EXPECT_EQ(starts[2].command, &parentCommand);
    EXPECT_EQ(starts[3].command, &command);
    // parentCommand is local to this test, so the parent must let go of it before it goes out of
    // scope.
    parent->setCommand(nullptr);
    ping->command = nullptr;
    for (QZwFieldBindList* l : {own, appFields, parentFields}) QZwDbFreeFieldBindList(l);
    // The lists are freed by now. The action's and the application's pointers were cleared along
    // the way, and this is the last one left.
    parent->nameField_ = nullptr;
}

TEST_F(RunAction, FailuresAndActionsThatDoNotApply) {
    // Not applicable: nothing is logged, started or sent.
    ping->minSelected = 1;
    // The result tells three outcomes apart: 0 when the action ran, 1 when it does not apply, and
    // -1 when it failed. Here a minimum of 1 meets an empty selection.
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view), 1);
    EXPECT_TRUE(logged.empty());
    EXPECT_TRUE(qzfake::callsTo("AppManager::enterCritical").empty());
    ping->minSelected = -1;

    // A start that fails ran nothing.
    command.flags = 0;
    CmdInstance* made = started;
    // Makes the scripted start return null. The real instance is kept in made and put back, so
    // that TearDown can still delete it.
    started = nullptr;
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view), -1);
    // The critical section has to be left on the failure path as well.
    EXPECT_EQ(qzfake::callsTo("AppManager::leaveCritical").size(), 1u);
    started = made;

    // No command anywhere.
    app->setCommand(nullptr);
    // The action and the parent have no command of their own, so clearing the application's leaves
    // none to fall back on.
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view), -1);
    app->setCommand(&command);

    // An application that is not registered.
    free(ping->appName);
    // The application is looked up by this name at each run. The text is heap memory owned by the
    // record, so it is freed and replaced, never pointed at a literal.
    ping->appName = strdup("Nobody");
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view), -1);
    free(ping->appName);
    ping->appName = strdup("Ping Tool");

    // A live connection whose send fails.
    command.flags = commandShared;
    connect(instance);
    server->shutdown();
    EXPECT_EQ(ping->invoke(nullptr, nullptr, nullptr, nullptr, 0, view), -1);
}

TEST_F(RunAction, FromAToolTheMainWindowStandsInAndDropsCarryTheirPlace) {
    command.flags = 0;
    ToolItem tool;
    tool.setItemId("PingTool");
    tool.setLabel("Ping");
    EXPECT_EQ(ping->invokeTool(&tool, nullptr, nullptr, &selection, 0, actionNoView(), 10, 20), 0);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].label, "Ping");
    EXPECT_EQ(starts[0].window, actionNoView()) << "the starter takes its own main window for none";
    std::vector<qzfake::Call> registered = qzfake::callsTo("DisplayShell::registerProcess");
    ASSERT_EQ(registered.size(), 1u);
    // With no view to find a framework window from, the application manager's main window is
    // registered, together with the drop place 10, 20.
    EXPECT_EQ(registered[0].args,
              (std::vector<std::string>{"5555", qzfake::text(static_cast<void*>(mainStore)), "10", "20"}));
    connect(started);
    EXPECT_EQ(Action::sendPendingMessages(started), 1);
    EXPECT_EQ(receive().item, "PingTool");

    // Without a drop place the start registers nothing more.
    rescript();
    // The started instance is connected since the step above, so this message arrives without a
    // call to sendPendingMessages.
    EXPECT_EQ(ping->invokeTool(&tool, nullptr, nullptr, &selection, 0, view, 0, 0), 0);
    // This differs from a running shared instance, which is registered even with the place 0, 0,
    // as the first test shows.
    EXPECT_TRUE(qzfake::callsTo("DisplayShell::registerProcess").empty());
    EXPECT_EQ(receive().item, "PingTool");

    // A running shared command's instance gets the drop place.
    rescript();
    command.flags = commandShared;
    connect(instance);
    EXPECT_EQ(ping->invokeTool(&tool, nullptr, nullptr, &selection, 0, view, 3, 4), 0);
    registered = qzfake::callsTo("DisplayShell::registerProcess");
    ASSERT_EQ(registered.size(), 1u);
    // Here the view leads to its own framework window, so viewMain is registered and not the main
    // window, with the pid of the running instance.
    EXPECT_EQ(registered[0].args,
              (std::vector<std::string>{"4321", qzfake::text(static_cast<void*>(viewMain)), "3", "4"}));
    EXPECT_EQ(receive().item, "PingTool");
}

}  // namespace
