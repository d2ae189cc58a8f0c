// The orders of a network battle, each given on one copy of the program
// and seen on the other: a host and a client, headless, on the bundled
// Gorge Road, where each side has what every order needs. Each copy gives
// every order through its mouse and keys as a player does, and the other
// copy's log must show its effect: the platoon at the end of its move, the
// patrol under way, the attacked vehicle under fire, the guns' shells
// landing in the same places, the minefield, the bridge laid once and
// taken up, the air strike flying in and bombing.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <regex>

#include "LanGame.h"
#include "PlainStrategy.h"
#include "game/GameMessages.h"
#include "tools/missions/BundledForces.h"

namespace lanorderstest {

using namespace std::chrono_literals;
using apptest::Click;
using apptest::Point;
namespace fs = std::filesystem;

// A point of the world, as the log writes it.
struct At
{
    float x = 0.0f;
    float y = 0.0f;
};

float Distance(At a, At b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Where a side's platoons stand (the bundled map's support, platoons C, D
// and E), and where its platoon A meets the other's: 500 apart, so that
// the two platoons' vehicles, spread behind their leaders, stand within a
// tank gun's reach of each other (800 units; at 700 apart the rear ones
// stood some 900 apart, where only a missile reaches, or nothing).
struct Side
{
    int force;
    At meeting;
    At layer;
    At sapper;
    At gun;
};

Side SideOf(int force, At meeting)
{
    const missions::SideSupport& s = missions::kSideSupport[static_cast<size_t>(force - 1)];
    return {force, meeting, {s.bridgelayer[0], s.bridgelayer[1]}, {s.sapper[0], s.sapper[1]}, {s.gun[0], s.gun[1]}};
}

const Side kSides[] = {SideOf(1, {1600.0f, missions::kRoadY}), SideOf(2, {2100.0f, missions::kRoadY})};

// The first line after the offset that matches; its groups, or nothing
// when none comes within the time.
std::optional<std::vector<std::string>> WaitForLine(const langame::Copy& copy, size_t from, const std::string& pattern,
                                                    const std::function<bool(const std::smatch&)>& accept,
                                                    std::chrono::milliseconds timeout)
{
    const std::regex line(pattern);
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
        const std::string log = copy.Log();
        const std::string tail = from < log.size() ? log.substr(from) : std::string();
        for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line); it != std::sregex_iterator(); ++it)
            if (accept(*it)) {
                std::vector<std::string> groups;
                for (size_t i = 0; i < it->size(); ++i)
                    groups.push_back((*it)[i].str());
                return groups;
            }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
}

At PointOf(const std::smatch& m, size_t first)
{
    return {std::stof(m[first].str()), std::stof(m[first + 1].str())};
}

// Where the giver's log says its order went: "GameInput: order N to ...
// at (x, y)", after the offset. The program logs it as it takes the
// click, before the input's end is reported.
std::optional<At> OrderedAt(const langame::Copy& giver, size_t from, int order, bool last = false)
{
    const std::string pattern = "GameInput: order " + std::to_string(order) + R"( to \w+ \d+ at \((-?\d+), (-?\d+)\))";
    const auto line = WaitForLine(giver, from, pattern, [](const std::smatch&) { return true; }, 1s);
    if (!line)
        return std::nullopt;
    At at{std::stof((*line)[1]), std::stof((*line)[2])};
    if (last) {
        // The order given again replaced the earlier ones.
        const std::string log = giver.Log().substr(from);
        const std::regex again(pattern);
        for (auto it = std::sregex_iterator(log.begin(), log.end(), again); it != std::sregex_iterator(); ++it)
            at = PointOf(*it, 1);
    }
    return at;
}

// Plays the lines, then each point (pointer moved there first, then a
// click) after the lines before, until the log has the text.
bool TryClicks(langame::Copy& copy, const std::vector<std::string>& before, const std::vector<Point>& points,
               const std::string& text)
{
    for (const Point& p : points) {
        const size_t from = copy.LogSize();
        std::vector<std::string> lines = before;
        for (const std::string& line : {"move " + std::to_string(p.x) + " " + std::to_string(p.y), std::string("frames 2"),
                                        Click(p), std::string("frames 2")})
            lines.push_back(line);
        if (!copy.Play(lines))
            return false;
        if (copy.Log().find(text, from) != std::string::npos)
            return true;
    }
    return false;
}

// The 3-D view's column through the followed platoon, and the rows whose
// ground lies about 440, 300 and 90 units ahead of it (the camera follows
// from behind, the platoon facing the way the map placed it).
constexpr int kViewColumn = 228;
constexpr int kFarRow = 72;
constexpr int kNearRow = 120;

