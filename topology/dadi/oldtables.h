// The tables file of an older dadi (gtm_tables.sqlite: one row a table row,
// its entry encoded as the wire encodes it), read into the model once.
#pragma once

#include <string>

// Applies every row of the file to the model as a creation: the objects
// first, then the rows of lists and relations that name them, so that
// nothing an object row says is taken for a change of an object some list
// made first. The file is opened read-only and never written. The rows
// applied, or -1 with *why.
long importOldTables(const std::string& path, std::string* why);
