// XDR filters of the map API's records (parameter types 7 to 36 of qzwparm.h).
//
// Same rules as the filters of qzwrecords.h: one filter per record encodes,
// decodes and (XDR_FREE) releases it; decoding bounds every count and length
// by the bytes left in the stream before it allocates, and allocates with
// malloc field by field, so that the QZwFree... calls (and QZwDbFree... for
// field values) release what a decode produced. Pointer fields inside a
// record travel as an XDR bool "present" and then the pointed-to record.
// Unions travel as the member their record's discriminant selects.
#pragma once

#include "qzwapirecords.h"
#include "qzwrecords.h"

extern "C" {
bool_t xdr_QZwFieldValue(XDR* xdrs, QZwFieldValue* value);
bool_t xdr_QZwFieldBinding(XDR* xdrs, QZwFieldBinding* binding);
bool_t xdr_QZwFieldBindList(XDR* xdrs, QZwFieldBindList* list);
bool_t xdr_QZwMapInfo(XDR* xdrs, QZwMapInfo* info);
bool_t xdr_QZwAppRegInfo(XDR* xdrs, QZwAppRegInfo* info);
bool_t xdr_QZwActionRegInfo(XDR* xdrs, QZwActionRegInfo* info);
bool_t xdr_QZwMenuItemRegInfo(XDR* xdrs, QZwMenuItemRegInfo* info);
bool_t xdr_QZwToolPalRegInfo(XDR* xdrs, QZwToolPalRegInfo* info);
bool_t xdr_QZwObjectInfo(XDR* xdrs, QZwObjectInfo* info);
bool_t xdr_QZwObjectList(XDR* xdrs, QZwObjectList* list);
bool_t xdr_QZwObjectStatusList(XDR* xdrs, QZwObjectStatusList* list);
bool_t xdr_QZwSymbolIdList(XDR* xdrs, QZwSymbolIdList* list);
bool_t xdr_QZwSymbolInfo(XDR* xdrs, QZwSymbolInfo* info);
bool_t xdr_QZwSymbolList(XDR* xdrs, QZwSymbolList* list);
bool_t xdr_QZwSymbolPosition(XDR* xdrs, QZwSymbolPosition* position);
bool_t xdr_QZwSymbolCreateList(XDR* xdrs, QZwSymbolCreateList* list);
bool_t xdr_QZwSymbolStatusList(XDR* xdrs, QZwSymbolStatusList* list);
bool_t xdr_QZwSymbolVerifyList(XDR* xdrs, QZwSymbolVerifyList* list);
bool_t xdr_QZwSymbolTypeList(XDR* xdrs, QZwSymbolTypeList* list);
bool_t xdr_QZwSubmapInfo(XDR* xdrs, QZwSubmapInfo* info);
bool_t xdr_QZwSubmapList(XDR* xdrs, QZwSubmapList* list);
bool_t xdr_QZwSubmapCreateList(XDR* xdrs, QZwSubmapCreateList* list);
bool_t xdr_QZwErrorList(XDR* xdrs, QZwErrorList* list);
bool_t xdr_QZwFieldInfo(XDR* xdrs, QZwFieldInfo* info);
bool_t xdr_QZwEnumConstants(XDR* xdrs, QZwEnumConstants* names);
bool_t xdr_QZwSymbolCreateInfo(XDR* xdrs, QZwSymbolCreateInfo* info);
bool_t xdr_QZwFieldIdList(XDR* xdrs, QZwFieldIdList* list);
bool_t xdr_QZwObjectStatus(XDR* xdrs, QZwObjectStatus* status);
bool_t xdr_QZwSymbolStatus(XDR* xdrs, QZwSymbolStatus* status);
}