// A copy and the side it plays.
struct Player
{
    langame::Copy* copy;
    const Side& side;
    langame::Copy* other;
};

// What one order needs of each side: given on the player's copy, it
// returns false with a failure when the effect does not show on the
// other copy in time.
using Play = std::function<bool(Player&)>;

std::string Name(const Player& p)
{
    return p.copy->Name() + " (force " + std::to_string(p.side.force) + ")";
}

std::string Platoon(const Player& p, char letter)
{
    return "force " + std::to_string(p.side.force) + "'s platoon " + std::string(1, letter);
}

bool Select(Player& p, char letter)
{
    return p.copy->Play({Click(apptest::Letter(letter)), "frames 5"});
}

// The key, then a click at the view's point: the armed order at the
// ground there.
bool ArmAndClick(Player& p, const char* key, Point at)
{
    return p.copy->Play({std::string("key ") + key, "frames 2", "move " + std::to_string(at.x) + " " + std::to_string(at.y),
                         "frames 2", Click(at), "frames 2"});
}

// Waits for an order's effect end at its line; the bound only ends the
// wait for a copy that is gone or stuck.
const std::chrono::seconds kEffectWait = langame::kHangWait;
// A tank gun's reach (the bundled platoons' shortest).
constexpr int kGunReach = 800;
// A patrol on its way, up to some 500 units at a mine layer's pace.
const std::chrono::seconds kLegWait = langame::kHangWait;

std::string Pointer(const char* command, Point at)
{
    return std::string(command) + " " + std::to_string(at.x) + " " + std::to_string(at.y);
}

// The key, then a click, at each point, many a frame, until the log has
// the text. An order the text names may so be given again a few times.
bool SweepClicks(langame::Copy& copy, const std::string& key, const std::vector<Point>& points, const std::string& text)
{
    constexpr size_t kInAFrame = 20;
    constexpr size_t kInAPlay = 10 * kInAFrame;
    for (size_t first = 0; first < points.size(); first += kInAPlay) {
        std::vector<std::string> lines;
        for (size_t j = first; j < points.size() && j < first + kInAPlay; ++j) {
            for (const std::string& line : {"key " + key, Pointer("move", points[j]), Pointer("click", points[j])})
                lines.push_back(line);
            if ((j - first + 1) % kInAFrame == 0)
                lines.push_back("frames 1");
        }
        lines.push_back("frames 2");
        const size_t from = copy.LogSize();
        if (!copy.Play(lines))
            return false;
        if (copy.Logged(text, from, 200ms))
            return true;
    }
    return false;
}

// The view's points, row by row from near to far, each row from the
// middle out: where a player looks for the place of an order.
std::vector<Point> ViewGrid()
{
    std::vector<Point> points;
    for (int y = 200; y >= 56; y -= 8)
        for (int x : {kViewColumn, 150, 306, 80, 376, 20, 436})
            points.push_back({x, y});
    return points;
}

// The ground points under view points, all read in one frame (the world
// and the camera stand still meanwhile): a right click on the ground sends
// the selected platoon there and the log says where. A right click near
// the platoon comes before each one, and the log's lines are told apart by
// it; nothing for a view point without ground. The platoon is held at
// once (Backspace).
std::vector<std::optional<At>> GroundUnderOnce(Player& p, const std::vector<Point>& points)
{
    const Point marker{60, 340};
    std::vector<std::string> lines;
    for (const Point& at : points)
        for (const std::string& line : {Pointer("move", marker), Pointer("rclick", marker), Pointer("move", at),
                                        Pointer("rclick", at)})
            lines.push_back(line);
    for (const std::string& line : {Pointer("move", marker), Pointer("rclick", marker), std::string("key BACK")})
        lines.push_back(line);
    lines.push_back("frames 1");
    std::vector<std::optional<At>> grounds(points.size());
    const size_t from = p.copy->LogSize();
    if (!p.copy->Play(lines))
        return grounds;
    const std::string log = p.copy->Log().substr(from);
    const std::regex line(R"(GameInput: order 50 to platoon \d+ at \((-?\d+), (-?\d+)\))");
    std::vector<std::pair<int, int>> seen;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        seen.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
    if (seen.empty())
        return grounds;
    // Each click gives one line at most: more are another batch's.
    if (seen.size() > 2 * points.size() + 1) {
        ADD_FAILURE() << Name(p) << "'s log has " << seen.size() << " orders for " << 2 * points.size() + 1
                      << " clicks";
        return grounds;
    }
    // The marker's ground is the point the lines give most often.
    std::map<std::pair<int, int>, int> counts;
    for (const auto& point : seen)
        ++counts[point];
    const std::pair<int, int> mark =
        std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    size_t next = 0;
    for (size_t i = 0; i < points.size(); ++i) {
        if (next < seen.size() && seen[next] == mark)
            ++next;
        if (next < seen.size() && seen[next] != mark)
            grounds[i] = At{static_cast<float>(seen[next].first), static_cast<float>(seen[next++].second)};
    }
    return grounds;
}

