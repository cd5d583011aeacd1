/*
 * Turns a Pose into a drawing of Tulvo. Shapes are built in his own units, with the origin on the
 * ground between his feet and y negative upwards, then mapped to the frame by tulvoTransform() and
 * only then stroked, so squashing him does not squash the lines. drawTulvo() paints from back to
 * front, and later parts cover the edges of earlier ones, so the order of its calls matters. Face
 * parts use a second transform that also slides them over the head. The colours are worked out
 * once a call and passed down, and the painter is the only state shared.
 */
#include "tools/artgen/Tulvo.h"

#include "tools/artgen/Draw.h"
#include "tools/artgen/Look.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace artgen {

namespace {

// Tulvo's proportions, in his own units.
constexpr double TopY = -152;
// Below the halfway height of -81.5 between top and bottom, which makes the egg heavier at the
// base.
constexpr double WidestY = -66;
constexpr double HalfWidth = TulvoHalfWidth;
constexpr double BottomY = -11;
// The eye on our right; eyeCentre() mirrors it for the other one.
constexpr QPointF EyeCentre{19, -110};
constexpr double EyeRx = 12.5;
constexpr double EyeRy = 15.5;
constexpr QPointF NoseCentre{0, -87};
constexpr double NoseRadius = 16.5;
constexpr QPointF ForeheadSpot{0, -139};

// Outline widths in frame pixels, the same however he is squashed.
constexpr double BodyLine = 4.0;
constexpr double FeatureLine = 2.6;

// Blends each channel in a straight line from a at t = 0 to b at t = 1: 100 and 200 at 0.25 give
// 125. The result is opaque, whatever alpha the inputs had.
QRgb mix(QRgb a, QRgb b, double t)
{
    const auto lerp = [t](int x, int y) { return qBound(0, qRound(x + (y - x) * t), 255); };
    return qRgb(lerp(qRed(a), qRed(b)), lerp(qGreen(a), qGreen(b)), lerp(qBlue(a), qBlue(b)));
}

struct Colours {
    QRgb skin = look::Body;
    QRgb shade = look::BodyShade;
    QRgb light = look::BodyLight;
    QRgb belly = look::Belly;
    QRgb line = look::Ink;
    double lines = 1.0; // outline width factor
};

// Glow is limited to 0 to 1 and moves every colour towards its lit counterpart together. The shade
// goes only to a blend of Glow and Spark, so the body keeps some modelling even at full glow.
Colours coloursFor(const Pose &pose, double lineScale)
{
    const double g = std::clamp(pose.glow, 0.0, 1.0);
    Colours c;
    c.skin = mix(look::Body, look::Glow, g);
    c.shade = mix(look::BodyShade, mix(look::Glow, look::Spark, 0.45), g);
    c.light = mix(look::BodyLight, look::White, g);
    c.belly = mix(look::Belly, look::White, g);
    c.line = mix(look::Ink, look::GlowLine, g);
    c.lines = lineScale;
    return c;
}

// Expects a path already mapped to the frame. Width is then in frame pixels, and lineScale is the
// one factor that changes it here.
void ink(QPainter &p, const QPainterPath &path, const Colours &c, double width)
{
    strokeOnly(p, path, c.line, width * c.lines);
}

// The stroke goes on last because a fill painted over it would hide the inner half of the line.
void fillInk(QPainter &p, const QPainterPath &path, QRgb fill, const Colours &c, double width)
{
    fillOnly(p, path, fill);
    ink(p, path, c, width);
}

// The egg; `dent` pushes in his right side (our left) where a fist lands.
QPainterPath bodyShape(double dent)
{
    const double left = -HalfWidth + dent;
    QPainterPath path;
    path.moveTo(0, TopY);
    path.cubicTo(38, TopY, HalfWidth, -112, HalfWidth, WidestY);
    path.cubicTo(HalfWidth, -28, 38, BottomY, 0, BottomY);
    path.cubicTo(-38, BottomY, -HalfWidth, -28, -HalfWidth, WidestY);
    // The widest point stays where it is and the side above it gives way. With a dent of 13 the
    // two control points move in by 13 and 10.4, and the curve's end at -118 by 7.15, so the
    // hollow fades out towards the head.
    path.cubicTo(left, -84, left - dent * 0.2, -104, -HalfWidth + dent * 0.55, -118);
    path.cubicTo(-54, -138, -34, TopY, 0, TopY);
    return path;
}

// The inner ends of the arms lie under the body, which is painted afterwards and hides them. Drawn
// later, the capsules would show as whole sausages on his front.
void drawArms(QPainter &p, const Pose &pose, const QTransform &t, const Colours &c)
{
    for (const double side : {-1.0, 1.0}) {
        QPointF from;
        QPointF to;
        switch (pose.arms) {
        case ArmPose::Down:
            from = {side * 52, -74};
            to = {side * 72, -42};
            break;
        case ArmPose::Up:
            from = {side * 50, -100};
            to = {side * 80, -136};
            break;
        case ArmPose::Out:
            from = {side * 54, -84};
            to = {side * 92, -90};
            break;
        }
        fillInk(p, t.map(capsulePath(from, to, 19)), c.skin, c, FeatureLine + 0.6);
    }
}

void drawFeet(QPainter &p, const QTransform &t, const Colours &c)
{
    for (const double side : {-1.0, 1.0}) {
        const QPainterPath shoe = t.map(ellipsePath({side * 27, -8}, 22, 9));
        fillOnly(p, shoe, look::Nose);
        // Offset to the left on both shoes instead of mirrored, in keeping with the light from the
        // upper left on the body and nose.
        fillOnly(p, t.map(ellipsePath({side * 27 - 6, -11}, 9, 3)), look::NoseLight);
        ink(p, shoe, c, FeatureLine + 0.6);
    }
}

// All strands go into one path of open lines, inked once. The roots start just inside the head's
// outline so that no gap shows.
void drawHair(QPainter &p, const Pose &pose, const QTransform &t, const Colours &c)
{
    QPainterPath hair;
    switch (pose.hair) {
    case HairKind::Tuft:
        hair.moveTo(0, TopY + 1);
        hair.cubicTo(-3, TopY - 16, 13, TopY - 22, 10, TopY - 10);
        hair.moveTo(-4, TopY + 1);
        hair.quadTo(-13, TopY - 13, -23, TopY - 10);
        hair.moveTo(4, TopY + 1);
        hair.quadTo(15, TopY - 14, 24, TopY - 15);
        break;
    case HairKind::Spiky:
        for (const double x : {-24.0, -12.0, 0.0, 12.0, 24.0}) {
            // Roots further out sit lower, following the curve of the head: for x = 24 the root is
            // at (12, -144), and the strand zigzags up to (36, -178).
            const double baseY = TopY + 2 + std::abs(x) * 0.25;
            hair.moveTo(x * 0.5, baseY);
            hair.lineTo(x * 0.9 - 4, baseY - 12);
            hair.lineTo(x * 1.2 + 4, baseY - 22);
            hair.lineTo(x * 1.5, baseY - 34);
        }
        break;
    case HairKind::Frizz:
        for (int i = 0; i < 5; ++i) {
            const double x = -20 + i * 10;
            const double baseY = TopY + 2 + std::abs(x) * 0.25;
            hair.moveTo(x * 0.5, baseY);
            hair.cubicTo(x - 8, baseY - 10, x + 8, baseY - 12, x, baseY - 18);
            hair.cubicTo(x - 6, baseY - 22, x + 4, baseY - 26, x * 1.2, baseY - 24);
        }
        break;
    }
    ink(p, t.map(hair), c, 3.4);
}

QPointF eyeCentre(double side)
{
    return {side * EyeCentre.x(), EyeCentre.y()};
}

// The meaning of pose.look depends on the eye kind: a direction for Open, a point in own units for
// Crossed, unused by the others. The lid matters for Open only.
void drawEye(QPainter &p, const Pose &pose, const QTransform &t, const Colours &c, double side)
{
    const QPointF centre = eyeCentre(side);
    const QPainterPath white = ellipsePath(centre, EyeRx, EyeRy);
    const auto plainWhite = [&] { fillInk(p, t.map(white), look::White, c, FeatureLine); };

    switch (pose.eyes) {
    case EyeKind::Open: {
        fillOnly(p, t.map(white), look::White);
        // Both pupils get the same offset, resting 2 units below the centre. For the right eye,
        // look {-1, 0} gives (13.5, -108). A sideways look of 1 takes the pupil's edge 11.1 from
        // the centre, still within the white's 12.5; nothing clips it if look goes further.
        const QPointF pupil = centre + QPointF(pose.look.x() * 5.5, 2 + pose.look.y() * 6);
        fillOnly(p, t.map(ellipsePath(pupil, 5.6, 6.6)), look::Ink);
        fillOnly(p, t.map(ellipsePath(pupil + QPointF(-1.8, -2.4), 1.8, 1.8)), look::White);
        if (pose.lid > 0) {
            QPainterPath cover;
            // The lid is the share of the eye's height that is covered, 0 for none and 1 for all:
            // 0.55 puts the edge at -125.5 + 17.05 = -108.45. The cover is wider and higher than
            // the eye, and the intersection trims it to the white's shape.
            const double edge = centre.y() - EyeRy + pose.lid * 2 * EyeRy;
            cover.addRect(QRectF(centre.x() - EyeRx - 2, centre.y() - EyeRy - 2, 2 * EyeRx + 4,
                                 edge - (centre.y() - EyeRy) + 2));
            const QPainterPath lid = white.intersected(cover);
            fillOnly(p, t.map(lid), c.skin);
            // The lid's edge: a thin lens along the line where the lid meets the white.
            QPainterPath rim;
            rim.moveTo(centre.x() - EyeRx, edge + 1);
            rim.quadTo(centre.x(), edge - 1.5, centre.x() + EyeRx, edge + 1);
            // Path intersection works on areas and treats the open curve as closed, which is what
            // makes the lens.
            ink(p, t.map(rim.intersected(ellipsePath(centre, EyeRx + 0.5, EyeRy + 0.5))), c, FeatureLine);
        }
        // Comes after the lid, whose fill would otherwise cover the inner half of the outline.
        ink(p, t.map(white), c, FeatureLine);
        break;
    }
    case EyeKind::Shut: {
        QPainterPath line;
        line.moveTo(centre + QPointF(-10, -1));
        line.quadTo(centre + QPointF(0, 8), centre + QPointF(10, -1));
        ink(p, t.map(line), c, 3.4);
        break;
    }
    case EyeKind::Squeezed: {
        // Both point towards the nose: > on our left, < on our right.
        QPainterPath line;
        line.moveTo(centre + QPointF(-side * 9, -9));
        line.lineTo(centre + QPointF(side * 8, 0));
        line.lineTo(centre + QPointF(-side * 9, 9));
        ink(p, t.map(line), c, 3.8);
        break;
    }
    case EyeKind::Spiral: {
        plainWhite();
        QPainterPath spiral;
        const int steps = 60;
        for (int i = 0; i <= steps; ++i) {
            const double f = static_cast<double>(i) / steps;
            // Runs 2.6 turns outwards in 60 straight steps of 15.6 degrees. Multiplying by side
            // makes the two eyes wind in opposite directions, and the reduced radii below keep the
            // line inside the white's outline.
            const double a = side * f * 2.6 * 2 * std::numbers::pi;
            const QPointF pt =
                centre + QPointF(std::cos(a) * f * (EyeRx - 2.5), std::sin(a) * f * (EyeRy - 3));
            if (i == 0)
                spiral.moveTo(pt);
            else
                spiral.lineTo(pt);
        }
        ink(p, t.map(spiral), c, 2.0);
        break;
    }
    case EyeKind::Crossed: {
        fillOnly(p, t.map(white), look::White);
        // Each eye aims on its own, so a near point makes them squint. With the forehead point {2,
        // -139}, the right pupil moves by about (-3, -6.9) and the left by about (3.5, -6.5).
        QPointF towards = pose.look - centre;
        const double len = std::hypot(towards.x(), towards.y());
        // If the point lies exactly on the eye's centre there is no direction, and the pupil stays
        // in the middle instead of being divided by zero.
        if (len > 0)
            towards /= len;
        const QPointF pupil = centre + QPointF(towards.x() * 6, towards.y() * 8);
        fillOnly(p, t.map(ellipsePath(pupil, 5.2, 6.0)), look::Ink);
        ink(p, t.map(white), c, FeatureLine);
        break;
    }
    case EyeKind::Pinned: {
        const QPainterPath big = ellipsePath(centre + QPointF(0, -2), EyeRx * 1.18, EyeRy * 1.2);
        fillInk(p, t.map(big), look::White, c, FeatureLine);
        fillOnly(p, t.map(ellipsePath(centre + QPointF(0, -2), 2.6, 2.6)), look::Ink);
        break;
    }
    }
}

void drawBrows(QPainter &p, const Pose &pose, const QTransform &t, const Colours &c)
{
    for (const double side : {-1.0, 1.0}) {
        const QPointF eye = eyeCentre(side);
        double lift = pose.browLift;
        double tilt = pose.browWorry;
        // Only the brow on our right is raised and tilted the other way, which gives the resting
        // face its cheek.
        if (pose.cheekyBrow && side > 0) {
            lift += 5;
            tilt -= 0.6;
        }
        const double baseY = eye.y() - 23 - lift;
        const double inner = eye.x() - side * 11; // towards the middle of the face
        const double outer = eye.x() + side * 12;
        QPainterPath brow;
        // Worry lifts the inner end and lowers the outer one. With browWorry 1 and no lift, baseY
        // is -133, the inner end goes to -138 and the outer to -130; a negative tilt turns the
        // slope round.
        brow.moveTo(inner, baseY - tilt * 5);
        brow.quadTo(eye.x(), baseY - 4 - tilt, outer, baseY + tilt * 3);
        ink(p, t.map(brow), c, 5.2);
    }
}

void drawNose(QPainter &p, const QTransform &t, const Colours &c)
{
    const QPainterPath nose = ellipsePath(NoseCentre, NoseRadius, NoseRadius * 0.94);
    fillOnly(p, t.map(nose), look::Nose);
    // Taking away a copy moved up and to the left leaves a crescent of shade at the lower right.
    const QPainterPath shade =
        nose.subtracted(ellipsePath(NoseCentre + QPointF(-4, -4), NoseRadius, NoseRadius));
    fillOnly(p, t.map(shade), look::NoseShade);
    fillOnly(p, t.map(ellipsePath(NoseCentre + QPointF(-6, -6), 4.5, 3.6)), look::NoseLight);
    ink(p, t.map(nose), c, FeatureLine);
}

void drawMouth(QPainter &p, const Pose &pose, const QTransform &t, const Colours &c)
{
    const auto openMouth = [&](const QPainterPath &mouth, QPointF tongueAt, double tongueRx) {
        fillOnly(p, t.map(mouth), look::MouthInside);
        // Clipping the tongue to the mouth keeps it behind the lip line even where its ellipse
        // reaches lower.
        fillOnly(p, t.map(mouth.intersected(ellipsePath(tongueAt, tongueRx, tongueRx * 0.6))), look::Tongue);
        ink(p, t.map(mouth), c, FeatureLine);
    };
    switch (pose.mouth) {
    case MouthKind::Grin: {
        QPainterPath mouth;
        mouth.moveTo(-23, -67);
        mouth.quadTo(0, -63, 25, -71);
        mouth.cubicTo(21, -49, -12, -45, -23, -67);
        // Painted step by step, not through openMouth(), because the tooth has to go over the
        // tongue but under the outline.
        fillOnly(p, t.map(mouth), look::MouthInside);
        fillOnly(p, t.map(mouth.intersected(ellipsePath({5, -51}, 12, 7))), look::Tongue);
        fillOnly(p, t.map(mouth.intersected(roundRectPath(-10, -70, 8, 10.5, 1.5))), look::White);
        ink(p, t.map(mouth), c, FeatureLine);
        QPainterPath dimple;
        dimple.moveTo(23, -74);
        dimple.quadTo(29, -71, 28, -66);
        ink(p, t.map(dimple), c, 2.2);
        break;
    }
    case MouthKind::Oh:
        openMouth(ellipsePath({0, -58}, 8.5, 10.5), {0, -51}, 7);
        break;
    case MouthKind::Ouch: {
        // A wail: the top arches up, the corners pull down.
        QPainterPath mouth;
        mouth.moveTo(-21, -52);
        mouth.cubicTo(-18, -76, 18, -76, 21, -52);
        mouth.quadTo(0, -57, -21, -52);
        openMouth(mouth, {0, -52}, 11);
        break;
    }
    case MouthKind::Wince:
    case MouthKind::Wobbly: {
        const bool wince = pose.mouth == MouthKind::Wince;
        QPainterPath line;
        const int waves = wince ? 4 : 3;
        const double amp = wince ? 3.2 : 2.4;
        const double half = wince ? 17 : 14;
        line.moveTo(-half, -61);
        for (int i = 0; i < waves; ++i) {
            const double x0 = -half + 2 * half * i / waves;
            const double x1 = -half + 2 * half * (i + 1) / waves;
            // A quadratic curve reaches only half as far as its control point, hence the doubled
            // amplitude: 6.4 for the control gives a wave 3.2 high. Odd and even pieces bend
            // opposite ways, starting upwards.
            line.quadTo((x0 + x1) / 2, -61 + ((i % 2 == 0) ? -amp : amp) * 2, x1, -61);
        }
        ink(p, t.map(line), c, 3.0);
        break;
    }
    case MouthKind::Gritted: {
        const QPainterPath teeth = roundRectPath(-20, -70, 40, 17, 7);
        fillOnly(p, t.map(teeth), look::White);
        QPainterPath gaps;
        gaps.moveTo(-20, -61.5);
        for (int i = 0; i < 8; ++i)
            gaps.lineTo(-20 + 5 * (i + 1), -61.5 + ((i % 2 == 0) ? -3.5 : 3.5));
        for (const double x : {-10.0, 0.0, 10.0}) {
            gaps.moveTo(x, -70);
            gaps.lineTo(x, -53);
        }
        ink(p, t.map(gaps.intersected(teeth)), c, 1.6);
        ink(p, t.map(teeth), c, FeatureLine);
        break;
    }
    }
}

} // namespace

