// Attribute-value changes: the label, icon, background, position, details
// or centre of an object that dadi holds, each sent as one row carrying
// exactly the attribute being changed.
#include "vadoint.h"

namespace {

// Passed where a call needs a position but changes none, as rootGraph() does for an icon or a
// label.
const vadoPositionType kNoPosition = {-1, -1, -1, -1};
// Stands in the protocol parameters of HandleUla that a change of icon or label does not use.
const vadoProtocolType kNone = vadoVertexProt(0);


// Changes how a vertex looks inside one graph or box, leaving its own icon and label alone. The
// callers pass either an icon or a label, with the mask bit that belongs to it and null for the
// other.
vadoReturnCode vertexMember(const char* gp, const char* gn, vadoGraphType type, vadoVertexProtocolType vp,
                            const char* vn, const char* icon, const char* label, vadoAttributeBitmapType mask) {
    // The session is tested before the first lookup. The checks in these helpers leave the reason
    // in vadoErrno, so returning it is enough.
    if (vadoNotInitialized()) return vadoErrno;
    if (!GraphExist(gp, gn, type, 0)) return vadoErrno;
    // type goes in twice, once for the graph or box that holds the vertex and once in the place of
    // the member's own graph type, which a vertex does not have.
    return HandleMember(VERTEX_NAME_BINDING, AVC_OPERATION, gp, gn, type, vadoVertexProt(vp), vn, icon, label, type,
                        mask);
}

// pp and pn name the parent, which is a plain graph here; type tells whether the member gp, gn is
// a graph or a box. Both must exist before the row is sent.
vadoReturnCode graphMember(const char* pp, const char* pn, const char* gp, const char* gn, vadoGraphType type,
                           const char* icon, const char* label, vadoAttributeBitmapType mask) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!GraphExist(pp, pn, GRAPH, 0)) return vadoErrno;
    if (!GraphExist(gp, gn, type, 0)) return vadoErrno;
    return HandleMember(GRAPH_NAME_BINDING, AVC_OPERATION, pp, pn, GRAPH, vadoGraphProt(gp), gn, icon, label, type,
                        mask);
}

// Changes how an arc looks in one graph. The tests go from the general to the particular: session,
// graph, the two end points, the binding, and then whether each end is a member of this very
// graph.
vadoReturnCode arcMember(const char* gp, const char* gn, vadoNameBindingType b, vadoProtocolType ap, const char* an,
                         vadoProtocolType zp, const char* zn, int index, const char* icon, const char* label,
                         vadoAttributeBitmapType mask) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!GraphExist(gp, gn, GRAPH, 0)) return vadoErrno;
    if (!EndpointsExist(b, ap, an, zp, zn)) return vadoErrno;
    // The only check here that sets vadoErrno itself. It has to come before vadoAIsGraph() and
    // vadoZIsGraph(), whose answers are wanted only for the arc bindings in this range.
    if (b < ARC_GRAPH_GRAPH_NAME_BINDING || b > ARC_VERTEX_VERTEX_NAME_BINDING) return vadoErrno = VADO_BAD_NAME_BINDING;
    // The binding says separately for each end whether it is a graph or a vertex, and the
    // membership is looked up under that kind. An end that exists but is not in this graph stops
    // the change.
    if (!MemberExists(gp, gn, vadoAIsGraph(b) ? GRAPH_NAME_BINDING : VERTEX_NAME_BINDING, ap, an)) return vadoErrno;
    if (!MemberExists(gp, gn, vadoZIsGraph(b) ? GRAPH_NAME_BINDING : VERTEX_NAME_BINDING, zp, zn)) return vadoErrno;
    // With arc ordering on, both ends pass through CompareAZ before the row is made, and a result
    // other than 0 ends the call with nothing sent.
    if (_arcDirection && CompareAZ(ap, an, zp, zn, b) != 0) return vadoErrno;
    return HandleMemberArc(b, AVC_OPERATION, gp, gn, GRAPH, ap, an, zp, zn, index, icon, label, mask);
}

