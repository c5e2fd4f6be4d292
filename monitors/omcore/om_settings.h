// The feeders' settings that the environment may give (deadlines, and the
// tests' shorter minute): a number of milliseconds.
#pragma once

// The value of the variable when it is a whole number from min to 10^8;
// else the fallback.
int omSettingMs(const char* name, int fallback, int min = 0);
