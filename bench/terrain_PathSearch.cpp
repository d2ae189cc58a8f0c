// Path search on visibility graphs of generated containment records (250,
// 1000 and 4000 corners: obstacles on 50-unit cells, convex and concave),
// 1000 fixed pairs per graph. PathGraph::Search against Boost Graph's
// astar_search on the same nodes, edges and weights: with the zero
// heuristic (Dijkstra, the equal comparison) and with the straight-line
// heuristic (for information). Counters: expansions (settled nodes) per
// second. Also ComputeLegal with the graph build, and FindPath p50/p99 on
// the sample map and on a river with 10 bridges.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <random>
#include <vector>

// Boost Graph is the reference (tools/deps.sh installs it); without it
// only this system's figures are measured.
#if __has_include(<boost/graph/astar_search.hpp>)
#define BRANNOCH_HAVE_BOOST_GRAPH 1
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#endif

#include "core/FastSqrt.h"
#include "terrain/ContainmentInfo.h"
#include "terrain/PathFinder.h"
#include "terrain/PathGraph.h"
#include "terrain/QuadrantFile.h"
#include "tests/fixtures/ObstacleField.h"
#include "tests/terrain/PathFixtures.h"

namespace {

// Both search benchmarks hand this count to FixedPairs together with the node count. The figures
// compare like with like only while the two use the same count.
constexpr int32_t kPairs = 1000;

// One built record per corner count, kept for all benchmarks.
ContainmentInfo& Record(int32_t corners)
{
    // References into a std::map stay valid when further records are added, so a benchmark may
    // hold the returned record while others are built later.
    static std::map<int32_t, ContainmentInfo> records;
    auto found = records.find(corners);
    if (found == records.end()) {
        // The tables are filled before ComputeLegal runs below. Benchmarks that do not go through
        // this function call InitSqrtTables themselves.
        InitSqrtTables();
        // An empty record goes into the map first and is then filled in place, so the finished
        // graph is not copied. A second call with the same corner count skips the whole build.
        found = records.emplace(corners, ContainmentInfo()).first;
        fixtures::MakeObstacleField(found->second, corners);
        // The search benchmarks dereference mGraph and read mNodes of area 0 without a check, so
        // the record has to be built before it is returned.
        found->second.ComputeLegal();
    }
    return found->second;
}

#ifdef BRANNOCH_HAVE_BOOST_GRAPH
using BoostGraph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                         boost::property<boost::edge_weight_t, float>>;
using Vertex = boost::graph_traits<BoostGraph>::vertex_descriptor;

// Node i becomes vertex i, so one index pair names the same two corners in both graphs. Each
// stored PathEdge gives one directed edge; a connection held at both of its ends therefore becomes
// two edges.
BoostGraph ToBoost(const Polygon& area)
{
    // With vecS storage the vertex descriptors are the integers from 0 to mNodeCount - 1. The
    // casts here and the plain arrays indexed by vertex in BM_Boost depend on that.
    BoostGraph graph(static_cast<size_t>(area.mNodeCount));
    for (int32_t i = 0; i < area.mNodeCount; ++i)
        for (const PathEdge& edge : area.mNodes[i].mEdges)
            boost::add_edge(static_cast<Vertex>(i), static_cast<Vertex>(edge.node),
                            area.mNodes[i].GetWeight(edge.node), graph);
    return graph;
}

// Carries no data. astar_search has no early exit of its own, so throwing from a visitor is the
// usual way to stop it at the goal.
struct FoundGoal
{
};

// Boost takes visitors by value, so the count lives outside and is reached through a pointer; a
// counter held as a member would be lost with the copy.
class CountingVisitor : public boost::default_astar_visitor
{
public:
    CountingVisitor(Vertex goal, int64_t* expanded) : mGoal(goal), mExpanded(expanded) {}
    template <typename G>
    void examine_vertex(Vertex u, const G&)
    {
        // Counted before the goal test, so the goal itself is included: a pair whose start is also
        // its goal adds 1.
        ++*mExpanded;
        // The test is made when a vertex leaves the queue, not when it is first discovered. With
        // the zero heuristic and non-negative weights its distance is final by then.
        if (u == mGoal)
            throw FoundGoal();
    }

private:
    Vertex mGoal;
    int64_t* mExpanded;
};

// With 0 added, a vertex's rank equals its distance from the start, so the queue settles vertices
// in Dijkstra's order.
class ZeroHeuristic : public boost::astar_heuristic<BoostGraph, float>
{
public:
    float operator()(Vertex) const { return 0.0f; }
};

// Borrows the point list, which must be indexed by vertex and outlive the search.
class StraightLine : public boost::astar_heuristic<BoostGraph, float>
{
public:
    StraightLine(const std::vector<Vector2>* points, Vertex goal) : mPoints(points), mGoal(goal) {}
    float operator()(Vertex v) const
    {
        // For a vertex at (0, 0) and a goal at (30, 40), d is (-30, -40) and the estimate 50. The
        // sign drops out in the squares.
        const Vector2 d = (*mPoints)[v] - (*mPoints)[mGoal];
        return std::sqrt(d.x * d.x + d.y * d.y);
    }

private:
    const std::vector<Vector2>* mPoints;
    Vertex mGoal;
};

// A node stores the index of the area that owns its corner and the corner's index there, so the
// position is looked up through the whole record, not only in `area`. Entry i belongs to node i,
// as StraightLine expects.
std::vector<Vector2> NodePoints(const ContainmentInfo& record, const Polygon& area)
{
    std::vector<Vector2> points;
    for (int32_t i = 0; i < area.mNodeCount; ++i)
        points.push_back(record.mAreas.mData[area.mNodes[i].mOwner].mPoints.mData[area.mNodes[i].mIndex]);
    return points;
}

void BM_PathGraphSearch(benchmark::State& state)
{
    // Building happens here, ahead of the timed loop, and only for the first benchmark that asks
    // for this size.
    ContainmentInfo& record = Record(static_cast<int32_t>(state.range(0)));
    Polygon& area = record.mAreas.mData[0];
    PathGraph& graph = *area.mGraph;
    const auto pairs = fixtures::FixedPairs(graph.GetCount(), kPairs);
    int64_t expanded = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : pairs) {
            // The search leaves state in the graph, so it is cleared before each pair. The
            // clearing is part of the time, as is the map initialisation that astar_search does on
            // each call.
            graph.ResetState();
            // Search names corners by owner and index, not by node number, hence the lookups. Its
            // return value is added up as the expansion count.
            expanded += graph.Search(area.mNodes[from].mOwner, area.mNodes[from].mIndex, area.mNodes[to].mOwner,
                                     area.mNodes[to].mIndex);
        }
    }
    state.counters["nodes"] = graph.GetCount();
    // kIsRate divides the sum over all iterations by the measured time: 2,000,000 expansions in 4
    // seconds show as 500,000.
    state.counters["expansions/s"] = benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}

