// All fields of one object: as HTML rows (or through an outstring) for the
// commands n and o, and as up to six tables whose markup comes from
// comma-separated format tags for the command f.
#pragma once

#include <string>
#include <vector>

#include "qzwtypes.h"

// One tag of a field format: the texts before and after its first "%s".
struct FormatTag {
    std::string begin;
    std::string end;
};

// The six tags of a format, in order tableTag, fieldTag, IDTag, NameTag,
// DataTag, ElementData; missing tags are empty, tags after the sixth are
// ignored.
enum { kTableTag, kFieldTag, kIDTag, kNameTag, kDataTag, kElementData, kTagCount };
std::vector<std::string> splitFormat(const char* format);
FormatTag splitTag(const std::string& tag);
bool tagPresent(const FormatTag& tag);
void printNonEmpty(const std::string& text);

// Commands n and o for one object.
void fieldInfo(QZwObjectId objectId, const char* outstring);

// Command f for one object: one table per character of orderString.
void fieldTables(QZwObjectId objectId, const char* orderString, const char* nameFmt, const char* enumCapFmt,
                 const char* trueCapFmt, const char* falseCapFmt, const char* locateFmt, const char* generalFmt);
