// qzcnfgorder: prints the order in which installed filesets are configured:
// every fileset after the filesets its "preconfig" lines name (or the
// reverse of that order).
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <list>
#include <string>
#include <vector>

#include "layout.h"

namespace {

// One definition from an index. placing becomes 1 when place() reaches the node and stays so while
// its preconfigs are placed, so meeting an unplaced node with it set means a cycle.
struct ConfigNode {
    std::string name;
    std::vector<std::string> preconfigs;
    int placing = 0;
};

// A node is in just one of the two lists, so a name missing from Dictionary was either placed
// already or never read.
std::list<ConfigNode> Dictionary;  // not yet placed, in reading order
std::list<ConfigNode> Ordered;     // placed, in placing order
bool DevelopMode = false;
bool Force = false;

void logf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The log goes to standard output, the same stream as the order itself.
void logf(const char* fmt, ...) {
    if (!DevelopMode) return;
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stdout, fmt, ap);
    va_end(ap);
}

[[noreturn]] void failf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void failf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    vfprintf(stderr, fmt, ap);
    va_end(ap);
    exit(1);
}

[[noreturn]] void usage() {
    fputs("Parameter error:  Usage:  ", stderr);
    fputs("qzcnfgorder [-rx] [-R path] -l file\n", stderr);
    exit(1);
}

// No case falls into the next, because failf does not return; only a name without a fault gets
// back to the caller.
void checkName(const std::string& name, const std::string& file) {
    qzinstall::NameFault f = qzinstall::checkName(name, 14);
    const char* n = name.c_str();
    const char* p = file.c_str();
    switch (f.kind) {
        case qzinstall::NameFault::TooLong: failf("Illegal name '%s' (exceeds length %d) found in %s.\n", n, 14, p);
        case qzinstall::NameFault::Plus: failf("Illegal name '%s' (begins with '+') found in %s.\n", n, p);
        case qzinstall::NameFault::Character:
            failf("Illegal character '%c' in name '%s' found in %s.\n", f.character, n, p);
        case qzinstall::NameFault::None: break;
    }
}

std::list<ConfigNode>::iterator findUnplaced(const std::string& name) {
    for (auto it = Dictionary.begin(); it != Dictionary.end(); ++it)
        if (it->name == name) return it;
    return Dictionary.end();
}

// Appends every definition of the index to the dictionary; the name of the
// last one, or false when the file cannot be opened or defines nothing.
bool readIndex(const std::string& path, std::string* lastName) {
    FILE* f = fopen(path.c_str(), "r");
    if (!f) {
        logf("Open of '%s' failed.\n", path.c_str());
        return false;
    }
    const char* p = path.c_str();
    // open holds from fn to the end of its definition, inEither from either to the end that closes
    // the alternatives.
    bool open = false, inEither = false, any = false;
    ConfigNode node;
    std::string line;
    while (qzinstall::readLine(f, &line)) {
        std::vector<std::string> t = qzinstall::tokens(line);
        // The colon is a cut too, so "fn: x" and "fn x" give the same tokens.
        if (t.empty() || t[0][0] == '#') continue;
        const std::string& k = t[0];
        if (k == "fn") {
            if (open) failf("end expected for %s in %s\n", node.name.c_str(), p);
            if (t.size() < 2) failf("fn found without fileset name in %s\n", p);
            checkName(t[1], path);
            node = ConfigNode();
            node.name = t[1];
            open = true;
            inEither = false;
        } else if (k == "preconfig") {
            if (!open) failf("fn: expected in %s\n", p);
            if (t.size() < 2) failf("preconfig found without fileset name in %s\n", p);
            checkName(t[1], path);
            if (inEither) failf("preconfig found inside either ... or ... end in %s\n", p);
            node.preconfigs.push_back(t[1]);
        } else if (k == "either") {
            if (!open) failf("fn: expected in %s\n", p);
            inEither = true;
        } else if (k == "end") {
            if (!open) failf("fn: expected in %s\n", p);
            // The first end after an either closes the alternatives and the next one the
            // definition. Words not tested here are passed over.
            if (inEither) {
                inEither = false;
            } else {
                Dictionary.push_back(node);
                *lastName = node.name;
                any = true;
                open = false;
            }
        }
    }
    fclose(f);
    if (open) failf("qzcomplete:  unexpected end of file %s.\n", p);
    return any;
}

