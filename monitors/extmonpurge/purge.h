// What extmonpurge does for one protocol: its command line, its trace file
// (written only while tracing is on), and the deletion from the graph
// topology of the objects behind map symbols the operator deleted.
#pragma once

#include <string>

#include "qzwtypes.h"

struct PurgeOptions {
    std::string protocol;   // P: at most 11 characters
    std::string number;     // the -N text: at most 4 characters, not 0
    int protocolNumber = 0;
    bool trace = false;
};

class PurgeTrace {
public:
    void setProgram(const std::string& program);
    // Appended to the trace file while tracing is on.
    void line(const std::string& text);
    void banner();
    bool on = false;
    const std::string& path() const { return path_; }
    // The program as it was started (its argv[0]), which every line names.
    const std::string& name() const { return name_; }

private:
    std::string name_;
    std::string program_;
    std::string path_;
};

// 0, or 247 after the lines on standard error (and in the trace).
int parsePurgeOptions(int argc, char** argv, PurgeOptions* o, PurgeTrace& trace);

class ProtocolPurge {
public:
    ProtocolPurge(const PurgeOptions& o, PurgeTrace& trace);
    // The field ids looked up once at the start; 255 after the lines.
    int lookUpFields();
    // The objects of one confirmed deletion, in order; 255 when the
    // topology could not be reached.
    int purge(const QZwObjectId* objects, int count);

    const std::string& isField() const { return isField_; }

private:
    void processObject(QZwObjectId obj);
    void deleteVertex(QZwObjectId obj, const std::string& fallback);
    void deleteArc(QZwObjectId obj, const std::string& selection);
    void deleteGraph(QZwObjectId obj, const std::string& selection);
    std::string stringValue(QZwObjectId obj, QZwFieldId fid);

    PurgeOptions o_;
    PurgeTrace& trace_;
    std::string isField_;
    std::string graphProtocol_;
    QZwFieldId isVertex_ = 0, isBox_ = 0, isArc_ = 0, binding_ = 0, nameA_ = 0, nameZ_ = 0, index_ = 0;
    std::string lastVertex_;
};
