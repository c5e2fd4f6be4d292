// The wildcard pattern checks of the event filters: whether a text is an
// address pattern or a string pattern. Each takes a terminated text of any
// length and gives 0 when it is a valid pattern, non-zero when not.
#pragma once

// An address pattern: four parts joined by "." as the collection rules write
// them (each a number up to 255, "*", "low-high" or "[low-high]", for example
// 10.67.[1-5].*), or a POSIX extended regular expression of four parts joined
// by "\." (10\.67\.[1-5]\..*) within the limits of safe_regex.h.
int regexp_check_ipaddr(const char* text);

// Any POSIX extended regular expression within the limits of safe_regex.h.
int regexp_check_string(const char* text);
