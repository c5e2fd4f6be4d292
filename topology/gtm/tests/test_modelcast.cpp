// The remembering cast gives what dynamic_cast gives, for objects of many
// classes met in turn (more than it keeps), from pointers to different
// parts of them, and for casts that fail.
#include <gtest/gtest.h>

#include <vector>

#include "gtmcast.h"
#include "nametreefixture.h"

using namespace gtmtest;

namespace {

template <class To, class From>
void expectSame(From* p, const char* what) {
    EXPECT_EQ(dynamic_cast<To*>(p), modelCast<To>(p)) << what;
}

TEST(ModelCast, GivesWhatDynamicCastGivesForEveryClassInTurn) {
    std::vector<Top*> objects = {
        make(_rootName, vertexDn(6, "v1")),
        make(_rootName, graphDn("1.3", "g1")),
        make(_rootName, arcVVDn(6, "v1", 6, "v2", 1)),
        make(_rootName, connOfVertexDn(6, "v1", 4)),
        make(_rootName, sapDn(6, "10.0.0.1")),
        make(_rootName, arcGVDn("1.3", "g1", 6, "v1", 2)),
        make(_rootName, vertexDn(6, "v2")),
    };
    for (Top* t : objects) ASSERT_NE(nullptr, t);
    // Rounds in two orders, so each class's kept answer has been pushed out
    // by the others before it is asked for again.
    for (int round = 0; round < 4; ++round) {
        for (size_t k = 0; k < objects.size(); ++k) {
            Top* t = objects[round % 2 == 0 ? k : objects.size() - 1 - k];
            expectSame<Common7603>(t, "Common7603 from Top");
            expectSame<Vertex>(t, "Vertex from Top");
            expectSame<Vertex7603>(t, "Vertex7603 from Top");
            expectSame<Graph7603>(t, "Graph7603 from Top");
            expectSame<Arc7603>(t, "Arc7603 from Top");
            expectSame<Function7603>(t, "Function7603 from Top");
            expectSame<SimpleConnection7603>(t, "SimpleConnection7603 from Top");
            expectSame<Sap2>(t, "Sap2 from Top");
            // From another part of the same object.
            if (Common7603* c = dynamic_cast<Common7603*>(t)) {
                expectSame<Vertex>(c, "Vertex from Common7603");
                expectSame<Graph7603>(c, "Graph7603 from Common7603");
                expectSame<Top>(c, "Top from Common7603");
            }
            if (Vertex* v = dynamic_cast<Vertex*>(t)) expectSame<Common7603>(v, "Common7603 from Vertex");
        }
    }
    Top* none = nullptr;
    EXPECT_EQ(nullptr, modelCast<Common7603>(none));
    _rootName.removeSubtree();
}

}  // namespace
