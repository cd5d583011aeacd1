#pragma once

#include "game/Weapons.h"

#include <array>
#include <cstddef>
#include <string_view>

// The game window as designed: where each control stands, how large it is and what it says.
// Plain values, no Qt: the window builds itself from this table, and the artwork generator
// draws the clips to its players' sizes and frame counts.
namespace form1 {

// A rectangle in design pixels (96 dpi): the window's on the screen, a control's in the
// client area below the menu bar.
struct Place {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    friend constexpr bool operator==(const Place &, const Place &) = default;
};

enum class Kind {
    Label,      // sizes itself to its caption: the place's size is what the design drew
    Gauge,      // the health bar
    ClipPlayer, // one weapon's strike clip; its size is the clip's frame size
    Button,
};

struct Control {
    std::string_view name; // the design's
    Kind kind;
    Place place;
    std::string_view caption; // UTF-8; "%1" stands for what the window puts in
    int font = 0;             // the caption's font height in pixels (buttons' in bold); 0: the window's
    int weapon = 0;           // the game's weapon whose strike it shows or makes; 0: none
    const char *clip = "";    // a player's clip, as the game looks it up in its avi/ folder
    int frames = 0;           // a player's clip frame count: the stop frame the design stores
};

// The outer frame, the window manager's frame and the menu bar included.
inline constexpr Place Outer{262, 147, 446, 427};

// In the order of the design: later controls lie above earlier ones. The players lie stacked
// on one spot; only one shows at a time.
inline constexpr std::array Controls{
    // The countdown's caption is the first level's time, from the game's level table.
    Control{"Label1", Kind::Label, {136, 288, 26, 29}, "", 24},
    Control{"Gauge1", Kind::Gauge, {16, 320, 273, 25}, ""},
    // "%1": the game's web site (game/Site.h).
    Control{"Label2", Kind::Label, {0, 8, 431, 20}, ".. Обновление можно скачать на  %1 ..", 16},
    Control{"Animate1", Kind::ClipPlayer, {48, 48, 224, 229}, "", 0, 1, "tulvo.avi", 9},
    Control{"Button1", Kind::Button, {328, 56, 89, 33}, "РУКА", 13, 1},
    Control{"Button2", Kind::Button, {328, 96, 89, 33}, "МОЛОТ", 13, 2},
    Control{"Button3", Kind::Button, {328, 136, 89, 33}, "ПРЕСС", 13, 3},
    Control{"Animate2", Kind::ClipPlayer, {48, 48, 224, 229}, "", 0, 2, "molot.avi", 9},
    Control{"Animate3", Kind::ClipPlayer, {48, 48, 224, 229}, "", 0, 3, "zagim.avi", 7},
    Control{"Button4", Kind::Button, {328, 176, 89, 33}, "ШОКЕР", 13, 4},
    Control{"Animate4", Kind::ClipPlayer, {48, 48, 223, 228}, "", 0, 4, "Shoker.avi", 9},
    Control{"Button5", Kind::Button, {328, 216, 89, 33}, "ПИСТОЛЕТ", 13, 5},
    Control{"Animate5", Kind::ClipPlayer, {48, 48, 223, 228}, "", 0, 5, "Gun.avi", 9},
    Control{"Button6", Kind::Button, {328, 352, 105, 25}, "Выбор цвета", 13},
};

namespace detail {

// Where weapon `weapon`'s control of `kind` stands in Controls; Controls.size() when there is
// none or more than one. An index, not a pointer: a sanitizer's null checks on pointers are
// not constant expressions, and the table is checked at compile time in every build.
constexpr std::size_t weaponControl(Kind kind, int weapon)
{
    std::size_t found = Controls.size();
    for (std::size_t i = 0; i < Controls.size(); ++i) {
        const Control &c = Controls[i];
        if (c.kind != kind || c.weapon != weapon || weapon == 0)
            continue;
        if (found != Controls.size())
            return Controls.size(); // two would be a slip: none is found then
        found = i;
    }
    return found;
}

// Every weapon of the game has exactly one button and one player here, and every control
// keyed to a weapon is a button or a player of one of the game's weapons.
constexpr bool keyedToTheGame()
{
    for (const tulvo::Weapon &w : tulvo::WeaponTable)
        if (weaponControl(Kind::Button, w.weapon) == Controls.size() ||
            weaponControl(Kind::ClipPlayer, w.weapon) == Controls.size())
            return false;
    std::size_t keyed = 0;
    for (const Control &c : Controls)
        if (c.weapon != 0)
            ++keyed;
    return keyed == 2 * tulvo::WeaponTable.size();
}

} // namespace detail

static_assert(detail::keyedToTheGame(),
              "form1::Controls: one button and one player for each of the game's weapons");

// Weapon k's button and player; k must be one of the game's weapons.
constexpr const Control &buttonOf(int weapon)
{
    return Controls[detail::weaponControl(Kind::Button, weapon)];
}
constexpr const Control &playerOf(int weapon)
{
    return Controls[detail::weaponControl(Kind::ClipPlayer, weapon)];
}

// The control named `name`; nullptr when the design has none.
constexpr const Control *find(std::string_view name)
{
    for (const Control &c : Controls)
        if (c.name == name)
            return &c;
    return nullptr;
}

} // namespace form1
