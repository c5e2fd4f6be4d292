// Applies one parsed topology record to the topology through the graph API:
// sessions, creations with their management details and attribute groups,
// deletions and changes. The result is what the feeder answers the agent:
// the call's result, -999 for a refused record, or minus the graph API's
// error code when it kept failing after the session was repaired twice.
#pragma once

#include <string>

#include "om_fields.h"
#include "om_record.h"
#include "om_trace.h"
#include "vadoTypes.h"

class TopologyApplier {
public:
    TopologyApplier(OmTrace& trace, OmFields& fields) : trace_(trace), fields_(fields) {}

    // recline is the record as received (for the traces).
    int zrotcall(const ParsedRecord& rec, const std::string& recline);
    // After a failed graph API call: 0 when the lost session is open again,
    // minus the error of the new opening, or code unchanged.
    int zrotreconnect(int code);
    // Applies the attribute groups that start at parms[countIndex].
    int procattrs(QZwObjectId obj, int nparms, const std::string* parms, int countIndex);
    // Closes an open session (the program's end).
    void close();

    int zrotinit_done = 0;
    int arcDirect = 0;
    int zrotcheckon = 0;
    int set_syn_st = 0;
    QZwObjectId topoObjectId = 0;

private:
    struct Parms;
    template <class Call>
    int withRetry(Call call, const char* failLine, int alsoOk = -1);
    void setgdetails(const char* role, const std::string& value);
    int sendvertexdetails(int protocol, const std::string& name);
    int sendgraphdetails(const char* protocol, const std::string& name);
    int sendarcdetails(int binding, vadoProtocolType a, const std::string& aName, vadoProtocolType z,
                       const std::string& zName, int arcNumber);

    OmTrace& trace_;
    OmFields& fields_;
    bool attrsSeen_ = false;
    std::string gdetailsText_;
    vadoOctetString gdetails_{nullptr, 0};
};
