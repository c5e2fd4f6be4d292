# The PSERVER and PEI modules written for pyasn1 from their type tables, as a
# second, independent reader and writer of the same octets. Two forms that are
# not ASN.1 stay out: AsyncError's two optional INTEGERs of one tag (only `id`
# is described) and the bare FullSmi in place of AttributeValue [3] (our
# writer always writes [3]). The filter is recursive, which pyasn1 cannot
# describe: its nesting is unrolled to a fixed depth. pyasn1 takes any element
# for a tagged ANY that is an alternative of a CHOICE, whatever its tag: there
# the ANY is described by the values the tests put in it.
from pyasn1.type import char, namedtype, tag, univ, useful


def ctx(n):
    return tag.Tag(tag.tagClassContext, tag.tagFormatSimple, n)


def ctxc(n):
    return tag.Tag(tag.tagClassContext, tag.tagFormatConstructed, n)


def app(n):
    return tag.Tag(tag.tagClassApplication, tag.tagFormatSimple, n)


def appc(n):
    return tag.Tag(tag.tagClassApplication, tag.tagFormatConstructed, n)


# The runtime's own REAL is not the X.690 form: for pyasn1 its contents are
# octets under the universal tag 9, written back as they came.
def runtime_real():
    return univ.OctetString().subtype(implicitTag=tag.Tag(tag.tagClassUniversal, tag.tagFormatSimple, 9))


def expl(t, n):
    return t.subtype(explicitTag=ctxc(n))


def impl(t, n, constructed=False):
    return t.subtype(implicitTag=(ctxc(n) if constructed else ctx(n)))


def seq(*components):
    class S(univ.Sequence):
        componentType = namedtype.NamedTypes(*components)
    return S()


def setof(t):
    return univ.SetOf(componentType=t)


def seqof(t):
    return univ.SequenceOf(componentType=t)


def choice(*alternatives):
    class C(univ.Choice):
        componentType = namedtype.NamedTypes(*alternatives)
    return C()


R = namedtype.NamedType


def any_alternative(n):
    return expl(choice(namedtype.NamedType('octets', univ.OctetString()), namedtype.NamedType('null', univ.Null())), n)


O = namedtype.OptionalNamedType

External = univ.Sequence(componentType=namedtype.NamedTypes(
    O('direct', univ.ObjectIdentifier()),
    O('indirect', univ.Integer()),
    O('descriptor', useful.ObjectDescriptor()),
    R('encoding', choice(
        R('single', univ.Any().subtype(explicitTag=ctxc(0))),
        R('octets', impl(univ.OctetString(), 1)),
        R('arbitrary', impl(univ.BitString(), 2)))),
)).subtype(implicitTag=tag.Tag(tag.tagClassUniversal, tag.tagFormatConstructed, 8))


def wycksmi():
    return choice(
        R('boolean', univ.Boolean()), R('bitstring', univ.BitString()), R('real', runtime_real()),
        R('utctime', useful.UTCTime()), R('gtime', useful.GeneralizedTime()),
        R('int64', expl(univ.Integer(), 0)), R('int128', expl(univ.Integer(), 1)),
        R('int32', expl(univ.Integer(), 2)), R('int16', expl(univ.Integer(), 3)))


def cmotsysid():
    names = ['arbitrary', 'proxyIndex', 'inetAddr', 'domainName', 'mac802Addr', 'x121Addr', 'nsap',
             'netbiosName', 'snaName']
    alts = [R(n, impl(univ.Integer() if n == 'proxyIndex' else univ.OctetString(), i)) for i, n in enumerate(names)]
    alts.append(R('adminId', impl(univ.ObjectIdentifier(), 9)))
    return choice(*alts)


def simple_values():
    return [
        R('internet', univ.OctetString().subtype(implicitTag=app(0))),
        R('counter', univ.Integer().subtype(implicitTag=app(1))),
        R('gauge', univ.Integer().subtype(implicitTag=app(2))),
        R('ticks', univ.Integer().subtype(implicitTag=app(3))),
        R('arbitrary', univ.OctetString().subtype(implicitTag=app(4))),
        R('snumber', univ.Integer()), R('sstring', univ.OctetString()), R('real', univ.Real()),
        R('object', univ.ObjectIdentifier()), R('null', univ.Null()),
    ]

