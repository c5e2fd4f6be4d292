// The lines of the editor's lists and their search.
//
// Where the search of a list for a substring finds its next item: it goes on
// after the item the previous search found while that item is still
// selected, else starts at the selected item (or the first), and wraps.
#pragma once

#include <string>
#include <vector>

// The 0-based position of the next item holding text, or -1. selected is the
// first selected position (1-based, 0 for none); lastFound the position the
// previous successful search found (in whichever list).
int nextMatch(const std::vector<std::string>& items, int selected, int lastFound, const std::string& text);

// A line of a collection list: the name padded with blanks to the longest
// name of the list, five blanks, the description and five blanks.
std::string collectionLine(const char* name, const char* desc, size_t longestName);
