#include "AdminStartup.h"

#include <stdlib.h>

#include "RemoteLaunch.h"
#include "qzlookup.h"
#include "zrsdaemon.h"
#include "zrstransport.h"

namespace zrsadmin {

namespace {

const char* kTarget = "zrsec_admin";

// The two lines of a refused start, with the status's text.
void refuse(FILE* err, int authorized, int status) {
    fprintf(err, _zrsecMsg(4, 51, "zrs_isClientAuthorized(): permission denied for \"%s\".\n"), kTarget);
    fprintf(err, " %s authorized=%d, status=%d.\n", zrs_SecErrMsg(status), authorized, status);
    zrs_deleteSecContext();
}

// The connection the program holds while security is off.
secInfo* offConnection = nullptr;

}  // namespace

void launchOnServerIfClient(int argc, char** argv) {
    if (ZRisClient())
        clientRsam("/usr/QZ/bin/zrsec_admin", _zrsecMsg(4, 50, "QZ Security Administration"), argc,
                   argv);
}

StartupResult runStartupChecks(FILE* err) {
    StartupResult r;
    int authorized = 0, status = 0;
    zrs_isClientAuthorized(kTarget, "x", &authorized, &status);
    if (status != 0 || !authorized) {
        refuse(err, authorized, status);
        r.exitStatus = 1;
        return r;
    }
    r.level = zrs_isSecOn();
    if (r.level == ZRS_SEC_OFF) {
        char* server = QZDefaultServerName();
        const int rc = zrs_open_server_connection(server ? server : "", offConnection);
        free(server);
        if (rc) {
            fprintf(err,
                    _zrsecMsg(4, 52,
                              "zrsec_admin terminated. Could not open a security connection with security level OFF. "
                              "result = %d\n"),
                    rc);
            r.exitStatus = rc;
            return r;
        }
    }
    // With security off the authorization says yes to everybody: the daemon
    // decides who may change the profiles.
    const int may = zrs_adminMayAdminister();
    if (may != 0) {
        refuse(err, 0, may);
        r.exitStatus = 1;
    }
    return r;
}

}  // namespace zrsadmin