# ---- PSERVER ---------------------------------------------------------------------

FullSmi = choice(
    R('smiBoolean', univ.Boolean()), R('smiInt', univ.Integer()), R('smiBitstring', univ.BitString()),
    R('smiOctstring', univ.OctetString()), R('smiNull', univ.Null()), R('smiObjectId', univ.ObjectIdentifier()),
    R('smiExternal', External), R('smiReal', runtime_real()),
    R('smiNumericStr', char.NumericString()), R('smiPrintStr', char.PrintableString()),
    R('smiTeletexStr', char.TeletexString()), R('smiVideotexStr', char.VideotexString()),
    R('smiIa5Str', char.IA5String()), R('smiObjectDesc', impl(char.GraphicString(), 7)),
    R('smiUtctime', useful.UTCTime()), R('smiGentime', useful.GeneralizedTime()),
    R('smiGraphicStr', char.GraphicString()), R('smiVisibleStr', char.VisibleString()),
    R('smiGeneralStr', char.GeneralString()))

PsAttributeValue = choice(
    R('av', any_alternative(0)), R('wycksmi', expl(wycksmi(), 1)),
    R('cmotSysId', expl(cmotsysid(), 2)), R('fullsmi', expl(FullSmi, 3)), *simple_values())

PsAVA = seq(R('attributeType', univ.ObjectIdentifier()), R('attributeValue', PsAttributeValue))
PsRDN = setof(PsAVA)
PsRDNSequence = seqof(PsRDN)

PsAETitle = choice(
    R('form1', impl(seq(R('apTitle', impl(PsRDNSequence, 1, True)), O('aeQualifier', expl(PsRDN, 2)),
                        O('apInvoc', impl(univ.Integer(), 3)), O('aeInvoc', impl(univ.Integer(), 4))), 1, True)),
    R('form2', impl(seq(R('apTitle', univ.ObjectIdentifier()), O('aeQualifier', impl(univ.Integer(), 1)),
                        O('apInvoc', impl(univ.Integer(), 2)), O('aeInvoc', impl(univ.Integer(), 3))), 2, True)))

PsPresentationAddress = seq(*[R(n, univ.OctetString()) for n in ('psuf', 'ssuf', 'tsuf', 'nsuf')])

PsNmAddress = choice(
    R('nodename', univ.OctetString().subtype(explicitTag=appc(5))),
    R('ipaddress', expl(seq(R('ip', univ.OctetString().subtype(implicitTag=app(0))), R('port', univ.Integer()),
                            R('protocol', univ.Enumerated())), 0)),
    R('local', expl(choice(R('paddr', univ.Integer().subtype(explicitTag=appc(7)))), 1)),
    R('paddr', expl(PsPresentationAddress, 2)),
    R('aetitle', expl(PsAETitle, 3))).subtype(explicitTag=appc(9))

PsConnectionAddress = choice(R('presentationaddress', PsPresentationAddress),
                             R('networkaddress', univ.OctetString().subtype(implicitTag=app(0))))
PsConnectionTitle = choice(R('aetitle', expl(PsAETitle, 1)), R('entityname', expl(univ.OctetString(), 2)))
PsAccessControl = choice(
    R('communityname', expl(univ.OctetString(), 0)), R('externalac', expl(External, 1)),
    R('kerberosticket', expl(univ.OctetString(), 2)),
    R('userpassword', expl(seq(R('user', univ.OctetString()), R('password', univ.OctetString())), 3)))


def bools(*names):
    return seq(*[R(n, univ.Boolean()) for n in names])


