// The request table of these tests: the real interest messages, the dropped
// types, and message functions of their own that show the frame's classes.
#include "TestTable.h"

#include "MessageFrame.h"
#include "MessageFunctions.h"
#include "appmgr/AppManager.h"
#include "appmgr/Dispatcher.h"

namespace testtable {

int release = 0;
int nestedRunning = 0;

}  // namespace testtable

namespace {

// 70 and its twin 71: (int n, text) answered with n doubled.
void echo(_MsgChannel* channel, _APiMsg* msg, AppInfo*) {
    int n = 0;
    const char* text = nullptr;
    if (!apiframe::readRequest(channel, msg, 70, true, n, text)) return;
    _QZwError = 0;
    if (apiframe::wantsReply(msg, 70))
        apiframe::reply(channel, msg, apiframe::value(static_cast<int>(2u * static_cast<unsigned>(n))));
    else
        apiframe::noReply(msg);
}

// 900: runs a nested loop until the test lets it go, then answers 7.
void nested(_MsgChannel* channel, _APiMsg* msg, AppInfo*) {
    int n = 0;
    if (!apiframe::readRequest(channel, msg, 900, false, n)) return;
    testtable::nestedRunning = 1;
    AppManager::appmgr->waitFor(&testtable::release);
    testtable::nestedRunning = 0;
    _QZwError = 0;
    apiframe::reply(channel, msg, apiframe::value(7));
}

}  // namespace

const APiRequestType apiRequestTypes[] = {
    {2, nullptr, 0},  {4, nullptr, 0},    {6, apiMsg6, 1},   {8, apiMsg8, 0},      {70, echo, 1},
    {71, echo, 0},    {900, nested, 1},   {1400, nullptr, 0},
};
const int numApiRequestTypes = static_cast<int>(sizeof apiRequestTypes / sizeof apiRequestTypes[0]);
