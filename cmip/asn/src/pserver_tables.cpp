// The tables of the postmaster protocol, type by type in wire order, and the
// readers and writers named after the types.
#include "asn_tables_common.h"

namespace qzc::asn::tables {

// Types with no reader of their own: inner SEQUENCEs and CHOICEs of the
// records, and the SEQUENCE-tagged form of a type whose tag its users write.
extern const Type T_PSERVERPresentationAddressSeq, T_PSERVERWyckSmi, T_PSERVERCmotSysId;

SEQ_TYPE(T_PSERVERProtocolFu, PSERVERProtocolFu, 0x10,
         FLD(PSERVERProtocolFu, mode, T_ENUM, PLAIN, 0),
         FLD(PSERVERProtocolFu, conf, T_ENUM, PLAIN, 0),
         FLD(PSERVERProtocolFu, op, T_ENUM, PLAIN, 0));

SEQ_TYPE(T_PSERVERPsSnmpInfo, PSERVERPsSnmpInfo, 0x10,
         FLD(PSERVERPsSnmpInfo, version, T_INT16, PLAIN, 0),
         FLD(PSERVERPsSnmpInfo, community, T_OCTV, PLAIN, F_OPT));

// id and logInstance share the universal tag: the first INTEGER after
// reason is id, a second one logInstance.
SEQ_TYPE(T_PSERVERAsyncError, PSERVERAsyncError, 0x10,
         FLD(PSERVERAsyncError, source, T_INT16, PLAIN, 0),
         FLD(PSERVERAsyncError, reason, T_INT16, PLAIN, 0),
         FLD(PSERVERAsyncError, id, T_INT16, PLAIN, F_OPT),
         FLD(PSERVERAsyncError, logInstance, T_INT16, PLAIN, F_OPT),
         FLD(PSERVERAsyncError, data, T_OCTS512, EXPL(CTX(0)), F_OPT),
         FLD(PSERVERAsyncError, coded, T_OCTS512, EXPL(CTX(1)), F_OPT));

const Type T_PSERVERNmPEIOperation = mkPrim("PSERVERNmPEIOperation", K_EXT, 8, sizeof(ext_type));
const Type T_PSERVERNmName = mkPrim("PSERVERNmName", K_OCTS, 4, sizeof(PSERVERNmName), 512, APP(8));
const Type T_PSERVERArpaNodeName = mkPrim("PSERVERArpaNodeName", K_OCTS, 4, sizeof(PSERVERArpaNodeName), 512);

SEQ_TYPE(T_PSERVERSocketAddress, PSERVERSocketAddress, 0x10,
         FLD(PSERVERSocketAddress, ip, T_OCTS4, IMPL(APP(0)), 0),
         FLD(PSERVERSocketAddress, port, T_INT32, PLAIN, 0),
         FLD(PSERVERSocketAddress, protocol, T_ENUM, PLAIN, 0));

CHOICE_TYPE(T_PSERVERLocalAddress, PSERVERLocalAddress, -1, 0,
            ALT(PSERVERLocalAddress, paddr, T_INT16, EXPL(APP(7)), 0));

// The four suffixes only: the SEQUENCE around them is written by the user.
SEQ_TYPE(T_PSERVERPresentationAddress, PSERVERPresentationAddress, -1,
         FLD(PSERVERPresentationAddress, psuf, T_OCTS32, PLAIN, 0),
         FLD(PSERVERPresentationAddress, ssuf, T_OCTS32, PLAIN, 0),
         FLD(PSERVERPresentationAddress, tsuf, T_OCTS32, PLAIN, 0),
         FLD(PSERVERPresentationAddress, nsuf, T_OCTS32, PLAIN, 0));
const Type T_PSERVERPresentationAddressSeq =
    mkType("PSERVERPresentationAddress", K_SEQ, 0x10, -1, sizeof(PSERVERPresentationAddress),
           T_PSERVERPresentationAddress_fields, std::size(T_PSERVERPresentationAddress_fields));

CHOICE_TYPE(T_PSERVERNmAddress, PSERVERNmAddress, APP(9), T_STRICT,
            ALT(PSERVERNmAddress, nodename, T_PSERVERArpaNodeName, EXPL(APP(5)), F_PTR),
            ALT(PSERVERNmAddress, ipaddress, T_PSERVERSocketAddress, EXPL(CTX(0)), F_PTR),
            ALT(PSERVERNmAddress, local, T_PSERVERLocalAddress, EXPL(CTX(1)), F_PTR),
            ALT(PSERVERNmAddress, paddr, T_PSERVERPresentationAddressSeq, EXPL(CTX(2)), F_PTR),
            ALT(PSERVERNmAddress, aetitle, T_PSERVERAETitle, EXPL(CTX(3)), F_PTR));

CHOICE_TYPE(T_PSERVERConnectionAddress, PSERVERConnectionAddress, -1, 0,
            ALT(PSERVERConnectionAddress, presentationaddress, T_PSERVERPresentationAddressSeq, PLAIN, F_PTR),
            ALT(PSERVERConnectionAddress, networkaddress, T_OCTS4, IMPL(APP(0)), 0));

CHOICE_TYPE(T_PSERVERConnectionTitle, PSERVERConnectionTitle, -1, 0,
            ALT(PSERVERConnectionTitle, aetitle, T_PSERVERAETitle, EXPL(CTX(1)), F_PTR),
            ALT(PSERVERConnectionTitle, entityname, T_OCTS512, EXPL(CTX(2)), 0));

SEQ_TYPE(T_PSERVERXMPAccessControl_userpassword, PSERVERXMPAccessControl_userpassword, 0x10,
         FLD(PSERVERXMPAccessControl_userpassword, user, T_OCTS512, PLAIN, 0),
         FLD(PSERVERXMPAccessControl_userpassword, password, T_OCTS512, PLAIN, 0));

CHOICE_TYPE(T_PSERVERXMPAccessControl, PSERVERXMPAccessControl, -1, 0,
            ALT(PSERVERXMPAccessControl, communityname, T_OCTS16, EXPL(CTX(0)), 0),
            ALT(PSERVERXMPAccessControl, externalac, T_EXT, EXPL(CTX(1)), 0),
            ALT(PSERVERXMPAccessControl, kerberosticket, T_OCTS512, EXPL(CTX(2)), 0),
            ALT(PSERVERXMPAccessControl, userpassword, T_PSERVERXMPAccessControl_userpassword, EXPL(CTX(3)), 0));

SEQ_TYPE(T_PSERVERConnectionParms_role, PSERVERConnectionParms_role, 0x10,
         FLD(PSERVERConnectionParms_role, managing, T_BOOL, PLAIN, 0),
         FLD(PSERVERConnectionParms_role, monitoring, T_BOOL, PLAIN, 0),
         FLD(PSERVERConnectionParms_role, performing, T_BOOL, PLAIN, 0),
         FLD(PSERVERConnectionParms_role, reporting, T_BOOL, PLAIN, 0));

SEQ_TYPE(T_PSERVERConnectionParms_functionalunits, PSERVERConnectionParms_functionalunits, 0x10,
         FLD(PSERVERConnectionParms_functionalunits, multipleobject, T_BOOL, PLAIN, 0),
         FLD(PSERVERConnectionParms_functionalunits, filter, T_BOOL, PLAIN, 0),
         FLD(PSERVERConnectionParms_functionalunits, multiplereply, T_BOOL, PLAIN, 0),
         FLD(PSERVERConnectionParms_functionalunits, cancelget, T_BOOL, PLAIN, 0));

SEQ_TYPE(T_PSERVERConnectionParms, PSERVERConnectionParms, 0x10,
         FLD(PSERVERConnectionParms, requestoraddress, T_PSERVERConnectionAddress, EXPL(CTX(0)), F_OPT),
         FLD(PSERVERConnectionParms, requestortitle, T_PSERVERConnectionTitle, EXPL(CTX(1)), F_OPT),
         FLD(PSERVERConnectionParms, role, T_PSERVERConnectionParms_role, EXPL(CTX(2)), F_OPT),
         FLD(PSERVERConnectionParms, filedescriptor, T_INT16, EXPL(CTX(3)), F_OPT),
         FLD(PSERVERConnectionParms, responderaddress, T_PSERVERConnectionAddress, EXPL(CTX(4)), F_OPT),
         FLD(PSERVERConnectionParms, respondertitle, T_PSERVERConnectionTitle, EXPL(CTX(5)), F_OPT),
         FLD(PSERVERConnectionParms, accesscontrol, T_PSERVERXMPAccessControl, EXPL(CTX(6)), F_OPT),
         FLD(PSERVERConnectionParms, functionalunits, T_PSERVERConnectionParms_functionalunits, EXPL(CTX(7)),
             F_OPT));

SEQ_TYPE(T_PSERVEREnvironmentParms_extensions, PSERVEREnvironmentParms_extensions, 0x10,
         FLD(PSERVEREnvironmentParms_extensions, critical, T_BOOL, PLAIN, 0),
         FLD(PSERVEREnvironmentParms_extensions, extensionidentifier, T_INT16, PLAIN, 0),
         FLD(PSERVEREnvironmentParms_extensions, itemparms, T_ANY, PLAIN, 0));

SEQ_TYPE(T_PSERVEREnvironmentParms, PSERVEREnvironmentParms, 0x10,
         FLD(PSERVEREnvironmentParms, extensions, T_PSERVEREnvironmentParms_extensions, EXPL(CTX(0)), F_OPT),
         FLD(PSERVEREnvironmentParms, accesscontrol, T_PSERVERXMPAccessControl, EXPL(CTX(1)), F_OPT),
         FLD(PSERVEREnvironmentParms, mode, T_ENUM, EXPL(CTX(2)), 0),
         FLD(PSERVEREnvironmentParms, priority, T_ENUM, EXPL(CTX(3)), 0),
         FLD(PSERVEREnvironmentParms, asynchronous, T_BOOL, EXPL(CTX(4)), 0),
         FLD(PSERVEREnvironmentParms, sizelimit, T_INT16, EXPL(CTX(5)), F_OPT),
         FLD(PSERVEREnvironmentParms, timelimit, T_INT16, EXPL(CTX(6)), F_OPT));

SEQ_TYPE(T_PSERVERAETitle_form1, PSERVERAETitle_form1, 0x10,
         FLD(PSERVERAETitle_form1, apTitle, T_PSERVERRDNSequence, IMPL(CTX(1)), 0),
         FLD(PSERVERAETitle_form1, aeQualifier, T_PSERVERRelativeDistinguishedName, EXPL(CTX(2)), F_OPT | F_PTR),
         FLD(PSERVERAETitle_form1, apInvoc, T_INT16, IMPL(CTX(3)), F_OPT),
         FLD(PSERVERAETitle_form1, aeInvoc, T_INT16, IMPL(CTX(4)), F_OPT));

SEQ_TYPE(T_PSERVERAETitle_form2, PSERVERAETitle_form2, 0x10,
         FLD(PSERVERAETitle_form2, apTitle, T_OID, PLAIN, 0),
         FLD(PSERVERAETitle_form2, aeQualifier, T_INT16, IMPL(CTX(1)), F_OPT),
         FLD(PSERVERAETitle_form2, apInvoc, T_INT16, IMPL(CTX(2)), F_OPT),
         FLD(PSERVERAETitle_form2, aeInvoc, T_INT16, IMPL(CTX(3)), F_OPT));

CHOICE_TYPE(T_PSERVERAETitle, PSERVERAETitle, -1, 0,
            ALT(PSERVERAETitle, form1, T_PSERVERAETitle_form1, IMPL(CTX(1)), 0),
            ALT(PSERVERAETitle, form2, T_PSERVERAETitle_form2, IMPL(CTX(2)), 0));

CHOICE_TYPE(T_PSERVERObjectClass, PSERVERObjectClass, -1, 0,
            ALT(PSERVERObjectClass, globalForm, T_OID, IMPL(CTX(0)), 0),
            ALT(PSERVERObjectClass, localForm, T_INT32, IMPL(CTX(1)), 0));

CHOICE_TYPE(T_PSERVERObjectInstance, PSERVERObjectInstance, -1, 0,
            ALT(PSERVERObjectInstance, distinguishedName, T_PSERVERRDNSequence, IMPL(CTX(2)), 0),
            ALT(PSERVERObjectInstance, nonSpecificForm, T_OCTV, IMPL(CTX(3)), 0),
            ALT(PSERVERObjectInstance, localDistinguishedName, T_PSERVERRDNSequence, IMPL(CTX(4)), 0));

const Type T_PSERVERRDNSequence = mkList("PSERVERRDNSequence", -1, sizeof(PSERVERRDNSequence),
                                         offsetof(PSERVERRDNSequence, v), &T_PSERVERRelativeDistinguishedName,
                                         true, 16);
const Type T_PSERVERRelativeDistinguishedName =
    mkList("PSERVERRelativeDistinguishedName", 0x11, sizeof(PSERVERRelativeDistinguishedName),
           offsetof(PSERVERRelativeDistinguishedName, v), &T_PSERVERAttributeValueAssertion, false, 6);

SEQ_TYPE(T_PSERVERAttributeValueAssertion, PSERVERAttributeValueAssertion, 0x10,
         FLD(PSERVERAttributeValueAssertion, attributeType, T_OID, PLAIN, 0),
         FLD(PSERVERAttributeValueAssertion, attributeValue, T_PSERVERAttributeValue, PLAIN, 0));

CHOICE_TYPE(T_PSERVERWyckSmi, PSERVERWyckSmi, -1, T_STRICT,
            ALT(PSERVERWyckSmi, boolean, T_BOOL, PLAIN, 0),
            ALT(PSERVERWyckSmi, bitstring, T_BITS, PLAIN, 0),
            ALT(PSERVERWyckSmi, real, T_REAL, PLAIN, 0),
            ALT(PSERVERWyckSmi, utctime, T_UTC, PLAIN, 0),
            ALT(PSERVERWyckSmi, gtime, T_GEN, PLAIN, 0),
            ALT(PSERVERWyckSmi, int64, T_RAWINT8, EXPL(CTX(0)), F_INLINE),
            ALT(PSERVERWyckSmi, int128, T_RAWINT16, EXPL(CTX(1)), F_INLINE),
            ALT(PSERVERWyckSmi, int32, T_INT32, EXPL(CTX(2)), F_INLINE),
            ALT(PSERVERWyckSmi, int16, T_INT16, EXPL(CTX(3)), F_INLINE));

CHOICE_TYPE(T_PSERVERCmotSysId, PSERVERCmotSysId, -1, T_STRICT,
            ALT(PSERVERCmotSysId, arbitrary, T_OCTV, IMPL(CTX(0)), 0),
            ALT(PSERVERCmotSysId, proxyIndex, T_INT16, IMPL(CTX(1)), 0),
            ALT(PSERVERCmotSysId, inetAddr, T_OCTS4, IMPL(CTX(2)), 0),
            ALT(PSERVERCmotSysId, domainName, T_OCTV, IMPL(CTX(3)), 0),
            ALT(PSERVERCmotSysId, mac802Addr, T_OCTV, IMPL(CTX(4)), 0),
            ALT(PSERVERCmotSysId, x121Addr, T_OCTV, IMPL(CTX(5)), 0),
            ALT(PSERVERCmotSysId, nsap, T_OCTV, IMPL(CTX(6)), 0),
            ALT(PSERVERCmotSysId, netbiosName, T_OCTV, IMPL(CTX(7)), 0),
            ALT(PSERVERCmotSysId, snaName, T_OCTV, IMPL(CTX(8)), 0),
            ALT(PSERVERCmotSysId, adminId, T_OID, IMPL(CTX(9)), 0));

static const Field T_PSERVERAttributeValue_fields[] = {
    ALT(PSERVERAttributeValue, av, T_ANY, EXPL(CTX(0)), 0),
    ALT(PSERVERAttributeValue, wycksmi, T_PSERVERWyckSmi, EXPL(CTX(1)), 0),
    ALT(PSERVERAttributeValue, cmotSysId, T_PSERVERCmotSysId, EXPL(CTX(2)), 0),
    ALT(PSERVERAttributeValue, fullsmi, T_PSERVERFullSmi, EXPL(CTX(3)), F_PTR),
    ALT(PSERVERAttributeValue, internet, T_OCTS4, IMPL(APP(0)), 0),
    ALT(PSERVERAttributeValue, counter, T_UINT32, IMPL(APP(1)), 0),
    ALT(PSERVERAttributeValue, gauge, T_UINT32, IMPL(APP(2)), 0),
    ALT(PSERVERAttributeValue, ticks, T_UINT32, IMPL(APP(3)), 0),
    ALT(PSERVERAttributeValue, arbitrary, T_OCTV, IMPL(APP(4)), 0),
    ALT(PSERVERAttributeValue, snumber, T_INT32, PLAIN, 0),
    ALT(PSERVERAttributeValue, sstring, T_OCTV, PLAIN, 0),
    ALT(PSERVERAttributeValue, real, T_REALOCTS, PLAIN, 0),
    ALT(PSERVERAttributeValue, object, T_OID, PLAIN, 0),
    NUL(PLAIN, 0),
};
// A value that none of the alternatives takes is read as a bare FullSmi, as
// if it had come inside [3].
const Type T_PSERVERAttributeValue = [] {
  Type t = mkType("PSERVERAttributeValue", K_CHOICE, -1, -1, sizeof(PSERVERAttributeValue),
                  T_PSERVERAttributeValue_fields, std::size(T_PSERVERAttributeValue_fields));
  t.fallback = &T_PSERVERFullSmi;
  t.fallbackCode = CTX(3);
  return t;
}();

CHOICE_TYPE(T_PSERVERFullSmi, PSERVERFullSmi, -1, 0,
            ALT(PSERVERFullSmi, smiBoolean, T_BOOL, PLAIN, 0),
            ALT(PSERVERFullSmi, smiInt, T_INT32, PLAIN, 0),
            ALT(PSERVERFullSmi, smiBitstring, T_BITS, PLAIN, 0),
            ALT(PSERVERFullSmi, smiOctstring, T_OCTV, PLAIN, 0),
            NUL(PLAIN, 0),
            ALT(PSERVERFullSmi, smiObjectId, T_OID, PLAIN, 0),
            ALT(PSERVERFullSmi, smiExternal, T_EXT, PLAIN, 0),
            ALT(PSERVERFullSmi, smiReal, T_REAL, PLAIN, 0),
            ALT(PSERVERFullSmi, smiNumericStr, T_STRV, IMPL(18), 0),
            ALT(PSERVERFullSmi, smiPrintStr, T_STRV, IMPL(19), 0),
            ALT(PSERVERFullSmi, smiTeletexStr, T_STRV, IMPL(20), 0),
            ALT(PSERVERFullSmi, smiVideotexStr, T_STRV, IMPL(21), 0),
            ALT(PSERVERFullSmi, smiIa5Str, T_STRV, IMPL(22), 0),
            ALT(PSERVERFullSmi, smiObjectDesc, T_STRV, IMPL(CTX(7)), 0),
            ALT(PSERVERFullSmi, smiUtctime, T_UTC, PLAIN, 0),
            ALT(PSERVERFullSmi, smiGentime, T_GEN, PLAIN, 0),
            ALT(PSERVERFullSmi, smiGraphicStr, T_STRV, IMPL(25), 0),
            ALT(PSERVERFullSmi, smiVisibleStr, T_STRV, IMPL(26), 0),
            ALT(PSERVERFullSmi, smiGeneralStr, T_OCTV, IMPL(27), 0));

SEQ_TYPE(T_PSERVERPsOpenReq, PSERVERPsOpenReq, 0x10,
         FLD(PSERVERPsOpenReq, nmUserName, T_OCTS512, PLAIN, 0),
         FLD(PSERVERPsOpenReq, nmCommChar, T_OCTS512, PLAIN, 0),
         FLD(PSERVERPsOpenReq, passwd, T_OCTS512, PLAIN, 0),
         FLD(PSERVERPsOpenReq, pid, T_INT32, PLAIN, F_OPT),
         FLD(PSERVERPsOpenReq, connectparms, T_PSERVERConnectionParms, PLAIN, F_OPT | F_PTR));

SEQ_TYPE(T_PSERVERPsCloseReq, PSERVERPsCloseReq, 0x10,
         FLD(PSERVERPsCloseReq, applicationId, T_INT16, PLAIN, 0),
         FLD(PSERVERPsCloseReq, connectparms, T_PSERVERConnectionParms, PLAIN, F_OPT | F_PTR));

SEQ_TYPE(T_PSERVERPsControlReq_reconfig, PSERVERPsControlReq_reconfig, 0x10,
         FLD(PSERVERPsControlReq_reconfig, password, T_OCTS512, PLAIN, 0),
         FLD(PSERVERPsControlReq_reconfig, configfile, T_OCTS512, PLAIN, F_OPT));

SEQ_TYPE(T_PSERVERPsControlReq_special, PSERVERPsControlReq_special, 0x10,
         FLD(PSERVERPsControlReq_special, password, T_OCTS512, PLAIN, 0),
         FLD(PSERVERPsControlReq_special, command, T_INT16, PLAIN, 0),
         FLD(PSERVERPsControlReq_special, otherinfo, T_OCTS512, PLAIN, F_OPT));

CHOICE_TYPE(T_PSERVERPsControlReq_choice, PSERVERPsControlReq_choice, -1, T_STRICT,
            ALT(PSERVERPsControlReq_choice, getProfile, T_OCTS512, EXPL(CTX(0)), 0),
            ALT(PSERVERPsControlReq_choice, reconfig, T_PSERVERPsControlReq_reconfig, EXPL(CTX(1)), 0),
            ALT(PSERVERPsControlReq_choice, special, T_PSERVERPsControlReq_special, EXPL(CTX(2)), 0));

SEQ_TYPE(T_PSERVERPsControlReq, PSERVERPsControlReq, 0x10,
         FLD(PSERVERPsControlReq, applicationId, T_INT16, PLAIN, 0),
         FLD(PSERVERPsControlReq, choice, T_PSERVERPsControlReq_choice, PLAIN, 0));

SEQ_TYPE(T_PSERVERPsOperationReq, PSERVERPsOperationReq, 0x10,
         FLD(PSERVERPsOperationReq, applicationId, T_INT16, PLAIN, 0),
         FLD(PSERVERPsOperationReq, transactionId, T_INT16, EXPL(CTX(3)), F_OPT),
         FLD(PSERVERPsOperationReq, linkid, T_INT16, EXPL(CTX(4)), F_OPT),
         FLD(PSERVERPsOperationReq, protofu, T_PSERVERProtocolFu, PLAIN, 0),
         FLD(PSERVERPsOperationReq, objectClass, T_PSERVERObjectClass, PLAIN, F_OPT | F_PTR),
         FLD(PSERVERPsOperationReq, objectInstance, T_PSERVERObjectInstance, PLAIN, F_OPT | F_PTR),
         FLD(PSERVERPsOperationReq, destination, T_PSERVERNmAddress, PLAIN, F_OPT | F_PTR),
         FLD(PSERVERPsOperationReq, destinationName, T_PSERVERNmName, PLAIN, F_OPT | F_PTR),
         FLD(PSERVERPsOperationReq, scoped, T_INT16, EXPL(CTX(5)), 0),
         FLD(PSERVERPsOperationReq, filtered, T_INT16, EXPL(CTX(6)), 0),
         FLD(PSERVERPsOperationReq, cancelGetId, T_INT32, EXPL(CTX(7)), 0),
         FLD(PSERVERPsOperationReq, peitype, T_ENUM, PLAIN, 0),
         FLD(PSERVERPsOperationReq, snmpinfo, T_PSERVERPsSnmpInfo, PLAIN, F_OPT),
         FLD(PSERVERPsOperationReq, connectparms, T_PSERVERConnectionParms, EXPL(CTX(8)), F_OPT | F_PTR),
         FLD(PSERVERPsOperationReq, environmentparms, T_PSERVEREnvironmentParms, EXPL(CTX(9)), F_OPT | F_PTR),
         FLD(PSERVERPsOperationReq, evtladdr, T_INT16, EXPL(CTX(10)), 0));

SEQ_TYPE(T_PSERVERPsOpenRsp, PSERVERPsOpenRsp, 0x10,
         FLD(PSERVERPsOpenRsp, applicationId, T_INT16, PLAIN, 0),
         FLD(PSERVERPsOpenRsp, openStatus, T_INT16, PLAIN, 0),
         FLD(PSERVERPsOpenRsp, connectparms, T_PSERVERConnectionParms, PLAIN, F_OPT | F_PTR));

SEQ_TYPE(T_PSERVERPsCloseRsp, PSERVERPsCloseRsp, 0x10,
         FLD(PSERVERPsCloseRsp, closeStatus, T_INT16, PLAIN, 0));

SEQ_TYPE(T_PSERVERPsControlRsp_getProfile, PSERVERPsControlRsp_getProfile, 0x10,
         FLD(PSERVERPsControlRsp_getProfile, stacks, T_INT16, PLAIN, 0),
         FLD(PSERVERPsControlRsp_getProfile, version, T_OCTS512, PLAIN, 0));

CHOICE_TYPE(T_PSERVERPsControlRsp_choice, PSERVERPsControlRsp_choice, -1, T_STRICT,
            ALT(PSERVERPsControlRsp_choice, getProfile, T_PSERVERPsControlRsp_getProfile, EXPL(CTX(0)), 0),
            ALT(PSERVERPsControlRsp_choice, reconfig, T_INT16, EXPL(CTX(1)), 0),
            ALT(PSERVERPsControlRsp_choice, special, T_INT16, EXPL(CTX(2)), 0));

SEQ_TYPE(T_PSERVERPsControlRsp, PSERVERPsControlRsp, 0x10,
         FLD(PSERVERPsControlRsp, choice, T_PSERVERPsControlRsp_choice, PLAIN, 0),
         FLD(PSERVERPsControlRsp, controlStatus, T_INT16, PLAIN, 0));

SEQ_TYPE(T_PSERVERPsReadRsp, PSERVERPsReadRsp, 0x10,
         FLD(PSERVERPsReadRsp, transactionId, T_INT16, PLAIN, 0),
         FLD(PSERVERPsReadRsp, length, T_INT32, PLAIN, 0),
         FLD(PSERVERPsReadRsp, link, T_ENUM, PLAIN, 0),
         FLD(PSERVERPsReadRsp, protofu, T_PSERVERProtocolFu, PLAIN, 0),
         FLD(PSERVERPsReadRsp, source, T_PSERVERNmAddress, PLAIN, F_PTR),
         FLD(PSERVERPsReadRsp, protocol, T_INT16, PLAIN, 0),
         FLD(PSERVERPsReadRsp, qos, T_ENUM, PLAIN, 0),
         FLD(PSERVERPsReadRsp, peitype, T_ENUM, PLAIN, 0),
         FLD(PSERVERPsReadRsp, snmpinfo, T_PSERVERPsSnmpInfo, PLAIN, F_OPT),
         FLD(PSERVERPsReadRsp, cancelGetId, T_INT32, PLAIN, 0),
         FLD(PSERVERPsReadRsp, error, T_PSERVERAsyncError, PLAIN, F_OPT | F_PTR),
         FLD(PSERVERPsReadRsp, senderUid, T_INT32, IMPL(CTX(0)), F_OPT));

CHOICE_TYPE(T_PSERVERPsHeader_psreq, PSERVERPsHeader_psreq, -1, T_STRICT,
            ALT(PSERVERPsHeader_psreq, openReq, T_PSERVERPsOpenReq, EXPL(CTX(0)), F_PTR),
            ALT(PSERVERPsHeader_psreq, closeReq, T_PSERVERPsCloseReq, EXPL(CTX(1)), F_PTR),
            ALT(PSERVERPsHeader_psreq, controlReq, T_PSERVERPsControlReq, EXPL(CTX(2)), F_PTR),
            ALT(PSERVERPsHeader_psreq, operationReq, T_PSERVERPsOperationReq, EXPL(CTX(3)), F_PTR));

CHOICE_TYPE(T_PSERVERPsHeader_psrsp, PSERVERPsHeader_psrsp, -1, T_STRICT,
            ALT(PSERVERPsHeader_psrsp, openRsp, T_PSERVERPsOpenRsp, EXPL(CTX(0)), F_PTR),
            ALT(PSERVERPsHeader_psrsp, closeRsp, T_PSERVERPsCloseRsp, EXPL(CTX(1)), F_PTR),
            ALT(PSERVERPsHeader_psrsp, controlRsp, T_PSERVERPsControlRsp, EXPL(CTX(2)), F_PTR),
            ALT(PSERVERPsHeader_psrsp, readRsp, T_PSERVERPsReadRsp, EXPL(CTX(4)), F_PTR));

CHOICE_TYPE(T_PSERVERPsHeader, PSERVERPsHeader, -1, 0,
            ALT(PSERVERPsHeader, psreq, T_PSERVERPsHeader_psreq, EXPL(CTX(0)), 0),
            ALT(PSERVERPsHeader, psrsp, T_PSERVERPsHeader_psrsp, EXPL(CTX(1)), 0));

SEQ_TYPE(T_PSERVERMSG, PSERVERMSG, 0x10,
         FLD(PSERVERMSG, nmVersion, T_INT16, PLAIN, 0),
         FLD(PSERVERMSG, nmControlHeader, T_PSERVERPsHeader, EXPL(CTX(0)), F_PTR),
         FLD(PSERVERMSG, nmOperation, T_PSERVERNmPEIOperation, PLAIN, F_OPT | F_PTR));

}  // namespace qzc::asn::tables

QZC_PSERVER_TYPES(QZC_DEFINE_CODEC)
