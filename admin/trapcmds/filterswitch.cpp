// filterswitch: switches one rule of an event filter in the trap alert
// daemon now, or schedules such switches in the caller's cron table.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cron_table.h"
#include "qzcat.h"
#include "time_range.h"

QZ_DEFINE_MSG_CATALOG(_filterswitchMsg, "filterswitch.cat", Program)

namespace {

const char kDefaultSocket[] = "/usr/QZ/sockets/tralertd.socket";
// Has to agree with kMaxSwitchRequest in tralertd_request.h, where a longer request is answered
// with -1 by the framing.
const size_t kMaxRequest = 4095;

// The exit status is also the number handed to the message catalog, so giving an error a new
// status changes which message is looked up.
[[noreturn]] void fail(int status, const char* text)
{
    std::fprintf(stderr, "%s\n", _filterswitchMsg(1, status, text));
    std::exit(status);
}

[[noreturn]] void usage()
{
    std::fputs("usage: filterswitch [-f filter_filename]\n"
               "                    Name of filter file:  required parameter\n"
               "                    [-r filter_rulename]\n"
               "                    Name of filter rule:  required parameter\n"
               "                    [-a action] \n"
               "                    0=deactivate; 1=activate; 2=cancel cron entry:\n"
               "                    required parameter except with -t option.\n"
               "                    [-s socket_name]\n"
               "                    Name of connecting socket:  optional parameter\n"
               "                    [-t time_range] \n"
               "                    0-6/00:00-23:59:  optional parameter\n",
               stderr);
    std::exit(1);
}

// Names go into cron lines, which cron hands to a shell, and into the
// line-separated request: only characters that mean nothing to either pass.
bool safeName(const std::string& s)
{
    if (s.empty())
        return false;
    for (unsigned char c : s) {
        // A blank is refused too, so "my rule" gives the usage; the cron command line built in
        // main puts the names in unquoted.
        if (!std::isalnum(c) && !std::strchr("._/-+,:@", c))
            return false;
    }
    return true;
}

// Switches the rule now; the daemon's answer decides the status.
[[noreturn]] void switchNow(const std::string& socketName, const std::string& request)
{
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        std::exit(255);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The >= leaves room for the terminating zero that the copy below includes. errno is set by
    // hand so that perror has a reason to print.
    if (socketName.size() >= sizeof addr.sun_path) {
        errno = ENAMETOOLONG;
        std::perror("filterswitch connect:");
        std::exit(255);
    }
    std::memcpy(addr.sun_path, socketName.c_str(), socketName.size() + 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) < 0) {
        std::perror("filterswitch connect:");
        std::exit(255);
    }
    size_t sent = 0;
    while (sent < request.size()) {
        // MSG_NOSIGNAL turns a connection closed by the daemon into an error that perror can
        // report, where SIGPIPE would end the program silently. send may take only part of the
        // request, so the next round starts at sent.
        ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EMSGSIZE)
                continue;
            std::perror("writing on stream socket:");
            std::exit(255);
        }
        sent += static_cast<size_t>(n);
    }
    // The answer is at most two characters; a daemon may write them apart.
    char answer[3] = {};
    size_t got = 0;
    // Stops at two characters or when the daemon closes: "-" and "1" arriving apart still make
    // "-1", and a lone "1" ends at the close. The third byte of answer stays zero and terminates
    // the text for atoi.
    while (got < 2) {
        ssize_t n = read(fd, answer + got, 2 - got);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            std::perror("filterswitch reading stream data");
            std::exit(255);
        }
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    switch (std::atoi(answer)) {
    case 0:
        std::exit(0);
    case 1:
        fail(14, "Error received from tralertd.  Filter already active.");
    case -1:
        fail(13, "Error received from tralertd.  Check filter and retry.");
    default:
        fail(15, "Unrecognized response from tralertd. Check tralertd status and retry.");
    }
}

}  // namespace

// Without -t the request goes to the daemon at once and switchNow ends the program. With -t only
// the cron table is changed and the daemon is not contacted.
int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    std::string file, rule, socketName = kDefaultSocket;
    // -1 stands for "no -a given", which is allowed only together with -t.
    int action = -1;
    bool haveRange = false, wrong = false;
    TimeRange range;
    CronTable table;
    int c;
    while ((c = getopt(argc, argv, "f:r:s:a:t:?")) != -1) {
        switch (c) {
        case 'f':
            file = optarg;
            break;
        case 'r':
            rule = optarg;
            break;
        case 's':
            socketName = optarg;
            break;
        case 'a':
            // The length test keeps "12" from being taken as action 1.
            if (std::strlen(optarg) != 1 || optarg[0] < '0' || optarg[0] > '2')
                fail(1, "Invalid -a action.  Only 0, 1, or 2 allowed");
            action = optarg[0] - '0';
            break;
        case 't':
            if (!parseTimeRange(optarg, range))
                fail(2, "Invalid -t range.  Enter values 0-6 for day range/00:00-23:59 for "
                        "time range.");
            // The table is read while options are still being parsed, so a failure here exits with
            // 3 before the checks after the loop. Changes stay in memory until table.write() at
            // the end, so an exit before that leaves the user's table as it was.
            if (!table.read())
                fail(3, "Unable to read current cron table.  Is your user id enabled?");
            haveRange = true;
            break;
        default:
            wrong = true;
            break;
        }
    }
    // Comes before the general check so that a cancel without a range gets its own status. Past
    // this point action 2 implies a range, so the daemon is sent only 0 or 1.
    if (action == 2 && !haveRange)
        fail(12, "Missing time range to cancel.  Please specify one with -t flag.");
    if (file.empty() || rule.empty() || (action < 0 && !haveRange) || wrong || optind < argc)
        usage();
    if (!safeName(file) || !safeName(rule) || !safeName(socketName))
        usage();

    if (!haveRange) {
        std::string request = file + "\n" + rule + "\n" + std::to_string(action) + "\n";
        if (request.size() > kMaxRequest)
            usage();
        switchNow(socketName, request);
    }

    // The text without -a is what cancel looks for, so it finds entries of either action; schedule
    // gets the text with the action added. Entries already in users' tables match only while this
    // wording and its order stay the same.
    std::string command = "/usr/QZ/bin/filterswitch -f " + file + " -r " + rule + " -s " +
                          socketName;
    // Without an action the range means "on during this time": 08:00 to 17:00 gives an entry with
    // -a 1 at 08:00 and one with -a 0 at 17:00. That needs two times, and a range covering every
    // whole day is refused.
    if (action < 0) {
        if (range.timeValues == 1)
            fail(7, "Missing action.  An action is required if only one time value is given.");
        if (range.everyDay && range.wholeDay) {
            std::fprintf(stderr, "%s\n",
                         "Confusing -t option.  -a option needed to clearify desired action.");
            return 10;
        }
        table.schedule(command + " -a 1", range, false);
        table.schedule(command + " -a 0", range, true);
    } else if (action == 2) {
        table.cancel(command, range);
    } else {
        // A given action makes a single entry, so a second time value would have nothing to do.
        if (range.timeValues == 2)
            fail(9, "Time range confusing.  Only provide one time value.");
        table.schedule(command + " -a " + std::to_string(action), range, false);
    }
    if (!table.write())
        fail(8, "Unable to update cron table.  Is your user id enabled?");
    return 0;
}
