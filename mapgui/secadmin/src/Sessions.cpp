#include "Sessions.h"

#include <stdio.h>
#include <string.h>
#include <time.h>

#include "zrsdaemon.h"

namespace zrsadmin {

int querySessions(const std::string& user, std::vector<SessionLine>& lines) {
    lines.clear();
    ZRSQuser q = zrs_queryUsers(user.empty() ? USER_QUERY_ALL : USER_QUERY, user.c_str());
    const int err = q.errval;
    for (int i = 0; !err && i < q.count && q.user_ptr; ++i) {
        const ZRSQueryUser& u = q.user_ptr[i];
        const time_t at = static_cast<time_t>(u.login_time);
        char when[64] = "";
        if (ctime_r(&at, when)) when[strcspn(when, "\n")] = '\0';
        std::vector<char> buf(strlen(u.zrclient_host) + 128);
        snprintf(buf.data(), buf.size(), "%-*s  %-*s  %s@%s    %s", 8, u.zruserid, 8, u.zrgroup, u.zrclient_id,
                 u.zrclient_host, when);
        SessionLine line;
        line.text = buf.data();
        line.login = u.zruserid;
        line.clientId = u.zrclient_id;
        line.host = u.zrclient_host;
        lines.push_back(line);
        const char* p = u.zrprocs;
        for (unsigned n = 0; n < u.process_cnt && *p; ++n) {
            while (*p == ' ') ++p;
            const size_t len = strcspn(p, " ");
            if (!len) break;
            char entry[1100];
            snprintf(entry, sizeof entry, "%*s [%2d] %-.*s", 9, " ", static_cast<int>(n), static_cast<int>(len), p);
            SessionLine process = line;
            process.text = entry;
            process.isProcess = true;
            lines.push_back(process);
            p += len;
        }
    }
    delete[] q.user_ptr;
    return err;
}

int messageSession(const SessionLine& line, const std::string& text) {
    return zrs_AdminMessageUser(line.login.c_str(), line.clientId.c_str(), line.host.c_str(), text.c_str());
}

int logoffSession(const SessionLine& line) {
    return zrs_AdminForceUser(line.login.c_str(), line.clientId.c_str(), line.host.c_str());
}

}  // namespace zrsadmin
