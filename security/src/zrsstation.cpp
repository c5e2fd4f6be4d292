// Station services of the security library: the X display name recorded for
// a login, the engine's status texts in the log, and the hook through which
// the map program runs the security login program.
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "qzhost.h"
#include "zrgss/zelta_gss.h"
#include "zrsec.h"

namespace {

bool startsWith(const char* text, const char* prefix) {
    return strncmp(text, prefix, strlen(prefix)) == 0;
}

}  // namespace

int zrs_setupDisplayName(char* disp) {
    if (!disp) return 68;
    const char* display = getenv("DISPLAY");
    if (display && *display && display[0] != ':' && !startsWith(display, "local:") &&
        !startsWith(display, "unix:")) {
        if (strlen(display) >= 256) return 68;
        strcpy(disp, display);
        return 0;
    }
    // A local display: name it by the station's address so that programs
    // started for this login on other hosts reach it.
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0]) return 67;
    struct hostent* entry = gethostbyname_new(host);
    if (!entry || entry->h_addrtype != AF_INET || entry->h_length != 4 || !entry->h_addr_list ||
        !entry->h_addr_list[0])
        return 67;
    struct in_addr address;
    memcpy(&address, entry->h_addr_list[0], sizeof address);
    if (address.s_addr == 0) return 67;
    char dotted[INET_ADDRSTRLEN] = {};
    if (!inet_ntop(AF_INET, &address, dotted, sizeof dotted)) return 67;
    const char* colon = display ? strchr(display, ':') : nullptr;
    const std::string name = std::string(dotted) + (colon ? colon : ":0.0");
    if (name.size() >= 256) return 68;
    strcpy(disp, name.c_str());
    return 0;
}

void do_gss_display_status(unsigned long status_value, int type) {
    OM_uint32 context = 0;
    do {
        OM_uint32 minor = 0;
        gss_buffer_desc text = {0, nullptr};
        int more = 0;
        const OM_uint32 major = gss_display_status(&minor, static_cast<OM_uint32>(status_value),
                                                   type == 1 ? GSS_C_GSS_CODE : GSS_C_MECH_CODE,
                                                   GSS_C_NO_OID, &more, &text);
        context = static_cast<OM_uint32>(more);
        if (major != GSS_S_COMPLETE) {
            secLogMsg(4, 1, 0, "gss_display_status() Failed. Major= %lu Minor= %lu.\n",
                      static_cast<unsigned long>(major), static_cast<unsigned long>(minor));
        } else if (text.length >= 1 && text.length < 200 && text.value) {
            // The engine ends its text with a line end of its own.
            std::string line(static_cast<const char*>(text.value), text.length);
            line.back() = '\n';
            secLogMsg(4, 1, 0, "%s", line.c_str());
        } else {
            secLogMsg(4, 1, 0, "Insufficient space to contain the error message.\n");
        }
        OM_uint32 releaseMinor = 0;
        const OM_uint32 releaseMajor = gss_release_buffer(&releaseMinor, &text);
        if (releaseMajor != GSS_S_COMPLETE) {
            secLogMsg(4, 1, 0, "gss_release_buffer() Failed. Major= %lu Minor= %lu.\n",
                      static_cast<unsigned long>(releaseMajor), static_cast<unsigned long>(releaseMinor));
            // One level only, so that an engine whose release keeps failing
            // cannot make this recurse without end.
            static int depth = 0;
            if (depth == 0) {
                ++depth;
                do_gss_display_status(releaseMajor, 1);
                do_gss_display_status(releaseMinor, 2);
                --depth;
            }
        }
        if (major != GSS_S_COMPLETE) break;
    } while (context != 0);
}

int zrs_QZwUserSecurity(const char* action_type) {
    secTraceMsg(1, 0, "QZwUserSecurity() invoked.");
    const char* action = action_type && !strcmp(action_type, "login") ? "-login" : "-logout";
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        // The caller decides what a session without login means; the library
        // does not end its process.
        secLogMsg(4, 1, 0, "QZwUserSecurity() cant fork");
        return 222;
    }
    if (child == 0) {
        execlp(ZRS_LOGIN_PROGRAM, "zrauth", action, "qzw_binary", static_cast<char*>(nullptr));
        _exit(222);
    }
    int status = 0;
    pid_t waited;
    do {
        waited = waitpid(child, &status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited < 0) {
        secLogMsg(4, 1, 0, "QZwUserSecurity() error %d on waitpid\n", errno);
        return 222;
    }
    if (WIFEXITED(status)) {
        const int code = WEXITSTATUS(status);
        if (code == 222) secLogMsg(4, 1, 0, "QZwUserSecurity() execl failed!!\n");
        return code;
    }
    if (WIFSIGNALED(status))
        secLogMsg(4, 1, 0, "QZwUserSecurity() stopped on signal %d\n", WTERMSIG(status));
    else if (WIFSTOPPED(status))
        secLogMsg(4, 1, 0, "QZwUserSecurity() stopped on signal %d\n", WSTOPSIG(status));
    else
        secLogMsg(4, 1, 0, "QZwUserSecurity() returned unknown status %d\n", status);
    return status;
}

void zrs_showStatuses(unsigned long major, unsigned long minor) {
    if (major) do_gss_display_status(major, 1);
    if (minor) do_gss_display_status(minor, 2);
}
