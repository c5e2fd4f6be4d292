// The application manager: the one object that starts the registered
// applications' commands, accepts their connections, keeps the registered
// applications and shared selection rules, and counts their interests. Its
// registry loaders are coded with the registration files.
#pragma once

#include <signal.h>
#include <time.h>
#include <X11/Intrinsic.h>

#include "qzwrecords.h"
#include "qzwtypes.h"

class Action;
class App;
class AppList;
class CmdInstance;
class CmdInstanceList;
class Command;
class CommandList;
class MainWindow;
class Rule;
class RuleTab;
class _MsgChannel;

// Flag bits.
enum { appmgrRunning = 1, appmgrDaemonMode = 2 };

class AppManager {
public:
    // The first one becomes AppManager::appmgr; later ones do nothing.
    AppManager();
    ~AppManager();
    AppManager(const AppManager&) = delete;
    AppManager& operator=(const AppManager&) = delete;

    AppList* appList();
    RuleTab* ruleTable();
    // Null for a null or empty name.
    App* findApp(const char* name);
    Action* findAction(const char* appName, const char* actionName);
    Action* findAction(App* app, const char* actionName);
    int countInterestedApps(int kind);
    // The connected applications' processes, searched by process id.
    CmdInstanceList* connections() const { return instances; }
    // Where the registration finds or adds the command of an application or
    // an action.
    CommandList* commandList() const { return commands; }
    // Before the program ends: no more starts or restarts.
    void clearRunning() { flags &= ~appmgrRunning; }
    // The framework window started processes are registered with.
    void setMainWindow(MainWindow* window);
    MainWindow* mainWindow();
    // 0; a negative value is refused with -1.
    int setRestartInterval(int seconds);
    void setDaemonMode();
    void advertise();
    CmdInstance* startCommand(Command* command, const QZwObjectIdList* selection, const char* menuItem,
                              const char* actionId, QZwFieldBindList* nameFields, Widget window);
    void startInitialCommands();
    void scheduleRestart(Command* command);
    void enterCritical(int nomask);
    void leaveCritical(int nomask);
    // Processes X events until the flag is nonzero.
    void waitFor(int* flag);
    void resetMapCloseAcks();
    void ackAllMapClose();
    int allMapCloseAcked();
    // Ends the wait of the closing map once every application asked has
    // answered or gone.
    void endMapCloseIfAnswered();
    time_t mapCloseTime();
    Rule* trueRule();
    App* createBuiltinApp(const char* envName, const char* defaultName);
    App* addCapabilitiesApp();
    App* addGeneralAttributesApp();

    // Registry loaders (coded with the registration files).
    int loadSymbols(int verbose, int checkOnly, int buildBitmapList);
    int loadApplications(int verbose, int checkOnly);
    int loadFields(int verbose, int checkOnly);
    int collectRegFiles(const char* directory, const char* kindName);
    void addRegFile(const char* path);
    void clearRegFiles();
    void printRegErrors();

    static AppManager* appmgr;
    static int in_critical;        // nesting depth
    static sigset_t critical_oset;  // the mask saved by the outermost section

    _MsgChannel* listener = nullptr;
    CmdInstanceList* instances = nullptr;
    AppList* apps = nullptr;
    RuleTab* rules = nullptr;
    CommandList* commands = nullptr;
    int flags = 0;
    int restartInterval = 300;
    MainWindow* mainWindow_ = nullptr;
    XtInputId listenerInput = 0;  // the Xt input of the listening channel

    // The connection code's own settings. How long a connection may take to
    // finish a message it has started (and a new one to send its whole init
    // message) before it is closed; and the most bytes of one message a
    // connection may hold, 0 for the largest a channel carries.
    int inputDeadlineMs = 5000;
    size_t inputCap = 0;
    // The most bytes a new connection may send before its init message is
    // whole, and the most memory all connections together hold for input.
    size_t strangerInputCap = 64u << 10;
    size_t inputBudget = 64u << 20;
    // How long the daemon check of a command waits for the status program.
    int statusProgramLimitMs = 20000;
};

// The same store as AppManager::appmgr.
extern AppManager*& appmgr;

// Xt input procedure of the listening channel.
void appAcceptor(XtPointer clientData, int* source, XtInputId* id);
// XTimer callbacks; client data the command.
void restartTimeout(XtPointer clientData, XtIntervalId* id);
void restartGraceTimeout(XtPointer clientData, XtIntervalId* id);
