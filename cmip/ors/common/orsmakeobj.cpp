// The registration object of one entry (orsmakeobj.h).
#include "orsmakeobj.h"

int ORSMakeObj(const std::string& name, const std::string& qos, const std::string& objectClass,
               const std::string& instance, const std::string& operations, const std::string& stack,
               const std::string& password, const std::string& targetHost, const std::string& hostName,
               QZsOrsEntry* out) {
    // All nine texts go through this one test, the password included, so an agent named "a:b" is
    // refused before any field is copied.
    for (const std::string* t : {&name, &qos, &objectClass, &instance, &operations, &stack, &password, &targetHost,
                                 &hostName})
        if (t->find_first_of(":\n") != std::string::npos) return -3;
    // The length test is needed beside the letter test: "YNY" holds only legal letters yet is
    // refused for its size, and a lower-case "y" is refused by the second test.
    if (operations.size() != 11 || operations.find_first_not_of("YN") != std::string::npos) return -3;
    // The entry is built aside and moved to out only at the end.
    QZsOrsEntry e;
    e.live = true;
    e.objectClass = objectClass;
    e.objectInstance = instance;
    e.operations = operations;
    e.stack = stack;
    e.qos = qos;
    e.agent = name;
    e.password = password;
    e.targetHost = targetHost;
    e.hostName = hostName;
    *out = std::move(e);
    return 0;
}
