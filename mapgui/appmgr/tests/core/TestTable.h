#pragma once

namespace testtable {

// Request 900 waits in a nested loop until `release` is set.
extern int release;
extern int nestedRunning;

}  // namespace testtable