// The same for any number of view points, twenty at a time.
std::vector<std::optional<At>> GroundUnder(Player& p, const std::vector<Point>& points)
{
    constexpr size_t kAtATime = 20;
    std::vector<std::optional<At>> grounds;
    for (size_t i = 0; i < points.size(); i += kAtATime) {
        const std::vector<Point> some(points.begin() + static_cast<std::ptrdiff_t>(i),
                                      points.begin() + static_cast<std::ptrdiff_t>(std::min(points.size(), i + kAtATime)));
        const auto found = GroundUnderOnce(p, some);
        grounds.insert(grounds.end(), found.begin(), found.end());
    }
    return grounds;
}

std::optional<At> GroundUnder(Player& p, Point at)
{
    return GroundUnder(p, std::vector<Point>{at})[0];
}

// The view points of a grid, rows from near to far.
std::vector<Point> Grid(int fromX, int toX, int stepX, int fromY, int toY, int stepY)
{
    std::vector<Point> points;
    for (int y = fromY; y >= toY; y -= stepY)
        for (int x = fromX; x <= toX; x += stepX)
            points.push_back({x, y});
    return points;
}

float Bearing(At from, At to)
{
    return std::atan2(to.y - from.y, to.x - from.x);
}

float Wrap(float angle)
{
    return std::remainder(angle, 2.0f * static_cast<float>(M_PI));
}

// Turns the camera, which keeps its own bearing to the platoon it
// follows whichever platoon that is, until the view looks toward the
// point: the bearing of the ground from the view's middle row to a row
// above it, measured again after each turn of the arrow keys.
// The view's columns a radian of bearing spans near its middle (a field of
// view of 60 degrees over its 456 columns).
constexpr float kColumnsPerRadian = 435.0f;

// closeEnough: how far off the bearing the view may stay.
bool FaceTowards(Player& p, char letter, At point, float* remaining = nullptr, float closeEnough = 0.45f)
{
    if (!Select(p, letter))
        return false;
    // What a frame of the key turns, and which way the left key turns,
    // both learnt from the turns made.
    float perFrame = 0.15f;
    float leftTurn = 1.0f;
    float before = 0.0f;
    float lastTurn = 0.0f; // frames held, signed as the left key
    // A frame turns the camera by the battle time it steps, which a slow
    // machine makes long: the turns then land roughly, and it takes more
    // of them, within a wider angle. A busy copy holds the battle clocks of
    // the others back, so that a frame may also step almost no time: a turn
    // that shows nothing is held twice as long the next time.
    constexpr float kLeastPerFrame = 0.002f;
    constexpr float kMostFrames = 240.0f;
    for (int attempt = 0; attempt < 40; ++attempt) {
        const auto grounds = GroundUnder(p, std::vector<Point>{{kViewColumn, 170}, {kViewColumn, 130}});
        const auto& near = grounds[0];
        const auto& far = grounds[1];
        if (!near || !far || Distance(*near, *far) < 10.0f) {
            p.copy->Play({"keydown LEFT", "frames 6", "keyup LEFT", "frames 2"});
            lastTurn = 0.0f;
            continue;
        }
        const float facing = Bearing(*near, *far);
        if (lastTurn != 0.0f) {
            const float turned = Wrap(facing - before);
            if (std::fabs(turned) > 0.02f) {
                perFrame = std::clamp(std::fabs(turned) / std::fabs(lastTurn), kLeastPerFrame, 1.0f);
                leftTurn = turned * lastTurn > 0.0f ? 1.0f : -1.0f;
            } else {
                perFrame = std::max(kLeastPerFrame, 0.5f * perFrame);
            }
        }
        const float error = Wrap(Bearing(*near, point) - facing);
        if (std::fabs(error) < closeEnough) {
            // Left of the middle when the bearing is to the left.
            if (remaining != nullptr)
                *remaining = error;
            return true;
        }
        const float frames = std::clamp(std::round(std::fabs(error) / perFrame), 1.0f, kMostFrames);
        const bool left = error * leftTurn > 0.0f;
        before = facing;
        lastTurn = left ? frames : -frames;
        const char* key = left ? "LEFT" : "RIGHT";
        p.copy->Play({std::string("keydown ") + key, "frames " + std::to_string(static_cast<int>(frames)),
                      std::string("keyup ") + key, "frames 2"});
    }
    ADD_FAILURE() << Name(p) << " could not turn its view toward (" << point.x << ", " << point.y << ")";
    return false;
}