PsConnectionParms = seq(
    O('requestoraddress', expl(PsConnectionAddress, 0)), O('requestortitle', expl(PsConnectionTitle, 1)),
    O('role', expl(bools('managing', 'monitoring', 'performing', 'reporting'), 2)),
    O('filedescriptor', expl(univ.Integer(), 3)), O('responderaddress', expl(PsConnectionAddress, 4)),
    O('respondertitle', expl(PsConnectionTitle, 5)), O('accesscontrol', expl(PsAccessControl, 6)),
    O('functionalunits', expl(bools('multipleobject', 'filter', 'multiplereply', 'cancelget'), 7)))

PsEnvironmentParms = seq(
    O('extensions', expl(seq(R('critical', univ.Boolean()), R('extensionidentifier', univ.Integer()),
                             R('itemparms', univ.Any())), 0)),
    O('accesscontrol', expl(PsAccessControl, 1)), R('mode', expl(univ.Enumerated(), 2)),
    R('priority', expl(univ.Enumerated(), 3)), R('asynchronous', expl(univ.Boolean(), 4)),
    O('sizelimit', expl(univ.Integer(), 5)), O('timelimit', expl(univ.Integer(), 6)))

ProtocolFu = seq(R('mode', univ.Enumerated()), R('conf', univ.Enumerated()), R('op', univ.Enumerated()))
SnmpInfo = seq(R('version', univ.Integer()), O('community', univ.OctetString()))
PsObjectClass = choice(R('globalForm', impl(univ.ObjectIdentifier(), 0)), R('localForm', impl(univ.Integer(), 1)))
PsObjectInstance = choice(R('distinguishedName', impl(PsRDNSequence, 2, True)),
                          R('nonSpecificForm', impl(univ.OctetString(), 3)),
                          R('localDistinguishedName', impl(PsRDNSequence, 4, True)))
AsyncError = seq(R('source', univ.Integer()), R('reason', univ.Integer()), O('id', univ.Integer()),
                 O('data', expl(univ.OctetString(), 0)), O('coded', expl(univ.OctetString(), 1)))

PsRequests = choice(
    R('openReq', expl(seq(R('nmUserName', univ.OctetString()), R('nmCommChar', univ.OctetString()),
                          R('passwd', univ.OctetString()), O('pid', univ.Integer()),
                          O('connectparms', PsConnectionParms)), 0)),
    R('closeReq', expl(seq(R('applicationId', univ.Integer()), O('connectparms', PsConnectionParms)), 1)),
    R('controlReq', expl(seq(R('applicationId', univ.Integer()), R('choice', choice(
        R('getProfile', expl(univ.OctetString(), 0)),
        R('reconfig', expl(seq(R('password', univ.OctetString()), O('configfile', univ.OctetString())), 1)),
        R('special', expl(seq(R('password', univ.OctetString()), R('command', univ.Integer()),
                              O('otherinfo', univ.OctetString())), 2))))), 2)),
    R('operationReq', expl(seq(
        R('applicationId', univ.Integer()), O('transactionId', expl(univ.Integer(), 3)),
        O('linkid', expl(univ.Integer(), 4)), R('protofu', ProtocolFu), O('objectClass', PsObjectClass),
        O('objectInstance', PsObjectInstance), O('destination', PsNmAddress),
        O('destinationName', univ.OctetString().subtype(explicitTag=appc(8))),
        R('scoped', expl(univ.Integer(), 5)), R('filtered', expl(univ.Integer(), 6)),
        R('cancelGetId', expl(univ.Integer(), 7)), R('peitype', univ.Enumerated()), O('snmpinfo', SnmpInfo),
        O('connectparms', expl(PsConnectionParms, 8)), O('environmentparms', expl(PsEnvironmentParms, 9)),
        R('evtladdr', expl(univ.Integer(), 10))), 3)))

