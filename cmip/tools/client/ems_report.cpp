// The one error reporter of the client routines: the catalogue text of the
// report, its detail by kind, the log records, and the printout of the
// interactive run modes.
#include <clocale>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "qzcmapi.h"
#include "qzeclient.h"

int ems_state = 0;
nl_catd msg_cat_fd = reinterpret_cast<nl_catd>(-1);
uint16_t qzc_log_instance = 0;
char log_msg[256];
char assoc_msg[256];
char specific_msg[256];
const char* magnet_stack = nullptr;

namespace {

struct Builtin {
    int number;
    const char* text;
};
const Builtin kTexts[] = {
    {200, "Cannot open connection with Communications Services.  (QZe 200)"},
    {201, "Cannot close connection with Communications Services.  (QZe 201)"},
    {202, "Cannot read length of Communications Services message.  (QZe 202)"},
    {203, "Cannot read Communications Services message.  (QZe 203)"},
    {204, "malloc(2) - System is out of memory.  (QZe 204)\nWait for more memory to be available from other "
          "processes,\nor contact your System Administrator."},
    {205, "Communications Services cannot decode event indicate.  (QZe 205)"},
    {206, "Communications Services cannot send event response.  (QZe 206)"},
    {207, "Communications Services cannot decode create indicate.  (QZe 207)"},
    {208, "Communications Services cannot send create response.  (QZe 208)"},
    {209, "Communications Services cannot decode delete indicate.  (QZe 209)"},
    {210, "Communications Services cannot send delete response.  (QZe 210)"},
    {211, "Communications Services cannot send event request.  (QZe 211)"},
    {212, "QZcEventReq() returned the following negative status value.  (QZe 212)"},
    {213, "A connection with the QZc API has been terminated.  (QZe 213)"},
    {215, "Communications Services cannot send action response.  (QZe 215)"},
    {216, "Communications Services cannot send get response.  (QZe 216)"},
    {217, "Communications Services cannot send set response.  (QZe 217)"},
    {218, "Communications Services cannot decode event confirm.  (QZe 218)"},
    {300, "errno = %d  (QZe300)\n%s"},
    {301, "Communications Services error = %d  (QZe301)\n%s"},
    {302, "QZcReceive() returned error %d for subsystem %d  (QZe302)\n%s"},
    {303, "QZcReceive() returned the following subsystem error  (QZe 303)"},
    {304, "Event Management Services error = %d  (QZe304)"},
    {305, "SQL returned the following error  (QZe305)\n%s"},
};

bool catalogOpen() { return msg_cat_fd != reinterpret_cast<nl_catd>(-1); }

const char* text(int set, int number, const char* fallback) {
    if (!fallback) fallback = "";
    return catalogOpen() ? catgets(msg_cat_fd, set, number, fallback) : fallback;
}

// A catalogue format is outside text: only the conversions its built-in
// form has are accepted, else the built-in form is used.
bool sameConversions(const char* a, const char* b) {
    auto next = [](const char*& p) -> char {
        while (*p) {
            if (*p++ != '%') continue;
            if (*p == '%') {
                ++p;
                continue;
            }
            while (*p && !std::strchr("diouxXcsfgeEp", *p)) ++p;
            return *p ? *p++ : '?';
        }
        return 0;
    };
    for (;;) {
        char x = next(a), y = next(b);
        if (x != y) return false;
        if (!x) return true;
    }
}

const char* format(int set, int number) {
    const char* builtin = ems_builtin_text(number);
    const char* t = text(set, number, builtin);
    return builtin && sameConversions(t, builtin) ? t : (builtin ? builtin : "");
}

void copy(char* to, const char* from) { std::snprintf(to, 256, "%s", from ? from : ""); }

}  // namespace

extern "C" const char* ems_builtin_text(int number) {
    for (const Builtin& b : kTexts)
        if (b.number == number) return b.text;
    return nullptr;
}

extern "C" int ems_open_catalog(void) {
    std::setlocale(LC_ALL, "");
    msg_cat_fd = catopen("qze.cat", 0);
    return catalogOpen() ? 0 : -1;
}

extern "C" int ems_close_catalog(void) { return catalogOpen() ? catclose(msg_cat_fd) : 0; }

extern "C" int ems_error(int state, int set, int number, int kind, int status, const char* default_text) {
    int saved = errno;
    if (!catalogOpen()) ems_open_catalog();
    uint16_t instance = qzc_log_instance ? qzc_log_instance : 0;
    QZLog(4, QZE_SUBSYSTEM, set, number, 0, nullptr, &instance);
    copy(log_msg, text(set, number, default_text));
    assoc_msg[0] = specific_msg[0] = '\0';
    if (number == QZE_MSG_SUBSYSTEM) {
        std::snprintf(assoc_msg, sizeof assoc_msg, format(set, QZE_MSG_RECEIVE), status, kind, "");
        copy(specific_msg, QZcStrErr(kind, status));
        QZLogParm p[] = {{QZE_PARM_INT, &status}, {QZE_PARM_INT, &kind}, {QZE_PARM_TEXT, specific_msg}};
        QZLog(4, QZE_SUBSYSTEM, set, QZE_MSG_RECEIVE, 3, p, &instance);
    } else if (kind == EMS_KIND_SYSTEM || kind == EMS_KIND_SYSTEM2) {
        std::snprintf(assoc_msg, sizeof assoc_msg, format(set, QZE_MSG_ERRNO), status, "");
        // strerror names unknown numbers too; only the system's own table counts.
        if (status > 0 && status < 4096) {
            const char* s = strerrordesc_np(status);
            if (s) copy(specific_msg, s);
        }
        QZLogParm p[] = {{QZE_PARM_INT, &status}, {QZE_PARM_TEXT, specific_msg}};
        QZLog(4, QZE_SUBSYSTEM, set, QZE_MSG_ERRNO, 2, p, &instance);
    } else if (kind == EMS_KIND_COMM) {
        std::snprintf(assoc_msg, sizeof assoc_msg, format(set, QZE_MSG_COMM), status, "");
        copy(specific_msg, QZcStrErr(0, status));
        QZLogParm p[] = {{QZE_PARM_INT, &status}, {QZE_PARM_TEXT, specific_msg}};
        QZLog(4, QZE_SUBSYSTEM, set, QZE_MSG_COMM, 2, p, &instance);
    } else if (kind == EMS_KIND_EMS) {
        QZLog(4, QZE_SUBSYSTEM, set, status, 0, nullptr, &instance);
        const char* builtin = ems_builtin_text(QZE_MSG_EMS);
        const char* t = text(set, status, builtin);
        std::snprintf(assoc_msg, sizeof assoc_msg, sameConversions(t, builtin) ? t : builtin, status);
    } else if (kind == EMS_KIND_SQL) {
        std::snprintf(assoc_msg, sizeof assoc_msg, format(set, QZE_MSG_SQL), "");
        copy(specific_msg, ems_sql_error_text());
        QZLogParm p[] = {{QZE_PARM_TEXT, specific_msg}};
        QZLog(4, QZE_SUBSYSTEM, set, QZE_MSG_SQL, 1, p, &instance);
    }
    if (state == 20 || state == 30 || state == 50) {
        std::fputs(log_msg, stdout);
        std::fputs("\n\t", stdout);
        std::fputs(assoc_msg, stdout);
        std::fputs("\n\t", stdout);
        std::fputs(specific_msg, stdout);
        std::fputs("\n\n", stdout);
        std::fflush(stdout);
    }
    errno = saved;
    return number;
}
