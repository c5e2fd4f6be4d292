// What the feeders keep beside the topology in the object database: the
// field setter that turns an agent's attribute into a field value, and the
// application objects (the root graph "applicationRoot", its graph
// "zrApplications" and a vertex per feeder or agent) with their OM fields.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "om_config.h"
#include "om_trace.h"
#include "qzwdb.h"

class OmFields {
public:
    explicit OmFields(OmTrace& trace) : trace_(trace) {}

    // 0, or -9 (traced).
    int opendb();
    // Opens the database once for the process (have_qzwdb_init 9).
    int ensuredb();
    // 0; -10 lookup failed; -11 unknown type for a new field; -12 creation
    // failed; -99 the value was not set.
    int setfield(QZwObjectId obj, const std::string& name, const std::string& type, const std::string& length,
                 std::string value);
    int putfieldvalue(QZwObjectId obj, QZwFieldId fid, const std::string& name, const std::string& type,
                      const std::string& length, std::string value);

    // 1 when the graph API session is open, -1 (traced).
    int opentopo();
    QZwObjectId getvertexid(int protocol, const std::string& name);
    // Creates or finds the application graphs and the vertex; 0 or -1.
    int createapplobj(const std::string& name, const std::string& label, QZwObjectId* id);
    // The same, tried once more on a session opened anew when the first
    // try fails (dadi's restart leaves the library's session dead).
    int createapplobjOnFreshSession(const std::string& name, const std::string& label, QZwObjectId* id);
    int setvertexstatus(int protocol, const std::string& name, int status);
    // The nine OM fields from the configuration; a field not set ends the
    // program through fatal (status 55).
    int setomfields(QZwObjectId obj, const FeederConfig& cfg, const std::string& agentAddress);
    int setomfield(QZwObjectId obj, const std::string& field, const std::string& value);
    // 1 with the value, 0 when there is none; fid caches the id.
    int getstrfield(QZwObjectId obj, QZwFieldId* fid, const std::string& field, std::string* out);

    int have_qzwdb_init = 0;
    int have_applobj = 0;
    // The program's end for a failure that leaves it no way on.
    std::function<void(int status)> fatal;

private:
    OmTrace& trace_;
    // Field ids by name: a feeder sets the same few fields on every object.
    std::map<std::string, QZwFieldId> fieldIds_;
};

// The application objects' constants.
extern const char* const kOmAppProtocol;   // "1.3.6.1.2.1.2.2.1.3.1"
extern const char* const kOmAppRoot;       // "applicationRoot"
extern const char* const kOmAppGraph;      // "zrApplications"
extern char extmonicon[30];
