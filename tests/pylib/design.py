"""The game as designed, for the drivers that play it from outside: titles, places, captions,
damage and the texts the player reads.

Written out here on purpose, not read from the C++: a driver that took what it expects from the
code it checks would agree with any slip in that code. Places are pixels at 96 dpi; those of the
controls are in the client area, below the menu bar.
"""

from typing import NamedTuple


class Weapon(NamedTuple):
    caption: str  # the button's
    gloss: str  # in English, for file names and logs
    damage: int
    place: tuple  # the button's left, top, width, height
    player: str  # the accessible name of the player that shows the strike


WINDOW_TITLE = "Tulvobash II"
APP_TITLE = "tulvobash"  # the boxes' title: the program file's name
WINDOW_GEOMETRY = (262, 147, 446, 427)  # outer, the window manager's frame included

# In the weapons' order: the buttons from top to bottom, the players in the clip list's order.
WEAPONS = [
    Weapon("РУКА", "hand", 15, (328, 56, 89, 33), "Тулво: рука"),
    Weapon("МОЛОТ", "hammer", 20, (328, 96, 89, 33), "Тулво: молот"),
    Weapon("ПРЕСС", "press", 25, (328, 136, 89, 33), "Тулво: пресс"),
    Weapon("ШОКЕР", "shocker", 30, (328, 176, 89, 33), "Тулво: шокер"),
    Weapon("ПИСТОЛЕТ", "pistol", 25, (328, 216, 89, 33), "Тулво: пистолет"),
]
COLOUR_BUTTON = ("Выбор цвета", (328, 352, 105, 25))
GAUGE = ("Здоровье Тулво", (16, 320, 273, 25))  # its accessible name and place
COUNTDOWN = "Осталось секунд"  # Label1's accessible name; the number is its description
LABEL1_POS = (136, 288)  # the label sizes itself to its text
CONTROLS_BOTTOM = 352 + 25  # the lowest control's lower edge: the colour button's

FULL_HEALTH = 100
FIRST_ROUND_SECONDS = 20  # the novice's, the level every run starts at

ABOUT_TITLE = "О программе"
ABOUT_GEOMETRY = (405, 265, 235, 260)
ABOUT_PICTURE = (225, 233)  # the picture control's size

WON = "Вы победили!!!"
LOST = "Вы проиграли!!!"
CLIP_ERROR = "Cannot open AVI."  # as the error box shows it, with its full stop


def health_after(weapons, health=FULL_HEALTH):
    """The gauge after each strike of `weapons` in turn, never below 0."""
    out = []
    for weapon in weapons:
        health = max(0, health - weapon.damage)
        out.append(health)
    return out


def strikes_to_win():
    """Each weapon once, in order, until the gauge is at 0: (weapon, the gauge after it). A strike
    after that would meet the win box, which the next tick opens."""
    out = []
    for weapon, after in zip(WEAPONS, health_after(WEAPONS)):
        out.append((weapon, after))
        if after == 0:
            return out
    raise ValueError(f"the weapons take {FULL_HEALTH - out[-1][1]} together: not enough to win")
