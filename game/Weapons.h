#pragma once

#include <array>
#include <cstddef>

namespace tulvo {

// One weapon as the rules know it: its number and the health a strike takes. Its button,
// caption and clip are the window's design (ui/Form1Design.h), keyed to these numbers.
struct Weapon {
    int weapon; // its number, 1 … in the table's order
    int damage;
};

// Weapons 3 and 5 both take 25.
inline constexpr std::array<Weapon, 5> WeaponTable{{{1, 15}, {2, 20}, {3, 25}, {4, 30}, {5, 25}}};

// The weapons are numbered 1 … in the table's order: a weapon's row is WeaponTable[k - 1].
constexpr bool numberedInOrder()
{
    for (std::size_t i = 0; i < WeaponTable.size(); ++i)
        if (WeaponTable[i].weapon != int(i) + 1)
            return false;
    return true;
}
static_assert(numberedInOrder(), "WeaponTable: weapon k must be row k");

} // namespace tulvo