// The two heuristics are different types, so the choice is made at compile time and each
// instantiation contains just one astar_search call.
template <bool kStraightLine>
void BM_Boost(benchmark::State& state)
{
    ContainmentInfo& record = Record(static_cast<int32_t>(state.range(0)));
    const Polygon& area = record.mAreas.mData[0];
    const BoostGraph graph = ToBoost(area);
    const std::vector<Vector2> points = NodePoints(record, area);
    const auto pairs = fixtures::FixedPairs(area.mNodeCount, kPairs);
    // The three arrays are allocated once and reused for every pair, since astar_search
    // initialises them for all vertices when it starts. They need one entry per vertex.
    std::vector<Vertex> previous(boost::num_vertices(graph));
    std::vector<float> distance(boost::num_vertices(graph));
    std::vector<float> cost(boost::num_vertices(graph));
    int64_t expanded = 0;
    for (auto _ : state) {
        for (const auto& [from, to] : pairs) {
            const Vertex goal = static_cast<Vertex>(to);
            // Reaching the goal ends the search through the exception. If the goal cannot be
            // reached, the call returns normally after settling everything reachable, and those
            // expansions count too.
            try {
                const auto params = boost::visitor(CountingVisitor(goal, &expanded))
                                        .predecessor_map(previous.data())
                                        .distance_map(distance.data())
                                        .rank_map(cost.data());
                if constexpr (kStraightLine)
                    boost::astar_search(graph, static_cast<Vertex>(from), StraightLine(&points, goal), params);
                else
                    boost::astar_search(graph, static_cast<Vertex>(from), ZeroHeuristic(), params);
            } catch (const FoundGoal&) {
            }
        }
    }
    state.counters["expansions/s"] = benchmark::Counter(static_cast<double>(expanded), benchmark::Counter::kIsRate);
}

// Gives the instantiation a plain name for registration and for the report.
void BM_BoostDijkstra(benchmark::State& state)
{
    BM_Boost<false>(state);
}

void BM_BoostAStarStraightLine(benchmark::State& state)
{
    BM_Boost<true>(state);
}
#endif

void BM_ComputeLegal(benchmark::State& state)
{
    InitSqrtTables();
    // Kept unprocessed, so that each iteration can start from a copy on which ComputeLegal has not
    // yet run.
    ContainmentInfo fresh;
    fixtures::MakeObstacleField(fresh, static_cast<int32_t>(state.range(0)));
    int64_t edges = 0;
    for (auto _ : state) {
        // The copy is made inside the loop and so counts in the time, as does the edge sum below.
        ContainmentInfo record = fresh;
        benchmark::DoNotOptimize(record.ComputeLegal());
        const Polygon& area = record.mAreas.mData[0];
        // Reset per iteration so the counter shows the edges of one graph, not a sum over
        // iterations.
        edges = 0;
        for (int32_t i = 0; i < area.mNodeCount; ++i)
            edges += area.mNodes[i].GetEdgeCount();
    }
    state.counters["edges"] = static_cast<double>(edges);
}

