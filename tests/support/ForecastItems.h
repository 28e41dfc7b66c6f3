#pragma once
// The forecast item dictionary as the upgrade leaves it (44 items), for tests of the computation
// that run without a database; a db test checks it against the template database.

#include <QLatin1String>
#include <array>
#include <cstring>
#include <vector>

namespace tarvo::test {

struct ForecastItemRow {
    const char* id;
    int kolej;
    int poziom;
    int parent;
    int suma;
    int veralg;
};

inline constexpr std::array<ForecastItemRow, 44> kForecastItems = {{
    {"A100", 1100, 0, 0, 2, 0},     {"A110", 1110, 1, 1100, 1, 0},   {"A120", 1120, 1, 1100, 1, 0},
    {"A130", 1121, 2, 1120, 1, 0},  {"B100", 2100, 0, 0, 1, 0},      {"B110", 2110, 1, 2100, 1, 0},
    {"B120", 2120, 1, 2100, 1, 0},  {"B130", 2130, 1, 2100, 1, 0},   {"B140", 2140, 1, 2100, 1, 0},
    {"B150", 2150, 1, 2100, 1, 0},  {"C100", 3100, 0, 0, 3, 0},      {"D100", 4100, 0, 0, 1, 0},
    {"D110", 4110, 1, 4100, 1, 0},  {"E100", 5100, 0, 0, 1, 0},      {"F100", 6100, 0, 0, 3, 0},
    {"G100", 7100, 0, 0, 2, 0},     {"G110", 7110, 1, 7100, 1, 0},   {"G120", 7120, 1, 7100, 1, 0},
    {"H100", 8100, 0, 0, 1, 0},     {"I100", 9100, 0, 0, 3, 0},      {"J100", 10100, 0, 0, 1, 0},
    {"J110", 10110, 1, 10100, 1, 0}, {"K100", 11100, 0, 0, 1, 0},    {"L100", 12100, 0, 0, 3, 0},
    {"M100", 13100, 0, 0, 3, 0},    {"M110", 13110, 1, 13100, 1, 0}, {"M120", 13120, 1, 13100, 1, 0},
    {"N100", 14100, 0, 0, 1, 0},    {"O100", 15100, 0, 0, 3, 1},     {"O110", 15110, 1, 15100, 3, 0},
    {"P100", 16100, 0, 0, 3, 0},    {"Q100", 17100, 0, 0, 3, 0},     {"R100", 18100, 0, 0, 3, 0},
    {"S100", 19100, 0, 0, 3, 0},    {"T100", 20100, 0, 0, 3, 0},     {"U100", 21100, 0, 0, 3, 0},
    {"V100", 22100, 0, 0, 1, 0},    {"W100", 23100, 0, 0, 3, 0},     {"Z100", 24100, 0, 0, 2, 0},
    {"Z110", 24110, 1, 24100, 1, 0}, {"Z120", 24120, 1, 24100, 1, 0}, {"Z130", 24130, 1, 24100, 1, 0},
    {"Z140", 24140, 1, 24100, 1, 0}, {"Z150", 24150, 1, 24100, 1, 0},
}};

// The rows as items of the forecast model (a struct with id, kolej, poziom, parent, suma and
// veralg), leaving out the one named `without`.
template <typename Item>
std::vector<Item> ForecastItemsAs(const char* without = nullptr)
{
    std::vector<Item> items;
    for (const ForecastItemRow& r : kForecastItems) {
        if (without && std::strcmp(r.id, without) == 0) continue;
        Item it;
        it.id = QLatin1String(r.id);
        it.kolej = r.kolej;
        it.poziom = r.poziom;
        it.parent = r.parent;
        it.suma = r.suma;
        it.veralg = r.veralg;
        items.push_back(it);
    }
    return items;
}

}  // namespace tarvo::test
