// Text copy and text hash for the name-keyed tables of the map program and
// its registration code.
#pragma once

// A new heap copy of s (release it with free); null for a null s or when
// memory is short.
char* _QZstrdup(const char* s);

// Hash of the bytes of s (0 for null); the tables take it modulo their bucket
// count. Equal texts hash equally; the value is the same in every process and
// on every host, so a table's iteration order does not depend on where it
// runs.
unsigned int _QZhash(const char* s);