// For a root graph no parent holds a member row, so icon and label go through HandleAddGraph, into
// the graph's additional information. RootGraphExists() and not GraphExist() guards it for that
// reason.
vadoReturnCode rootGraph(const char* gp, const char* gn, const char* icon, const char* label,
                         vadoAttributeBitmapType mask) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!RootGraphExists(gp, gn)) return vadoErrno;
    return HandleAddGraph(AVC_OPERATION, gp, gn, kNoPosition, GRAPH, icon, label, mask);
}

vadoReturnCode background(const char* gp, const char* gn, const char* bg, vadoGraphType type) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!GraphExist(gp, gn, type, 1)) return vadoErrno;
    // Background is bit 0x40, sent together with the low bits 0x3. The layout, the 0 and the nulls
    // only fill parameters that this change does not concern.
    return HandleGraph(AVC_OPERATION, 0x43, gp, gn, type, NONE_LAYOUT, bg, 0, nullptr, nullptr, nullptr);
}

// Serves vertices, graphs and boxes alike. The parent is looked up in each case, the member only
// when checkMember is true.
vadoReturnCode position(const char* gp, const char* gn, vadoGraphType parentType, vadoNameBindingType b,
                        vadoProtocolType mp, const char* mn, vadoGraphType memberType, vadoPositionType pos,
                        bool checkMember) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!GraphExist(gp, gn, parentType, 0)) return vadoErrno;
    // mp.graphProtocol may be read only when mp holds a graph's protocol. For a vertex it holds a
    // number instead, so the vertex callers must pass false.
    if (checkMember && !GraphExist(mp.graphProtocol, mn, memberType, 0)) return vadoErrno;
    return HandleAddMember(AVC_OPERATION, gp, gn, parentType, pos, b, mp, mn, memberType, 0);
}

// Shared by graphs and boxes; bit 0x80 marks the details d as the attribute being changed.
vadoReturnCode graphDetails(const char* gp, const char* gn, vadoOctetString* d, vadoGraphType type) {
    if (!GraphExist(gp, gn, type, 0)) return vadoErrno;
    return HandleGraph(AVC_OPERATION, 0x80, gp, gn, type, NONE_LAYOUT, nullptr, 0, d, nullptr, nullptr);
}

// Changes the icon or label that belongs to the graph itself, not the one it shows inside a
// parent, which is what graphMember() changes. OWN_GRAPHIC_ONLY is added to the mask to mark that
// difference.
vadoReturnCode ownGraphic(const char* gp, const char* gn, vadoGraphType type, const char* icon, const char* label,
                          vadoAttributeBitmapType mask) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!GraphExist(gp, gn, type, 0)) return vadoErrno;
    // HandleGraph takes the label before the icon, the reverse of this helper's own parameters.
    // Both are strings, so the compiler would not notice a swap.
    return HandleGraph(AVC_OPERATION, OWN_GRAPHIC_ONLY | mask, gp, gn, type, NONE_LAYOUT, nullptr, 0, nullptr, label,
                       icon);
}

// The arguments ending in P name the upper arc, the others the arc underneath it. The upper arc
// itself must exist, but for the lower one only its two end points are looked up here.
vadoReturnCode ulaGraphic(vadoNameBindingType bP, vadoProtocolType aPP, const char* aNP, vadoProtocolType zPP,
                          const char* zNP, int idxP, vadoNameBindingType b, vadoProtocolType aP, const char* aN,
                          vadoProtocolType zP, const char* zN, int idx, const char* icon, const char* label,
                          vadoAttributeBitmapType mask) {
    if (vadoNotInitialized()) return vadoErrno;
    if (!ArcExist(bP, aPP, aNP, zPP, zNP, idxP)) return vadoErrno;
    if (!EndpointsExist(b, aP, aN, zP, zN)) return vadoErrno;
    // The values from DONT_CARE_NAME_BINDING to SERIAL fill places that an icon or label change
    // leaves alone. Here too the label comes before the icon.
    return HandleUla(AVC_OPERATION, bP, aPP, aNP, zPP, zNP, idxP, b, aP, aN, zP, zN, idx, DONT_CARE_NAME_BINDING,
                     kNone, nullptr, kNone, nullptr, -1, SERIAL, label, icon, mask);
}

}  // namespace

