// What zrpagerd's exit statuses mean (see pager_exit.h).
#include "pager_exit.h"

#include "mystrings.h"
#include "pager_config.h"

bool pagerDeviceUnset(const char* device) { return device == nullptr || *device == 0 || str_casecmp(device, "none") == 0; }

std::string pagerExitReason(int status, const char* device) {
    const std::string dev = std::string("/dev/") + (device != nullptr ? device : "");
    switch (status) {
        case PAGER_EXIT_SETTINGS: return "its settings in " PAGER_DEFAULTS_FILE " could not be read, or it was stopped";
        case PAGER_EXIT_CARRIERS: return "the carriers file " PAGER_CARRIERS_FILE " is in error or writable by others";
        case PAGER_EXIT_NO_DEVICE:
            return "no paging device is set: name the modem's device as Default Device in " PAGER_DEFAULTS_FILE;
        case PAGER_EXIT_DEVICE: return "the paging device " + dev + " cannot be opened";
        case PAGER_EXIT_NO_MODEM: return "no modem answers on the paging device " + dev;
        case PAGER_EXIT_PAGE_KEPT: return "a page could not go back into the full queue; its journal keeps it";
        default: return "it ended with status " + std::to_string(status);
    }
}
