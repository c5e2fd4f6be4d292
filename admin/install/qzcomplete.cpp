// qzcomplete: completes a proposed list of filesets at installation time.
// It finds everything the proposed filesets require, in the product or on
// the system, enumerates every way of meeting the alternatives, classifies
// each way from 0 (complete) to 6 (contradictory), and writes the best one's
// filesets into solution files and all of them into a report.
#include <dirent.h>
#include <locale.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dictionary.h"
#include "layout.h"
#include "qzcrun.h"
#include "qzusage.h"

namespace {

using namespace qzc;

const char* const What = "@(#) qzcomplete fileset completion solver 1.0";

// A NOT name is counted in notCounts and again in the listed or unlisted counts. Listed and
// unlisted together make the totals; notCounts is a part of them, not a third share.
struct SolutionCounts {
    int count = 0;
    int defined = 0;
    int installed = 0;
};

// One way of meeting the requirements, with what evaluate_solution found in it. set is a single
// node cut from the list of ways. code is 255, above the last real code, until the solution is
// evaluated.
struct Solution {
    Solution* next = nullptr;
    SetList* set = nullptr;
    int code = 255;
    int conflicts = 0;
    SolutionCounts totals, listedCounts, unlistedCounts, notCounts;
};

// An output name left empty means its option was not given, and that file is not opened.
struct Options {
    int SystemWide = 0;
    int UseUnlistedProduct = 0;
    int Verbose = 0;
    std::string Product, Fileset, List, Installed, Both, Uninstalled, Undefined, Report;
} O;

// A null pointer is the empty set. Solve is the union of Proposed and System; solnSolve holds the
// ways only until main has cut them into Solutions.
SetMember* Proposed = nullptr;
SetMember* System = nullptr;
SetMember* Solve = nullptr;
SetList* solnSolve = nullptr;
Solution* Solutions = nullptr;
Solution* BestSolution = nullptr;
int ExitCode = 0;

struct CodeText {
    int introNumber;
    const char* intro;
    int explainNumber;
    const char* explain;
};

// Indexed by a solution's code, so the rows must stay in the order of the codes evaluate_solution
// gives. The message numbers follow the index: code 2 has intro 3 and explanation 10.
const CodeText Codes[7] = {
    {1, "The list of filesets is COMPLETE.  The alternatives for completing\ninstallation are as follows:", 8,
     "contains only installed filesets"},
    {2, "The list of filesets is SYSTEM COMPLETE -- one or more filesets\nalready installed were unspecified.", 9,
     "contains unlisted, but installed, filesets"},
    {3, "The list of filesets is INSTALL COMPLETE -- one or more specified\nfilesets are not installed.", 10,
     "contains uninstalled filesets"},
    {4, "The list of filesets is INCOMPLETE -- one or more required filesets\nfrom the product were unspecified.", 11,
     "contains unlisted, uninstalled filesets"},
    {5, "The list of filesets is REMOVE COMPLETE -- one or more installed\nfilesets must be removed.", 12,
     "contains installed filesets which must be removed"},
    {6, "The list of filesets is UNDEFINED -- one or more required filesets\nare not installed, and not available in "
        "the specified product.", 13, "contains unknown filesets"},
    {7, "The list of filesets is INVALID -- the specified filesets have\nrequirements that conflict with each other.  "
        "In the list of solutions\nbelow, note which filesets are listed to be both installed and removed.", 14,
     "has contradictory requirements"},
};

// ---- the proposed and system sets ----

void readList() {
    FILE* f = fopen(O.List.c_str(), "r");
    if (!f) commandError("Could not read '" + O.List + "'");
    std::string line;
    while (qzinstall::readLine(f, &line)) {
        std::vector<std::string> t = qzinstall::tokens(line);
        if (t.empty() || t[0][0] == '#') continue;
        // Only the first token of a line counts; the rest is passed over.
        appendMember(Proposed, newMember(t[0]));
    }
    fclose(f);
}

// Takes out of the dictionary what is installed but was not proposed, so Proposed must be read
// first. Marked entries stay: with A proposed, B only installed and C neither, A and C are marked
// and B goes. If a requirement names B after all, completeDictionary defines it again.
void prune() {
    MarkScope marking;
    QZC_LOG("Pruning product Dictionary of unlisted installed filesets ...\n");
    markSet(Proposed, 1);
    for (FilesetEntry* e = Dictionary; e; e = e->next)
        if (!e->marked && !qzinstall::exists(qzinstall::systemIndex(settings().RootDir, e->name))) e->marked = 1;
    removeMarkedEntries(0);
    // completeDictionary takes a mark to mean that a fileset was reached, so the entries that stay
    // must not keep theirs.
    for (FilesetEntry* e = Dictionary; e; e = e->next) e->marked = 0;
    QZC_LOG("Unlisted installed product filesets pruned.\n\n");
}

void scanSystem() {
    std::string dir = settings().RootDir + qzinstall::SystemDir;
    DIR* d = opendir(dir.c_str());
    if (!d) fatal("qzcomplete:  Could not examine %s directory.\n", dir.c_str());
    while (dirent* de = readdir(d)) {
        std::string name = de->d_name;
        std::string path = qzinstall::systemIndex(settings().RootDir, name);
        // A name in the system directory counts as a fileset only when it has an index file.
        if (name == "." || name == ".." || !qzinstall::exists(path)) continue;
        FilesetEntry* e = catalog_entry(read_index(path, name.c_str(), 1));
        appendMember(System, memberFor(e));
    }
    closedir(d);
}

// ---- completing the dictionary ----

void attach(SetMember* set) {
    for (SetMember* m = set; m; m = m->next) {
        if (!m->entry) m->entry = entry_of(m);
        if (!m->entry) {
            QZC_LOG("Could not find entry for %s\n", m->name.c_str());
            internalError();
        }
        // A member without versions is content with the entry of its name, whatever that entry's
        // version.
        if (!m->versions) continue;
        // The versions of a member are alternatives: one that fits is enough, and each that fits
        // keeps the entry as its satisfier.
        bool any = false;
        for (VersionReq* v = m->versions; v; v = v->next) {
            if (cid_satisfies(m->entry->cid, v->text)) {
                v->satisfier = m->entry;
                any = true;
            }
        }
        if (any) continue;
        if (isNot(m->name)) {
            QZC_LOG("Looking for undefined NOT name '%s' in Dictionary.\n", m->name.c_str());
            internalError();
        }
        // No version fits, so the member moves to the undefined place-holder of the same name, and
        // a solution holding it gets code 5, or 6 with a conflict. Place-holders are appended
        // after the real entries, so the search can begin at the member's own entry.
        FilesetEntry* start = Dictionary;
        for (FilesetEntry* e = Dictionary; e; e = e->next)
            if (e == m->entry) start = e;
        FilesetEntry* holder = nullptr;
        for (FilesetEntry* e = start; e && !holder; e = e->next)
            if (e->name == m->name && !e->defined) holder = e;
        if (!holder) {
            QZC_LOG("No undefined '%s' found in Dictionary.\n", m->name.c_str());
            internalError();
        }
        QZC_LOG("    -- requirement on %s unsatisfied --\n", m->entry->name.c_str());
        m->entry = holder;
    }
}

// Keeps in the dictionary what Solve can reach, adds the place-holders, and only then attaches the
// requirements: attach ends in internalError when an entry or a needed place-holder is missing.
void completeDictionary() {
    QZC_LOG("Incomplete Dictionary is:\n\n");
    logDictionary();
    QZC_LOG("\n");
    QZC_LOG("Completing internal Dictionary ...\n");
    {
        MarkScope marking;
        QZC_LOG("Ensuring all referenced filesets are in Dictionary ...\n");
        // work grows at its end while the loop below runs through it. Only unmarked members are
        // added, and they are marked at once, so filesets that require each other do not keep the
        // loop going.
        SetMember* work = copySet(Solve);
        markSet(work, 1);
        for (SetMember* m = work; m; m = m->next) {
            QZC_LOG("  Fileset '%s' ... ", m->name.c_str());
            FilesetEntry* e = entry_of(m);
            if (e && e->checked) {
                QZC_LOG("found.\n");
            } else {
                if (e)
                    QZC_LOG("found.  Checking %s ...\n", m->name.c_str());
                else
                    QZC_LOG("not found.  Defining %s ...\n", m->name.c_str());
                e = define_entry(m->name);
            }
            // An entry defined just now was not there when its set was marked; without the mark
            // the removal below would take it out.
            e->marked = 1;
            m->entry = e;
            // Every alternative is followed, because expand_set later goes through all of them.
            for (SetList* alt = e->requirements; alt; alt = alt->next) {
                SetMember* more = unmarkedMembers(alt->set);
                markSet(more, 1);
                appendMember(work, more);
            }
        }
        QZC_LOG("All referenced filesets in Dictionary.\n");
        QZC_LOG("Removing unreferenced filesets from Dictionary ...\n");
        removeMarkedEntries(0);
        QZC_LOG("All unreferenced filesets removed.\n");
        markSet(work, 0);
        freeSet(work);
    }
    QZC_LOG("Making place-holders for unsatisfiable requirements ...\n");
    // The end is noted before anything is appended, so the loop covers the entries that were there
    // and not the place-holders it adds.
    FilesetEntry* last = DictionaryLast;
    for (FilesetEntry* e = Dictionary; e; e = e->next) {
        if (e->defined && !e->name.empty()) {
            QZC_LOG("  Place-holder for '%s:%s' ...\n", e->name.c_str(), e->cid.c_str());
            FilesetEntry* holder = newEntry(e->name);
            // Conflicts are found through basedOn and not by name, so this ties the place-holder
            // to its fileset.
            holder->basedOn = e;
            appendEntry(holder);
        }
        if (e == last) break;
    }
    QZC_LOG("All place-holders added.\n");
    QZC_LOG("Attaching reqs and versions to satisfying entries ...\n");
    for (FilesetEntry* e = Dictionary; e; e = e->next) {
        QZC_LOG("  Attaching %s reqs ...\n", e->name.c_str());
        for (SetList* alt = e->requirements; alt; alt = alt->next) attach(alt->set);
    }
    QZC_LOG("All reqs and versions attached.\n");
    // evaluate_solution reads listed to tell the proposed filesets from those that came in by a
    // requirement or from the system.
    for (SetMember* m = Proposed; m; m = m->next)
        if (FilesetEntry* e = entry_of(m)) e->listed = 1;
    QZC_LOG("Internal Dictionary completed.\n\n");
    QZC_LOG("Completed Dictionary is:\n\n");
    logDictionary();
    QZC_LOG("\n");
}

// ---- solving ----

SetList* expand_set(const SetMember* context, const SetMember* set);

// Makes a list of one way. With null that way adds nothing, which is not the same as a list
// without ways: expand_set starts from it, and expand_member returns it for a member already in
// the context.
SetList* single(SetMember* set) {
    SetList* l = nullptr;
    appendSet(l, set);
    return l;
}

// Lists the ways of having m with all it requires. context holds the members on the path down to
// m; when m is among them, its requirements are already being expanded and it adds nothing. With A
// requiring B and B requiring A, the inner A gives the empty way, B gives {B}, and A gives {A, B}.
SetList* expand_member(const SetMember* context, const SetMember* m) {
    if (member_node_t(m, context)) return single(nullptr);
    if (!m->entry->requirements) return single(copyMember(m));
    SetMember* self = copyMember(m);
    SetMember* newContext = union_set(self, context);
    SetList* all = nullptr;
    // The alternatives are joined end to end, since one of them is enough. If A requires either B
    // or both C and D, and these require nothing, the ways are {A, B} and {A, C, D}.
    for (SetList* alt = m->entry->requirements; alt; alt = alt->next) {
        SetList* ways = expand_set(newContext, alt->set);
        SetList** tail = &all;
        while (*tail) tail = &(*tail)->next;
        *tail = ways;
    }
    // self belongs to head from here on and is released with it; newContext is released on its
    // own.
    SetList* head = single(self);
    SetList* result = cross_union(head, all);
    freeList(head);
    freeList(all);
    freeSet(newContext);
    return result;
}

// Every member of the set must be met, so the ways multiply: members with 2 and 3 ways give up to
// 6. All are expanded against the same context and do not see each other's choices. An empty set
// gives the one empty way.
SetList* expand_set(const SetMember* context, const SetMember* set) {
    SetList* list = single(nullptr);
    for (const SetMember* m = set; m; m = m->next) {
        SetList* ways = expand_member(context, m);
        SetList* next = cross_union(list, ways);
        freeList(list);
        freeList(ways);
        list = next;
    }
    return list;
}

// Counts the members of a solution and derives its code from the counts. It reads each member's
// entry and that entry's base, so the dictionary must be complete.
void evaluate_solution(Solution* s) {
    {
        MarkScope marking;
        const SetMember* set = s->set ? s->set->set : nullptr;
        for (const SetMember* m = set; m; m = m->next) {
            FilesetEntry* e = entry_of(m);
            FilesetEntry* b = e->basedOn;
            s->totals.count++;
            if (isNot(e->name)) {
                s->notCounts.count++;
                if (e->installed) s->notCounts.installed++;
                if (e->defined) s->notCounts.defined++;
            }
            // Members that share a base contradict each other. The first marks the base and each
            // later one is a conflict, so three on one base count 2.
            if (b->marked)
                s->conflicts++;
            else
                b->marked = 1;
            SolutionCounts& g = e->listed ? s->listedCounts : s->unlistedCounts;
            g.count++;
            if (e->defined) {
                g.defined++;
                s->totals.defined++;
            }
            if (e->installed) {
                g.installed++;
                s->totals.installed++;
                if (!e->defined) fatal("%s installed but not defined.\n", e->name.c_str());
            }
        }
        // A mark left here would make the next solution's first member on that base look like a
        // conflict.
        markBases(set, 0);
    }
    // The first test that holds decides. Code 2 is tried before 3 and means that everything not
    // installed was listed. With 3 members, 2 of them installed, and 2 listed, 1 of them
    // installed, 3-2 equals 2-1 and the code is 2. Were both listed ones installed, 1 against 0
    // would give 3.
    const SolutionCounts& t = s->totals;
    if (!s->set || s->conflicts > 0)
        s->code = 6;
    else if (t.defined < t.count)
        s->code = 5;
    else if (s->notCounts.installed < s->notCounts.count)
        s->code = 4;
    else if (t.installed < t.count &&
             t.count - t.installed == s->listedCounts.count - s->listedCounts.installed)
        s->code = 2;
    else if (t.installed < t.count)
        s->code = 3;
    else if (s->unlistedCounts.count > 0)
        s->code = 1;
    else
        s->code = 0;
}

void logCounts(const SolutionCounts& c) { QZC_LOG("Count %d, Defined %d, Installed %d", c.count, c.defined, c.installed); }

void logSolution(const Solution* s) {
    QZC_LOG("Solution:  ");
    if (!s) {
        QZC_LOG("*** NULL ***");
    } else {
        QZC_LOG("Code %d, Conflict %d\n", s->code, s->conflicts);
        QZC_LOG("   Totals:      ");
        logCounts(s->totals);
        QZC_LOG("\n     Listed:    ");
        logCounts(s->listedCounts);
        QZC_LOG("\n     Installed:  ");
        logCounts(s->unlistedCounts);
        QZC_LOG("\n     Not:       ");
        logCounts(s->notCounts);
        QZC_LOG("\n");
        logSetList(s->set);
    }
    QZC_LOG("\n");
}

// The lowest code wins, and among equals the first one found: codes 3, 1, 1 give the second
// solution. Nothing is better than 0, so the search ends there. Null only when there are no
// solutions.
Solution* best_solution() {
    Solution* best = nullptr;
    for (Solution* s = Solutions; s; s = s->next) {
        if (!best || s->code < best->code) best = s;
        if (best->code == 0) break;
    }
    return best;
}

// ---- output ----

void write_solution_files() {
    FILE* both = O.Both.empty() ? nullptr : openForWriting(O.Both);
    FILE* installed = O.Installed.empty() ? nullptr : openForWriting(O.Installed);
    FILE* undefined = O.Undefined.empty() ? nullptr : openForWriting(O.Undefined);
    FILE* uninstalled = O.Uninstalled.empty() ? nullptr : openForWriting(O.Uninstalled);
    QZC_LOG("===========  Content of Solution Files:  ===========\n");
    for (const SetMember* m = BestSolution->set->set; m; m = m->next) {
        // These files name filesets to have; a NOT name shows up only in the report.
        if (isNot(m->name)) continue;
        const FilesetEntry* e = entry_of(m);
        const char* label;
        FILE* f;
        // The tests run in this order and each name gets one label. An installed fileset whose cid
        // equals otherVersion goes to the -b file when there is one, and otherwise counts as
        // Installed.
        if (!e->defined) {
            label = "Undefined";
            f = undefined;
        } else if (!e->installed) {
            label = "Uninstalled";
            f = uninstalled;
        } else if (!O.Both.empty() && e->cid == e->otherVersion) {
            label = "Both";
            f = both;
        } else {
            label = "Installed";
            f = installed;
        }
        QZC_LOG("%12s:  ", label);
        log_message(f, "%s\n", m->name.c_str());
    }
    QZC_LOG("=============  End of Solution Files:  =============\n");
    for (FILE* f : {both, installed, undefined, uninstalled})
        if (f) fclose(f);
}

void reportSolution(FILE* r, const Solution* s, int number) {
    log_message(r, "SOLUTION %d %s:\n", number, qzic_msg(1, Codes[s->code].explainNumber, Codes[s->code].explain));
    MarkScope marking;
    for (const SetMember* m = s->set->set; m; m = m->next) {
        const FilesetEntry* e = entry_of(m);
        // Asked before this member marks its own base below, so the first of two members on a base
        // gets blanks and the second the conflict sign.
        log_message(r, "%s", e->basedOn->marked ? "** Conflict ** " : "               ");
        std::string label;
        if (isNot(e->name)) {
            // From here on e is the fileset the NOT name is about, and the name, version and mark
            // below are taken from it.
            e = e->basedOn;
            label = e->installed ? "Remove from system:" : "Don't Install:";
        } else if (e->installed) {
            label = "Already Installed:";
        } else if (e->defined) {
            label = "Install from " + O.Product;
        } else {
            label = "Install from unknown source:";
        }
        log_message(r, "%-30s %s", label.c_str(), e->name.c_str());
        if (e->defined) {
            log_message(r, " version %s\n", e->cid.c_str());
        } else if (m->versions) {
            log_message(r, " version ");
            // Versions 1.0 and 2.0 come out as "1.0, or 2.0." and end the line.
            for (const VersionReq* v = m->versions; v; v = v->next)
                log_message(r, v->next ? "%s, or " : "%s.\n", v->text.c_str());
        } else {
            log_message(r, "\n");
        }
        e->basedOn->marked = 1;
    }
    log_message(r, "\n");
    markBases(s->set->set, 0);
    // For a NOT member the loop above moved e one step and so marked the base of its base. That
    // mark is cleared here, or it could show as a conflict in the next solution.
    for (const SetMember* m = s->set->set; m; m = m->next) {
        const FilesetEntry* e = entry_of(m);
        if (isNot(e->name)) e->basedOn->basedOn->marked = 0;
    }
}

void write_report() {
    QZC_LOG("============  Content of Report File:   ============\n");
    FILE* r = O.Report.empty() ? nullptr : openForWriting(O.Report);
    if (!Solutions || !BestSolution || BestSolution->code > 6) {
        log_message(r, "No solutions found.\n");
        internalError();
    }
    const CodeText& intro = Codes[BestSolution->code];
    log_message(r, "%s\n\n", qzic_msg(1, intro.introNumber, intro.intro));
    int number = 1;
    // Without -v only the best code is printed. With -v the loop goes on through 6: a best code of
    // 3 prints 3, 4, 5 and 6. The solution numbers run on from one code to the next.
    for (int code = BestSolution->code;; ++code) {
        for (const Solution* s = Solutions; s; s = s->next)
            if (s->code == code) reportSolution(r, s, number++);
        if (!O.Verbose || code > 5) break;
    }
    QZC_LOG("==============  End of Report File:   ==============\n");
    if (r) fclose(r);
}

// A command line qzcomplete cannot read: the reason, then the usage.
[[noreturn]] void commandLineError(const char* reason) {
    // The 255 handed on below lies outside 0 to 6, the codes a solution can have.
    fprintf(stderr, "qzcomplete:  %s\n", reason);
    qzUsageExit(255, "%s",
                "usage: qzcomplete -f fileset|-l list|-s [-p|-P product] [-R root/]\n"
                "                  [-a|-b|-c|-u file] [-m report] [-v] [-h|-H] [-D] [-T]\n");
}

}  // namespace

