// The operator's word that a reader of the trap stream missed traps.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "qzwevent.h"

int QZeReportMissed(const char* reader, uint64_t missed) {
    // A channel of the station's services: it only sends, so nothing waits
    // on it unread.
    event_infoEMS ei{};
    if (open_event(&ei, 14, QZ_TRAPD_SOCKET, QZE_ADDR_SOCKET) < 0) return -1;
    const std::string text = std::string(reader) + " missed " + std::to_string(missed) +
                             " traps while it was away: trapd's backlog no longer held them";
    const std::string data = std::to_string(missed);
    int rc = send_event(&ei, QZE_EVENT_TRAPS_MISSED, reader, text.c_str(), data.c_str(), nullptr);
    close_event(&ei);
    return rc;
}