bool Move(Player& p)
{
    const size_t from = p.other->LogSize();
    if (!Select(p, 'A') || !p.copy->Play({Click(apptest::OnSmallMap(p.side.meeting.x, p.side.meeting.y), "rclick"), "frames 2"}))
        return false;
    // The end of the move reaches the other copy with the platoon's place.
    const auto seen = WaitForLine(*p.other, from,
                                  "Platoon: " + Platoon(p, 'A') + R"( ends its order at \((-?\d+), (-?\d+)\))",
                                  [&](const std::smatch& m) { return Distance(PointOf(m, 1), p.side.meeting) < 100.0f; },
                                  kEffectWait);
    EXPECT_TRUE(seen) << Name(p) << "'s platoon A was not seen ending its move at (" << p.side.meeting.x << ", "
                      << p.side.meeting.y << ")";
    return seen.has_value();
}

bool Attack(Player& p)
{
    // An enemy vehicle the view shows within the guns' reach, clicked where
    // the view shows it: an order on one beyond every weapon's reach is
    // taken, but no vehicle engages it until it comes nearer.
    const size_t own = p.copy->LogSize();
    const auto enemy = WaitForLine(*p.copy, own, R"(View: enemy vehicle (\d+) in view at (\d+),(\d+), (\d+) units away)",
                                   [](const std::smatch& m) { return std::stoi(m[4].str()) <= kGunReach; },
                                   kEffectWait);
    EXPECT_TRUE(enemy) << Name(p) << " sees no enemy within " << kGunReach << " units";
    if (!enemy)
        return false;
    const size_t otherFrom = p.other->LogSize();
    // The latest place of that vehicle in the view.
    const std::regex place("View: enemy vehicle " + (*enemy)[1] + R"( in view at (\d+),(\d+),)");
    const std::string log = p.copy->Log().substr(own);
    Point at{std::stoi((*enemy)[2]), std::stoi((*enemy)[3])};
    for (auto it = std::sregex_iterator(log.begin(), log.end(), place); it != std::sregex_iterator(); ++it)
        at = {std::stoi((*it)[1]), std::stoi((*it)[2])};
    std::vector<Point> around;
    for (const Point& d : std::vector<Point>{{0, 0}, {0, -2}, {0, 2}, {-2, 0}, {2, 0}, {0, -4}, {0, 4}})
        around.push_back({at.x + d.x, at.y + d.y});
    if (!Select(p, 'A') ||
        !TryClicks(*p.copy, {}, around, "GameInput: order " + std::to_string(kMsgOrderAttack) + " to platoon ")) {
        ADD_FAILURE() << Name(p) << " could not click enemy vehicle " << (*enemy)[1];
        return false;
    }
    const auto ordered = WaitForLine(*p.copy, own, R"(GameInput: order 48 to platoon \d+ on (\d+))",
                                     [](const std::smatch&) { return true; }, 5s);
    if (!ordered)
        return false;
    const std::string target = (*ordered)[1];
    const auto seen = WaitForLine(*p.other, otherFrom,
                                  R"(Vehicle: \d+ of )" + Platoon(p, 'A') + " attacks " + target + " ",
                                  [](const std::smatch&) { return true; }, kEffectWait);
    EXPECT_TRUE(seen) << Name(p) << "'s attack on " << target << " was not seen";
    return seen.has_value();
}

// The id of the platoon the copy gave its latest order to.
std::string LastOrderedPlatoon(const langame::Copy& copy)
{
    const std::string log = copy.Log();
    const std::regex line(R"(GameInput: order \d+ to platoon (\d+))");
    std::string id;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        id = (*it)[1];
    return id;
}

// Where the copy's log last placed its platoon: its latest track line or
// end of an order (each call to GroundUnder ends one).
std::optional<At> LatestPlace(const langame::Copy& copy, const std::string& platoon)
{
    const std::regex line("Platoon: " + platoon + R"( (?:ends its order )?at \((-?\d+), (-?\d+)\))");
    const std::string log = copy.Log();
    std::optional<At> latest;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), line); it != std::sregex_iterator(); ++it)
        latest = PointOf(*it, 1);
    return latest;
}

