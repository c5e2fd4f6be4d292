// A daemon's number settings from its environment, read and refused alike
// everywhere: an unset variable leaves the default, one set to anything but
// a whole number within its bounds is said on standard error, named with the
// program, and refused.
#ifndef QZENVSETTING_H
#define QZENVSETTING_H

// false (after "<program>: <name> must be <lo> to <hi>, not "<text>"" on
// standard error) when name is set but no number from lo to hi; *out is
// unchanged when it is unset.
bool qzEnvSetting(const char* program, const char* name, long lo, long hi, long* out);

#endif