// p50 and p99 of FindPath over fixed random pairs of points of the map.
void ReportLatencies(benchmark::State& state, PathFinder& finder, float width, float height)
{
    // A fixed seed gives the same 200 requests in each run on the same standard library.
    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> x(0.0f, width);
    std::uniform_real_distribution<float> y(0.0f, height);
    std::vector<std::pair<Vector2, Vector2>> requests;
    for (int k = 0; k < 200; ++k)
        requests.push_back({Vector2(x(rng), y(rng)), Vector2(x(rng), y(rng))});
    std::vector<double> micros;
    for (auto _ : state) {
        // Only the last iteration's times survive, so the percentiles rest on 200 samples however
        // many iterations run.
        micros.clear();
        for (const auto& [a, b] : requests) {
            Polygon path;
            // The clock starts after the empty result polygon is made, which leaves its
            // construction out of the latency.
            const auto begin = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(finder.FindPath(a, b, path, false, 1));
            micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count());
        }
    }
    std::sort(micros.begin(), micros.end());
    // With 200 sorted samples p50 is entry 100 and p99 entry 198, the second slowest.
    state.counters["p50_us"] = micros[micros.size() / 2];
    state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

void BM_FindPathRiverTenBridges(benchmark::State& state)
{
    InitSqrtTables();
    ContainmentInfo land;
    ContainmentInfo air;
    // Two banks split by a river along x 2000..2200, obstacles on both.
    ContainmentInfo west;
    fixtures::MakeObstacleField(west, 300, 3);
    for (const Polygon& area : west.mAreas)
        pathtest::AddArea(land, area, area.mIsOuter > 0);
    ContainmentInfo east;
    fixtures::MakeObstacleField(east, 300, 5);
    const float shift = 2200.0f;
    for (const Polygon& area : east.mAreas) {
        // Only the points are taken over. Copying the whole polygon would bring along bounds that
        // belong to the unshifted position.
        Polygon moved;
        for (const Vector2& p : area.mPoints)
            moved.mPoints.At(moved.mPoints.mCount) = Vector2(p.x + shift, p.y);
        // Has to follow the last point, as the derived values depend on all of them.
        moved.UpdateDerived();
        pathtest::AddArea(land, moved, area.mIsOuter > 0);
    }
    air = land;
    PathFinder finder;
    // The finder is given addresses. Both records are declared before it and so outlive it.
    finder.SetRecords(&air, &land);
    const float height = west.mAreas.mData[0].mMaxY;
    const float gapStart = west.mAreas.mData[0].mMaxX;
    std::vector<std::unique_ptr<pathtest::TestBridge>> bridges;
    std::list<GameObject*> objects;
    for (int k = 0; k < 10; ++k) {
        // Each bridge lies in the middle of one of ten equal bands: at height 2000 the first is at
        // y 100 and the last at 1900.
        const float y = height * (static_cast<float>(k) + 0.5f) / 10.0f;
        // Both ends reach 30 units onto land. With the west bank ending at 2000 a bridge runs from
        // x 1970 to 2230.
        bridges.push_back(std::make_unique<pathtest::TestBridge>(Vector2(gapStart - 30.0f, y),
                                                                 Vector2(shift + 30.0f, y)));
        bridges.back()->mFinder = &finder;
        // The list only borrows the bridges; the unique_ptr vector owns them until the benchmark
        // ends.
        objects.push_back(bridges.back().get());
    }
    finder.PreparePathfinding(&objects);
    state.counters["bridges"] = finder.GetBridgeNetwork().GetBridgeCount();
    ReportLatencies(state, finder, shift + gapStart, height);
}

void BM_FindPathSampleMap(benchmark::State& state)
{
    InitSqrtTables();
    QuadrantFile file;
    std::filesystem::path name = "data/terrain/Sample.tgf";
    // Looks in the working directory and then in up to three parents, so the benchmark also runs
    // from a build folder. The last candidate is checked by the test after the loop.
    for (int up = 0; up < 3 && !std::filesystem::exists(name); ++up)
        name = std::filesystem::path("..") / name;
    if (!std::filesystem::exists(name) || !file.Open(name.string().c_str())) {
        state.SkipWithError("data/terrain/Sample.tgf not found (run make_sample_data)");
        return;
    }
    PathFinder finder;
    finder.SetRecords(&file.GetAirContainment(), &file.GetLandContainment());
    finder.PreparePathfinding(nullptr);
    state.counters["land_areas"] = file.GetLandContainment().GetAreaCount();
    state.counters["land_outer"] = file.GetLandContainment().mOuterAreas.mCount;
    // A quadrant is 1024 units wide and the map is treated as square: 16 quadrants per row give
    // 16384 units each way.
    const float size = 1024.0f * static_cast<float>(file.GetQuadrantsPerRow());
    ReportLatencies(state, finder, size, size);
}

} // namespace

// The argument is the corner count. A single iteration is enough to time a whole graph build.
BENCHMARK(BM_ComputeLegal)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PathGraphSearch)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
#ifdef BRANNOCH_HAVE_BOOST_GRAPH
BENCHMARK(BM_BoostDijkstra)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoostAStarStraightLine)->Arg(250)->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_FindPathSampleMap)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_FindPathRiverTenBridges)->Unit(benchmark::kMillisecond)->Iterations(3);
