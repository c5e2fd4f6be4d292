// The text forms of the map library's records as Java clients read and write
// them. Writers give the record's text; readers build the library's own
// malloc records from a request text (released with the library's calls).
//
// Counts read from a request never reach beyond what the text can hold: a
// list gets at most one entry more than the bytes left to read, so a small
// request cannot make the server allocate without bound.
#pragma once

#include <string>
#include <vector>

#include "qzwapi.h"
#include "wire.h"

namespace jqzw {

// ---- writers ---------------------------------------------------------------------

std::string mapInfoText(const QZwMapInfo& m);
std::string submapInfoText(const QZwSubmapInfo& s);
std::string objectInfoText(const QZwObjectInfo& o);
std::string positionText(const QZwSymbolPosition& p);
// Its last field is the status the symbol shows: for a symbol that is its
// own status source the object's statuses before it do not tell it.
std::string symbolInfoText(const QZwSymbolInfo& s);
std::string symbolTypeListText(const QZwSymbolTypeList& l);
std::string fieldInfoText(const QZwFieldInfo& f);
std::string enumNamesText(const QZwEnumConstants& e);
// Empty for a null value (the caller tells that case apart).
std::string fieldValueText(QZwFieldValue* v);
std::string fieldBindListText(const QZwFieldBindList* l);
std::string symbolListText(const QZwSymbolList* l);
std::string objectListText(const QZwObjectList* l);
std::string submapListText(const QZwSubmapList* l);
std::string objectIdListText(const QZwObjectIdList* l);
std::string symbolVerifyListText(const QZwSymbolVerifyList* l);

// The chunks of a field-definition list: none much beyond 921 characters,
// only the first with the count.
std::vector<std::string> fieldListChunks(const QZwFieldList& l);

// ---- replies built from them --------------------------------------------------------

std::string fieldValueReply(QZwFieldValue* v);
std::string fieldBindListReply(const QZwFieldBindList* l);
std::string symbolListReply(const QZwSymbolList* l);
std::string submapListReply(const QZwSubmapList* l);
std::string objectIdListReply(const QZwObjectIdList* l);

// ---- readers -------------------------------------------------------------------------

// "name p c l r"; "null" gives null. Released with QZwFreeMapInfo.
QZwMapInfo* readMapInfo(const std::string& text);
QZwSymbolPosition readPosition(Tokens& t);
// field_type, is_list, then the count and entries or one value.
QZwFieldValue* readFieldValue(Tokens& t);
// field_id, then a field value; the binding's storage is the caller's.
void readFieldBinding(Tokens& t, QZwFieldBinding* into);
QZwFieldBinding* readFieldBindingNew(Tokens& t);
QZwFieldBindList* readFieldBindList(Tokens& t);
QZwEnumConstants* readEnumNames(Tokens& t);
QZwFieldIdList* readFieldIdList(Tokens& t);
QZwSymbolIdList* readSymbolIdList(Tokens& t);
QZwObjectIdList* readObjectIdList(Tokens& t);
QZwObjectStatusList* readObjectStatusList(Tokens& t);
QZwSymbolStatusList* readSymbolStatusList(Tokens& t);
void readSymbolCreateInfo(Tokens& t, QZwSymbolCreateInfo* into);
// The count, then that many creation records.
QZwSymbolCreateList* readSymbolCreateList(Tokens& t);

// A count read from a request, bounded by what is left to read.
int boundedCount(int count, const Tokens& t);
char* dupText(const std::string& s);

}  // namespace jqzw
