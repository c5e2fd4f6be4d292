// The exit statuses by which zrpagerd tells the front why it ended without
// delivering: the front reports them and stops starting a daemon that keeps
// failing.
#pragma once

#include <string>

#define PAGER_EXIT_SETTINGS 1     // its settings could not be read (or it was stopped)
#define PAGER_EXIT_CARRIERS 3     // the carriers file is in error or unsafe
#define PAGER_EXIT_NO_DEVICE 4    // no paging device is set
#define PAGER_EXIT_DEVICE 5       // the paging device cannot be opened
#define PAGER_EXIT_NO_MODEM 6     // nothing on the device answers as a modem
#define PAGER_EXIT_PAGE_KEPT 7    // a page could not go back into the queue; its journal keeps it

// A device name of the defaults file that names none.
bool pagerDeviceUnset(const char* device);

// Why a daemon that ended with that status did so, for the log and the
// status answer; device is the defaults file's.
std::string pagerExitReason(int status, const char* device);
