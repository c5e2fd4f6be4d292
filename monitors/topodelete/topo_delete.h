// The deletion behind topodelete's OK: the object of a selection name looked
// up in the object database, told apart by its Boolean fields, and deleted
// from the graph topology (a graph with everything it holds, a box with its
// vertices, a vertex or an arc), each deletion and failure a line on the
// output, the deletions counted for the summary.
#pragma once

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "qzwtypes.h"

class TopoDelete {
public:
    TopoDelete(FILE* out, FILE* err) : out_(out), err_(err) {}
    ~TopoDelete();

    // The end status: 0 done, 5 the object database failed, 9 the object
    // is none of the topology's, 19 the protocol table is unusable.
    int run(const std::string& selectionName);
    // "(n) kind objects deleted." for each kind deleted (or the line for
    // nothing deleted).
    void summary();

    int arcs = 0, vertices = 0, boxes = 0, graphs = 0;

private:
    QZwFieldId fieldId(const std::string& name, bool report = true);
    bool boolField(QZwObjectId obj, const char* name, bool* value);
    bool stringField(QZwObjectId obj, const std::string& name, std::string* value);
    bool intField(QZwObjectId obj, const char* name, int* value);
    bool protocolList(QZwObjectId obj, std::vector<std::string>* names);
    // The graph protocol text of a protocol name; empty after the message.
    std::string graphProtocol(const std::string& name);
    int vertexProtocol(const std::string& name);
    bool connect();
    bool failed(const char* call);

    void deleteObject(QZwObjectId obj);
    void deleteGraph(const std::string& protocol, const std::string& name);
    void deleteBox(const std::string& protocol, const std::string& name);
    void deleteVertex(int protocol, const std::string& name);
    void deleteArcs(const std::string& protocol, const std::string& name);

    FILE* out_;
    FILE* err_;
    std::string selection_;
    std::map<std::string, QZwFieldId> fieldIds_;
    bool connected_ = false;
    // A graph that holds itself, or one reached twice, is deleted once.
    std::set<std::string> visited_;
};
