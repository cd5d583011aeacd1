#pragma once

#include "game/Clips.h"
#include "ui/Form1Design.h"

#include <QColor>
#include <QPointF>
#include <QRgb>

// The named colours and fixed places of the artwork. Change a colour here and every
// picture follows on the next run of the generator.
namespace artgen::look {

// Tulvo: a teal egg with an orange nose and orange shoes.
inline constexpr QRgb Ink = 0x1b2333;       // every outline
inline constexpr QRgb Body = 0x2fa6a0;      // teal skin
inline constexpr QRgb BodyShade = 0x1f7f80; // the cel shadow on the right
inline constexpr QRgb BodyLight = 0x74d3c8; // the shine on the upper left
inline constexpr QRgb Belly = 0xc4efdf;     // the pale belly patch
inline constexpr QRgb Nose = 0xf28c28;      // round tangerine nose, also the shoes
inline constexpr QRgb NoseShade = 0xc8631a;
inline constexpr QRgb NoseLight = 0xffc987;
inline constexpr QRgb Blush = 0xf59aa0;
inline constexpr QRgb MouthInside = 0x5a1e2a;
inline constexpr QRgb Tongue = 0xe85d75;
inline constexpr QRgb White = 0xffffff; // the player's background: must stay exact
inline constexpr QRgb Bump = 0x49c2b8;  // the lump a hammer leaves
inline constexpr QRgb Sweat = 0x8fd3ff;
inline constexpr QRgb Mark = 0xe63946; // the ring a suction dart leaves

// Effects.
inline constexpr QRgb Star = 0xffd23f;
inline constexpr QRgb BurstFill = 0xffe45c;
inline constexpr QRgb WordFill = 0xe63946;
inline constexpr QRgb Spark = 0x5bc8ff;
inline constexpr QRgb SparkCore = 0xf4fbff;
inline constexpr QRgb Glow = 0xfff59a; // Tulvo lit up by the shocker
inline constexpr QRgb GlowLine = 0x2a6fdb;
inline constexpr QRgb Smoke = 0xb9bcc4;
inline constexpr QRgb SmokeShade = 0x8d919c;
inline constexpr QRgb Motion = 0x9aa3b5; // speed lines and swing arcs

// The hand: a fist in a striped sleeve.
inline constexpr QRgb Skin = 0xf3c49b;
inline constexpr QRgb SkinShade = 0xd99b70;
inline constexpr QRgb Sleeve = 0x3d5a99;
inline constexpr QRgb SleeveStripe = 0xf2f2f2;

// The hammer: a wooden handle and a steel head.
inline constexpr QRgb Wood = 0xb5733a;
inline constexpr QRgb WoodShade = 0x8a5127;
inline constexpr QRgb Steel = 0x9ea7b3;
inline constexpr QRgb SteelShade = 0x6b7482;
inline constexpr QRgb SteelLight = 0xdde3ea;

// The press: a cast-iron vice painted green with steel jaw plates.
inline constexpr QRgb Iron = 0x3f8f4f;
inline constexpr QRgb IronShade = 0x2b6637;
inline constexpr QRgb IronLight = 0x6cc07a;

// The shocker: a black wand with yellow bands and copper prongs.
inline constexpr QRgb Wand = 0x2b2b33;
inline constexpr QRgb WandBand = 0xffc61a;
inline constexpr QRgb Copper = 0xd98b4a;

// The pistol: an orange toy with a green muzzle, shooting a suction dart.
inline constexpr QRgb Toy = 0xff7a1a;
inline constexpr QRgb ToyShade = 0xcc5a0a;
inline constexpr QRgb ToyTip = 0x3cc46b;
inline constexpr QRgb DartFoam = 0x4fb3ff;
inline constexpr QRgb DartCup = 0xe63946;

// The stills.
inline constexpr QRgb IconBack = 0x8c1c2c;
inline constexpr QRgb AboutTop = 0x5b1f78;
inline constexpr QRgb AboutBottom = 0x8c1c2c;
inline constexpr QRgb AboutTitle = 0xffd23f;
inline constexpr QRgb AboutText = 0xffffff;

inline QColor colour(QRgb rgb)
{
    return QColor::fromRgb(rgb);
}

// Clip frames: the larger of the players' two sizes (the game's clip table has both), and where
// Tulvo stands. Every clip starts and ends with him at this spot, measured from the top-left
// corner.
inline constexpr int ClipWidth = form1::playerOf(1).place.width;
inline constexpr int ClipHeight = form1::playerOf(1).place.height;
inline constexpr QPointF RestFeet{112.0, 216.0};

// One strike lasts well under a second.
inline constexpr unsigned FramePeriodUs = 70000;

} // namespace artgen::look