bool Patrol(Player& p)
{
    // Looking north over open ground (or, where a slope hides it, to
    // either side of north), a point 200 to 500 units away in the view,
    // found by ground probes; then P and a click there. On a loaded
    // machine a frame turns the camera by up to a radian, now and then by
    // nothing (a loaded run took 25 of its 40 tries to come within the
    // usual 0.45), so the view is only brought roughly north: the probes
    // over the view find the place. Where the view's horizon lies depends
    // on the ground round the platoon and on how far the camera is held
    // back or lifted (at the map's edge, over a rise): the probes run from
    // just above the platoon's marker to near the top of the view, and a
    // direction whose clicks give no patrol far enough hands on to the
    // next.
    constexpr float kRoughlyNorth = 1.0f;
    std::optional<At> start;
    std::optional<At> point;
    std::string probed; // what each direction's probes found, for a failure
    const size_t from = p.other->LogSize();
    for (float across : {0.0f, -400.0f, 400.0f}) {
        if (!FaceTowards(p, 'D', {p.side.sapper.x + across, p.side.sapper.y + 500.0f}, nullptr, kRoughlyNorth))
            return false;
        start = LatestPlace(*p.copy, Platoon(p, 'D'));
        if (!start)
            continue;
        const std::vector<Point> candidates = Grid(40, 416, 47, 300, 56, 8);
        const auto grounds = GroundUnder(p, candidates);
        std::vector<Point> aims;
        int found = 0;
        float nearest = 1e9f;
        float farthest = 0.0f;
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (!grounds[i])
                continue;
            const float away = Distance(*grounds[i], *start);
            ++found;
            nearest = std::min(nearest, away);
            farthest = std::max(farthest, away);
            if (away >= 200.0f && away <= 500.0f)
                aims.push_back(candidates[i]);
        }
        probed += "; " + std::to_string(found) + " of " + std::to_string(candidates.size()) +
                  " probes found ground";
        if (found > 0)
            probed += " " + std::to_string(static_cast<int>(nearest)) + " to " +
                      std::to_string(static_cast<int>(farthest)) + " units off";
        // The patrol, then no longer armed: another point would add to it.
        // The far rows' ground shifts with the least move of the camera: a
        // patrol that went short is given again at the next place.
        for (size_t i = 0; i < aims.size() && i < 4 && (!point || Distance(*point, *start) < 150.0f); ++i) {
            const size_t own = p.copy->LogSize();
            if (!ArmAndClick(p, "P", aims[i]) || !p.copy->Play({Click(apptest::Letter('D')), "frames 2"}))
                return false;
            point = OrderedAt(*p.copy, own, kMsgOrderPatrol);
        }
        if (point && Distance(*point, *start) >= 150.0f)
            break;
        if (!aims.empty())
            probed += ", " + std::string(point ? "its patrols went short" : "its clicks gave no patrol");
    }
    if (!start || !point || Distance(*point, *start) < 150.0f) {
        ADD_FAILURE() << Name(p) << " found no place to patrol to" << probed;
        return false;
    }
    // The platoon on its way on the other copy: a place well toward the
    // point (the log places it each 100 units it goes).
    const std::string track = "Platoon: " + Platoon(p, 'D') + R"( at \((-?\d+), (-?\d+)\))";
    const auto out = WaitForLine(*p.other, from, track,
                                 [&](const std::smatch& m) {
                                     return Distance(PointOf(m, 1), *point) < Distance(*start, *point) - 80.0f;
                                 },
                                 kLegWait);
    EXPECT_TRUE(out) << Name(p) << "'s patrol was not seen reaching (" << point->x << ", " << point->y << ")";
    return out.has_value();
}

// The places of the heavy guns' shells a copy's log has after the offset,
// in the order they landed.
std::vector<At> ShellsLanded(const langame::Copy& copy, size_t from)
{
    const std::string log = copy.Log();
    const std::string tail = from < log.size() ? log.substr(from) : std::string();
    const std::regex line(R"(Projectile: a 155mm_Gun shell lands at \((-?\d+), (-?\d+)\))");
    std::vector<At> shells;
    for (auto it = std::sregex_iterator(tail.begin(), tail.end(), line); it != std::sregex_iterator(); ++it)
        shells.push_back(PointOf(*it, 1));
    return shells;
}

