// The plain strategy of the play-through tests, using only what the README
// teaches: select each platoon with its letter, send it somewhere with a
// right click on the small map, and left-click every enemy vehicle that
// the 3-D view shows within gun range, until the report shows. The log
// tells the test where the view shows an enemy ("View: enemy vehicle ...")
// and when a platoon is lost ("Unit: force 1's platoon ...").
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "LayoutPoints.h"
#include "ScriptedPlayer.h"
#include "fixtures/BattleLayout.h"
#include "game/GameMessages.h"
#include "screens/MapPanel.h"
#include "tools/missions/BundledForces.h"
#include "tools/sample_data/TerrainSample.h"

namespace apptest {

using namespace std::chrono_literals;

// A widget of the battle's control panel, in window coordinates.
inline std::optional<fixtures::LayoutWidget> PanelWidget(const fixtures::LayoutWidget& widget, const std::string& name,
                                                  Point origin = {})
{
    if (widget.name == name) {
        fixtures::LayoutWidget found = widget;
        found.x += origin.x;
        found.y += origin.y;
        return found;
    }
    for (const fixtures::LayoutWidget& child : widget.children)
        if (auto found = PanelWidget(child, name, {origin.x + widget.x, origin.y + widget.y}))
            return found;
    return std::nullopt;
}

// A platoon's letter on the control panel.
inline Point Letter(char letter)
{
    const auto widget = PanelWidget(fixtures::BattleControlPanel(""), std::string(1, letter));
    EXPECT_TRUE(widget.has_value()) << "no platoon letter " << letter;
    return widget ? Point{widget->x + widget->width / 2, widget->y + widget->height / 2} : Point{};
}

// The small map's pixel for a world point: its picture (as large as the
// panel) shows the world inside MapPanel::kBorder of every edge, north up.
inline Point OnSmallMap(float x, float y)
{
    const auto map = PanelWidget(fixtures::BattleControlPanel(""), "MapPanel");
    EXPECT_TRUE(map.has_value());
    if (!map)
        return {};
    const float mapped = sampledata::kSampleExtent - 2.0f * MapPanel::kBorder;
    const int px = static_cast<int>((x - MapPanel::kBorder) / mapped * static_cast<float>(map->width));
    const int py = static_cast<int>((y - MapPanel::kBorder) / mapped * static_cast<float>(map->height));
    return {map->x + px, map->y + map->height - py};
}

inline std::string OrderLine(int message)
{
    return "GameInput: order " + std::to_string(message) + " to platoon ";
}

// What the log says the 3-D view shows: the latest place of each enemy
// vehicle in view.
struct Sighting
{
    int x = 0;
    int y = 0;
    int distance = 0;
};

class ViewReader
{
public:
    // Reads from the offset on (the battle's start: the log holds the
    // battles played before it in the same run).
    explicit ViewReader(size_t from) : mRead(from) {}
    // Reads the log's lines after those read before.
    void Read(const std::string& log)
    {
        size_t at = mRead;
        for (size_t end = log.find('\n', at); end != std::string::npos; at = end + 1, end = log.find('\n', at)) {
            const std::string line = log.substr(at, end - at);
            unsigned id = 0;
            Sighting seen;
            float time = 0.0f;
            const size_t after = line.rfind(" after ");
            if (after != std::string::npos && std::sscanf(line.c_str() + after, " after %f s", &time) == 1)
                mTime = std::max(mTime, time);
            if (std::sscanf(line.c_str(), "View: enemy vehicle %u in view at %d,%d, %d units away", &id, &seen.x,
                            &seen.y, &seen.distance) == 4)
                mInView[id] = seen;
            else if (std::sscanf(line.c_str(), "View: enemy vehicle %u out of view", &id) == 1)
                mInView.erase(id);
        }
        mRead = at;
    }
    const std::map<unsigned, Sighting>& InView() const { return mInView; }
    // The latest battle time a line gave ("after N s"), in seconds.
    float Time() const { return mTime; }

private:
    size_t mRead = 0;
    float mTime = 0.0f;
    std::map<unsigned, Sighting> mInView;
};

// The outcome of one battle.
struct Outcome
{
    bool reported = false;
    bool won = false;
    int lost = -1;
    int killed = -1;
    // Log offsets: the first enemy vehicle in view, the first own platoon
    // lost (npos when none).
    size_t firstInView = std::string::npos;
    size_t firstLoss = std::string::npos;
};

// Gun range of the bundled tanks, seen from the camera behind the platoon.
inline constexpr int kEngageDistance = 900;
// Battle seconds after which an enemy still in view and in range is
// clicked again (the platoon may have lost it as it drove out of range).
inline constexpr float kClickAgainAfter = 30.0f;
// A battle not over after so many battle seconds (the bundled ones take a
// few minutes) is reported as not ended. The battle's clock runs kTimeScale
// times the real one however loaded the machine is, so the same bound holds
// in real time when no line tells the battle time (no enemy in view, no
// platoon lost), with a little more for the steps of a slow frame.
inline constexpr float kBattleSeconds = 1200.0f;
inline constexpr std::chrono::seconds kBattleWait{static_cast<int>(kBattleSeconds) / kTimeScale + 20};

// Plays the battle that has just started (its first frame logged after
// from): each platoon in turn sent to its road point, then every enemy
// that the view shows within kEngageDistance clicked, and clicked again
// while it stays in view kClickAgainAfter later, until the report shows.
// The last platoon sent stays selected and followed. A program that stops
// taking its input (ended, or stuck) ends the battle unreported at once.
inline Outcome PlayBattle(ScriptedPlayer& player, size_t from, const std::vector<std::pair<char, Point>>& sends)
{
    for (const auto& [letter, where] : sends) {
        EXPECT_TRUE(player.Play({Click(Letter(letter)), "frames 3", Click(where, "rclick"), "frames 3"}));
    }
    ViewReader view(from);
    // Battle time of each enemy's last click.
    std::map<unsigned, float> clicked;
    const auto deadline = std::chrono::steady_clock::now() + kBattleWait;
    bool playing = true;
    while (playing && std::chrono::steady_clock::now() < deadline && view.Time() < kBattleSeconds) {
        const std::string log = player.Log();
        if (log.find("ScreenSwitcher: showing AAR", from) != std::string::npos)
            break;
        view.Read(log);
        // The nearest enemy in range that has not been clicked lately.
        std::optional<std::pair<unsigned, Sighting>> nearest;
        for (const auto& [id, seen] : view.InView())
            if ((clicked.count(id) == 0 || view.Time() - clicked[id] >= kClickAgainAfter) &&
                seen.distance <= kEngageDistance &&
                (!nearest || seen.distance < nearest->second.distance))
                nearest = std::make_pair(id, seen);
        if (!nearest) {
            playing = player.Play({"sleep 100"});
            continue;
        }
        // A click on the vehicle or a few pixels around it (it moves in the
        // view while the click travels); a click on the ground orders nothing.
        const size_t before = player.LogSize();
        const Sighting& seen = nearest->second;
        for (const Point& d : std::vector<Point>{{0, 0}, {0, -2}, {0, 2}, {-2, 0}, {2, 0}, {0, -4}, {0, 4}}) {
            playing = player.Play({Click({seen.x + d.x, seen.y + d.y}), "frames 1"});
            if (!playing || player.Log().find(OrderLine(kMsgOrderAttack), before) != std::string::npos)
                break;
        }
        clicked[nearest->first] = view.Time();
    }
    Outcome outcome;
    const std::string log = player.Log();
    // The result line; the report logs its flags before it.
    const size_t counts = log.find("; vehicles lost ", from);
    const size_t report = counts == std::string::npos ? counts : log.rfind("AAR: ", counts);
    if (report == std::string::npos || report < from)
        return outcome;
    char result[8] = {};
    int ownTotal = 0;
    int enemyTotal = 0;
    outcome.reported = std::sscanf(log.c_str() + report, "AAR: %7[a-z]; vehicles lost %d of %d, killed %d of %d", result,
                                   &outcome.lost, &ownTotal, &outcome.killed, &enemyTotal) == 5;
    outcome.won = std::string(result) == "won";
    outcome.firstInView = log.find("View: enemy vehicle ", from);
    outcome.firstLoss = log.find("Unit: force 1's platoon ", from);
    return outcome;
}

// The road points of the campaign's missions: A drives to 200 short of the
// enemy platoon on the road, B behind it.
inline std::vector<std::pair<char, Point>> RoadSends()
{
    const float enemy = missions::kForce2PlatoonX[1];
    return {{'B', OnSmallMap(enemy - 400.0f, missions::kRoadY)}, {'A', OnSmallMap(enemy - 200.0f, missions::kRoadY)}};
}

// The last mission's road points: its third tank platoon, C, drives to 200
// behind B, then B and A as in the others.
inline std::vector<std::pair<char, Point>> LastMissionSends()
{
    std::vector<std::pair<char, Point>> sends = RoadSends();
    const float enemy = missions::kForce2PlatoonX[1];
    sends.insert(sends.begin(), {'C', OnSmallMap(enemy - 600.0f, missions::kRoadY)});
    return sends;
}

} // namespace apptest
