// The shared steps of the registration request handlers.
#include "RegRequestSupport.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include "appmgr/Command.h"
#include "qzwdb.h"
#include "qztext.h"
#include "registration/App.h"
#include "registration/AppInfo.h"
#include "registration/Parser.h"
#include "registration/RegWork.h"

namespace regreq {

namespace {

void traceWith(unsigned int kind, const char* format, va_list args) {
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    apireq::trace(kind, 0, "%s", text);
}

}  // namespace

int fail(int code) {
    _QZwError = code;
    return -1;
}

void traceFailure(const char* format, ...) {
    va_list args;
    va_start(args, format);
    traceWith(apireq::traceFailure, format, args);
    va_end(args);
}

void traceCall(const char* format, ...) {
    va_list args;
    va_start(args, format);
    traceWith(apireq::traceAnnounce, format, args);
    va_end(args);
}

bool knownApp(AppInfo* info, const char* request) {
    if (requester(info) != nullptr)
        return true;
    traceFailure("%s: Application unknown.", request);
    fail(errNoApplication);
    return false;
}

App* changeStart(AppInfo* info, const char* request) {
    if (!knownApp(info, request))
        return nullptr;
    if (!holdsLock(info)) {
        fail(errNotLockHolder);
        return nullptr;
    }
    App* w = workingCopy(contextApp(info));
    if (w == nullptr)
        fail(errNoMemory);
    return w;
}

App* contextApp(AppInfo* info) {
    if (info == nullptr)
        return nullptr;
    return info->regContext != nullptr ? info->regContext : info->application;
}

App* readApp(App* app) {
    if (app == nullptr)
        return nullptr;
    return app->pendingCopy() != nullptr ? app->pendingCopy() : app;
}

bool holdsLock(AppInfo* info) {
    return info != nullptr && RegWork::regwork != nullptr && RegWork::regwork->lockHolder() == info;
}

App* workingCopy(App* app) {
    if (app == nullptr)
        return nullptr;
    if (app->pendingCopy() == nullptr)
        app->backup();
    return app->pendingCopy();
}

Command* chooseCommand(CommandList* table, const char* commandLine, unsigned long flags, const char* owner) {
    // The probe borrows the text: the table compares command line and flags.
    Command probe;
    probe.commandLine = const_cast<char*>(commandLine);
    probe.flags = static_cast<int>(flags & (commandInitial | commandShared | commandRestart));
    Command* found = table != nullptr ? table->find(&probe) : nullptr;
    Command* made = nullptr;
    if (found == nullptr) {
        made = new (std::nothrow) Command(probe);
        if (made != nullptr) {
            made->appName = copyText(owner);
            if (table != nullptr)
                table->add(made);
        }
    }
    probe.commandLine = nullptr;
    return found != nullptr ? found : made;
}

Rule* parseRule(const char* text) {
    Parser* parser = new (std::nothrow) Parser(text, parseStringExpression, 0, 0, 0);
    if (parser == nullptr)
        return nullptr;
    Rule* rule = parser->succeeded ? parser->resultRule : nullptr;
    parser->resultRule = nullptr;
    delete parser;
    return rule;
}

char* copyText(const char* text) { return _QZstrdup(text); }

}  // namespace regreq
