// The pieces every reply builder of the get answers is made of.
#pragma once

#include "gtmmodel.h"
#include "zrotentry.h"

namespace replyparts {

// A new reply with the request's header; null after the report.
Entry* newReply(const Entry& request, const char* place);
// The reply list holding one reply, or null with the reply disposed of.
EntryLst* single(Entry* reply, const char* place);
// A new object of the reply sharing a list element's bytes; false when
// none could be made (the field is left out).
bool share(const OctetString& from, OctetString*& field, attributeBitmap bit, attributeBitmap& mask);
// The element's label and icon, when it holds their bytes, as new objects
// of the reply sharing them; false when one could not be made (that field
// left out).
bool shareTexts(const IndexElement& el, OctetString*& label, attributeBitmap labelBit, OctetString*& icon,
                attributeBitmap iconBit, attributeBitmap& mask);
// Reports the lack of memory and disposes of the reply; null.
EntryLst* outOfMemory(Entry* reply, const char* place);
// The reply appended to list: 0, or 0xE0000002 with the reply disposed of.
int appendReply(EntryLst& list, Entry* reply, const char* place);

}  // namespace replyparts
