// The day's hands on the station's daemons, as its main test holds them: a
// daemon killed with SIGKILL and gone (its pid, 0 when it ran not), and the
// daemon running again after its kill (its new pid, 0 when none came).
#pragma once

#include <sys/types.h>

#include <string>

namespace operatorday {

struct Daemons {
    pid_t (*killed)(const std::string& daemon);
    pid_t (*runningAgain)(const std::string& daemon, pid_t before);
};

}  // namespace operatorday
