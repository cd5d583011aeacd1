#pragma once

#include <QPointF>
#include <QTransform>

class QPainter;

// Tulvo, the target: a teal egg on orange shoes, with a round orange nose, heavy brows and
// a three-hair tuft. Drawn in his own units: the feet stand on (0, 0), his top is near
// (0, -150), and +x is his left side as we look at him (our right).
namespace artgen {

// Half his width at the widest, in his units: where a vice's jaws meet him.
inline constexpr double TulvoHalfWidth = 63;

enum class EyeKind {
    Open,     // pupils looking along `look`, upper lids lowered by `lid`
    Shut,     // closed happy arcs
    Squeezed, // shut tight: > <
    Spiral,   // dizzy
    Crossed,  // both pupils turned in to look at `look`
    Pinned,   // wide open with tiny pupils: the shock
};

enum class MouthKind {
    Grin,    // the cheeky grin with one tooth: his resting face
    Oh,      // round and open
    Ouch,    // wide open, shouting
    Wince,   // pressed tight and wavy
    Gritted, // teeth clenched, a zigzag between them
    Wobbly,  // a dazed wavy line
};

enum class ArmPose { Down, Up, Out };
enum class HairKind { Tuft, Spiky, Frizz };

struct Pose {
    QPointF shift{0, 0}; // feet moved from the resting spot, in frame pixels
    double lean = 0;     // degrees around the feet, positive to our right
    double squashX = 1;  // around the feet
    double squashY = 1;
    double faceShift = 0; // the face slides sideways (his units)
    double faceLift = 0;  // and up (negative) or down

    EyeKind eyes = EyeKind::Open;
    QPointF look{-0.25, 0.1}; // pupils: -1..1 across, -1..1 down; for Crossed, the point looked at
    double lid = 0.3;         // 0 wide open, 1 closed
    double browLift = 0;      // positive raises both brows
    double browWorry = 0;     // positive lifts the inner ends (worried), negative frowns
    bool cheekyBrow = true;   // the resting look: his left brow cocked up

    MouthKind mouth = MouthKind::Grin;
    ArmPose arms = ArmPose::Down;
    HairKind hair = HairKind::Tuft;

    double glow = 0; // 0..1: lit up by the shocker
    double bump = 0; // 0..1: the lump on his head after the hammer
    bool sweat = false;
    double mark = 0;  // 0..1: the ring of a suction dart on his forehead
    double blush = 1; // the pink of the cheeks
    double dent = 0;  // his right cheek pushed in by a blow from our left, in his units
};

// The resting pose every clip starts and ends with.
Pose restPose();

// Where a point of his own units lands in the frame for this pose.
QTransform tulvoTransform(const Pose &pose);
QPointF tulvoPoint(const Pose &pose, QPointF own);

// `lineScale` thickens the outlines for small pictures such as the icon.
void drawTulvo(QPainter &p, const Pose &pose, double lineScale = 1.0);

} // namespace artgen
