// The page sender of pageAction: 0 accepted, 3 refused, 2 receive problem,
// 1 no connection, -2 unknown host, -3 socket or send failure.
#pragma once

#include <ctime>

int sendPage(const char* host, int priority, const char* address, int touchTone, const char* message,
             time_t submitted, char* response);
