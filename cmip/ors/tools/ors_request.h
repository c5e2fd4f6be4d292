// One confirmed request of the registration tools to a registration daemon
// through the postmaster, and how far it got: an action on the master's or a
// slave's object with the caller's access identity, or a get of another
// node's master object.
#pragma once

#include <string>
#include <vector>

enum OrsStage {
    kOrsNoBind,           // no postmaster session
    kOrsSendFailed,       // the request was not taken
    kOrsReceiveFailed,    // no confirmation came (pmError set when the postmaster said why)
    kOrsNotConfirmation,  // something else came
    kOrsUndecodable,      // the confirmation could not be decoded
    kOrsConfirmed         // error: the CMIS error, -1 none
};

struct OrsResult {
    OrsStage stage = kOrsNoBind;
    int error = -1;
    bool withInfo = false;  // an invalid-argument error carried the argument
    int pmSubsys = 0, pmError = 0;
};

// Binds to the postmaster once (nmchar: the communication characteristics,
// may be null): 0, or negative.
int ORSBind(const char* appl, const char* nmchar);
// The Texts as an encoded SEQUENCE (asSequence) or the one Text alone:
// false when they cannot be encoded.
bool ORSEncodeTexts(const std::vector<std::string>& texts, bool asSequence, std::vector<unsigned char>* out);
// An action on the master object ("QZORS_M") or a slave's object (named by
// the node); info null: no action information.
OrsResult ORSRequest(int action, bool slaveObject, const std::string& objectName,
                     const std::vector<unsigned char>* info, const std::string& identity);
// A get of the master object of node, without an attribute list.
OrsResult ORSGetMaster(const std::string& node);