// Places what the fileset needs, depth first, and then the fileset itself. If A names B as
// preconfig and B names nothing, place(A) calls place(B), B is moved to Ordered first, and the
// result is B, A.
void place(const std::string& name) {
    logf("Placing %s ... ", name.c_str());
    auto it = findUnplaced(name);
    // Not an error: the name may have been placed through another fileset, or be a preconfig that
    // was not in the list.
    if (it == Dictionary.end()) {
        logf("not found.\n");
        return;
    }
    // With -x the cycle is cut here. If A and B name each other, place(A) reaches B, B reaches A
    // again and gets nothing, so B is placed before A.
    if (it->placing) {
        fprintf(stderr, "CYCLE DETECTED processing %s\n", name.c_str());
        if (!Force) exit(1);
        return;
    }
    logf("found.\n");
    it->placing = 1;
    std::vector<std::string> pre = it->preconfigs;
    for (const std::string& p : pre) place(p);
    // The node stays where it is while its preconfigs are placed (a list
    // keeps its iterators), then moves to the placed ones.
    Ordered.splice(Ordered.end(), Dictionary, it);
}

}  // namespace

int main(int argc, char** argv) {
    std::string listFile, root = "/";
    bool reverse = false, haveList = false;
    int c;
    opterr = 0;
    while ((c = getopt(argc, argv, "l:rxR:Dp:")) != -1) {
        switch (c) {
            case 'l': listFile = optarg; haveList = true; break;
            case 'r': reverse = true; break;
            case 'x': Force = true; break;
            case 'R': root = optarg; break;
            case 'D': DevelopMode = true; break;
            default: usage();
        }
    }
    // The list file is required, and no arguments may follow the options.
    if (optind < argc || !haveList) usage();
    if (!qzinstall::rootOk(root)) {
        fprintf(stderr, "Illegal root '%s' -- must begin and end with '/'.\n", root.c_str());
        usage();
    }

    FILE* f = fopen(listFile.c_str(), "r");
    if (!f) failf("Could not read %s file.\n", listFile.c_str());
    std::string line;
    while (qzinstall::readLine(f, &line)) {
        if (!line.empty() && line.back() == '\n') line.pop_back();
        checkName(line, listFile);
        // An index may define several filesets, so a listed name can be here already from an
        // earlier file. Nothing is placed until the whole list is read, so looking in Dictionary
        // is enough.
        if (findUnplaced(line) != Dictionary.end()) continue;
        std::string path = qzinstall::systemIndex(root, line), defined;
        if (!readIndex(path, &defined)) {
            // Without a readable definition the fileset still takes part in the order, with no
            // preconfigs.
            ConfigNode n;
            n.name = line;
            Dictionary.push_back(n);
        } else if (defined != line) {
            // Only the last definition of the file is held against the listed name.
            failf("%s defines %s, not %s.\n", path.c_str(), defined.c_str(), line.c_str());
        }
    }
    fclose(f);

    logf("\nDictionary is:\n");
    for (const ConfigNode& n : Dictionary) {
        logf("Name: %s,  placing %d.\n", n.name.c_str(), n.placing);
        logf("  Preconfigs:  ");
        for (const std::string& p : n.preconfigs) logf("%s, ", p.c_str());
        logf("\n");
    }
    while (!Dictionary.empty()) place(Dictionary.front().name);

    // Reversed, each fileset comes before its preconfigs: B, A is printed as A, B.
    if (reverse) {
        for (auto it = Ordered.rbegin(); it != Ordered.rend(); ++it) printf("%s\n", it->name.c_str());
    } else {
        for (const ConfigNode& n : Ordered) printf("%s\n", n.name.c_str());
    }
    return 0;
}
