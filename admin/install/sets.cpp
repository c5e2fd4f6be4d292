// Sets of filesets (member chains) and lists of sets: marks, membership,
// union and the cross union of two lists; and the printed forms of the log.
#include "dictionary.h"
#include "qzcrun.h"

namespace qzc {

// Handles sets as member chains in which two members are the same when they share a dictionary
// entry. The entry's mark is shared scratch state: an operation marks one set with 1, tests the
// other against the marks, then clears them to 0, so a mark left over would falsify the next
// answer. Equality is the subset test run both ways, and the cross union joins sets pairwise and
// drops repeats by equality. The log functions only read.
void markSet(const SetMember* set, int value) {
    for (const SetMember* m = set; m; m = m->next)
        if (FilesetEntry* e = entry_of(m)) e->marked = value;
}

void markBases(const SetMember* set, int value) {
    for (const SetMember* m = set; m; m = m->next)
        if (FilesetEntry* e = entry_of(m)) e->basedOn->marked = value;
}

// The new chain keeps the order of set, and a member without an entry is kept, since it has no
// mark to test. Nothing is marked here, so two unmarked members of one entry are both copied.
SetMember* unmarkedMembers(const SetMember* set) {
    SetMember* out = nullptr;
    SetMember** tail = &out;
    for (const SetMember* m = set; m; m = m->next) {
        FilesetEntry* e = entry_of(m);
        if (e && e->marked) continue;
        *tail = copyMember(m);
        tail = &(*tail)->next;
    }
    return out;
}

bool member_node_t(const SetMember* m, const SetMember* set) {
    for (const SetMember* s = set; s; s = s->next) {
        if (!s->entry) {
            QZC_LOG("member_node_t:  NULL defn in node ...\n");
            internalError();
        }
        if (s->entry == m->entry) return true;
    }
    return false;
}

// An empty a is a subset of anything. With a = {x, y} and b = {x}, x is found marked and y is not,
// so the answer is false.
bool subset_node_t(const SetMember* a, const SetMember* b) {
    MarkScope marking;
    markSet(b, 1);
    bool all = true;
    for (const SetMember* m = a; m; m = m->next) {
        if (!m->entry) {
            QZC_LOG("subset_node_t:  NULL defn in node ...\n");
            internalError();
        }
        if (!m->entry->marked) {
            all = false;
            // Leaves the loop and not the function, because the marks on b still have to be
            // cleared below.
            break;
        }
    }
    markSet(b, 0);
    return all;
}

bool equalSets(const SetMember* a, const SetMember* b) { return subset_node_t(a, b) && subset_node_t(b, a); }

bool setInList(const SetMember* set, const SetList* list) {
    for (const SetList* l = list; l; l = l->next)
        if (equalSets(set, l->set)) return true;
    return false;
}

// Each path returns a copy, also when one side is empty. {c, x} with {c, y} gives {c, x, y}, and
// the c in it is a's, with a's versions.
SetMember* union_set(const SetMember* a, const SetMember* b) {
    if (!a) return copySet(b);
    if (!b) return copySet(a);
    MarkScope marking;
    SetMember* out = copySet(a);
    markSet(out, 1);
    appendMember(out, unmarkedMembers(b));
    markSet(out, 0);
    return out;
}

// An empty list on either side gives an empty result. For {x}, {y} against {y}, {x} the unions are
// {x, y}, {x}, {y} and {y, x}; the last equals the first and is freed, which leaves three.
SetList* cross_union(const SetList* l1, const SetList* l2) {
    if (!l1 || !l2) return nullptr;
    SetList* out = nullptr;
    for (const SetList* x = l1; x; x = x->next) {
        for (const SetList* y = l2; y; y = y->next) {
            SetMember* u = union_set(x->set, y->set);
            if (setInList(u, out))
                freeSet(u);
            else
                appendSet(out, u);
        }
    }
    return out;
}

void logVersions(const VersionReq* v) {
    if (!v) {
        QZC_LOG("(*)");
        return;
    }
    QZC_LOG("(");
    for (; v; v = v->next) {
        QZC_LOG("%s", v->text.c_str());
        if (v->satisfier)
            QZC_LOG("<%s:%s>", v->satisfier->name.c_str(), v->satisfier->cid.c_str());
        else
            QZC_LOG("<?>");
        if (v->next) QZC_LOG(",");
    }
    QZC_LOG(")");
}

void logSet(const SetMember* set) {
    if (!set) {
        QZC_LOG("{}");
        return;
    }
    QZC_LOG("{");
    for (const SetMember* m = set; m; m = m->next) {
        QZC_LOG(" %s", m->name.c_str());
        if (!m->entry)
            QZC_LOG(":@@@");
        else if (!m->entry->defined)
            QZC_LOG(":???");
        // A name that isNot accepts gets no version list, as in ~z:@@@; other members show at
        // least (*).
        if (!isNot(m->name)) logVersions(m->versions);
    }
    QZC_LOG(" }");
}

void logSetList(const SetList* list) {
    if (!list) {
        QZC_LOG("  -- empty --\n");
        return;
    }
    for (const SetList* l = list; l; l = l->next) {
        QZC_LOG("  ");
        logSet(l->set);
        QZC_LOG("\n");
    }
}

void logDictionary() {
    for (const FilesetEntry* e = Dictionary; e; e = e->next) {
        QZC_LOG("%s (%s):  ", e->name.c_str(), e->cid.c_str());
        // An entry with installed at 1 is the installed one, so its other version is the
        // product's; otherwise it is the other way round.
        if (!e->otherVersion.empty())
            QZC_LOG(e->installed == 1 ? "(version %s in product)" : "(version %s is installed)", e->otherVersion.c_str());
        if (e->basedOn != e) QZC_LOG("  (based on %s)", e->basedOn->name.c_str());
        QZC_LOG("\n");
        QZC_LOG("  Marked %d, Checked %d, Listed %d, Defined %d, Installed %d\n", e->marked, e->checked, e->listed,
                e->defined, e->installed);
        QZC_LOG("  Requirements:\n");
        logSetList(e->requirements);
        QZC_LOG("\n");
    }
}

void logLegend() {
    static const char* const lines[] = {
        "KEY to special symbols:\n", " FILESET (CID) = Dictionary entry for fileset.\n", "     () = No cid for fileset.\n",
        " { ... } = set of nodes, listed in form:\n", "     FILESET[DictPtr](ReqVersions)\n", " [DictPtr]:\n",
        "     :@@@ = node has NULL Dictionary pointer.\n", "     :??? = node's Dictionary entry is undefined.\n",
        " (ReqVersions):\n", "     (<Version> ...)\n", "     (*)    = node has an empty version list.\n", " <Version>\n",
        "     <[satisfier]:[cid]>\n", "     <?>  = version has NULL Dictionary pointer.\n"};
    for (const char* l : lines) QZC_LOG("%s", l);
}

}  // namespace qzc
