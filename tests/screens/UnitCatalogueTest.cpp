/*
 * Fills a UnitCatalogue through Add and reads it back by category, checking order, costs, limits
 * and what out-of-range questions return.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screens/UnitCatalogue.h"

namespace {

// Flattens one category into text such as "Jeep=7,jeep=9", so one comparison covers count, order
// and costs.
std::string CatalogueNames(const UnitCatalogue& catalogue, int category)
{
    std::string names;
    for (int i = 0; i < catalogue.GetCount(category); ++i)
        names += std::string(i == 0 ? "" : ",") + static_cast<const char*>(catalogue.GetName(category, i)) + "=" +
                 std::to_string(catalogue.GetCost(category, i));
    return names;
}

TEST(UnitCatalogueTest, CategoriesListNamesInByteOrderWithTheirCosts)
{
    UnitCatalogue catalogue;
    struct Case
    {
        const char* name;
        int category;
        int cost;
        bool added;
    };
    const Case cases[] = {
        {"tank", 2, 1, true},   {"Tank", 2, 2, true},  {"Ta", 2, 3, true},     {"T-72", 2, 4, true},
        {"Tank", 2, 9, true},   // already listed: kept with its first cost
        {"APC", 2, 5, true},    {"Zulu", 2, 6, false}, // a sixth is refused
        {"", 3, 1, false},      {"Jeep", -1, 1, false}, {"Jeep", 8, 1, false}, {"Jeep", 7, 7, true},
        // Bytes above 127 sort after every ASCII letter.
        {"\xC3\x84ra", 7, 8, true}, {"jeep", 7, 9, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(catalogue.Add(String(c.name), c.category, c.cost), c.added) << c.name << " in " << c.category;
    // Five entries fill the category; the second Tank returned true but added nothing. In byte
    // order '-' comes before 'a', so T-72 precedes Ta, and lower-case tank comes last.
    EXPECT_EQ(CatalogueNames(catalogue, 2), "APC=5,T-72=4,Ta=3,Tank=2,tank=1");
    EXPECT_EQ(CatalogueNames(catalogue, 7), "Jeep=7,jeep=9,\xC3\x84ra=8");
    EXPECT_EQ(catalogue.GetCount(3), 0);
    EXPECT_EQ(catalogue.GetCount(-1), 0);
    EXPECT_EQ(catalogue.GetCount(8), 0);

    // Out of range: the table's very first entry (category 0, still empty)
    // and cost 0.
    catalogue.Add(String("Leopard"), 0, 11);
    // Category 2 holds indices 0 to 4 and category 7 holds 0 to 2, so 5 and 3 are one past the
    // end. The cost is 0, not Leopard's 11.
    for (auto [category, index] : std::vector<std::pair<int, int>>{{-1, 0}, {8, 0}, {2, 5}, {7, 3}, {2, -1}}) {
        EXPECT_STREQ(catalogue.GetName(category, index), "Leopard") << category << "," << index;
        EXPECT_EQ(catalogue.GetCost(category, index), 0) << category << "," << index;
    }

    catalogue.SetCategoryName(String("Wheels"), 2);
    catalogue.SetCategoryName(String(""), 2);
    catalogue.SetCategoryName(String("Nowhere"), 8);
    // Neither the empty name nor the one for category 8 replaced it.
    EXPECT_STREQ(catalogue.GetCategoryName(2), "Wheels");
    catalogue.Clear();
    EXPECT_EQ(catalogue.GetCount(2), 0);
    EXPECT_STREQ(catalogue.GetCategoryName(2), "");
    // Accepted again, since Clear emptied the full category.
    EXPECT_TRUE(catalogue.Add(String("Tank"), 2, 1));
}

} // namespace
