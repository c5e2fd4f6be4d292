// A registered command of an application: its command line, flags, running
// instances and restart scheduling; and the commands of one application.
#pragma once

#include <string>

#include "qzhash.h"
#include "qzwrecords.h"
#include "qzwtypes.h"

class CmdInstance;
class CmdInstanceList;
struct TimerRecord;

// Command flags.
enum { commandInitial = 1, commandShared = 2, commandRestart = 4 };
// Results of checkDaemons.
enum { daemonsReady = 1, daemonNotRegistered = 2, daemonNotRunning = 4, daemonsUnknown = 8 };

class Command {
public:
    Command();
    // Copies the command line and the flags only.
    Command(const Command& other);
    Command& operator=(const Command&) = delete;
    ~Command();

    // Called only by the application manager's startCommand.
    CmdInstance* start(const QZwObjectIdList* selection, const char* menuItem, const char* actionId,
                       QZwFieldBindList* nameFields);
    bool isRunning();
    int checkDaemons();
    void removeInstance(int pid);
    // The sockets the process manager holds for the map daemon (descriptors
    // 3, 4, ... with their number in QZSPMD_SOCKETS): kept open, closed to
    // whatever else the program runs, and handed on in the same way to the
    // Java clients' server alone (/usr/QZ/bin/JQZwServer), which takes the
    // one that is its own; every other application starts without them.
    // Called first thing in main.
    static void keepManagersSockets();
    // One more socket to hand on so (the map program's own hold of the Java
    // server's port, when no manager passed it).
    static void keepHeldSocket(int fd);
    static int heldSocketCount();
    // Called first thing in main: with no socket passed by a manager, the
    // program holds the Java clients' server's port itself, from the start
    // of its first server on (see HeldPort.cpp). Nothing is said here ("").
    static std::string holdJavaServersPort();
    // Before a server starts: binds and keeps the port when the program
    // holds it itself and does not yet; where another program has it, says
    // so in the program's output once and tries again on a timer while no
    // server runs.
    static void holdJavaServersPortNow();
    // The command line is the Java clients' server's alone (the program and
    // plain words): the one that is handed the held sockets.
    static bool takesHeldSockets(const char* commandLine);

    char* commandLine = nullptr;  // owned
    int flags = 0;
    CmdInstanceList* instances = nullptr;  // by pid; made at the first start
    char* appName = nullptr;  // owned: the command's own malloc'd copy
    int restartDelay = 0;
    TimerRecord* restartTimer = nullptr;
};

// The commands of one application, by command line and flags; 50 buckets.
class CommandList : public _Hash {
public:
    CommandList();
    ~CommandList() override;
    unsigned long hash(const void* key) override;
    int keyCmp(const void* tabKey, const void* searchKey) override;
    // The stored command equal to the given one, or null.
    Command* find(Command* command);
    void add(Command* command);
    void remove(Command* command);
};
