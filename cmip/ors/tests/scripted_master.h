// The test itself as the slave's master: bound as "QZORS_M" on the test's
// station, it takes the slave's requests one by one and answers each as the
// script says, in shapes a real master would never send as well.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "master_client.h"
#include "qzcrecords.h"

namespace orstest {

// One request of the slave, decoded.
struct SlaveRequest {
    QZcPDUCntl cntl{};
    int fu = 0;              // QZC_FU_GET or QZC_FU_ACTION
    int action = -1;         // an action's local type
    bool confirmed = false;
    std::string identity;    // the access control without its NUL
    std::string infoText;    // a Text information (a since-time)
    long network = -1;       // a download's network kind
    std::string callBack;    // a download's "port:host"
    std::vector<std::string> fields;  // a create's or delete's nine texts
    std::string what() const;         // "get", "action 4 since 00000000", ...
};

// An answer to the slave's check; a field not set is left out.
struct CheckAnswer {
    bool withSum = true, withLastUpdate = true, withNetwork = true, withTime = true;
    std::string sum, lastUpdate;
    long network = 1;
    bool networkAsText = false;
    QZcGenTime time{};
    int error = -1;  // an error parameter instead of the attributes
};

// A time record for seconds since the epoch (universal time).
QZcGenTime genTime(time_t t);

class ScriptedMaster {
public:
    ScriptedMaster(int32_t bind, short sd) : bind_(bind), sd_(sd) {}

    // The slave's next request within ms; false when none came.
    bool next(SlaveRequest* r, int ms = 60000);
    // The next request that is not an upload of the slave's own entry;
    // such uploads are taken as a master takes them.
    bool nextBesidesOwnEntry(SlaveRequest* r, int ms = 60000);

    int answerCheck(const SlaveRequest& r, const CheckAnswer& a);
    // Linked replies (one each), then the closing response.
    int answerUpdates(const SlaveRequest& r, const std::vector<Value>& replies);
    // A response with this error; withInfo: invalidArgumentValue carrying
    // the refused information back.
    int answerError(const SlaveRequest& r, int error, bool withInfo = false);
    // An empty response, or one with a Text reply.
    int answerOk(const SlaveRequest& r, const std::string* replyText = nullptr);

    // A confirmed request to the slave sent by send(): the error of its
    // confirm (0 none, 200 no answer); the slave's requests meanwhile wait
    // for next().
    int confirmOf(int id, int ms = 30000);

private:
    bool receive(SlaveRequest* r, int ms);
    int32_t bind_;
    short sd_;
    std::deque<SlaveRequest> waiting_;
};

// The slave's call-back port of a download request.
int callBackPort(const SlaveRequest& r);

}  // namespace orstest