int main(int argc, char** argv) {
    setlocale(LC_ALL, "");
    Settings& S = settings();
    int c;
    opterr = 0;
    while ((c = getopt(argc, argv, "DThHp:P:R:f:l:sa:b:c:u:m:v")) != -1) {
        switch (c) {
            case 'D': S.DevelopMode = 1; break;
            case 'T': S.NoTerminate = 1; break;
            case 'h': S.Arbitrate = 1; break;
            case 'H': S.Arbitrate = 2; break;
            case 'p': O.Product = optarg; break;
            case 'P': O.Product = optarg; O.UseUnlistedProduct = 1; break;
            case 'R': S.RootDir = optarg; break;
            case 'f': O.Fileset = optarg; break;
            case 'l': O.List = optarg; break;
            case 's': O.SystemWide = 1; break;
            case 'a': O.Installed = optarg; break;
            case 'b': O.Both = optarg; break;
            case 'c': O.Uninstalled = optarg; break;
            case 'u': O.Undefined = optarg; break;
            case 'm': O.Report = optarg; break;
            case 'v': O.Verbose = 1; break;
            default: commandLineError("unknown argument");
        }
    }
    if (optind < argc) commandLineError("extra arguments");
    // -s may stand alone or go with either -f or -l; those two exclude each other.
    if (O.Fileset.empty() && O.List.empty() && !O.SystemWide) commandLineError("-f, -l or -s must be specified.");
    if (!O.Fileset.empty() && !O.List.empty()) commandLineError("-f may not be used with -l");
    if (!qzinstall::rootOk(S.RootDir)) commandLineError("-R path must begin and end with '/'");

    QZC_LOG("***  QZCOMPLETE LOG: ***\n");
    QZC_LOG("%s\n", What);
    QZC_LOG("Command Line: ");
    for (int i = 0; i < argc; ++i) QZC_LOG("%s ", argv[i]);
    QZC_LOG("\n\n");
    QZC_LOG("Locations / Behaviours:\n");
    QZC_LOG("  RootDir=%s\n", S.RootDir.c_str());
    QZC_LOG("  DevelopMode=%d\n", S.DevelopMode);
    QZC_LOG("  NoTerminate=%d\n", S.NoTerminate);
    QZC_LOG("  SystemWide=%d\n", O.SystemWide);
    QZC_LOG("  UseUnlistedProduct=%d\n", O.UseUnlistedProduct);
    QZC_LOG("  Arbitrate=%d\n", S.Arbitrate);
    QZC_LOG("  Verbose=%d\n", O.Verbose);
    QZC_LOG("Input information and files:\n");
    QZC_LOG("  Fileset=%s\n", O.Fileset.c_str());
    QZC_LOG("  List=%s\n", O.List.c_str());
    QZC_LOG("  Product=%s\n", O.Product.c_str());
    QZC_LOG("Output information and files:\n");
    QZC_LOG("  Both=%s\n", O.Both.c_str());
    QZC_LOG("  Installed=%s\n", O.Installed.c_str());
    QZC_LOG("  Report=%s\n", O.Report.c_str());
    QZC_LOG("  Undefined=%s\n", O.Undefined.c_str());
    QZC_LOG("  Uninstalled=%s\n", O.Uninstalled.c_str());
    QZC_LOG("\n");
    logLegend();
    QZC_LOG("\n");

    if (!O.Product.empty()) {
        QZC_LOG("Reading product definitions into Dictionary ...\n");
        for (FilesetEntry* e = read_index(qzinstall::productIndex(S.RootDir, O.Product), nullptr, 0); e;) {
            // Taken first, because appendEntry links e into the dictionary, which is chained
            // through the same field.
            FilesetEntry* next = e->next;
            appendEntry(e);
            e = next;
        }
        QZC_LOG("Product definitions read.\n");
        QZC_LOG("Product Dictionary is:\n\n");
        logDictionary();
        QZC_LOG("\n");
    }
    if (!O.Fileset.empty())
        appendMember(Proposed, newMember(O.Fileset));
    else if (!O.List.empty())
        readList();
    QZC_LOG("Proposed Set is:\n");
    logSet(Proposed);
    QZC_LOG("\n\n");
    // Done before scanSystem, while the dictionary holds only the product's entries. With -P it is
    // skipped, and unlisted filesets that are installed keep the product's definition.
    if (!O.UseUnlistedProduct) prune();
    if (O.SystemWide) scanSystem();
    QZC_LOG("System Set is:\n");
    logSet(System);
    QZC_LOG("\n\n");
    Solve = union_set(Proposed, System);
    QZC_LOG("Solve Set (before Dictionary completed) is:\n");
    logSet(Solve);
    QZC_LOG("\n\n");
    // A list of nothing but comment lines, without -s, ends here.
    if (!Solve) commandError("Empty list of filesets.");
    completeDictionary();
    QZC_LOG("Solve Set (after Dictionary completed) is:\n");
    logSet(Solve);
    QZC_LOG("\n\n");
    // completeDictionary looked filesets up on a copy of Solve and attached only the requirements.
    // The members of Solve itself get their entries here, and expand_member cannot work without
    // them.
    attach(Solve);
    QZC_LOG("Solve Set (with versions) is:\n");
    logSet(Solve);
    QZC_LOG("\n\n");

    QZC_LOG("Solving ...\n");
    solnSolve = expand_set(nullptr, Solve);
    QZC_LOG("Solutions are:\n");
    logSetList(solnSolve);
    QZC_LOG("\n");
    Solution** tail = &Solutions;
    // Each way is cut from the list, so that it is evaluated and logged as one set and not with
    // all that follow. Adding at the tail keeps the order found, which settles ties in
    // best_solution and the numbers in the report.
    while (solnSolve) {
        SetList* node = solnSolve;
        solnSolve = node->next;
        node->next = nullptr;
        Solution* s = new Solution;
        s->set = node;
        evaluate_solution(s);
        *tail = s;
        tail = &s->next;
    }
    QZC_LOG("\nGenerated solutions are:\n\n");
    for (const Solution* s = Solutions; s; s = s->next) logSolution(s);

    BestSolution = best_solution();
    if (!BestSolution) {
        QZC_LOG("No best solution found.\n");
        internalError();
    }
    QZC_LOG("\nBest solution is:\n\n");
    logSolution(BestSolution);
    QZC_LOG("\n");
    // The exit code is the best solution's code, so 0 means that everything needed was listed and
    // is installed.
    ExitCode = BestSolution->code;
    QZC_LOG("*** Exit Code is %d\n", ExitCode);
    write_solution_files();
    QZC_LOG("\n");
    write_report();
    endRun(ExitCode);
}
