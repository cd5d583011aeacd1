#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace tulvo {

// A rectangle in the game window's client area, in design pixels (96 dpi).
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend constexpr bool operator==(const Place &, const Place &) = default;
};

// One weapon: what the rules take, what its button says and where it stands, and the strike
// clip its player shows. Everything about a weapon is in its row; the window builds the button
// and the player from it, the artwork generator draws the clip to its size and frame count, and
// the build lists the same clip names, in the same order, in cmake/Clips.cmake.
struct Weapon {
    int weapon;              // its number, 1 … in the table's order
    std::string_view button; // the button's name in the design
    std::string_view caption;
    int damage;
    Place buttonPlace;
    const char *player;   // the clip player's name in the design
    const char *fileName; // the clip's own file name, as the game looks it up in its avi/ folder
    int frames;           // the clip's frame count: the stop frame the design stores
    Place playerPlace;    // its width and height are the clip's frame size
};

// Weapons 3 and 5 both take 25. The players lie stacked on one spot: only one shows at a time.
inline constexpr std::array<Weapon, 5> WeaponTable{{
    {1, "Button1", "РУКА", 15, {328, 56, 89, 33}, "Animate1", "tulvo.avi", 9, {48, 48, 224, 229}},
    {2, "Button2", "МОЛОТ", 20, {328, 96, 89, 33}, "Animate2", "molot.avi", 9, {48, 48, 224, 229}},
    {3, "Button3", "ПРЕСС", 25, {328, 136, 89, 33}, "Animate3", "zagim.avi", 7, {48, 48, 224, 229}},
    {4, "Button4", "ШОКЕР", 30, {328, 176, 89, 33}, "Animate4", "Shoker.avi", 9, {48, 48, 223, 228}},
    {5, "Button5", "ПИСТОЛЕТ", 25, {328, 216, 89, 33}, "Animate5", "Gun.avi", 9, {48, 48, 223, 228}},
}};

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
