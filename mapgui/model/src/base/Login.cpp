#include "Login.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "qztl.h"
#include "zrsec.h"
#include "zrslogin.h"
#include "zrstransport.h"

namespace {

// The login program's status for a session it does not hold.
constexpr int kNotLoggedOn = 36;

// What the hook wrote on standard error, by the login program or the
// library, while it ran; the text is kept whole so that anything but the
// expected refusal still reaches the terminal.
int logOutCapturing(std::string* said) {
    FILE* held = tmpfile();
    const int terminal = held ? dup(STDERR_FILENO) : -1;
    if (terminal < 0) {
        if (held) fclose(held);
        return zrs_QZwUserSecurity("logout");
    }
    fflush(stderr);
    dup2(fileno(held), STDERR_FILENO);
    const int status = zrs_QZwUserSecurity("logout");
    fflush(stderr);
    dup2(terminal, STDERR_FILENO);
    close(terminal);
    rewind(held);
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, held)) > 0;) said->append(buf, n);
    fclose(held);
    return status;
}

}  // namespace

bool loginIsThisProcess() { return sec_loginfo && sec_loginfo->qzw_pid == static_cast<int32_t>(getpid()); }

void logOut(bool sessionEndedElsewhere) {
    if (!sessionEndedElsewhere) {
        zrs_QZwUserSecurity("logout");
        return;
    }
    std::string said;
    const int status = logOutCapturing(&said);
    if (status != kNotLoggedOn) {
        if (!said.empty()) {
            ssize_t w = write(STDERR_FILENO, said.data(), said.size());
            (void)w;
        }
        return;
    }
    size_t from = 0;
    while (from < said.size()) {
        size_t end = said.find('\n', from);
        if (end == std::string::npos) end = said.size();
        if (end > from)
            QZuLogS(80, QZTL_INFORMATIVE, "qzw", 6, 0, "Logout after the session ended: %s",
                    said.substr(from, end - from).c_str());
        from = end + 1;
    }
    if (said.empty()) QZuLogS(80, QZTL_INFORMATIVE, "qzw", 6, 0, "Logout after the session ended: not logged on");
}
