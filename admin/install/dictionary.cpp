// The dictionary's records and entries: making, copying and releasing them,
// merging installed definitions into product definitions, and defining a
// fileset from the system tree.
#include "dictionary.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "layout.h"
#include "qzcrun.h"

namespace qzc {

// Head and tail of one singly linked list, both null while it is empty. The tail spares
// appendEntry a walk, so code that unlinks entries has to keep it current.
FilesetEntry* Dictionary = nullptr;
FilesetEntry* DictionaryLast = nullptr;

namespace {
// Never destroyed: the entries it holds must outlive every exit path.
std::vector<FilesetEntry*>& released() {
    static std::vector<FilesetEntry*>* r = new std::vector<FilesetEntry*>;
    return *r;
}
}  // namespace

// Returns sscanf's conversion count, which callers use as a verdict. "QZ2.3" gives 2; "QZ2" gives
// 1 with minor 0; "QZ2.3b" gives 3 and a message, yet still stores 2 and 3; "abc" gives 0 and
// stores zeros. Text that ends before its first number stores -1 in both and returns 0.
int parse_cid(const std::string& text, int* major, int* minor) {
    // A suffix is never longer than the text, so this size also holds the terminator and the
    // unbounded %s below cannot overrun it.
    std::vector<char> suffix(text.size() + 1, '\0');
    int ma = 0, mi = 0;
    int n = sscanf(text.c_str(), "QZ%d.%d%s", &ma, &mi, suffix.data());
    if (n == EOF) {
        *major = *minor = -1;
        if (!text.empty()) fprintf(stderr, "qzcomplete: Illegal value in cid '%s'.\n", text.c_str());
        return 0;
    }
    if (n == 0) {
        *major = *minor = 0;
        return 0;
    }
    if (n == 1) mi = 0;
    *major = ma;
    *minor = mi;
    if (n == 3) fprintf(stderr, "qzcomplete: Unexpected suffix '%s' in cid '%s'.\n", suffix.data(), text.c_str());
    if (ma < 0 || mi < 0) fprintf(stderr, "qzcomplete: Illegal value in cid '%s'.\n", text.c_str());
    return n;
}

// The major numbers have to be equal and the minor at least as high: QZ2.3 is met by QZ2.5 but not
// by QZ2.1 or QZ3.0. A requirement that parses to major -1 accepts every cid.
bool cid_satisfies(const std::string& cid, const std::string& required) {
    int rma, rmi, cma, cmi;
    parse_cid(required, &rma, &rmi);
    if (rma == -1) return true;
    parse_cid(cid, &cma, &cmi);
    return cma == rma && cmi >= rmi;
}

void check_fileset_name(const char* keyword, const std::string& name, const std::string& path) {
    qzinstall::NameFault f = qzinstall::checkName(name, 17);
    // The failing cases have no break because they rely on fatal not returning.
    switch (f.kind) {
        case qzinstall::NameFault::TooLong:
            fatal("Invalid %s fileset name '%s' (exceeds length %d) found in %s.\n", keyword, name.c_str(), 17,
                  path.c_str());
        case qzinstall::NameFault::Plus:
            fatal("Invalid %s fileset name '%s' (begins with '+') found in %s.\n", keyword, name.c_str(), path.c_str());
        case qzinstall::NameFault::Character:
            fatal("Invalid %s fileset name '%s' (contains character '%c') found in %s.\n", keyword, name.c_str(),
                  f.character, path.c_str());
        case qzinstall::NameFault::None: break;
    }
}

bool isNot(const std::string& name) { return !name.empty() && name[0] == '~'; }

FilesetEntry* newEntry(const std::string& name) {
    FilesetEntry* e = new FilesetEntry;
    e->name = name;
    // A new entry stands for itself; define_entry redirects this pointer for NOT entries.
    e->basedOn = e;
    return e;
}

SetMember* newMember(const std::string& name) {
    SetMember* m = new SetMember;
    m->name = name;
    m->entry = find_entry(name);
    return m;
}

SetMember* memberFor(FilesetEntry* entry) {
    SetMember* m = new SetMember;
    m->name = entry->name;
    m->entry = entry;
    return m;
}

// The version records are duplicated, so original and copy can be freed separately, but entry and
// satisfier still point at the same shared entries. The copy's next stays null.
SetMember* copyMember(const SetMember* m) {
    SetMember* c = new SetMember;
    c->name = m->name;
    c->entry = m->entry;
    VersionReq** tail = &c->versions;
    for (const VersionReq* v = m->versions; v; v = v->next) {
        VersionReq* nv = new VersionReq;
        nv->text = v->text;
        nv->satisfier = v->satisfier;
        *tail = nv;
        tail = &nv->next;
    }
    return c;
}

SetMember* copySet(const SetMember* set) {
    SetMember* out = nullptr;
    SetMember** tail = &out;
    for (const SetMember* m = set; m; m = m->next) {
        *tail = copyMember(m);
        tail = &(*tail)->next;
    }
    return out;
}

SetList* copyList(const SetList* list) {
    SetList* out = nullptr;
    for (const SetList* l = list; l; l = l->next) appendSet(out, copySet(l->set));
    return out;
}

void freeSet(SetMember* set) {
    while (set) {
        SetMember* n = set->next;
        while (set->versions) {
            VersionReq* v = set->versions->next;
            delete set->versions;
            set->versions = v;
        }
        delete set;
        set = n;
    }
}

void freeList(SetList* list) {
    while (list) {
        SetList* n = list->next;
        freeSet(list->set);
        delete list;
        list = n;
    }
}

void freeEntries(FilesetEntry* chain) {
    while (chain) {
        FilesetEntry* n = chain->next;
        freeList(chain->requirements);
        delete chain;
        chain = n;
    }
}

// m may be the head of a whole chain, which is then joined on complete, or null, which changes
// nothing. The index reader uses both.
void appendMember(SetMember*& set, SetMember* m) {
    SetMember** tail = &set;
    while (*tail) tail = &(*tail)->next;
    *tail = m;
}

// Takes ownership of set. A null set still adds a node, so a list holding one empty set differs
// from an empty list.
void appendSet(SetList*& list, SetMember* set) {
    SetList* node = new SetList;
    node->set = set;
    SetList** tail = &list;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
}

FilesetEntry* find_entry(const std::string& name) {
    for (FilesetEntry* e = Dictionary; e; e = e->next)
        if (e->name == name) return e;
    return nullptr;
}

// Falls back to a lookup by name for members made before their entry was cataloged; the result is
// not stored in the member.
FilesetEntry* entry_of(const SetMember* m) { return m->entry ? m->entry : find_entry(m->name); }

void appendEntry(FilesetEntry* e) {
    // This cuts e off from any chain it arrived in, so a caller walking such a chain has to fetch
    // next beforehand.
    e->next = nullptr;
    if (DictionaryLast)
        DictionaryLast->next = e;
    else
        Dictionary = e;
    DictionaryLast = e;
}

void releaseEntry(FilesetEntry* e) {
    e->next = nullptr;
    released().push_back(e);
}

// p wins ties. With p at QZ2.1, setting 1 picks i at QZ2.3 but keeps p against QZ3.0, since it
// never crosses a major number; setting 2 picks i in both cases. Setting 0 keeps p regardless.
FilesetEntry* arbitrate_entry(FilesetEntry* p, FilesetEntry* i) {
    int pma, pmi, ima, imi;
    parse_cid(p->cid, &pma, &pmi);
    parse_cid(i->cid, &ima, &imi);
    switch (settings().Arbitrate) {
        case 0: return p;
        case 1:
            if (pma != ima) return p;
            return pmi >= imi ? p : i;
        case 2:
            if (pma == ima) return pmi >= imi ? p : i;
            return pma > ima ? p : i;
        default:
            QZC_LOG("Unexpected Arbitrate value: %d\n", settings().Arbitrate);
            internalError();
    }
}

void replace_entry(FilesetEntry* e, FilesetEntry* n) {
    QZC_LOG("  Replacing %s (cid %s) with %s (cid %s)\n", e->name.c_str(), e->cid.c_str(), n->name.c_str(),
            n->cid.c_str());
    // Contents are exchanged instead of links, so e keeps its address: its predecessor,
    // DictionaryLast and members already pointing at e all see the new definition.
    std::swap(*e, *n);
    // A self-reference came across with its old address and has to follow its contents to the new
    // one.
    if (e->basedOn == n) e->basedOn = e;
    if (n->basedOn == e) n->basedOn = n;
    // The swap exchanged next too. What n carried has to be null, and e's real successor now sits
    // in n->next.
    if (e->next) {
        QZC_LOG("Unexpected list for replacement entry\n");
        internalError();
    }
    e->next = n->next;
    n->next = nullptr;
}

// Takes over n and returns the entry that represents its name from now on, which may not be n.
// Callers have to continue with the returned pointer.
FilesetEntry* catalog_entry(FilesetEntry* n) {
    FilesetEntry* e = find_entry(n->name);
    if (!e) {
        appendEntry(n);
        return n;
    }
    if (isNot(n->name)) {
        fprintf(stderr, "'%s' unexpectedly cataloged.\n", n->name.c_str());
        internalError();
    }
    if (e->installed) {
        fprintf(stderr, "Installed '%s' unexpectedly cataloged.\n", n->name.c_str());
        internalError();
    }
    if (!e->defined) {
        fprintf(stderr, "Undefined '%s' unexpectedly cataloged.\n", e->name.c_str());
        internalError();
    }
    if (n->installed) {
        if (!n->checked) {
            fprintf(stderr, "Installed '%s' not system checked.\n", n->name.c_str());
            internalError();
        }
        if (e->cid == n->cid) {
            e->installed = 1;
        } else if (arbitrate_entry(e, n) == n) {
            replace_entry(e, n);
        }
        // After a replacement n holds the former definition, so this records the cid that lost,
        // whichever side won.
        e->otherVersion = n->cid;
    }
    if (n->checked) e->checked = 1;
    releaseEntry(n);
    return e;
}

// Resolves a name against the system tree once; the checked flag makes later calls return the same
// entry.
FilesetEntry* define_entry(const std::string& name) {
    FilesetEntry* found = find_entry(name);
    if (found && found->checked) return found;
    FilesetEntry* n;
    if (isNot(name)) {
        FilesetEntry* base = define_entry(name.substr(1));
        n = newEntry(name);
        n->defined = 1;
        // A NOT entry counts as installed exactly when its base is not, which is why the base is
        // defined first.
        n->installed = base->installed ? 0 : 1;
        n->basedOn = base->basedOn;
        n->checked = 1;
    } else {
        std::string path = qzinstall::systemIndex(settings().RootDir, name);
        if (qzinstall::exists(path)) {
            n = read_index(path, name.c_str(), 1);
        } else {
            // Without a system index the name gets a place-holder, neither defined nor installed.
            // If the dictionary already has a definition, catalog_entry keeps that and only marks
            // it checked.
            n = newEntry(name);
            n->checked = 1;
        }
    }
    return catalog_entry(n);
}

void removeMarkedEntries(int value) {
    FilesetEntry** link = &Dictionary;
    // The tail is rebuilt during the walk as the last entry kept, and stays null if none remains.
    DictionaryLast = nullptr;
    while (*link) {
        FilesetEntry* e = *link;
        if (e->marked == value) {
            QZC_LOG("  Removing %s entry.\n", e->name.c_str());
            *link = e->next;
            // Releasing clears e->next, so the entry has to be unlinked first.
            releaseEntry(e);
        } else {
            DictionaryLast = e;
            link = &e->next;
        }
    }
}

}  // namespace qzc
