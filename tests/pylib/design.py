"""The game as designed, for the drivers that play it from outside: titles, places, captions,
damage and the texts the player reads.

Read from tests/design.json, which the browser's driver reads too. Written out there on purpose,
not read from the C++: a driver that took what it expects from the code it checks would agree
with any slip in that code. Places are pixels at 96 dpi; those of the controls are in the client
area, below the menu bar.
"""

import json
import os
from typing import NamedTuple

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "design.json"), encoding="utf-8") as f:
    _DESIGN = json.load(f)


class Weapon(NamedTuple):
    caption: str  # the button's
    gloss: str  # in English, for file names and logs
    damage: int
    place: tuple  # the button's left, top, width, height
    player: str  # the accessible name of the player that shows the strike


WINDOW_TITLE = _DESIGN["window"]["title"]
APP_TITLE = _DESIGN["appTitle"]  # the boxes' title: the program file's name
WINDOW_GEOMETRY = tuple(_DESIGN["window"]["outer"])  # outer, the window manager's frame included
BACKGROUND = tuple(_DESIGN["window"]["background"])  # the client area's colour, red, green, blue

# In the weapons' order: the buttons from top to bottom, the players in the clip list's order.
WEAPONS = [Weapon(w["caption"], w["gloss"], w["damage"], tuple(w["button"]), w["player"])
           for w in _DESIGN["weapons"]]
COLOUR_BUTTON = (_DESIGN["colourButton"]["caption"], tuple(_DESIGN["colourButton"]["place"]))
GAUGE = (_DESIGN["gauge"]["name"], tuple(_DESIGN["gauge"]["place"]))  # its accessible name and place
GAUGE_EMPTY = tuple(_DESIGN["gauge"]["empty"])  # the colour of the bar where health is gone
COUNTDOWN = _DESIGN["countdown"]["name"]  # Label1's accessible name; the number is its description
LABEL1_POS = tuple(_DESIGN["countdown"]["at"])  # the label sizes itself to its text
# The lowest control's lower edge: the colour button's.
CONTROLS_BOTTOM = max(top + height for _, top, _, height in [w.place for w in WEAPONS] + [COLOUR_BUTTON[1], GAUGE[1]])

FULL_HEALTH = _DESIGN["fullHealth"]
FIRST_ROUND_SECONDS = _DESIGN["levels"][0]["seconds"]  # the novice's, the level every run starts at

ABOUT_TITLE = _DESIGN["about"]["title"]
ABOUT_GEOMETRY = tuple(_DESIGN["about"]["outer"])
ABOUT_PICTURE = tuple(_DESIGN["about"]["picture"])  # the picture control's size

WON = _DESIGN["won"]
LOST = _DESIGN["lost"]
CLIP_ERROR = _DESIGN["clipError"]  # as the error box shows it, with its full stop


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
