// The reader's line of one record: what ntl_reader writes for each record it
// drains, and what its fuzz target reads.
#pragma once

#include <string>

namespace ntlreader {

// The station's catalogues, where its installation puts them; only root
// writes there.
constexpr const char* kCatalogueDir = "/usr/QZ/nls";

// The line (ending in a newline) of the record rec of nbytes bytes, header
// included; nbytes is at least the header's size.
std::string recordLine(const char* rec, int nbytes);

// The text of message num of set in the station's catalogue called name, or
// null: a record names its catalogue, and the reader, root, opens nothing but
// a catalogue of the station's by that name.
const char* catalogueText(const char* name, int set, int num);

}  // namespace ntlreader
