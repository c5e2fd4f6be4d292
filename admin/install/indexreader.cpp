// Reading an index file: the definitions it holds, each with its
// requirements as a list of alternative sets.
#include <cstdio>
#include <vector>

#include "dictionary.h"
#include "layout.h"
#include "qzcrun.h"

namespace qzc {

namespace {

// The reader's state for the definition being read.
struct Reader {
    std::string path;
    FilesetEntry* open = nullptr;
    SetMember* group = nullptr;    // members since the last group boundary
    SetMember* common = nullptr;   // members outside either blocks
    SetList* alternatives = nullptr;
    bool inBlock = false;
    FilesetEntry* result = nullptr;  // the definitions read, until handed out
    FILE* file = nullptr;

    // Frees whatever is still held when fatal leaves read_index by an exception, as it can with an
    // exit hook that throws. Any pointer handed on elsewhere therefore has to be nulled or
    // overwritten here.
    ~Reader() {
        freeSet(group);
        freeSet(common);
        freeList(alternatives);
        freeEntries(open);
        freeEntries(result);
        if (file) fclose(file);
    }

    void needOpen() {
        if (!open) fatal("qzcomplete:  fn: expected in %s\n", path.c_str());
    }
    // The member named by the keyword's first operand, checked.
    SetMember* member(const char* keyword, const std::vector<std::string>& t) {
        if (t.size() < 2) fatal("qzcomplete: Missing %s fileset name in %s.\n", keyword, path.c_str());
        check_fileset_name(keyword, t[1], path);
        return newMember(t[1]);
    }
    void versions(const char* keyword, SetMember* m, const std::vector<std::string>& t) {
        VersionReq** tail = &m->versions;
        for (size_t i = 2; i < t.size(); ++i) {
            int ma, mi;
            int n = parse_cid(t[i], &ma, &mi);
            // Accepts "QZ2" and "QZ2.1", but not a suffix as in "QZ2.1b". The cid keyword is
            // stricter and wants both numbers.
            if (n != 1 && n != 2) fatal("qzcomplete: Invalid %s version '%s' in %s.\n", keyword, t[i].c_str(), path.c_str());
            VersionReq* v = new VersionReq;
            v->text = t[i];
            *tail = v;
            tail = &v->next;
        }
    }
    void closeGroupAsAlternative() {
        appendSet(alternatives, group);
        group = nullptr;
    }
    // The requirements of the definition being closed.
    SetList* requirements() {
        // Members read after a closed block belong to every alternative, like those before it.
        // With a before the block, b or c inside and d after, the result is {a, d, b} and {a, d,
        // c}.
        appendMember(common, group);
        group = nullptr;
        SetList* reqs = nullptr;
        if (!alternatives) {
            // Without alternatives the list gets exactly one set, which is empty if the definition
            // named no members.
            appendSet(reqs, common);
        } else if (common) {
            for (SetList* a = alternatives; a; a = a->next) {
                // Each alternative needs its own copy of common, because the members of a->set are
                // linked onto its end.
                SetMember* s = copySet(common);
                appendMember(s, a->set);
                // The members now belong to s; clearing the pointer keeps freeList below from
                // deleting them.
                a->set = nullptr;
                appendSet(reqs, s);
            }
            freeList(alternatives);
            freeSet(common);
        } else {
            reqs = alternatives;
        }
        common = nullptr;
        alternatives = nullptr;
        return reqs;
    }
};

}  // namespace

FilesetEntry* read_index(const std::string& path, const char* expectedName, int installedFlag) {
    QZC_LOG("  Reading definition(s) in %s ...\n", path.c_str());
    Reader r;
    r.path = path;
    r.file = fopen(path.c_str(), "r");
    FILE* f = r.file;
    if (!f) fatal("qzcomplete: %s missing or unreadable.\n", path.c_str());
    // Built in place inside the Reader, so definitions already finished are freed too if a later
    // line is fatal.
    FilesetEntry*& result = r.result;
    FilesetEntry** tail = &result;
    bool completed = false;
    std::string line;
    while (qzinstall::readLine(f, &line)) {
        std::vector<std::string> t = qzinstall::tokens(line);
        // Tokens are never empty strings, so the first character can be read once t has an
        // element.
        if (t.empty() || t[0][0] == '#') continue;
        // A keyword that matches none of the branches is skipped without a message.
        const std::string& k = t[0];
        if (k == "fn") {
            if (r.open) fatal("qzcomplete:  end expected for %s in %s\n", r.open->name.c_str(), path.c_str());
            if (t.size() < 2) fatal("qzcomplete: Missing fileset name after fn: in %s.\n", path.c_str());
            check_fileset_name("fn", t[1], path);
            r.open = newEntry(t[1]);
            completed = false;
        } else if (k == "cid") {
            r.needOpen();
            if (t.size() < 2) fatal("qzcomplete: Missing version after cid: in %s.\n", path.c_str());
            int ma, mi;
            if (parse_cid(t[1], &ma, &mi) != 2)
                fatal("qzcomplete: Invalid cid: version '%s' in %s.\n", t[1].c_str(), path.c_str());
            r.open->cid = t[1];
        } else if (k == "req") {
            r.needOpen();
            SetMember* m = r.member("req", t);
            // Linked in before its versions are parsed, so that a fatal there leaves m to the
            // destructor. The opt branch keeps the same order.
            appendMember(r.group, m);
            r.versions("req", m, t);
        } else if (k == "not") {
            r.needOpen();
            SetMember* m = r.member("not", t);
            m->name = "~" + m->name;
            // newMember looked up the plain name; the NOT form is a separate dictionary entry and
            // has to be found again.
            m->entry = find_entry(m->name);
            appendMember(r.group, m);
        } else if (k == "opt") {
            r.needOpen();
            if (r.inBlock) fatal("qzcomplete: Nested opt in %s.\n", path.c_str());
            SetMember* m = r.member("opt", t);
            appendSet(r.alternatives, m);
            r.versions("opt", m, t);
            // The second alternative is the NOT form, so "opt a" yields {a} and {~a}.
            appendSet(r.alternatives, newMember("~" + m->name));
        } else if (k == "either") {
            r.needOpen();
            // What was read so far lies outside the block and has to leave group before the first
            // alternative is collected there.
            appendMember(r.common, r.group);
            r.group = nullptr;
            if (r.inBlock) fatal("qzcomplete:  Nested either found in %s\n", path.c_str());
            r.inBlock = true;
        } else if (k == "or") {
            r.closeGroupAsAlternative();
            r.inBlock = true;
        } else if (k == "end") {
            r.needOpen();
            // One keyword closes both levels: inside a block it ends the last alternative,
            // otherwise the definition. A definition with a block therefore needs two.
            if (r.inBlock) {
                r.closeGroupAsAlternative();
                r.inBlock = false;
            } else {
                FilesetEntry* e = r.open;
                e->requirements = r.requirements();
                if (e->cid.empty()) {
                    fprintf(stderr, "WARNING:  qzcomplete:  cid: expected in %s.  QZ0.0 assumed.\n", path.c_str());
                    e->cid = "QZ0.0";
                }
                if (installedFlag) e->installed = 1;
                e->defined = 1;
                *tail = e;
                tail = &e->next;
                completed = true;
                r.open = nullptr;
            }
        }
    }
    // fn clears the flag and the closing end sets it, so this catches both a file without
    // definitions and one cut off inside its last definition.
    if (!completed) fatal("qzcomplete:  unexpected end of file %s.\n", path.c_str());
    // A system index has to define exactly the fileset it was looked up for, while a product index
    // may chain several. Only the former is marked checked, which catalog_entry demands of
    // installed entries.
    if (expectedName) {
        if (!result) fatal("qzcomplete internal error:  %s does not define %s.\n", path.c_str(), expectedName);
        if (result->name != expectedName)
            fatal("qzcomplete:  %s defines %s, not %s.\n", path.c_str(), result->name.c_str(), expectedName);
        if (result->next) {
            fprintf(stderr, "qzcomplete:  %s defines multiple filesets: ", path.c_str());
            for (FilesetEntry* e = result->next; e; e = e->next) fprintf(stderr, " %s", e->name.c_str());
            fatal("\n");
        }
        result->checked = 1;
    }
    QZC_LOG("  %s read.\n", path.c_str());
    FilesetEntry* chain = result;
    // Ownership passes to the caller; otherwise the destructor would free the chain being
    // returned.
    result = nullptr;
    return chain;
}

}  // namespace qzc