bool Artillery(Player& p)
{
    // Some 440 units ahead of the view, in the guns' range.
    if (!Select(p, 'E'))
        return false;
    const size_t from = p.other->LogSize();
    const size_t own = p.copy->LogSize();
    if (!ArmAndClick(p, "A", {kViewColumn, kFarRow}))
        return false;
    const auto point = OrderedAt(*p.copy, own, kMsgRequestArtillery);
    EXPECT_TRUE(point) << Name(p) << " called no artillery";
    if (!point)
        return false;
    const auto seen = WaitForLine(*p.other, from, R"(Projectile: a 155mm_Gun shell lands at \((-?\d+), (-?\d+)\))",
                                  [&](const std::smatch& m) { return Distance(PointOf(m, 1), *point) < 400.0f; },
                                  kEffectWait);
    EXPECT_TRUE(seen) << Name(p) << "'s artillery on (" << point->x << ", " << point->y << ") was not seen";
    if (!seen)
        return false;
    // The request runs 20 to 30 s, a shell every 6 s or so: it is over
    // when both copies have heard of its end and have as many shells.
    const std::string ended = "Platoon: " + Platoon(p, 'E') + " ends its order";
    EXPECT_TRUE(p.copy->Logged(ended, own, kEffectWait)) << Name(p) << "'s artillery request did not end";
    EXPECT_TRUE(p.other->Logged(ended, from, kEffectWait)) << Name(p) << "'s artillery request end was not seen";
    const auto hang = std::chrono::steady_clock::now() + langame::kHangWait;
    while (ShellsLanded(*p.copy, own).size() != ShellsLanded(*p.other, from).size() &&
           std::chrono::steady_clock::now() < hang)
        std::this_thread::sleep_for(200ms);
    // Every shell lands at the same place on both copies. Where it lands
    // is the ordered point and the miss drawn for that shot, and both come
    // alike to every copy; the gun's own place (which the client has up to
    // 65 units off the host's) sets only how long the shell flies.
    constexpr float kSamePlace = 5.0f;
    const std::vector<At> given = ShellsLanded(*p.copy, own);
    const std::vector<At> watched = ShellsLanded(*p.other, from);
    EXPECT_EQ(given.size(), watched.size()) << Name(p) << "'s artillery: " << given.size() << " shells on "
                                            << p.copy->Name() << ", " << watched.size() << " on " << p.other->Name();
    bool alike = given.size() == watched.size() && !given.empty();
    for (size_t i = 0; i < std::min(given.size(), watched.size()); ++i) {
        const bool same = Distance(given[i], watched[i]) <= kSamePlace;
        EXPECT_TRUE(same) << Name(p) << "'s shell " << i << " lands at (" << given[i].x << ", " << given[i].y << ") on "
                          << p.copy->Name() << ", at (" << watched[i].x << ", " << watched[i].y << ") on "
                          << p.other->Name();
        alike = alike && same;
    }
    // Each copy hears of the request's end as often as the giver does: the
    // other copy's own vehicles answering the same query tell it no second
    // time.
    const std::string ends = "Platoon: " + Platoon(p, 'E') + " ends its order";
    const auto count = [&ends](const langame::Copy& copy, size_t offset) {
        const std::string log = copy.Log();
        size_t n = 0;
        for (size_t at = log.find(ends, offset); at != std::string::npos; at = log.find(ends, at + 1))
            ++n;
        return n;
    };
    const size_t givenEnds = count(*p.copy, own);
    const size_t watchedEnds = count(*p.other, from);
    EXPECT_GE(givenEnds, 1u) << Name(p) << "'s artillery request was not seen ending on " << p.copy->Name();
    EXPECT_EQ(watchedEnds, givenEnds) << Name(p) << "'s artillery request ends " << givenEnds << " times on "
                                      << p.copy->Name() << ", " << watchedEnds << " on " << p.other->Name();
    return alike && givenEnds >= 1 && watchedEnds == givenEnds;
}

bool Mines(Player& p)
{
    const size_t from = p.other->LogSize();
    const size_t own = p.copy->LogSize();
    if (!Select(p, 'D') || !ArmAndClick(p, "N", {kViewColumn, kNearRow}))
        return false;
    const auto point = OrderedAt(*p.copy, own, kMsgOrderPlaceMines);
    EXPECT_TRUE(point) << Name(p) << " laid no mines";
    if (!point)
        return false;
    const auto seen = WaitForLine(*p.other, from,
                                  "Minefield: force " + std::to_string(p.side.force) + R"('s field \d+ at \((-?\d+), (-?\d+)\))",
                                  [&](const std::smatch& m) { return Distance(PointOf(m, 1), *point) < 50.0f; },
                                  kEffectWait);
    EXPECT_TRUE(seen) << Name(p) << "'s minefield at (" << point->x << ", " << point->y << ") was not seen";
    // The order ran once on the giver's copy: nothing ended it before its
    // minefield was there.
    const std::string field = "Minefield: force " + std::to_string(p.side.force) + "'s field ";
    if (!p.copy->Logged(field, own, kEffectWait))
        return false;
    const std::string log = p.copy->Log();
    const size_t ordered = log.find("GameInput: order " + std::to_string(kMsgOrderPlaceMines), own);
    const std::string work = log.substr(ordered, log.find(field, ordered) - ordered);
    EXPECT_EQ(work.find("Platoon: " + Platoon(p, 'D') + " ends its order"), std::string::npos)
        << Name(p) << "'s mine order was started again:\n" << work;
    return seen.has_value();
}

