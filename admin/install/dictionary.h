// The fileset dictionary of the completion solver: one entry per fileset
// definition, place-holder or NOT form, the sets of filesets that name them,
// and the index files they are read from.
#pragma once

#include <string>

struct FilesetEntry;

struct VersionReq {
    VersionReq* next = nullptr;
    std::string text;                    // the version as written
    FilesetEntry* satisfier = nullptr;   // the entry whose cid satisfies it
};

struct SetMember {
    SetMember* next = nullptr;
    std::string name;                    // a fileset name, or "~" + name
    VersionReq* versions = nullptr;      // empty: any version
    FilesetEntry* entry = nullptr;
};

struct SetList {
    SetList* next = nullptr;
    SetMember* set = nullptr;
};

struct FilesetEntry {
    FilesetEntry* next = nullptr;
    int marked = 0;
    int checked = 0;
    std::string name;
    std::string cid;
    std::string otherVersion;
    FilesetEntry* basedOn = nullptr;
    SetList* requirements = nullptr;
    int listed = 0;
    int defined = 0;
    int installed = 0;
};

namespace qzc {

extern FilesetEntry* Dictionary;
extern FilesetEntry* DictionaryLast;

// ---- versions and names ----
int parse_cid(const std::string& text, int* major, int* minor);
bool cid_satisfies(const std::string& cid, const std::string& required);
void check_fileset_name(const char* keyword, const std::string& name, const std::string& path);

// ---- records ----
FilesetEntry* newEntry(const std::string& name);
SetMember* newMember(const std::string& name);      // entry from the dictionary as it is now
SetMember* memberFor(FilesetEntry* entry);
SetMember* copyMember(const SetMember* m);
SetMember* copySet(const SetMember* set);
SetList* copyList(const SetList* list);
void freeSet(SetMember* set);
void freeList(SetList* list);
// An entry with its requirements, and a chain of them.
void freeEntries(FilesetEntry* chain);
void appendMember(SetMember*& set, SetMember* m);
void appendSet(SetList*& list, SetMember* set);
bool isNot(const std::string& name);

// ---- the dictionary ----
FilesetEntry* find_entry(const std::string& name);
FilesetEntry* entry_of(const SetMember* m);
void appendEntry(FilesetEntry* e);
FilesetEntry* catalog_entry(FilesetEntry* n);
FilesetEntry* arbitrate_entry(FilesetEntry* p, FilesetEntry* i);
void replace_entry(FilesetEntry* e, FilesetEntry* n);
FilesetEntry* define_entry(const std::string& name);
void removeMarkedEntries(int value);
// Entries taken out of the dictionary stay valid for the rest of the run: a
// NOT entry may still name one as what it stands for.
void releaseEntry(FilesetEntry* e);

// Reads an index file into a chain of definitions (see the reader).
FilesetEntry* read_index(const std::string& path, const char* expectedName, int installedFlag);

// ---- set operations ----
void markSet(const SetMember* set, int value);
void markBases(const SetMember* set, int value);
SetMember* unmarkedMembers(const SetMember* set);
bool member_node_t(const SetMember* m, const SetMember* set);
bool subset_node_t(const SetMember* a, const SetMember* b);
bool equalSets(const SetMember* a, const SetMember* b);
bool setInList(const SetMember* set, const SetList* list);
SetMember* union_set(const SetMember* a, const SetMember* b);
SetList* cross_union(const SetList* l1, const SetList* l2);

// ---- printed forms (logged) ----
void logVersions(const VersionReq* v);
void logSet(const SetMember* set);
void logSetList(const SetList* list);
void logDictionary();
void logLegend();

}  // namespace qzc
