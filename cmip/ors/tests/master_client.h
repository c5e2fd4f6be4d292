// A registration client for the tests: pmd and regsvcd started as the
// station runs them, and requests on the master's object sent through pmd
// with the CMIP library, their confirmations decoded.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qzcerrors.h"
#include "qzcrecords.h"

namespace orstest {

// A value built by the test; what it points to lives in the Value.
struct Value {
    QZcValue v{};
    std::vector<Value> elems;
    std::vector<QZcValue> flat;
    std::string bytes;
    const QZcValue* get();
};
Value text(const std::string& s);        // an OCTET STRING with its NUL counted
Value rawOctets(const std::string& s);   // exactly these bytes
Value counterValue(uint32_t n);
Value sequence(std::vector<Value> elems);
// The nine fields of an entry as a create or delete carries them.
Value nineTexts(const std::vector<std::string>& fields);

// What came back for one request.
struct Answer {
    bool came = false;           // a confirmation arrived
    int error = -1;              // the CMIS error, -1 none
    int actionType = -1;         // the reply's action type, -1 none
    bool object = false;         // the master's object came with it
    std::string replyDer;        // the reply value's BER
    std::string replyText;       // a Text reply without its NUL
    long replyCounter = -1;      // a Counter reply
    // a get's attributes: (id, text or counter as text)
    std::vector<std::pair<int, std::string>> attributes;
    std::vector<int> listErrors;  // a get-list error: per item 1 attribute, 0 attribute-id error
    bool time = false;
    bool more = false;           // a linked reply that others follow
    std::string replyLine;       // an update's line
    int replyLive = -1;          // and its BOOLEAN
};

struct Request {
    int action = 10;
    bool global = false;              // the action type in global form
    const Value* info = nullptr;
    const std::string* encodedInfo = nullptr;  // or the info's BER as it is sent
    std::string identity;             // empty: no access control
    bool countNul = true;             // the identity's length counts its NUL
    int scope = -1;                   // -1: no scope
    bool confirmed = true;
    bool otherClass = false;
    uint32_t toIp = 0;                // the master's station (network order); 0: this one
    bool slaveObject = false;         // a slave's registration object instead of the master's
};

class MasterTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // pmd, then regsvcd with these options, and this client bound.
    void startAll(const std::vector<std::string>& args = {}, const std::vector<std::string>& env = {});
    Answer act(const Request& r);
    // The request sent by an operator: a process of a member of group qz
    // that is no administrator (nobody with qz as its one group; the group
    // file must make nobody a member), bound to pmd on its own. -3 when it
    // could not bind, -2 no answer, -1 answered, else the CMIS error.
    int actAsOperator(const Request& r);
    // A request answered by linked replies: every answer to the closing one.
    std::vector<Answer> actLinked(const Request& r);
    // Sends the request: its id, or a negative code.
    int send(const Request& r);
    // The next answer to id.
    Answer answer(int id, int ms = 60000);
    // A get of the master's attributes; ids null: no list.
    Answer get(const std::vector<int>* ids, int scope = -1);
    // A get of a slave's attributes on the station at toIp (0: this one);
    // ids: local ids, and -1 for the slave-name attribute's global id.
    // Attributes come back as (local id or -1, text).
    Answer getSlave(const std::vector<int>* ids, uint32_t toIp);
    std::string log() const;
    // The resolver's hosts file with these lines more.
    void addHosts(const std::string& lines);
    // A create that must be confirmed.
    void createOk(const std::vector<std::string>& fields, const std::string& identity);

    std::string me_;  // the node's name as the master took it
    pid_t pmd_ = -1, ors_ = -1;
    int32_t bind_ = -1;
    short sd_ = -1;
};

// What `openssl asn1parse` makes of a BER value; empty with a failure
// recorded when it cannot read it.
std::string asn1parse(const std::string& der);

// The fields of an entry; hostName and agent as given.
std::vector<std::string> entryFields(const std::string& instance, const std::string& host,
                                     const std::string& agent = "AGENT", const std::string& oc = "1.2.3.4");
// The live entries' (instance, host) of the node's database.
std::vector<std::pair<std::string, std::string>> liveEntries();
// The live entries of a database file as (what, host): "master", "slave" or
// the instance.
std::vector<std::pair<std::string, std::string>> entriesOf(const std::string& path);
// The live lines of a database file's text, sorted.
std::vector<std::string> liveLinesOf(const std::string& text);

}  // namespace orstest
