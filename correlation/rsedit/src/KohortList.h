// The Kohort names the collection service holds, as the collection query
// dialog lists them: one short connection per reading, a failure logged
// and read as an empty list. (Kept apart from the dialog: the collection
// API's header and the X headers do not go together.)
#pragma once

#include <string>
#include <vector>

namespace kohorts {

// The names in the service's order; empty when the object database or the
// service cannot be reached (logged).
std::vector<std::string> names();

}  // namespace kohorts
