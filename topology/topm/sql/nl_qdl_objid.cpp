// Moving an object's coupling or containment to another object of a class.
// The ids put into the conditions are decimal object ids and class ids read
// from classtable, never outside text.
#include <cstdio>

#include "sql_internal.h"

static const char kTag[] = "sql/nl_qdl_objid";

extern "C" int repointCoupling(TopoHandle th, const char* objid, const char* partner, const char* classid) {
    char condition[512];
    beginLevel(kTag, __LINE__);
    dbTracef(__LINE__, kTag, "UPDATE objid2 in coupledwith : objid1 = %s", objid);
    snprintf(condition, sizeof condition,
             "( objid1 = '%s' ) AND ( EXISTS ( SELECT *              FROM objecttable              WHERE ( "
             "coupledwith.objid2 = objecttable.objid ) AND              ( objecttable.classid = '%s' ) ) )",
             objid, classid);
    SqlCol c2[] = {textCol("objid2", partner)};
    if (!sqlUpdate(th, __LINE__, kTag, "coupledwith", c2, 1, condition)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    dbTracef(__LINE__, kTag, "UPDATE objid1 in coupledwith :  objid2 = %s", objid);
    snprintf(condition, sizeof condition,
             "( objid2 = '%s' ) AND ( EXISTS ( SELECT *              FROM objecttable              WHERE ( "
             "coupledwith.objid1 = objecttable.objid ) AND              ( objecttable.classid = '%s' ) ) )",
             objid, classid);
    SqlCol c1[] = {textCol("objid1", partner)};
    if (!sqlUpdate(th, __LINE__, kTag, "coupledwith", c1, 1, condition)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}

extern "C" int repointContainer(TopoHandle th, const char* contained, const char* container, const char* classid) {
    char condition[512];
    beginLevel(kTag, __LINE__);
    dbTracef(__LINE__, kTag, "UPDATE containerobjid in memberof : containedobjid = %s", contained);
    snprintf(condition, sizeof condition,
             "( memberof.containedobjid = '%s' ) AND ( EXISTS ( SELECT *              FROM objecttable          "
             "    WHERE ( memberof.containerobjid = objecttable.objid )              AND ( objecttable.classid = "
             "'%s' ) ) )",
             contained, classid);
    SqlCol c[] = {textCol("containerobjid", container)};
    if (!sqlUpdate(th, __LINE__, kTag, "memberof", c, 1, condition)) {
        failLevel(th, kTag, __LINE__);
        return -1;
    }
    return endLevel(th, kTag, __LINE__) ? 0 : -1;
}