// "Bridge: <id> of force <f> at (x, y) toward <degrees> degrees <what>":
// groups id, x, y, degrees.
std::string BridgeLine(const Player& p, const std::string& what)
{
    return R"(Bridge: (\d+) of force )" + std::to_string(p.side.force) +
           R"( at \((-?\d+), (-?\d+)\) toward (\d+) degrees )" + what;
}

bool LayBridge(Player& p)
{
    const size_t from = p.other->LogSize();
    const size_t own = p.copy->LogSize();
    // Facing the river, B, then a click on the view's ground, until it
    // finds the river.
    std::vector<Point> ahead;
    for (int x : {kViewColumn, kViewColumn - 14, kViewColumn + 14, kViewColumn - 28, kViewColumn + 28})
        for (int y = 200; y >= 56; y -= 2)
            ahead.push_back({x, y});
    // One click at a time: once given, the order is not given again while
    // it runs, and the first place that takes it is the nearest ahead.
    if (!FaceTowards(p, 'C', {p.side.layer.x + 400.0f, p.side.layer.y}) ||
        !TryClicks(*p.copy, {"key B", "frames 1"}, ahead, "GameInput: order " + std::to_string(kMsgOrderDeployBridge))) {
        ADD_FAILURE() << Name(p) << " found no place for a bridge";
        return false;
    }
    const auto point = OrderedAt(*p.copy, own, kMsgOrderDeployBridge);
    if (!point)
        return false;
    const auto laid = WaitForLine(*p.other, from, BridgeLine(p, "is laid"),
                                  [&](const std::smatch& m) { return Distance(PointOf(m, 2), *point) < 250.0f; },
                                  kEffectWait);
    EXPECT_TRUE(laid) << Name(p) << "'s bridge at (" << point->x << ", " << point->y << ") was not seen";
    // It spans the river the same way on both copies.
    const auto mine = WaitForLine(*p.copy, own, BridgeLine(p, "is laid"), [](const std::smatch&) { return true; }, kEffectWait);
    if (laid && mine) {
        const int turn = std::abs(std::stoi((*laid)[4]) - std::stoi((*mine)[4])) % 360;
        EXPECT_LE(std::min(turn, 360 - turn), 3) << Name(p) << "'s bridge points " << (*mine)[4] << " degrees, on "
                                                << p.other->Name() << " " << (*laid)[4];
    }
    // Once the order is done, one bridge stands there on each copy.
    const auto done = WaitForLine(*p.copy, own, "Platoon: " + Platoon(p, 'C') + " ends its order",
                                  [](const std::smatch&) { return true; }, kEffectWait);
    EXPECT_TRUE(done) << Name(p) << "'s bridgelayer did not finish";
    for (const langame::Copy* copy : {p.copy, p.other}) {
        const std::string log = copy->Log();
        const std::regex line(BridgeLine(p, "is laid"));
        const auto count = std::distance(std::sregex_iterator(log.begin() + static_cast<std::ptrdiff_t>(std::min(from, own)),
                                                              log.end(), line),
                                         std::sregex_iterator());
        EXPECT_EQ(count, 1) << Name(p) << "'s bridgelayer laid " << count << " bridges on " << copy->Name();
    }
    return laid.has_value() && done.has_value();
}

