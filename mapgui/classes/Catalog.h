// The framework's message catalogue "eui.cat": every text a framework window
// shows, by set and number, with a built-in default.
#pragma once

#include <nl_types.h>

// The text of message number of set, or defaultText itself for number 0, a
// set outside 0..50, a negative number, or when no copy could be kept. A text
// handed out stays valid, unchanged, until the process ends; errno is kept.
char* catalogMessage(int set, int number, const char* defaultText);

// The catalogue descriptor: (nl_catd)-1 before the first lookup and when the
// catalogue could not be opened.
nl_catd catalogHandle();
