// What the tests of the client calls share: a logged-on record put in place
// without a login, and the requests the scripted peer received, field by field.
#pragma once

#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "qztest.h"
#include "secclient.h"
#include "secpeer.h"
#include "zrstransport.h"

namespace clientfx {

inline ZRSLogInfo aliceRecord() {
    ZRSLogInfo r = secpeer::sessionRecord("alice", "users", "root", "station1");
    r.sync_val = 12345;
    return r;
}

// Asks the level (which connects) and makes record the process's login.
inline int logOn(const ZRSLogInfo& record) {
    const int level = zrs_isSecOn();
    if (!sec_loginfo) sec_loginfo = new ZRSLogInfo;
    *sec_loginfo = record;
    return level;
}

// The peer's log lines of one request type, without the type and the flag:
// the request's bytes with NULs shown as '|'.
inline std::vector<std::string> requests(int type, int conf = 1) {
    const std::string prefix = std::to_string(type) + " conf=" + std::to_string(conf) + " ";
    std::vector<std::string> out;
    for (const std::string& line : secpeer::peerLog())
        if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
    return out;
}

// Every request line the peer logged (types and flags included).
inline std::vector<std::string> allRequests() {
    std::vector<std::string> out;
    for (const std::string& line : secpeer::peerLog())
        if (line != "context") out.push_back(line);
    return out;
}

inline std::vector<std::string> split(const std::string& shown) {
    std::vector<std::string> fields;
    std::string field;
    for (char c : shown) {
        if (c == '|') {
            fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    return fields;
}

// A peer answering every request of `type` with `reply` (and the others with
// nothing but what the peer does by itself).
inline secpeer::Script answering(int type, const std::string& reply) {
    secpeer::Script s;
    s.answer = [type, reply](const secpeer::Request& r, std::string* out, int*) {
        if (r.type != type) return false;
        *out = reply;
        return true;
    };
    return s;
}

// Adds system users to the isolated password database.
inline void addUsers(const std::string& lines) {
    const std::string passwd = qztest::readFile("/etc/passwd");
    ASSERT_TRUE(qztest::overlayFile("/etc/passwd", passwd + lines));
}

}  // namespace clientfx