Pose restPose()
{
    // The defaults declared in Pose are the resting pose. Changing one alters the first and last
    // frame of every clip and every pose built from this one.
    return {};
}

QTransform tulvoTransform(const Pose &pose)
{
    QTransform t;
    // Qt applies the last call to a point first: squash, then lean, then the move to the feet. So
    // {0, -150} at squashY 0.64 becomes {0, -96} before it is turned and placed. The origin is
    // untouched by squash and lean, which keeps his feet planted.
    t.translate(look::RestFeet.x() + pose.shift.x(), look::RestFeet.y() + pose.shift.y());
    t.rotate(pose.lean);
    t.scale(pose.squashX, pose.squashY);
    return t;
}

QPointF tulvoPoint(const Pose &pose, QPointF own)
{
    // Pass the same pose as to drawTulvo(), or the prop drifts off the body. The face's own shift
    // and lift are not included.
    return tulvoTransform(pose).map(own);
}

void drawTulvo(QPainter &p, const Pose &pose, double lineScale)
{
    const QTransform t = tulvoTransform(pose);
    QTransform face;
    face.translate(pose.faceShift, pose.faceLift);
    // The left factor acts first, so the face slides in own units and is squashed and leaned with
    // the rest: a shift of 10 at squashX 0.58 moves it 5.8 pixels.
    const QTransform ft = face * t;
    const Colours c = coloursFor(pose, lineScale);

    const QPainterPath body = bodyShape(pose.dent);

    if (pose.glow > 0) {
        // The shock's halo around the whole figure.
        p.save();
        // Painted before everything else, so the body covers the inner half of the wide stroke and
        // only the outer half remains as a halo. The save and restore keep the opacity from
        // reaching the parts that follow.
        p.setOpacity(0.55 * pose.glow);
        strokeOnly(p, t.map(body), look::Spark, 16);
        p.restore();
    }

    drawArms(p, pose, t, c);

    fillOnly(p, t.map(body), c.skin);
    // The body minus a copy moved up and to the left leaves the shaded rim along the lower right.
    // It is cut in own units before mapping, so it squashes with him.
    fillOnly(p, t.map(body.subtracted(body.translated(-12, -9))), c.shade);
    QTransform shine;
    shine.translate(-33, -116);
    shine.rotate(28);
    fillOnly(p, t.map(shine.map(ellipsePath({0, 0}, 8, 17))), c.light);
    fillOnly(p, t.map(body.intersected(ellipsePath({0, -38}, 35, 22))), c.belly);
    ink(p, t.map(body), c, BodyLine);

    if (pose.bump > 0) {
        // The lump swells out of his head: its outline shows only outside the head.
        const double b = pose.bump;
        // The lump grows and rises with bump: at 1 its centre is at -152 with radii 17 and 13, at
        // 0.7 at -150.2 with 11.9 and 9.1.
        const QPainterPath lump = t.map(ellipsePath({-20, -146 - 6 * b}, 17 * b, 13 * b));
        fillOnly(p, lump, look::Bump);
        fillOnly(p, t.map(ellipsePath({-25, -152 - 7 * b}, 5 * b, 3.5 * b)), look::BodyLight);
        QPainterPath outside;
        outside.addRect(lump.boundingRect().adjusted(-20, -20, 20, 20));
        p.save();
        // The clip is a box around the lump, with 20 pixels to spare for the stroke, minus the
        // body. IntersectClip keeps a clip the caller has set, such as the frame's edge; replacing
        // it would let the line run outside.
        p.setClipPath(outside.subtracted(t.map(body)), Qt::IntersectClip);
        ink(p, lump, c, BodyLine);
        p.restore();
    }

    // The shoes reach up to -17, above the body's lower edge at -11, so they must come after the
    // body to stand in front of it.
    drawFeet(p, t, c);
    drawHair(p, pose, t, c);

    if (pose.blush > 0) {
        for (const double side : {-1.0, 1.0})
            fillOnly(p, ft.map(ellipsePath({side * 40, -76}, 9, 5.5)), look::Blush, 0.85 * pose.blush);
    }
    for (const double side : {-1.0, 1.0})
        drawEye(p, pose, ft, c, side);
    drawBrows(p, pose, ft, c);
    drawMouth(p, pose, ft, c);
    // Last of the features, since the wide mouths come up to the nose and its outline should stay
    // on top.
    drawNose(p, ft, c);

    if (pose.mark > 0) {
        // Mapped with the face, so the ring follows its shift. The fill takes its opacity as an
        // argument, while the stroke needs the painter's: a mark of 0.5 gives 0.225 and 0.5.
        const QPainterPath ring = ellipsePath(ForeheadSpot, 7.5, 6.5);
        fillOnly(p, ft.map(ring), look::Mark, 0.45 * pose.mark);
        p.save();
        p.setOpacity(pose.mark);
        strokeOnly(p, ft.map(ring), look::Mark, 2.4 * c.lines);
        p.restore();
    }

    if (pose.sweat) {
        // One closed outline beside the head on our right, starting and ending at its tip, so it
        // can be filled and inked in one go.
        QPainterPath drop;
        drop.moveTo(52, -140);
        drop.cubicTo(56, -130, 60, -124, 56, -119);
        drop.cubicTo(52, -115, 46, -119, 48, -126);
        drop.cubicTo(49, -131, 51, -135, 52, -140);
        fillInk(p, ft.map(drop), look::Sweat, c, 2.0);
    }
}

} // namespace artgen
