// Help: registering as a help handler, the applications' and the program's
// own help requests relayed to the handlers, and the help path the dialogs
// build their help files on.
#include <string.h>
#include <time.h>

#include <string>

#include "RequestSupport.h"
#include "appmgr/AppManager.h"
#include "appmgr/PathManager.h"
#include "appmgr/Requests.h"
#include "model/Exit.h"
#include "model/ModelTypes.h"
#include "registration/App.h"

using apireq::requester;

namespace {

// The program's own registration stands in for a request without an
// application.
App* helpRequester(App* app) {
    if (app != nullptr) return app;
    if (appmgr == nullptr) return nullptr;
    const char* own = getAppName();
    return own != nullptr ? appmgr->findApp(own) : nullptr;
}

// The application's help path (help directory of the operator's language,
// "/", the application's help directory), in the path manager's buffer.
const char* helpPathOf(App* app) {
    if (pathmgr == nullptr) return nullptr;
    return pathmgr->path(helpPath, app->helpDirectory() != nullptr ? app->helpDirectory() : "");
}

}  // namespace

int qzwRegisterHelpHandler(AppInfo* info) {
    _QZwError = 0;
    App* app = requester(info);
    if (app == nullptr) {
        _QZwError = mapErrNoApplication;
        return -1;
    }
    app->addHelpRequestInterest();
    return 0;
}

int qzwUnregisterHelpHandler(AppInfo* info) {
    _QZwError = 0;
    App* app = requester(info);
    if (app == nullptr) {
        _QZwError = mapErrNoApplication;
        return -1;
    }
    app->dropHelpRequestInterest();
    return 0;
}

int qzwShowHelp(AppInfo* info, unsigned long helpType, const char* topic) {
    _QZwError = 0;
    return qzwSendHelpRequest(requester(info), helpType, topic);
}

int qzwSendHelpRequest(App* app, unsigned long helpType, const char* topic) {
    long sentAt = static_cast<long>(time(nullptr));
    App* from = helpRequester(app);
    if (from == nullptr) {
        _QZwError = 15;
        return -1;
    }
    // The path manager's buffer is overwritten by its next call, and a
    // handler's sender may compose paths too: the event carries a copy.
    const char* composed = helpPathOf(from);
    std::string path = composed != nullptr ? composed : "";
    int sent = 0;
    AppList* apps = appmgr != nullptr ? appmgr->appList() : nullptr;
    AppListIter it(apps);
    for (App* handler = it++; handler != nullptr; handler = it++) {
        if (handler->helpRequestInterest() <= 0) continue;
        handler->sendHelpRequest(helpType, sentAt, from->name(), path.c_str(), topic);
        ++sent;
    }
    if (sent == 0) {
        _QZwError = mapErrNoApplication;
        return -1;
    }
    return 0;
}

int qzwGetHelpPath(App* app, int, char* buffer, size_t bufferSize) {
    if (buffer == nullptr || bufferSize == 0) return -1;
    buffer[0] = '\0';
    App* from = helpRequester(app);
    if (from == nullptr) return -1;
    const char* path = helpPathOf(from);
    if (path == nullptr) return -1;
    size_t length = strlen(path);
    // A path that does not fit is no path: a cut one would name another file.
    if (length >= bufferSize) return -1;
    memcpy(buffer, path, length + 1);
    return 0;
}
