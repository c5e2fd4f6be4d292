// zrauth: the security login and logout of a station's user, as the map
// program runs it (zrauth -login qzw_binary, zrauth -logout qzw_binary) and
// as an operator may run it by hand.
//
//   zrauth -login [-u login[,group]] [-f fd] [qzw_binary]
//   zrauth -logout [qzw_binary]
//
// The password is read from descriptor fd (its first line) or, without -f,
// from the terminal with echo off; there is no way to give it on the
// command line, where every user of the station could read it.
//
// A program started in the background (the map program under "make run")
// has no terminal to ask on: with neither -u nor -f, the environment's
// ZRAUTH_FD may name a descriptor whose first line is the login and whose
// second is the password. It is read once; an empty or spent descriptor
// leaves the questions to the terminal. Without a terminal either, the map
// program runs under the session its user logged on before, if any.
//
// Exit status: 0 done (also when security is off); 1 usage, or no login name
// or password could be read; otherwise the security status of the refusal
// (37 wrong password, 36 not logged in, ...).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "zrsec.h"
#include "zrslogin.h"
#include "zrstransport.h"

namespace {

const size_t kMaxPassword = 255;
// How long the security daemon refuses a user who has used up the retries.
const int kLockoutMinutes = 15;

int usage() {
    fprintf(stderr,
            "usage: zrauth -login [-u login[,group]] [-f fd] [qzw_binary]\n"
            "       zrauth -logout [qzw_binary]\n");
    return 1;
}

// One line from the descriptor, without its line end: false when nothing
// could be read or the line is too long.
bool readLine(int fd, std::string& out, size_t max) {
    out.clear();
    char c;
    for (;;) {
        const ssize_t n = read(fd, &c, 1);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (c == '\n') return true;
        if (out.size() >= max) return false;
        out += c;
    }
    return !out.empty();
}

// Asks on the terminal; echo off for the password.
bool askTerminal(const char* prompt, bool secret, std::string& out) {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    termios saved{};
    const bool isTty = tcgetattr(fd, &saved) == 0;
    if (secret && isTty) {
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        quiet.c_lflag |= ICANON;
        tcsetattr(fd, TCSAFLUSH, &quiet);
    }
    ssize_t ignored = write(fd, prompt, strlen(prompt));
    const bool ok = readLine(fd, out, kMaxPassword);
    if (secret && isTty) {
        tcsetattr(fd, TCSAFLUSH, &saved);
        ignored = write(fd, "\n", 1);
    }
    (void)ignored;
    close(fd);
    return ok;
}

// The descriptor ZRAUTH_FD names, or -1 when it names none that is open.
int inheritedDescriptor() {
    const char* text = getenv("ZRAUTH_FD");
    if (text == nullptr || *text == '\0') return -1;
    char* end = nullptr;
    const long fd = strtol(text, &end, 10);
    if (*end != '\0' || fd < 0 || fd > 65535 || fcntl(static_cast<int>(fd), F_GETFD) < 0) return -1;
    return static_cast<int>(fd);
}

// What the operator can do about a refused log-on, after the library's
// reason. The daemon answers a locked account as it answers a wrong
// password, so both are told.
void explainRefusal(int rc, const std::string& login) {
    const std::string user = login.substr(0, login.find(','));
    if (rc == 28) {
        fprintf(stderr,
                "zrauth: name one of %s's groups after the login, as in -u %s,group "
                "(without a group the log-on asks for \"Oper\")\n",
                user.c_str(), user.c_str());
    } else if (rc == 34) {
        fprintf(stderr, "zrauth: the session this account held stays as it was (zrauth -logout ends it)\n");
    } else if (rc == 37) {
        // The daemon tells every user of the station the limit; a remote
        // one learns the rule by the setting's name.
        const int limit = sec_context ? sec_context->get_login_retry_limit() : 0;
        const std::string count = limit > 0 ? std::to_string(limit) : std::string("LOGIN_RETRY_LIMIT");
        fprintf(stderr,
                "zrauth: after %s wrong passwords in a row %s is locked for %d minutes, and until then "
                "even the right password is refused\n",
                count.c_str(), user.c_str(), kLockoutMinutes);
    }
}

bool haveTerminal() {
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    close(fd);
    return true;
}

// The map program's log-on with nothing to ask on (qzw from a script, or
// from a shell without a terminal): a session the user opened before, in
// the same shell say, is the one it runs under; it stays that session's,
// which the map program does not end when it exits. The login cache is
// only the user's own word for it (any process of the user writes it): the
// session is taken once the daemon has bound this process to it, by the
// principal of the user's credential and the account of the process.
int takeSession() {
    const int level = zrs_isSecOn();
    if (level == ZRS_SEC_OFF) return 0;
    if (sec_loginfo == nullptr) {
        fprintf(stderr,
                "zrauth: no terminal to ask for a login name and no session to run under: log on first "
                "(zrauth -login -u login,group -f fd), or start it from a terminal\n");
        return 1;
    }
    char login[sizeof sec_loginfo->zrlogin + 1], group[sizeof sec_loginfo->zrgroup + 1];
    snprintf(login, sizeof login, "%.*s", static_cast<int>(sizeof sec_loginfo->zrlogin), sec_loginfo->zrlogin);
    snprintf(group, sizeof group, "%.*s", static_cast<int>(sizeof sec_loginfo->zrgroup), sec_loginfo->zrgroup);
    const int rc = zrs_joinSession();
    zrs_deleteSecContext();
    if (rc == 36) {
        fprintf(stderr,
                "zrauth: no terminal to ask for a login name, and the security daemon knows no session of %s "
                "for this account: log on again (zrauth -login -u login,group -f fd)\n",
                login);
        return rc;
    }
    if (rc != 0) {
        const char* text = zrs_SecErrMsg(rc);
        fprintf(stderr, "zrauth: the session of %s could not be joined: %s (%d)\n", login, text ? text : "", rc);
        return rc > 255 ? 1 : rc;
    }
    fprintf(stderr, "zrauth: the map program runs under the session of %s (group %s)\n", login, group);
    return 0;
}

int doLogin(const std::string& givenLogin, int passwordFd) {
    std::string login = givenLogin;
    if (login.empty() && passwordFd < 0 && cmd_line_flag == 3 && !haveTerminal()) return takeSession();
    if (login.empty() && !askTerminal("Login: ", false, login)) {
        fprintf(stderr, "zrauth: no login name\n");
        return 1;
    }
    std::string password;
    const bool got = passwordFd >= 0 ? readLine(passwordFd, password, kMaxPassword)
                                     : askTerminal("Password: ", true, password);
    if (!got || password.empty()) {
        if (!password.empty()) explicit_bzero(&password[0], password.size());
        fprintf(stderr, "zrauth: no password\n");
        return 1;
    }
    const int level = zrs_isSecOn();
    if (level == ZRS_SEC_OFF) {
        explicit_bzero(&password[0], password.size());
        return 0;
    }
    const int rc = authenticate_Zorvane(login.c_str(), password.c_str());
    explicit_bzero(&password[0], password.size());
    explainRefusal(rc, login);
    return rc > 255 ? 1 : rc;
}

int doLogout() {
    const int level = zrs_isSecOn();
    if (level == ZRS_SEC_OFF) return 0;
    // Not logged on is no failure of the log-off: it is said as what it is.
    if (!sec_loginfo) {
        fprintf(stderr, "zrauth: not logged on: there is no session to log off\n");
        return 36;
    }
    int rc = zrs_initSecContext();
    if (rc == 0) rc = zrs_userLogout(nullptr);
    if (rc == 36) {
        fprintf(stderr, "zrauth: not logged on: the security daemon holds no session of this account to log off\n");
    } else if (rc) {
        const char* text = zrs_SecErrMsg(rc);
        fprintf(stderr, "zrauth: logout failed: %s (%d)\n", text ? text : "", rc);
    }
    zrs_deleteSecContext();
    return rc > 255 ? 1 : rc;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string action = argv[1];
    if (action != "-login" && action != "-logout") return usage();
    std::string login;
    int passwordFd = -1;
    int opt;
    optind = 2;
    while ((opt = getopt(argc, argv, "u:f:")) != -1) {
        if (action != "-login") return usage();
        if (opt == 'u') {
            login = optarg;
        } else if (opt == 'f') {
            char* end = nullptr;
            const long fd = strtol(optarg, &end, 10);
            if (!*optarg || *end || fd < 0 || fd > 65535 || fcntl(static_cast<int>(fd), F_GETFD) < 0) {
                fprintf(stderr, "zrauth: %s is no open descriptor\n", optarg);
                return 1;
            }
            passwordFd = static_cast<int>(fd);
        } else {
            return usage();
        }
    }
    // The only operand the map program passes; a password never is one. A
    // session opened for the map program is its parent's: the map program
    // ends it when it exits.
    if (optind < argc && !strcmp(argv[optind], "qzw_binary")) {
        cmd_line_flag = 3;
        ++optind;
    }
    if (optind != argc) return usage();
    if (action == "-login" && login.empty() && passwordFd < 0) {
        const int given = inheritedDescriptor();
        if (given >= 0) {
            std::string line;
            const bool got = readLine(given, line, kMaxPassword);
            if (got && !line.empty()) {
                login = line;
                passwordFd = given;
            }
        }
    }
    return action == "-login" ? doLogin(login, passwordFd) : doLogout();
}
