/*
 * Runs PathGraph::Search on small hand-made graphs, on random ones and on a visibility graph, and
 * compares it with a plain linear scan over the same nodes. Both keep one PathNodeState per node,
 * so the comparison covers the return value and the previous links, and on the random graphs also
 * settled marks and distances. A search leaves its results in the graph's state, so ResetState has
 * to run between two searches on one graph. The return value counts the nodes settled, the target
 * included, and is 0 when the search finds no path.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/FastSqrt.h"
#include "fixtures/ObstacleField.h"
#include "terrain/PathGraph.h"

namespace {

// The search exactly as first described: a scan for the first unsettled
// node of smallest distance, each edge weighed by GetWeight, and a stop at
// the first settled node without edges. Kept to check that the heap settles
// nodes in the same order.
int32_t LinearScanSearch(PathNode* nodes, int32_t count, std::vector<PathNodeState>& state, int32_t from,
                         int32_t to)
{
    state.assign(static_cast<size_t>(count), PathNodeState());
    state[static_cast<size_t>(from)].mDistance = 0.0f;
    int32_t settled = 0;
    for (;;) {
        // A node at distance 1e10 or more is never picked, so when no nearer one is left, u stays
        // -1 and the target is unreachable. The strict comparison below lets the lowest index win
        // a tie, and the heap must reproduce that choice.
        float best = 1e10f;
        int32_t u = -1;
        for (int32_t i = 0; i < count; ++i)
            if (!state[static_cast<size_t>(i)].mSettled && state[static_cast<size_t>(i)].mDistance < best) {
                best = state[static_cast<size_t>(i)].mDistance;
                u = i;
            }
        if (u < 0)
            return 0;
        state[static_cast<size_t>(u)].mSettled = 1;
        if (u == to)
            return settled + 1;
        if (nodes[u].GetEdgeCount() == 0)
            return 0;
        for (int32_t k = 0; k < nodes[u].GetEdgeCount(); ++k) {
            const int32_t v = nodes[u].GetNeighbour(k);
            // The sign is tested first because a negative v cast to size_t would index far outside
            // the vector. Settled nodes are left alone so that their distance and previous link
            // stay final.
            if (v < 0 || state[static_cast<size_t>(v)].mSettled)
                continue;
            // The weight is looked up by neighbour and not by slot k, so two edges to the same
            // node get the same weight.
            const float x = state[static_cast<size_t>(u)].mDistance + nodes[u].GetWeight(v);
            // On equal distances the link found first stays, which fixes mPrevious for ties as
            // well.
            if (x < state[static_cast<size_t>(v)].mDistance) {
                state[static_cast<size_t>(v)].mDistance = x;
                state[static_cast<size_t>(v)].mPrevious = u;
            }
        }
        ++settled;
    }
}

// Nodes that share owner key 7 and whose index equals their position, so the search key (7, i)
// means nodes[i]. Edges are added first and Attach comes last, since it passes on the address of
// the vector's storage, which must not move afterwards.
struct Graph
{
    explicit Graph(int32_t n) : nodes(static_cast<size_t>(n))
    {
        for (int32_t i = 0; i < n; ++i)
            nodes[static_cast<size_t>(i)] = PathNode(7, i);
    }
    void Link(int32_t a, int32_t b, float w)
    {
        nodes[static_cast<size_t>(a)].AddEdge(b, w);
        nodes[static_cast<size_t>(b)].AddEdge(a, w);
    }
    PathGraph& Attach()
    {
        graph.Attach(nodes.data(), static_cast<int32_t>(nodes.size()));
        graph.ResetState();
        return graph;
    }
    std::vector<PathNode> nodes;
    PathGraph graph;
};

} // namespace

TEST(PathGraphTest, SmallCases)
{
    Graph g(4);
    g.Link(0, 1, 1.0f);
    g.Link(1, 2, 1.0f);
    PathGraph& graph = g.Attach();
    EXPECT_EQ(graph.Search(9, 9, 7, 0), 0) << "absent key";
    graph.ResetState();
    EXPECT_EQ(graph.Search(7, 1, 7, 1), 1) << "same node";
    EXPECT_EQ(graph.NextOnPath(g.nodes[1]), nullptr);
    graph.ResetState();
    EXPECT_EQ(graph.Search(7, 0, 7, 3), 0) << "unreachable";
    graph.ResetState();
    // Searching from the destination 2 back to 0 settles 2, 1 and 0, hence 3. The previous links
    // then point from 0 towards 2, so NextOnPath walks forwards without reversing a list.
    EXPECT_EQ(graph.Search(7, 2, 7, 0), 3);
    // From the origin, in travel order.
    const PathNode* n = &g.nodes[0];
    std::vector<int32_t> order;
    for (; n != nullptr; n = graph.NextOnPath(*n))
        order.push_back(n->mIndex);
    EXPECT_EQ(order, (std::vector<int32_t>{0, 1, 2}));

    // Two nodes or fewer never take part in searches.
    Graph two(2);
    two.Link(0, 1, 1.0f);
    EXPECT_EQ(two.Attach().Search(7, 0, 7, 1), 0);
}

TEST(PathGraphTest, LaterDuplicateEdgeWeighsBoth)
{
    Graph g(3);
    g.nodes[0].AddEdge(1, 1.0f);
    g.nodes[0].AddEdge(1, 5.0f);
    g.nodes[0].AddEdge(2, 3.0f);
    g.nodes[2].AddEdge(1, 1.0f);
    PathGraph& graph = g.Attach();
    // Node 0 gives node 1 distance 5 and node 2 distance 3; settling 2 lowers node 1 to 3 + 1 = 4.
    // Had the first weight counted, node 1 would sit at 1 with previous node 0.
    ASSERT_GT(graph.Search(7, 0, 7, 1), 0);
    // 0 -> 1 weighs 5 both times, so the way round through 2 (4) wins.
    EXPECT_FLOAT_EQ(graph.GetState(1).mDistance, 4.0f);
    EXPECT_EQ(graph.GetState(1).mPrevious, 2);
}

TEST(PathGraphTest, SettledNodeWithoutEdgesIsPassedOver)
{
    // Node 1 (a bridge closed to the unit) is nearest but has no edges.
    Graph g(4);
    g.nodes[0].AddEdge(1, 1.0f);
    g.nodes[0].AddEdge(2, 2.0f);
    g.nodes[2].AddEdge(3, 2.0f);
    PathGraph& graph = g.Attach();
    std::vector<PathNodeState> state;
    EXPECT_EQ(LinearScanSearch(g.nodes.data(), 4, state, 0, 3), 0) << "the first form gave up";
    // Nodes 0, 1, 2 and 3 are settled in that order, so the dead end at node 1 counts in the
    // result of 4.
    EXPECT_EQ(graph.Search(7, 0, 7, 3), 4);
    EXPECT_EQ(graph.GetState(3).mPrevious, 2);
}

TEST(PathGraphTest, HeapSettlesInTheOrderOfTheLinearScan)
{
    // Random graphs with many equal weights (ties) and duplicate edges; every
    // pair compared: result, distances and previous links.
    std::mt19937 rng(1234);
    for (int round = 0; round < 30; ++round) {
        // Between 3 and 42 nodes, as Search returns 0 for smaller graphs.
        const int32_t n = 3 + static_cast<int32_t>(rng() % 40);
        Graph g(n);
        const int32_t edges = static_cast<int32_t>(rng() % (4 * n));
        for (int32_t k = 0; k < edges; ++k) {
            const int32_t a = static_cast<int32_t>(rng() % n);
            const int32_t b = static_cast<int32_t>(rng() % n);
            g.nodes[static_cast<size_t>(a)].AddEdge(b, static_cast<float>(1 + rng() % 4));
            // About two thirds of the edges get a way back with a weight of its own, so the two
            // directions can differ in cost.
            if (rng() % 3 != 0)
                g.nodes[static_cast<size_t>(b)].AddEdge(a, static_cast<float>(1 + rng() % 4));
        }
        // Every node keeps an edge so that both forms run to the end.
        for (int32_t i = 0; i < n; ++i)
            if (g.nodes[static_cast<size_t>(i)].GetEdgeCount() == 0)
                g.nodes[static_cast<size_t>(i)].AddEdge(i, 1.0f);
        PathGraph& graph = g.Attach();
        std::vector<PathNodeState> expected;
        for (int32_t from = 0; from < n; ++from) {
            for (int32_t to = 0; to < n; ++to) {
                const int32_t want = LinearScanSearch(g.nodes.data(), n, expected, from, to);
                graph.ResetState();
                ASSERT_EQ(graph.Search(7, from, 7, to), want) << round << ": " << from << " -> " << to;
                for (int32_t i = 0; i < n; ++i) {
                    // Equal distances alone would not reveal a different order among ties; the
                    // previous links can. The distances may be compared exactly because sums of
                    // small whole weights have no rounding.
                    ASSERT_EQ(graph.GetState(i).mPrevious, expected[static_cast<size_t>(i)].mPrevious);
                    ASSERT_EQ(graph.GetState(i).mSettled, expected[static_cast<size_t>(i)].mSettled);
                    ASSERT_EQ(graph.GetState(i).mDistance, expected[static_cast<size_t>(i)].mDistance);
                }
            }
        }
    }
}

TEST(PathGraphTest, VisibilityGraphPairsMatchTheLinearScan)
{
    InitSqrtTables();
    ContainmentInfo record;
    fixtures::MakeObstacleField(record, 250);
    ASSERT_TRUE(record.ComputeLegal());
    Polygon& outer = record.mAreas.mData[0];
    ASSERT_NE(outer.mGraph, nullptr);
    PathGraph& graph = *outer.mGraph;
    const int32_t n = graph.GetCount();
    ASSERT_GT(n, 200);
    std::vector<PathNodeState> expected;
    for (const auto& [from, to] : fixtures::FixedPairs(n, 1000)) {
        const PathNode& a = outer.mNodes[from];
        const PathNode& b = outer.mNodes[to];
        const int32_t want = LinearScanSearch(outer.mNodes, n, expected, from, to);
        graph.ResetState();
        // Search takes owner and index keys, while the linear scan takes positions in mNodes; both
        // states are read by position.
        ASSERT_EQ(graph.Search(a.mOwner, a.mIndex, b.mOwner, b.mIndex), want) << from << " -> " << to;
        // Two searches that both fail would also agree, so the result must be above 0.
        ASSERT_GT(want, 0) << "every corner is reachable";
        for (int32_t i = 0; i < n; ++i)
            ASSERT_EQ(graph.GetState(i).mPrevious, expected[static_cast<size_t>(i)].mPrevious);
    }
}
