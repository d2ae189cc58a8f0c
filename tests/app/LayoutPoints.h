// Where a player clicks: the widgets of a front-end layout table in window
// coordinates, for tests that drive the real program through its input.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/LayoutTable.h"

namespace apptest {

struct Point
{
    int x = 0;
    int y = 0;
};

// A widget's rectangle; rows is a list box's or drop-down's row count.
struct Box
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int rows = 1;

    Point Centre() const { return {x + width / 2, y + height / 2}; }
    // Row i of a list box.
    Point Row(int i) const { return {x + width / 2, y + height * (2 * i + 1) / (2 * rows)}; }
    // Item i of a drop-down's open list, which hangs below it in rows of
    // the drop-down's height.
    Point Item(int i) const { return {x + width / 2, y + height * (i + 1) + height / 2}; }
};

// The row of that name (a row of depth n lies in the nearest row of depth
// n - 1 above it); a test failure and an empty box when there is none.
inline Box FindRow(const layouttable::Screen& screen, const std::string& name)
{
    std::vector<Point> origins{{screen.x, screen.y}};
    for (const layouttable::Row& row : screen.rows) {
        origins.resize(static_cast<size_t>(row.depth));
        const Point origin = origins.back();
        if (row.name == name)
            return {origin.x + row.x, origin.y + row.y, row.width, row.height, row.rows > 0 ? row.rows : 1};
        origins.push_back({origin.x + row.x, origin.y + row.y});
    }
    ADD_FAILURE() << "no row " << name << " in " << screen.name;
    return {};
}

// "click X Y" (or another pointer command) of the input script.
inline std::string Click(Point p, const char* command = "click")
{
    return std::string(command) + " " + std::to_string(p.x) + " " + std::to_string(p.y);
}

} // namespace apptest