PsResponses = choice(
    R('openRsp', expl(seq(R('applicationId', univ.Integer()), R('openStatus', univ.Integer()),
                          O('connectparms', PsConnectionParms)), 0)),
    R('closeRsp', expl(seq(R('closeStatus', univ.Integer())), 1)),
    R('controlRsp', expl(seq(R('choice', choice(
        R('getProfile', expl(seq(R('stacks', univ.Integer()), R('version', univ.OctetString())), 0)),
        R('reconfig', expl(univ.Integer(), 1)), R('special', expl(univ.Integer(), 2)))),
        R('controlStatus', univ.Integer())), 2)),
    R('readRsp', expl(seq(
        R('transactionId', univ.Integer()), R('length', univ.Integer()), R('link', univ.Enumerated()),
        R('protofu', ProtocolFu), R('source', PsNmAddress), R('protocol', univ.Integer()),
        R('qos', univ.Enumerated()), R('peitype', univ.Enumerated()), O('snmpinfo', SnmpInfo),
        R('cancelGetId', univ.Integer()), O('error', AsyncError), O('senderUid', impl(univ.Integer(), 0))), 4)))

PSERVERMSG = seq(
    R('nmVersion', univ.Integer()),
    R('nmControlHeader', expl(choice(R('psreq', expl(PsRequests, 0)), R('psrsp', expl(PsResponses, 1))), 0)),
    O('nmOperation', External))

# ---- PEI -------------------------------------------------------------------------

ObjectClass = choice(R('globalForm', impl(univ.ObjectIdentifier(), 0)), R('localForm', impl(univ.Integer(), 1)))
AttributeId = ObjectClass
ActionTypeId = choice(R('globalForm', impl(univ.ObjectIdentifier(), 2)), R('localForm', impl(univ.Integer(), 3)))
EventTypeId = choice(R('null', univ.Null()), R('globalForm', impl(univ.ObjectIdentifier(), 6)),
                     R('localForm', impl(univ.Integer(), 7)))
AttributeValue = choice(*simple_values(), R('av', any_alternative(0)),
                        R('wycksmi', expl(wycksmi(), 1)), R('cmotSysId', expl(cmotsysid(), 2)))
AVA = seq(R('attributeType', univ.ObjectIdentifier()), R('attributeValue', AttributeValue))
RDNSequence = seqof(setof(AVA))
ObjectInstance = choice(R('distinguishedName', impl(RDNSequence, 2, True)),
                        R('nonSpecificForm', impl(univ.OctetString(), 3)),
                        R('localDistinguishedName', impl(RDNSequence, 4, True)))


def attribute_components():
    return [R('attributeId', AttributeId), R('attributeValue', AttributeValue)]


AttributeSeq = seq(*attribute_components())
Scope = choice(R('integer', univ.Integer()), R('individualLevels', impl(univ.Integer(), 1)),
               R('baseToNthLevel', impl(univ.Integer(), 2)))
Substring = seq(R('attributeId', AttributeId), R('strings', AttributeValue))
FilterItem = choice(
    R('equality', impl(AttributeSeq, 0, True)),
    R('substrings', impl(seqof(choice(R('initialString', impl(Substring, 0, True)),
                                      R('anyString', impl(Substring, 1, True)),
                                      R('finalString', impl(Substring, 2, True)))), 1, True)),
    R('greaterOrEqual', impl(AttributeSeq, 2, True)), R('lessOrEqual', impl(AttributeSeq, 3, True)),
    R('present', expl(AttributeId, 4)), R('subsetOf', impl(AttributeSeq, 5, True)),
    R('supersetOf', impl(AttributeSeq, 6, True)), R('nonNullSetIntersection', impl(AttributeSeq, 7, True)))


def cmis_filter(depth):
    alts = [R('item', expl(FilterItem, 8))]
    if depth > 0:
        inner = cmis_filter(depth - 1)
        alts += [R('and', impl(setof(inner), 9, True)), R('or', impl(setof(inner), 10, True)),
                 R('not', expl(inner, 11))]
    return choice(*alts)


CMISFilter = cmis_filter(8)
AgentTrapData = None  # defined below with the SNMP types

VarBind = seq(R('name', univ.ObjectIdentifier()), R('ovalue', choice(*simple_values())))
VarBindList = seqof(VarBind)
AgentTrapData = seq(R('generic_trap', univ.Integer()), R('specific_trap', univ.Integer()),
                    R('time_stamp', univ.Integer().subtype(implicitTag=app(3))),
                    R('community', univ.OctetString()), R('vbl', VarBindList))
