// Sample entries of every table and name binding for the entry console's
// tests: each valid integer attribute holds 100 + its slot, each valid
// string a text naming its table and slot, each class-type attribute the
// entry's binding; one attribute of each row is left invalid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "zrotentry.h"

namespace gtmtest {

struct Sample {
    std::string name;  // for the golden file and the failure text
    std::unique_ptr<Entry> entry;
};

// Entries of tables 1 to 14, with the bindings 2 to 7 that the connection
// tables take, in create, delete, AVC and status notifications.
std::vector<Sample> sampleEntries();

// The manual constructor's input for an entry: the header, the class for
// tables 3 to 6, then each attribute in slot order.
std::string constructorInput(Entry& e);

}  // namespace gtmtest