// In a member row the icon is bit 0x100 and the label bit 0x80, for vertices, graphs and boxes
// alike. Other rows use other bits, so a mask must not be copied from one kind of call to another.
vadoReturnCode vadoChangeVertexIconInGraph(vadoGraphProtocolType gp, const char* gn, vadoVertexProtocolType vp,
                                           const char* vn, const char* icon) {
    return vertexMember(gp, gn, GRAPH, vp, vn, icon, nullptr, 0x100);
}
vadoReturnCode vadoChangeVertexLabelInGraph(vadoGraphProtocolType gp, const char* gn, vadoVertexProtocolType vp,
                                            const char* vn, const char* label) {
    return vertexMember(gp, gn, GRAPH, vp, vn, nullptr, label, 0x80);
}
// The same change with BOX as the holder's type, so the lookup is for a box of that name and not
// for a graph.
vadoReturnCode vadoChangeVertexIconInBox(vadoGraphProtocolType bp, const char* bn, vadoVertexProtocolType vp,
                                         const char* vn, const char* icon) {
    return vertexMember(bp, bn, BOX, vp, vn, icon, nullptr, 0x100);
}
vadoReturnCode vadoChangeVertexLabelInBox(vadoGraphProtocolType bp, const char* bn, vadoVertexProtocolType vp,
                                          const char* vn, const char* label) {
    return vertexMember(bp, bn, BOX, vp, vn, nullptr, label, 0x80);
}
// A member arc's row has its icon at 0x800 and its label at 0x400, not at the places a member
// vertex uses.
vadoReturnCode vadoChangeArcIconInGraph(vadoGraphProtocolType gp, const char* gn, vadoNameBindingType b,
                                        vadoProtocolType ap, const char* an, vadoProtocolType zp, const char* zn,
                                        int index, const char* icon) {
    return arcMember(gp, gn, b, ap, an, zp, zn, index, icon, nullptr, 0x800);
}
vadoReturnCode vadoChangeArcLabelInGraph(vadoGraphProtocolType gp, const char* gn, vadoNameBindingType b,
                                         vadoProtocolType ap, const char* an, vadoProtocolType zp, const char* zn,
                                         int index, const char* label) {
    return arcMember(gp, gn, b, ap, an, zp, zn, index, nullptr, label, 0x400);
}
// The first pair names the parent and the second the graph shown in it. The change is seen in this
// parent only; vadoChangeGraphIcon() changes the graph's own icon.
vadoReturnCode vadoChangeGraphIconInGraph(vadoGraphProtocolType pp, const char* pn, vadoGraphProtocolType gp,
                                          const char* gn, const char* icon) {
    return graphMember(pp, pn, gp, gn, GRAPH, icon, nullptr, 0x100);
}
vadoReturnCode vadoChangeGraphLabelInGraph(vadoGraphProtocolType pp, const char* pn, vadoGraphProtocolType gp,
                                           const char* gn, const char* label) {
    return graphMember(pp, pn, gp, gn, GRAPH, nullptr, label, 0x80);
}
vadoReturnCode vadoChangeBoxIconInGraph(vadoGraphProtocolType pp, const char* pn, vadoGraphProtocolType bp,
                                        const char* bn, const char* icon) {
    return graphMember(pp, pn, bp, bn, BOX, icon, nullptr, 0x100);
}
vadoReturnCode vadoChangeBoxLabelInGraph(vadoGraphProtocolType pp, const char* pn, vadoGraphProtocolType bp,
                                         const char* bn, const char* label) {
    return graphMember(pp, pn, bp, bn, BOX, nullptr, label, 0x80);
}
// The additional graph row has its icon at 0x800 and its label at 0x400.
vadoReturnCode vadoChangeRootGraphIcon(vadoGraphProtocolType gp, const char* gn, const char* icon) {
    return rootGraph(gp, gn, icon, nullptr, 0x800);
}
vadoReturnCode vadoChangeRootGraphLabel(vadoGraphProtocolType gp, const char* gn, const char* label) {
    return rootGraph(gp, gn, nullptr, label, 0x400);
}
vadoReturnCode vadoChangeGraphBackground(vadoGraphProtocolType gp, const char* gn, const char* bg) {
    return background(gp, gn, bg, GRAPH);
}
vadoReturnCode vadoChangeBoxBackground(vadoGraphProtocolType bp, const char* bn, const char* bg) {
    return background(bp, bn, bg, BOX);
}
// checkMember is false because the member is a vertex. The second GRAPH merely fills the place of
// the member's graph type.
vadoReturnCode vadoChangeVertexPositionInGraph(vadoGraphProtocolType gp, const char* gn, vadoVertexProtocolType vp,
                                               const char* vn, vadoPositionType pos) {
    return position(gp, gn, GRAPH, VERTEX_NAME_BINDING, vadoVertexProt(vp), vn, GRAPH, pos, false);
}
vadoReturnCode vadoChangeVertexPositionInBox(vadoGraphProtocolType bp, const char* bn, vadoVertexProtocolType vp,
                                             const char* vn, vadoPositionType pos) {
    return position(bp, bn, BOX, VERTEX_NAME_BINDING, vadoVertexProt(vp), vn, BOX, pos, false);
}
// The member is a graph, so its protocol can be read as one and its existence is checked before
// the position is sent.
vadoReturnCode vadoChangeGraphPositionInGraph(vadoGraphProtocolType pp, const char* pn, vadoGraphProtocolType gp,
                                              const char* gn, vadoPositionType pos) {
    return position(pp, pn, GRAPH, GRAPH_NAME_BINDING, vadoGraphProt(gp), gn, GRAPH, pos, true);
}
vadoReturnCode vadoChangeBoxPositionInGraph(vadoGraphProtocolType pp, const char* pn, vadoGraphProtocolType bp,
                                            const char* bn, vadoPositionType pos) {
    return position(pp, pn, GRAPH, GRAPH_NAME_BINDING, vadoGraphProt(bp), bn, BOX, pos, true);
}
// Goes straight to HandleVertex with bit 0x40 for the details. STATUS_NORMAL only fills its
// parameter, as in the other vertex changes here.
vadoReturnCode vadoChangeVertexDetails(vadoVertexProtocolType vp, const char* vn, vadoOctetString* d) {
    return HandleVertex(AVC_OPERATION, vp, vn, STATUS_NORMAL, d, 0x40, nullptr, nullptr);
}
vadoReturnCode vadoChangeGraphDetails(vadoGraphProtocolType gp, const char* gn, vadoOctetString* d) {
    return graphDetails(gp, gn, d, GRAPH);
}
vadoReturnCode vadoChangeBoxDetails(vadoGraphProtocolType bp, const char* bn, vadoOctetString* d) {
    return graphDetails(bp, bn, d, BOX);
}
vadoReturnCode vadoChangeArcDetails(vadoNameBindingType b, vadoProtocolType ap, const char* an, vadoProtocolType zp,
                                    const char* zn, int index, vadoOctetString* d) {
    if (!EndpointsExist(b, ap, an, zp, zn)) return vadoErrno;
    // Every other arc call names the arc in the fixed order when arc
    // ordering is on; so must this one, or the change would go to a row
    // that dadi does not hold.
    if (_arcDirection && CompareAZ(ap, an, zp, zn, b) != 0) return vadoErrno;
    // Bit 0x200 marks the details of an arc; a vertex has them at 0x40 and a graph at 0x80.
    return HandleArc(b, AVC_OPERATION, ap, an, zp, zn, index, STATUS_NORMAL, d, 0x200);
}
// Setting a centre is passed on as CREATE_OPERATION, while the other changes use AVC_OPERATION. Of
// the two types, the first is that of the graph being set and the second that of its centre.
vadoReturnCode vadoSetCenterGraphForGraph(vadoGraphProtocolType pp, const char* gn, vadoGraphProtocolType cp,
                                          const char* cn) {
    return SetGenCenter(CREATE_OPERATION, pp, gn, GRAPH, GRAPH, cp, cn);
}
vadoReturnCode vadoSetCenterBoxForGraph(vadoGraphProtocolType pp, const char* gn, vadoGraphProtocolType cp,
                                        const char* cn) {
    return SetGenCenter(CREATE_OPERATION, pp, gn, GRAPH, BOX, cp, cn);
}
// An underlying arc's icon is bit 0x400000 and its label 0x200000. The first six arguments name
// the arc above, the next six the arc below.
vadoReturnCode vadoChangeUnderlyingArcIcon(vadoNameBindingType bP, vadoProtocolType aPP, const char* aNP,
                                           vadoProtocolType zPP, const char* zNP, int idxP, vadoNameBindingType b,
                                           vadoProtocolType aP, const char* aN, vadoProtocolType zP, const char* zN,
                                           int idx, const char* icon) {
    return ulaGraphic(bP, aPP, aNP, zPP, zNP, idxP, b, aP, aN, zP, zN, idx, icon, nullptr, 0x400000);
}
vadoReturnCode vadoChangeUnderlyingArcLabel(vadoNameBindingType bP, vadoProtocolType aPP, const char* aNP,
                                            vadoProtocolType zPP, const char* zNP, int idxP, vadoNameBindingType b,
                                            vadoProtocolType aP, const char* aN, vadoProtocolType zP, const char* zN,
                                            int idx, const char* label) {
    return ulaGraphic(bP, aPP, aNP, zPP, zNP, idxP, b, aP, aN, zP, zN, idx, nullptr, label, 0x200000);
}
// In the graph's own row the icon is 0x200 and the label 0x800. The label thus has the bit that
// means icon for a root graph or a member arc.
vadoReturnCode vadoChangeGraphIcon(vadoGraphProtocolType gp, const char* gn, const char* icon) {
    return ownGraphic(gp, gn, GRAPH, icon, nullptr, 0x200);
}
vadoReturnCode vadoChangeGraphLabel(vadoGraphProtocolType gp, const char* gn, const char* label) {
    return ownGraphic(gp, gn, GRAPH, nullptr, label, 0x800);
}
vadoReturnCode vadoChangeBoxIcon(vadoGraphProtocolType bp, const char* bn, const char* icon) {
    return ownGraphic(bp, bn, BOX, icon, nullptr, 0x200);
}
vadoReturnCode vadoChangeBoxLabel(vadoGraphProtocolType bp, const char* bn, const char* label) {
    return ownGraphic(bp, bn, BOX, nullptr, label, 0x800);
}
vadoReturnCode vadoChangeVertexIcon(vadoVertexProtocolType vp, const char* vn, const char* icon) {
    if (vadoNotInitialized()) return vadoErrno;
    // HandleVertex takes the label first and the icon last, so the null before icon is the unused
    // label.
    return HandleVertex(AVC_OPERATION, vp, vn, STATUS_NORMAL, nullptr, OWN_GRAPHIC_ONLY | 0x100, nullptr, icon);
}
// No lookup is made for the vertex, so a name that dadi does not hold still returns 0 here. dadi
// refuses it afterwards, and no vertex is made from the label.
vadoReturnCode vadoChangeVertexLabel(vadoVertexProtocolType vp, const char* vn, const char* label) {
    if (vadoNotInitialized()) return vadoErrno;
    return HandleVertex(AVC_OPERATION, vp, vn, STATUS_NORMAL, nullptr, OWN_GRAPHIC_ONLY | 0x8, label, nullptr);
}
