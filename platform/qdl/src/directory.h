// The instance directory: qdl.conf's entries behind small instance numbers.
#pragma once

#include <string>

#include "qdl.h"

namespace qdl {

enum class Engine { SQLite, PostgreSQL };

struct InstanceInfo {
    std::string name;
    Engine engine = Engine::SQLite;
    std::string target;  // SQLite: the file; PostgreSQL: the conninfo
};

// The instance's entry as last looked up; false for an unknown number.
bool instanceInfo(QDL_Instance instance, InstanceInfo& info);

// Where the directory is read from (a test build may point elsewhere).
const char* directoryPath();

}  // namespace qdl