EventInfo = choice(R('cmisevent', any_alternative(1)), R('agenttrap', expl(AgentTrapData, 2)))
ActionInfo = [R('actionType', ActionTypeId), O('actionInfoArg', univ.Any().subtype(explicitTag=ctxc(4)))]


def request_head():
    return [R('baseManagedObjectClass', ObjectClass), R('baseManagedObjectInstance', ObjectInstance),
            O('accessControl', expl(External, 5)), O('synchronization', impl(univ.Integer(), 6)),
            O('scope', expl(Scope, 7)), O('filter', CMISFilter)]


def result_head():
    return [O('managedObjectClass', ObjectClass), O('managedObjectInstance', ObjectInstance),
            O('currentTime', impl(useful.GeneralizedTime(), 5))]


AttributeList = setof(AttributeSeq)
ModifyAttribute = seq(O('modifyOperator', impl(univ.Integer(), 2)), R('attributeId', AttributeId),
                      O('attributeValue', AttributeValue))
GetArgument = seq(*request_head(), O('attributeIdList', impl(setof(AttributeId), 12, True)))
SetArgument = seq(*request_head(), R('modifyAttributeList', impl(seqof(ModifyAttribute), 12, True)))
ActionArgument = seq(*request_head(), R('actionInfo', impl(seq(*ActionInfo), 12, True)))
DeleteArgument = seq(*request_head())
CreateArgument = seq(
    R('managedObjectClass', ObjectClass),
    O('choice', choice(R('distinguishedName', impl(RDNSequence, 2, True)),
                       R('nonSpecificForm', impl(univ.OctetString(), 3)),
                       R('localDistinguishedName', impl(RDNSequence, 4, True)),
                       R('superiorObjectInstance', expl(ObjectInstance, 8)))),
    O('accessControl', expl(External, 5)), O('referenceObjectInstance', expl(ObjectInstance, 6)),
    O('attributeList', impl(AttributeList, 7, True)))
EventReportArgument = seq(R('managedObjectClass', ObjectClass), R('managedObjectInstance', ObjectInstance),
                          O('eventTime', impl(useful.GeneralizedTime(), 5)), R('eventType', EventTypeId),
                          O('eventInfo', expl(EventInfo, 8)))
GetResult = seq(*result_head(), O('attributeList', impl(AttributeList, 6, True)))
ActionResult = seq(*result_head(), O('actionReply', impl(seq(
    R('actionType', ActionTypeId), R('actionReplyInfo', univ.Any().subtype(explicitTag=ctxc(4)))), 6, True)))
EventReportResult = seq(*result_head(), O('eventReply', seq(
    R('eventType', EventTypeId), O('eventReplyInfo', univ.Any().subtype(explicitTag=ctxc(8))))))
DeleteResult = seq(*result_head())

NoSuchArgument = choice(
    R('actionId', impl(seq(O('managedObjectClass', ObjectClass), R('actionType', ActionTypeId)), 0, True)),
    R('eventId', impl(seq(O('managedObjectClass', ObjectClass), R('eventType', EventTypeId)), 1, True)))
InvalidArgumentValue = choice(
    R('actionValue', impl(seq(*ActionInfo), 0, True)),
    R('eventValue', impl(seq(R('eventType', EventTypeId), O('eventInfo', expl(EventInfo, 8))), 1, True)))
GetInfoStatus = choice(
    R('attributeIdError', impl(seq(R('errorStatus', univ.Enumerated()), R('attributeId', AttributeId)), 0, True)),
    R('attribute', impl(AttributeSeq, 1, True)))
SetInfoStatus = choice(
    R('attributeError', impl(seq(R('errorStatus', univ.Enumerated()), O('modifyOperator', impl(univ.Integer(), 2)),
                                 R('attributeId', AttributeId), O('attributeValue', AttributeValue)), 0, True)),
    R('attribute', impl(AttributeSeq, 1, True)))
