// The loaders' tests serve no application requests: a table with no type.
#include "appmgr/Dispatcher.h"

const APiRequestType apiRequestTypes[] = {{0, nullptr, 0}};
const int numApiRequestTypes = 0;
