// The start-up's security check, kept apart from the X headers (the security
// library names its own Boolean type).
#pragma once

// Logs the operator in, checks that the user may run the program and reads
// the elements the user may not use into listOfUnauthElements; ends the
// program with status 1 on any refusal.
void checkUserSecurity();
