/*
 * Turns the on/off choice into the settings line the wrapped daemon starts with.
 */
#include "security_service.h"

#include "dbtools_security.h"

struct SecurityService::Daemon {
    SecurityDaemon daemon;
};

SecurityService::SecurityService() : daemon_(new Daemon) {}
// Defined here because unique_ptr can delete Daemon only where its type is complete.
SecurityService::~SecurityService() = default;

void SecurityService::start(bool on) {
    daemon_->daemon.start(on ? "SECURITY_LEVEL_FLAG = ON\n" : "SECURITY_LEVEL_FLAG = OFF\n");
}
