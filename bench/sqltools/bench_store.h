// The SQL benchmarks' database instance "benchstore": named in qdl.conf and
// dbconf.dat of the run's own /usr/QZ, its topology tables made by
// qztoposchema, on the engine the instance line names.
#pragma once

#include <sys/stat.h>

#include <string>

#include "qztest.h"

namespace qzbench {

// False with what qztoposchema said when the tables could not be made.
inline bool configureBenchStore(const std::string& instanceLine, int timeoutMs, std::string* why) {
    mkdir("/usr/QZ/conf", 0755);
    mkdir("/usr/QZ/log", 0755);
    mkdir("/usr/QZ/databases", 0755);
    qztest::writeFile("/usr/QZ/conf/qdl.conf", "benchstore " + instanceLine + "\n", 0640);
    qztest::writeFile("/usr/QZ/conf/dbconf.dat", "QDL\n\n\nbenchstore\n\n\n0\n", 0644);
    qztest::RunResult r = qztest::runProgram({qztest::binPath("qztoposchema"), "benchstore"}, "", {}, timeoutMs);
    if (r.exitCode() == 0) return true;
    *why = "qztoposchema: " + r.err + r.out;
    return false;
}

}  // namespace qzbench
