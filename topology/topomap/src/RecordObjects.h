// The object of the object database that stands for each network and node
// record of the topology on this station's map. A record's id is the id of
// its object in the object database of the station that made it; a
// topology made elsewhere (another station's tables, rows written by hand,
// loaded with qztopoconv -F) carries ids that name no object here, or
// another object. Such a record gets the object this station's own
// topology code would give it: found by its name in the kind's name field
// ("IP Hostname" for a node, "IP Network Name" for a network), made when
// there is none, so that the same name yields the same object again.
#pragma once

#include <map>
#include <set>
#include <string>

#include "qzwdb.h"
#include "topo_handle.h"
#include "topo_records.h"

class RecordObjects {
public:
    explicit RecordObjects(TopoHandle th) : th_(th) {}

    // The record's object: the one of its id when that object holds the
    // record's name in its kind's name field, else the one found or made by
    // the name; 0 for a kind other than network and node, a record without
    // a name whose id names no object, or an object the database would not
    // make.
    QZwObjectId objectOf(Obj record);

    // Forgets the records not asked for since the last call, so that what
    // is kept follows the topology and does not grow with the records it
    // lost.
    void forgetUnasked();

private:
    struct Known {
        std::string name;
        QZwObjectId object = 0;
    };
    QZwObjectId resolve(Obj record);

    TopoHandle th_;
    std::map<TopoObjectId, Known> known_;
    std::set<TopoObjectId> asked_;
};
