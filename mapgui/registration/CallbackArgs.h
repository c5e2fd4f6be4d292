// Cutting an action's callback argument text into words, as a small shell
// would: blanks separate, quotes and a backslash protect, ${NAME} inserts the
// value of an environment variable.
#pragma once

// *words: a new null-terminated array of new words (the caller frees each
// word and then the array with free()); *count: their number. A null text
// gives a null array and 0; at most 511 words are kept.
void splitCallbackArgs(const char* text, char*** words, int* count);
