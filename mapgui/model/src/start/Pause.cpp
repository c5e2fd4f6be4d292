// Pausing and resuming the program (for a hot backup of the databases), by
// the process manager's commands or by the marker file, and the end of the
// map daemon's conversation with the process manager.
#include "model/Pause.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "StartText.h"
#include "dialogs/MessageBoxes.h"
#include "model/Exit.h"
#include "model/Globals.h"
#include "model/Startup.h"
#include "qzs.h"
#include "widgets/Dialogs.h"

namespace {

const char* const pauseMarker = "/usr/QZ/conf/.ZRpause";

// Set when the process manager asked for the stop: ending then is no failure.
bool stopRequested = false;

bool markerExists() {
    struct stat st;
    return stat(pauseMarker, &st) == 0;
}

// The operator's record of when the pause began or ended.
void stampTime() {
    fflush(stdout);
    if (system("date") == -1) {
        // The time stamp is only a note in the output.
    }
    fflush(stdout);
}

}  // namespace

void processManagerInput(XtPointer, int*, XtInputId* input) {
    QZsPMDCommand command{};
    if (QZsReceive(&command) < 1) {
        // The link is gone: its socket stays at end of file (and is closed
        // below), and the exit's event loop must not keep waking on it.
        if (input != nullptr) XtRemoveInput(*input);
        std::string line = start::text(66, "qzw daemon: QZsReceive command failed\n");
        start::log(start::logError, line);
        start::say(line);
        removeExploreFile();
        disconnectFromProcessManager();
    }
    switch (command.code) {
    case EXIT:
        start::log(start::logWarning, "qzw daemon: QZspmd exit code driven, invoking callback program \n");
        removeExploreFile();
        stopRequested = true;
        disconnectFromProcessManager();
    case PAUSE:
        // The manager waits for the answer before anything else happens.
        QZsInitComplete(PAUSE_DONE, "Pause done");
        showHotBackupWait();
        pauseState = 1;
        break;
    case RESUME:
        QZsInitComplete(SUCCESS, "Resume done");
        closeHotBackupWait();
        pauseState = 0;
        break;
    default:
        break;
    }
}

void disconnectFromProcessManager() {
    if (!pmdSocket) {
        // Without a link there is nobody to tell; the caller still wanted
        // the program to end.
        exitMapGui(stopRequested ? 0 : 1);
    }
    pmdSocket = 0;
    if (QZsDone(start::text(64, "Normal termination").c_str()) > 0) exitMapGui(stopRequested ? 0 : 1);
    std::string line = start::text(65, "qzw daemon: Unsuccessful disconnect from QZspmd\n");
    start::log(start::logError, line);
    start::say(line);
    exitMapGui(-1);
}

void CheckPause(XtPointer clientData, XtIntervalId*) {
    time_t now = time(nullptr);
    char when[64] = {};
    ctime_r(&now, when);
    start::log(start::logInfo, start::format(start::text(67, "qzw : In CheckPause %s\n").c_str(), when));

    bool marker = markerExists();
    if (marker && pauseState == 0) {
        start::say(start::text(68, "\nqzw : About to pause.  \n"));
        stampTime();
        fflush(stderr);
        if (daemonMode) {
            pauseState = 1;
        } else if (showHotBackupWait() == 0) {
            pauseState = 1;
        }
    } else if (!marker && pauseState == 1) {
        start::say(start::text(69, "qzw : About to resume.  \n"));
        stampTime();
        fflush(stderr);
        if (!daemonMode) closeHotBackupWait();
        pauseState = 0;
    }
    XtAppAddTimeOut(app_c, static_cast<unsigned long>(pauseCheckInterval), CheckPause, clientData);
}
