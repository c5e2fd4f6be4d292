// One connection's bytes, whatever they are, read through the connection's
// buffer and served by the map's request message functions with a map open:
// a read-write map of the real map model over the real object and map
// databases, as the map requests' own tests stage it. Each input gets a
// fresh map (the last one is deleted from the map database), whose creation
// time is kMapCreationTime so that the seeds' map records name it. Shared
// by the corpus replay and the fuzz target.
//
// It makes the object database and a private /etc/group: it runs only in
// the test isolation (QZ_ISOLATED set), and ends the process otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mapreqfuzz {

const long kMapCreationTime = 1718100000;
const char kMapName[] = "requests";

// Sets up the stage once per process; the driver's signal handlers stay.
void prepare();
// The number of requests served before the connection ended.
int serve(const uint8_t* data, size_t size);

}  // namespace mapreqfuzz
