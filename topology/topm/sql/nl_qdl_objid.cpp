// Moving an object's coupling or containment to another object of a class.
// The ids put into the conditions are decimal object ids and class ids read
// from classtable, never outside text.
//
// Object id 0 stands for "none": an interface without a segment or network,
// a segment without a network. Such a relation has no row at all (a row
// naming 0 would collide with the table's key for an interface that has
// neither), so moving to 0 deletes the rows of that class and moving from
// none to a stored object inserts them; moving between two objects updates
// the rows in place.
#include <cstdio>
#include <cstring>

#include "sql_internal.h"

static const char kTag[] = "sql/nl_qdl_objid";

namespace {

bool isNone(const char* id) { return !id || !id[0] || !strcmp(id, "0"); }

// Whether a retrieve with that condition finds a row; false with *failed set
// after a framework exception.
bool anyRow(TopoHandle th, int line, const char* table, const char* column, const char* condition, bool* failed) {
    SqlRows rows;
    SqlCol want[] = {textCol(column, nullptr)};
    if (!sqlRetrieve(th, line, kTag, table, want, 1, condition, &rows)) {
        *failed = true;
        return false;
    }
    return rows.count() > 0;
}

// Whether partner is stored as an object of the class: only then can a new
// relation with it be read back.
bool isStoredOfClass(TopoHandle th, const char* partner, const char* classid, bool* failed) {
    char condition[128];
    dbTracef(__LINE__, kTag, "SELECT classid FROM objecttable : objid = %s", partner);
    snprintf(condition, sizeof condition, "( objid = '%s' ) AND ( classid = '%s' )", partner, classid);
    return anyRow(th, __LINE__, "objecttable", "classid", condition, failed);
}

int fail(TopoHandle th, int line) {
    failLevel(th, kTag, line);
    return -1;
}

}  // namespace

extern "C" int repointCoupling(TopoHandle th, const char* objid, const char* partner, const char* classid) {
    char side1[512], side2[512];
    snprintf(side1, sizeof side1,
             "( objid1 = '%s' ) AND ( EXISTS ( SELECT *              FROM objecttable              WHERE ( "
             "coupledwith.objid2 = objecttable.objid ) AND              ( objecttable.classid = '%s' ) ) )",
             objid, classid);
    snprintf(side2, sizeof side2,
             "( objid2 = '%s' ) AND ( EXISTS ( SELECT *              FROM objecttable              WHERE ( "
             "coupledwith.objid1 = objecttable.objid ) AND              ( objecttable.classid = '%s' ) ) )",
             objid, classid);
    beginLevel(kTag, __LINE__);
    if (isNone(partner)) {
        dbTracef(__LINE__, kTag, "DELETE FROM coupledwith : objid1 = %s", objid);
        if (!sqlDelete(th, __LINE__, kTag, "coupledwith", side1)) return fail(th, __LINE__);
        dbTracef(__LINE__, kTag, "DELETE FROM coupledwith : objid2 = %s", objid);
        if (!sqlDelete(th, __LINE__, kTag, "coupledwith", side2)) return fail(th, __LINE__);
        return endLevel(th, kTag, __LINE__) ? 0 : -1;
    }
    bool failed = false;
    dbTracef(__LINE__, kTag, "SELECT objid2 FROM coupledwith : objid1 = %s", objid);
    const bool coupled = anyRow(th, __LINE__, "coupledwith", "objid2", side1, &failed);
    if (failed) return fail(th, __LINE__);
    if (!coupled) {
        const bool stored = isStoredOfClass(th, partner, classid, &failed);
        if (failed) return fail(th, __LINE__);
        if (stored) {
            dbTracef(__LINE__, kTag, "INSERT INTO coupledwith : objid1 = %s objid2 = %s", objid, partner);
            SqlCol there[] = {textCol("objid1", objid), textCol("objid2", partner)};
            if (!sqlInsert(th, __LINE__, kTag, "coupledwith", there, 2)) return fail(th, __LINE__);
            dbTracef(__LINE__, kTag, "INSERT INTO coupledwith : objid2 = %s objid1 = %s", objid, partner);
            SqlCol back[] = {textCol("objid1", partner), textCol("objid2", objid)};
            if (!sqlInsert(th, __LINE__, kTag, "coupledwith", back, 2)) return fail(th, __LINE__);
        }
        return endLevel(th, kTag, __LINE__) ? 0 : -1;
    }
    dbTracef(__LINE__, kTag, "UPDATE objid2 in coupledwith : objid1 = %s", objid);
    SqlCol c2[] = {textCol("objid2", partner)};
    if (!sqlUpdate(th, __LINE__, kTag, "coupledwith", c2, 1, side1)) return fail(th, __LINE__);
    dbTracef(__LINE__, kTag, "UPDATE objid1 in coupledwith :  objid2 = %s", objid);
    SqlCol c1[] = {textCol("objid1", partner)};
    if (!sqlUpdate(th, __LINE__, kTag, "coupledwith", c1, 1, side2)) return fail(th, __LINE__);
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

extern "C" int repointContainer(TopoHandle th, const char* contained, const char* container, const char* classid) {
    char condition[512];
    snprintf(condition, sizeof condition,
             "( memberof.containedobjid = '%s' ) AND ( EXISTS ( SELECT *              FROM objecttable          "
             "    WHERE ( memberof.containerobjid = objecttable.objid )              AND ( objecttable.classid = "
             "'%s' ) ) )",
             contained, classid);
    beginLevel(kTag, __LINE__);
    if (isNone(container)) {
        dbTracef(__LINE__, kTag, "DELETE FROM memberof : containedobjid = %s", contained);
        if (!sqlDelete(th, __LINE__, kTag, "memberof", condition)) return fail(th, __LINE__);
        return endLevel(th, kTag, __LINE__) ? 0 : -1;
    }
    bool failed = false;
    dbTracef(__LINE__, kTag, "SELECT containerobjid FROM memberof : containedobjid = %s", contained);
    const bool member = anyRow(th, __LINE__, "memberof", "containerobjid", condition, &failed);
    if (failed) return fail(th, __LINE__);
    if (!member) {
        const bool stored = isStoredOfClass(th, container, classid, &failed);
        if (failed) return fail(th, __LINE__);
        if (stored) {
            dbTracef(__LINE__, kTag, "INSERT INTO memberof : containedobjid = %s", contained);
            SqlCol mem[] = {textCol("containedobjid", contained), textCol("containerobjid", container)};
            if (!sqlInsert(th, __LINE__, kTag, "memberof", mem, 2)) return fail(th, __LINE__);
        }
        return endLevel(th, kTag, __LINE__) ? 0 : -1;
    }
    dbTracef(__LINE__, kTag, "UPDATE containerobjid in memberof : containedobjid = %s", contained);
    SqlCol c[] = {textCol("containerobjid", container)};
    if (!sqlUpdate(th, __LINE__, kTag, "memberof", c, 1, condition)) return fail(th, __LINE__);
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}