ProcessingFailure = seq(O('processfaildata', seq(
    R('managedObjectClass', ObjectClass), O('managedObjectInstance', ObjectInstance),
    R('specificErrorInfo', expl(seq(R('errorId', univ.ObjectIdentifier()), R('errorInfo', univ.Any())), 5)))))
ComplexityLimitation = seq(O('complimitdata', univ.Set(componentType=namedtype.NamedTypes(
    O('scope', expl(Scope, 0)), O('filter', expl(CMISFilter, 1)), O('sync', expl(univ.Enumerated(), 2))))))
ActionError = seq(*result_head(), R('actionErrorInfo', expl(seq(
    R('errorStatus', univ.Enumerated()),
    R('errorInfo', choice(R('globalForm', impl(univ.ObjectIdentifier(), 2)), R('localForm', impl(univ.Integer(), 3)),
                          R('actionArgument', expl(NoSuchArgument, 0)),
                          R('argumentValue', expl(InvalidArgumentValue, 1))))), 6)))
DeleteError = seq(*result_head(), R('deleteErrorInfo', expl(univ.Enumerated(), 6)))

errors = {
    0: ObjectClass, 1: ObjectInstance, 2: univ.Null(), 3: univ.Enumerated(), 4: CMISFilter, 5: AttributeId,
    6: AttributeSeq, 7: seq(*result_head(), R('getInfoList', impl(seqof(GetInfoStatus), 6, True))),
    8: seq(*result_head(), R('setInfoList', impl(seqof(SetInfoStatus), 6, True))),
    9: seq(R('managedObjectClass', ObjectClass), R('actionType', ActionTypeId)), 10: ProcessingFailure,
    11: ObjectInstance, 12: ObjectInstance, 13: seq(R('managedObjectClass', ObjectClass), R('eventType', EventTypeId)),
    14: NoSuchArgument, 15: InvalidArgumentValue, 16: Scope, 17: ObjectInstance, 18: setof(AttributeId),
    19: seq(R('baseManagedObjectClass', ObjectClass), R('baseManagedObjectInstance', ObjectInstance)),
    20: ComplexityLimitation, 21: univ.Null(), 22: univ.Integer(), 23: univ.Null(), 24: univ.Null(),
    25: univ.Enumerated(), 100: ActionError, 101: DeleteError, 102: univ.Null(), 103: univ.Null(),
    104: univ.Null(), 105: univ.Null(),
}
NMErrorPDU = choice(*[R('e%d' % n, expl(t, n)) for n, t in errors.items()])

GetNextPDU = seq(R('community', univ.OctetString()), R('error_status', univ.Integer()),
                 R('error_index', univ.Integer()), R('variable_bindings', VarBindList))

PEIMSG = choice(
    R('cmisEventReport', expl(EventReportArgument, 0)), R('cmisConfEventReport', expl(EventReportArgument, 1)),
    R('cmisConfEventResult', expl(EventReportResult, 2)), R('cmisGetRequest', expl(GetArgument, 3)),
    R('cmisGetResult', expl(GetResult, 4)), R('cmisSetRequest', expl(SetArgument, 5)),
    R('cmisConfSetRequest', expl(SetArgument, 6)), R('cmisConfSetResult', expl(GetResult, 7)),
    R('cmisActionRequest', expl(ActionArgument, 8)), R('cmisConfActionRequest', expl(ActionArgument, 9)),
    R('cmisConfActionResult', expl(ActionResult, 10)), R('cmisCreateRequest', expl(CreateArgument, 11)),
    R('cmisCreateResult', expl(GetResult, 12)), R('cmisDeleteRequest', expl(DeleteArgument, 13)),
    R('cmisDeleteResult', expl(DeleteResult, 14)), R('errorPDU', expl(NMErrorPDU, 16)),
    R('getNextPDU', expl(GetNextPDU, 17)), R('cmisCancelGetRequest', expl(univ.Integer(), 32)),
    R('cancelGetAnswer', expl(univ.Null(), 33)))

MESSAGES = {'PEIMSG': PEIMSG, 'PSERVERMSG': PSERVERMSG}
