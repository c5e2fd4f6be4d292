// The class tree of the 7603 topology model. Each class contributes one group
// of attributes; only the five most-derived classes are made, by the naming
// tree, for a name of their binding.
//
// Classes rooted at Top hold it virtually, so a combined class holds one;
// an arc or a simple connection holds a CTop as well, through its single
// peer connection part.
#pragma once

#include "gtmtop.h"

class Vertex : public virtual Top {
public:
    Vertex() : Top(nullptr) {}
};

class Common7603 : public virtual Top {
public:
    Common7603() : Top(nullptr) {}
};

class Function7603 : public virtual Top {
public:
    Function7603() : Top(nullptr) {}
};

class CommunicationsEntity : public virtual Top {
public:
    CommunicationsEntity() : Top(nullptr) {}
};

class Collection : public virtual Top {
public:
    Collection() : Top(nullptr) {}
};

class SinglePeerConnection : public CTop {
public:
    explicit SinglePeerConnection(Dn* dn) : CTop(dn) {}
    ~SinglePeerConnection() override = default;
    virtual handlerReturnCode handleUnderlyingConnectionNames(operationType op, ObjectLstSet& value);
};

class SimpleConnection : public SinglePeerConnection {
public:
    explicit SimpleConnection(Dn* dn) : SinglePeerConnection(dn) {}
};

class Arc : public SinglePeerConnection {
public:
    explicit Arc(Dn* dn) : SinglePeerConnection(dn) {}
    handlerReturnCode handleUnderlyingConnectionNames(operationType op, ObjectLstSet& value) override;
};

class Graph7603 : public Vertex, public Collection, public Common7603 {
public:
    explicit Graph7603(Dn* dn) : Top(dn) {}
    ~Graph7603() override = default;
};

class Vertex7603 : public Vertex, public CommunicationsEntity, public Function7603, public Common7603 {
public:
    explicit Vertex7603(Dn* dn) : Top(dn) {}
    ~Vertex7603() override = default;
};

class SimpleConnection7603 : public Common7603, public Function7603, public SimpleConnection {
public:
    explicit SimpleConnection7603(Dn* dn) : Top(dn, false), SimpleConnection(dn) {}
    ~SimpleConnection7603() override = default;
};

class Arc7603 : public Common7603, public Function7603, public Arc {
public:
    explicit Arc7603(Dn* dn) : Top(dn, false), Arc(dn) {}
    ~Arc7603() override = default;
};

class Sap2 : public virtual Top {
public:
    explicit Sap2(Dn* dn) : Top(dn) {}
    ~Sap2() override = default;
};
