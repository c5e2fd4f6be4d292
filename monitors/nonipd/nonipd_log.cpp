#include "nonipd_log.h"

#include "qzdaemon.h"
#include "qztl.h"

void nonipdLog(const std::string& text) {
    QZuLogS(50, 4, "nocatfile", 1, 0, "%s", text.c_str());
    qzdLog("%s", text.c_str());
}