bool TakeUpBridge(Player& p)
{
    const size_t from = p.other->LogSize();
    // The bridge this force laid, as the other copy has it.
    const auto laid = WaitForLine(*p.other, 0, BridgeLine(p, "is laid"), [](const std::smatch&) { return true; }, 1s);
    if (!laid) {
        ADD_FAILURE() << Name(p) << " has no bridge to take up";
        return false;
    }
    // Looking over the deck's middle (it starts on the layer's bank and
    // runs away from the layer, as the giver's copy has it).
    const auto mine = WaitForLine(*p.copy, 0, BridgeLine(p, "is laid"), [](const std::smatch&) { return true; }, 1s);
    if (!mine)
        return false;
    const float heading = std::stof((*mine)[4]) * static_cast<float>(M_PI) / 180.0f;
    const At middle{std::stof((*mine)[2]) + 130.0f * std::cos(heading), std::stof((*mine)[3]) + 130.0f * std::sin(heading)};
    float off = 0.0f;
    if (!FaceTowards(p, 'C', middle, &off))
        return false;
    // B, then a click on the deck, looked for over the view.
    // Its own bridge (the view's ground was last clicked for C, so C was
    // ordered last).
    const int column = std::clamp(kViewColumn - static_cast<int>(off * kColumnsPerRadian), 108, 348);
    const std::string text = "GameInput: order " + std::to_string(kMsgOrderRetrieveBridge) + " to platoon " +
                             LastOrderedPlatoon(*p.copy) + " on " + (*mine)[1];
    // Where the turn is known roughly (a slow machine), over the whole view
    // next.
    if (!SweepClicks(*p.copy, "B", Grid(column - 98, column + 98, 3, 160, 60, 2), text) &&
        !SweepClicks(*p.copy, "B", Grid(10, 446, 3, 160, 60, 2), text)) {
        ADD_FAILURE() << Name(p) << " could not click its bridge";
        return false;
    }
    const auto seen = WaitForLine(*p.other, from, R"(Bridge: )" + (*laid)[1] + R"( of force \d+ at .* is taken up)",
                                  [](const std::smatch&) { return true; }, kEffectWait);
    EXPECT_TRUE(seen) << Name(p) << "'s bridge " << (*laid)[1] << " was not seen taken up";
    return seen.has_value();
}

bool AirStrike(Player& p)
{
    if (!Select(p, 'E'))
        return false;
    const size_t from = p.other->LogSize();
    const size_t own = p.copy->LogSize();
    if (!ArmAndClick(p, "X", {kViewColumn, kFarRow}))
        return false;
    const auto point = OrderedAt(*p.copy, own, kMsgRequestCAS);
    EXPECT_TRUE(point) << Name(p) << " called no air strike";
    if (!point)
        return false;
    const std::string strike = "CAS: force " + std::to_string(p.side.force) + "'s air strike ";
    const auto in = WaitForLine(*p.other, from, strike + R"(on \((-?\d+), (-?\d+)\) flies in)",
                                [&](const std::smatch& m) { return Distance(PointOf(m, 1), *point) < 20.0f; },
                                kEffectWait);
    EXPECT_TRUE(in) << Name(p) << "'s air strike on (" << point->x << ", " << point->y << ") was not seen";
    const auto bombs = WaitForLine(*p.other, from, strike + "drops its bombs", [](const std::smatch&) { return true; },
                                   kEffectWait);
    EXPECT_TRUE(bombs) << Name(p) << "'s air strike was not seen bombing";
    return in.has_value() && bombs.has_value();
}

struct OrderRow
{
    const char* name;
    Play play;
};

// One game, the orders one after another; each row is played by the host
// and by the client, and seen by the other.
const OrderRow kOrders[] = {
    {"move", Move},           {"attack", Attack},         {"patrol", Patrol},
    {"mines", Mines},         {"artillery", Artillery},   {"air strike", AirStrike},
    {"bridge laid", LayBridge}, {"bridge taken up", TakeUpBridge},
};

TEST(LanOrders, EveryOrderOfEitherCopyShowsOnTheOther)
{
    // The camera stays behind the followed platoon, wherever the pointer.
    langame::TwoCopies game(std::map<std::string, std::string>{{"UseEdgeBumping", "0"}});
    ASSERT_TRUE(game.Ready()) << "no sample data or no free port";
    // The battle's clock at twice real time, not the play tests' eight: a
    // frame steps the camera's turns and the platoons' moves by the battle
    // time it spans, and on a slow machine eight times a long frame turns
    // the view too far to aim by.
    ASSERT_TRUE(game.EnterBattle(0, {{"BRANNOCH_TIME_SCALE", "2"}}));
    Player host{&game.Host(), kSides[0], &game.Client()};
    Player client{&game.Client(), kSides[1], &game.Host()};
    for (const OrderRow& row : kOrders)
        for (Player* giver : {&host, &client}) {
            SCOPED_TRACE(std::string(row.name) + " given by " + Name(*giver));
            if (!row.play(*giver))
                ADD_FAILURE() << game.Logs(25);
        }
}

} // namespace lanorderstest




