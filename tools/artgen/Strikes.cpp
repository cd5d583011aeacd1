/*
 * Builds the list of strike clips and paints their frames. strikeClips() walks the game's weapon
 * table, takes each clip's name, size and frame count from the form's player, and pairs it with a
 * frame function. renderFrame() prepares a white image in frame units, draws the resting pose at
 * both ends and calls the paired function for the frames between. A frame function fills in a
 * Pose, hands it to drawTulvo() and adds props; points that must stay on the body go through
 * tulvoPoint() with that same pose. Nothing is kept from one frame to the next.
 */
#include "tools/artgen/Strikes.h"

#include "tools/artgen/Look.h"
#include "tools/artgen/Props.h"
#include "tools/artgen/Tulvo.h"

#include "game/Clips.h"
#include "game/Weapons.h"
#include "ui/Form1Design.h"

#include <QPainter>

#include <array>
#include <cmath>
#include <string_view>

namespace artgen {

namespace {

// How big each weapon is drawn against Tulvo.
constexpr double FistScale = 1.15;
constexpr double ShockerScale = 1.2;
constexpr double GunScale = 0.85;
constexpr double DartScale = 1.2;

// Where the circling stars go: a ring just above his head, following his pose.
void starsOver(QPainter &p, const Pose &pose, int count, double phase)
{
    // The point lies 14 units above the top of the egg and is mapped through the pose, so the ring
    // moves with shift, lean and squash. The 46 is scaled by squashX as well, giving about 49 at
    // 1.07. Callers raise the phase from frame to frame to turn the ring.
    const QPointF centre = tulvoPoint(pose, {0, -166});
    drawStarRing(p, centre, 46 * pose.squashX, 12, count, phase, 12);
}

// `look` is a direction, about -1 to 1 on each axis, that drawEye() turns into pupil travel. A lid
// of 0 keeps drawEye() from painting an eyelid over the white.
Pose alarmed(QPointF look)
{
    Pose pose = restPose();
    pose.look = look;
    pose.lid = 0;
    pose.browLift = 3;
    pose.browWorry = 1;
    pose.cheekyBrow = false;
    pose.mouth = MouthKind::Oh;
    pose.sweat = true;
    return pose;
}

// Leaves look and lid as the resting pose has them. A caller that asks for Open eyes sets them
// itself, and one that asks for Crossed eyes supplies in look the point to squint at.
Pose hurt(EyeKind eyes, MouthKind mouth)
{
    Pose pose = restPose();
    pose.eyes = eyes;
    pose.mouth = mouth;
    pose.cheekyBrow = false;
    pose.browWorry = 1;
    return pose;
}

// Hand: a punch from our left on his cheek; he reels, sees stars and rocks back.
void handFrame(QPainter &p, int i)
{
    // Frames 1 to 7 have drawings of their own; any other index falls back to the resting pose.
    // From frame 2 the lean runs 9, 17, -7, 4, -2, 0.8, so after the blow he swings through
    // upright by less each time. A changed angle should keep its place in that series.
    switch (i) {
    case 1: {
        const Pose pose = alarmed({-1, 0});
        drawTulvo(p, pose);
        drawFist(p, {56, 120}, 4, FistScale);
        drawSpeedLines(p, {4, 120}, 4, 26, 40, 3);
        break;
    }
    case 2: {
        Pose pose = hurt(EyeKind::Squeezed, MouthKind::Ouch);
        pose.lean = 9;
        pose.shift = {5, 0};
        pose.dent = 13;
        pose.faceShift = 8;
        pose.arms = ArmPose::Out;
        drawTulvo(p, pose);
        // The 13 repeats the pose's dent, so the fist sits in the hollow and not on the undented
        // outline. Change the two together. Mapping through the pose carries the fist along with
        // the lean.
        const QPointF cheek = tulvoPoint(pose, {-TulvoHalfWidth + 13, -92});
        drawFist(p, cheek, 6, FistScale);
        drawImpactLines(p, cheek + QPointF(2, -6), 22, 40, -120, -40, 4);
        drawBurstWord(p, {48, 46}, 38, QStringLiteral("БАЦ!"), 22, -12, 11);
        break;
    }
    case 3: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Ouch);
        pose.lean = 17;
        pose.shift = {10, 0};
        pose.dent = 6;
        pose.faceShift = 10;
        pose.arms = ArmPose::Up;
        drawTulvo(p, pose);
        // The dent is down to 6 and the fist now stands 12 units outside the undented outline, so
        // it is seen pulling back while he still reels.
        drawFist(p, tulvoPoint(pose, {-TulvoHalfWidth - 12, -88}), 2, FistScale);
        starsOver(p, pose, 3, 0.0);
        drawBurstWord(p, {46, 42}, 34, QStringLiteral("БАЦ!"), 20, -8, 12);
        break;
    }
    case 4: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Wobbly);
        pose.lean = -7;
        pose.shift = {-2, 0};
        pose.faceShift = -3;
        drawTulvo(p, pose);
        starsOver(p, pose, 3, 0.12);
        break;
    }
    case 5: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Wobbly);
        pose.lean = 4;
        pose.browWorry = 0.5;
        drawTulvo(p, pose);
        starsOver(p, pose, 3, 0.24);
        break;
    }
    case 6: {
        Pose pose = hurt(EyeKind::Open, MouthKind::Wobbly);
        pose.lean = -2;
        pose.lid = 0.55;
        pose.look = {0.6, 0.2};
        pose.browWorry = 0.3;
        drawTulvo(p, pose);
        starsOver(p, pose, 2, 0.36);
        break;
    }
    case 7: {
        Pose pose = restPose();
        pose.lean = 0.8;
        pose.eyes = EyeKind::Shut;
        drawTulvo(p, pose);
        break;
    }
    default:
        drawRestFrame(p);
    }
}

// Hammer: swung down from our right onto his head; he flattens, springs up with a lump.
void hammerFrame(QPainter &p, int i)
{
    switch (i) {
    case 1: {
        const Pose pose = alarmed({0.9, -1});
        drawTulvo(p, pose);
        drawHammer(p, {184, 38}, 62, 1.0);
        break;
    }
    case 2: {
        Pose pose = hurt(EyeKind::Squeezed, MouthKind::Wince);
        pose.squashX = 1.04;
        pose.squashY = 0.96;
        drawTulvo(p, pose);
        drawSwingArc(p, {250, 110}, 130, 222, 34, 3);
        drawHammer(p, {150, 30}, 30, 1.0);
        break;
    }
    case 3: {
        Pose pose = hurt(EyeKind::Squeezed, MouthKind::Wince);
        pose.squashX = 1.3;
        pose.squashY = 0.64;
        pose.arms = ArmPose::Out;
        drawTulvo(p, pose);
        // Taken from the squashed pose, so the hammer rests on the head however flat it is: -150
        // times 0.64 puts this point 96 above the feet. A fixed frame position would leave a gap
        // as soon as squashY changed.
        const QPointF top = tulvoPoint(pose, {0, -150});
        drawHammer(p, top + QPointF(-2, -40), 0, 1.0);
        // Two fans, 195 to 240 and 300 to 345, mirror each other about 270 and leave the stretch
        // between them free for the hammer.
        drawImpactLines(p, top + QPointF(-2, -4), 32, 52, 195, 240, 3);
        drawImpactLines(p, top + QPointF(-2, -4), 32, 52, 300, 345, 3);
        drawBurstWord(p, {46, 46}, 38, QStringLiteral("БУМ!"), 22, -10, 21);
        break;
    }
    case 4: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Oh);
        // From here the squash overshoots and settles: squashY goes 0.64, 1.1, 0.95, 1.03 and then
        // rest, with squashX on the other side of 1 each time so that he seems to keep his bulk.
        pose.squashX = 0.88;
        pose.squashY = 1.1;
        pose.bump = 0.7;
        pose.arms = ArmPose::Up;
        drawTulvo(p, pose);
        drawHammer(p, {172, 22}, 38, 1.0);
        starsOver(p, pose, 3, 0.05);
        break;
    }
    case 5: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Wobbly);
        pose.squashX = 1.07;
        pose.squashY = 0.95;
        pose.bump = 1;
        drawTulvo(p, pose);
        starsOver(p, pose, 3, 0.18);
        break;
    }
    case 6: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Wobbly);
        pose.squashX = 0.97;
        pose.squashY = 1.03;
        pose.bump = 1;
        pose.browWorry = 0.4;
        drawTulvo(p, pose);
        starsOver(p, pose, 2, 0.31);
        break;
    }
    case 7: {
        Pose pose = restPose();
        pose.eyes = EyeKind::Shut;
        pose.bump = 0.55;
        drawTulvo(p, pose);
        break;
    }
    default:
        drawRestFrame(p);
    }
}

// Press: the jaws of a vice close in from both sides, squeeze him thin and let him spring back.
void pressFrame(QPainter &p, int i)
{
    const double w = look::ClipWidth;
    // Gives the left and right x, in frame pixels, at which the jaws touch his sides: the half
    // width times squashX, plus `gap`, either side of his shifted middle. At squashX 0.58 each jaw
    // stands at 58% of his resting half width. Lean is not taken into account, so this fits
    // upright poses only.
    const auto jawsAround = [&](const Pose &pose, double gap) {
        const double half = TulvoHalfWidth * pose.squashX + gap;
        return std::pair{look::RestFeet.x() + pose.shift.x() - half,
                         look::RestFeet.x() + pose.shift.x() + half};
    };
    switch (i) {
    case 1: {
        Pose pose = alarmed({-1, 0});
        pose.arms = ArmPose::Up;
        // The screw is drawn before him and the jaws after him, so the screw passes behind his
        // body while the jaws overlap his sides. The other vice frames keep the same order.
        drawViceScrew(p, 14, w - 14, 0.0);
        drawTulvo(p, pose);
        drawViceJaws(p, 14, w - 14);
        break;
    }
    case 2: {
        Pose pose = hurt(EyeKind::Squeezed, MouthKind::Wince);
        pose.squashX = 0.78;
        pose.squashY = 1.12;
        pose.arms = ArmPose::Up;
        const auto [l, r] = jawsAround(pose, 0);
        drawViceScrew(p, l, r, 0.4);
        drawTulvo(p, pose);
        drawViceJaws(p, l, r);
        break;
    }
    case 3: {
        Pose pose = hurt(EyeKind::Pinned, MouthKind::Oh);
        pose.squashX = 0.58;
        pose.squashY = 1.18;
        pose.arms = ArmPose::Up;
        pose.hair = HairKind::Spiky;
        const auto [l, r] = jawsAround(pose, 0);
        drawViceScrew(p, l, r, 0.8);
        drawTulvo(p, pose);
        drawViceJaws(p, l, r);
        drawBurstWord(p, {44, 38}, 36, QStringLiteral("ЖМЯК!"), 17, -10, 31);
        break;
    }
    case 4: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Ouch);
        pose.squashX = 1.2;
        pose.squashY = 0.85;
        // The jaws are back near the frame edges, and the screw's last argument falls from 0.8 to
        // 0.2 as they open, after rising 0.0, 0.4, 0.8 while they closed.
        drawViceScrew(p, 8, w - 8, 0.2);
        drawTulvo(p, pose);
        drawViceJaws(p, 8, w - 8);
        starsOver(p, pose, 3, 0.0);
        break;
    }
    case 5: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Wobbly);
        pose.squashX = 0.95;
        pose.squashY = 1.04;
        drawTulvo(p, pose);
        starsOver(p, pose, 3, 0.15);
        break;
    }
    // Only frames 1 to 5 are drawn here. If the player's frame count is raised, the extra frames
    // show him at rest.
    default:
        drawRestFrame(p);
    }
}

// Shocker: the wand touches his belly from below on our left; he lights up, buzzes and
// ends frizzled and smoking.
void shockerFrame(QPainter &p, int i)
{
    // Crackles jump off his outline, away from his middle, and one runs in from the wand.
    const auto crackle = [&](const Pose &pose, QPointF tip, std::uint32_t seed) {
        // Own units, like the edge points. Each bolt runs from its edge point to one 36% farther
        // from the middle: {-62, -60} is (-62, 20) from it, so the bolt ends near (-84, -53). Both
        // ends are mapped afterwards and so follow the pose.
        const QPointF middle{0, -80};
        const QPointF edge[] = {{-62, -60}, {-58, -112}, {-30, -146}, {30, -146},
                                {58, -112}, {63, -62},   {40, -20}};
        for (std::uint32_t k = 0; k < std::size(edge); ++k) {
            // Leaves out every third point, a different set in each frame, which makes the crackle
            // jump: seed 2 drops points 1 and 4, seed 3 drops 0, 3 and 6, seed 4 drops 2 and 5.
            if ((k + seed) % 3 == 0)
                continue;
            const QPointF from = edge[k];
            const QPointF out = from + (from - middle) * 0.36;
            // With seven points, a factor of 7 keeps these bolt seeds distinct over the three
            // frames: 14 to 20, 21 to 27 and 28 to 34. An eighth point would make neighbouring
            // frames share a seed.
            drawBolt(p, tulvoPoint(pose, from), tulvoPoint(pose, out), seed * 7 + k, 2.0);
        }
        drawBolt(p, tip, tulvoPoint(pose, {-20, -44}), seed * 13, 2.4);
    };
    switch (i) {
    case 1: {
        const Pose pose = alarmed({-0.9, 0.9});
        drawTulvo(p, pose);
        drawShocker(p, {50, 184}, -24, ShockerScale, true, 41);
        break;
    }
    case 2:
    case 3:
    case 4: {
        Pose pose = hurt(EyeKind::Pinned, MouthKind::Gritted);
        // The three buzzing frames share one drawing. The glow drops to 0.25 in the middle one for
        // a flicker, and the shift below jerks him from side to side.
        pose.glow = (i == 3) ? 0.25 : 1.0;
        pose.hair = HairKind::Spiky;
        pose.arms = ArmPose::Up;
        pose.shift = (i == 2) ? QPointF(2, -3) : (i == 3) ? QPointF(-3, 1) : QPointF(3, -2);
        // Mapped with the shift already set, so the wand stays on his belly while he shakes. Set
        // the pose completely before taking this point.
        const QPointF tip = tulvoPoint(pose, {-50, -36});
        drawTulvo(p, pose);
        crackle(pose, tip, static_cast<std::uint32_t>(i));
        drawShocker(p, tip, -24, ShockerScale, true, 42 + static_cast<std::uint32_t>(i));
        drawBurstWord(p, {176, 36}, 40, QStringLiteral("БЗЗЗ!"), 19, 8 - i * 3,
                      50 + static_cast<std::uint32_t>(i));
        break;
    }
    case 5: {
        Pose pose = hurt(EyeKind::Spiral, MouthKind::Wobbly);
        pose.hair = HairKind::Frizz;
        drawTulvo(p, pose);
        // Over the last three drawn frames the puffs start higher, from -180 up to -208, and get
        // smaller, from 16 down to 8, so the smoke rises and thins out.
        drawSmoke(p, tulvoPoint(pose, {-34, -180}), 16, 61);
        drawSmoke(p, tulvoPoint(pose, {30, -186}), 13, 62);
        break;
    }
    case 6: {
        Pose pose = hurt(EyeKind::Open, MouthKind::Wobbly);
        pose.hair = HairKind::Frizz;
        pose.lid = 0.6;
        pose.look = {0, 0};
        pose.browWorry = 0.3;
        drawTulvo(p, pose);
        drawSmoke(p, tulvoPoint(pose, {-22, -198}), 12, 63);
        drawSmoke(p, tulvoPoint(pose, {36, -206}), 10, 64);
        break;
    }
    case 7: {
        Pose pose = restPose();
        pose.eyes = EyeKind::Shut;
        drawTulvo(p, pose);
        drawSmoke(p, tulvoPoint(pose, {8, -208}), 8, 65);
        break;
    }
    default:
        drawRestFrame(p);
    }
}

// Pistol: a toy pistol from our right pops a suction dart onto his forehead; it sticks,
// he goes cross-eyed, it drops off and leaves a ring.
void gunFrame(QPainter &p, int i)
{
    // In Tulvo's own units, close to the spot where drawTulvo() puts the ring. It serves both as
    // the place the dart sticks, once mapped, and unmapped as the point his crossed eyes look at.
    const QPointF forehead{2, -139};
    // The pistol aims from the upper right, down at his forehead; the dart flies along it.
    constexpr QPointF aim{162, 46};
    constexpr double aimAngle = -26;
    // Shared by the dart in the air and the dart on his forehead, so it lands at the angle it
    // flew.
    constexpr double flight = -28;
    switch (i) {
    case 1: {
        const Pose pose = alarmed({1, -0.9});
        drawTulvo(p, pose);
        drawToyGun(p, aim, aimAngle, GunScale);
        break;
    }
    case 2: {
        Pose pose = alarmed({1, -0.9});
        pose.eyes = EyeKind::Pinned;
        drawTulvo(p, pose);
        // The recoil: the pistol jumps by (6, -4) and turns 10 degrees, and in the next frame it
        // is back at its angle but still a little off its place.
        drawToyGun(p, aim + QPointF(6, -4), aimAngle + 10, GunScale);
        drawSpeedLines(p, {142, 58}, 180 + flight, 22, 12, 3);
        drawDart(p, {130, 65}, flight, DartScale);
        drawBurstWord(p, {160, 24}, 28, QStringLiteral("ПАФ!"), 17, 6, 71);
        break;
    }
    case 3: {
        Pose pose = hurt(EyeKind::Crossed, MouthKind::Oh);
        pose.lean = -9;
        // For Crossed eyes look is a point in own units, not a direction, so the unmapped forehead
        // goes in here; drawEye() works before the pose is applied.
        pose.look = forehead;
        pose.arms = ArmPose::Out;
        drawTulvo(p, pose);
        const QPointF spot = tulvoPoint(pose, forehead);
        drawStar(p, spot + QPointF(-2, -2), 22, 12);
        drawDart(p, spot, flight, DartScale);
        drawToyGun(p, aim + QPointF(4, -2), aimAngle, GunScale);
        drawBurstWord(p, {46, 40}, 38, QStringLiteral("ЧПОК!"), 17, -8, 72);
        break;
    }
    case 4: {
        Pose pose = hurt(EyeKind::Crossed, MouthKind::Wince);
        pose.lean = -13;
        pose.shift = {-4, 0};
        pose.look = forehead;
        drawTulvo(p, pose);
        // The stuck dart wobbles about its landing angle of -28: to -14 here and to -40 in the
        // next frame.
        drawDart(p, tulvoPoint(pose, forehead), flight + 14, DartScale);
        starsOver(p, pose, 3, 0.0);
        break;
    }
    case 5: {
        Pose pose = hurt(EyeKind::Crossed, MouthKind::Oh);
        pose.lean = -4;
        pose.look = forehead;
        drawTulvo(p, pose);
        drawDart(p, tulvoPoint(pose, forehead), flight - 12, DartScale);
        starsOver(p, pose, 3, 0.14);
        break;
    }
    case 6: {
        Pose pose = hurt(EyeKind::Squeezed, MouthKind::Wince);
        pose.lean = 2;
        pose.mark = 1;
        drawTulvo(p, pose);
        // The dart has let go, so its place is given in frame pixels and no longer follows the
        // pose. The mark appears in this same frame and is half faded in the next.
        drawDart(p, {158, 176}, 70, DartScale);
        drawImpactLines(p, tulvoPoint(pose, forehead), 14, 22, -150, -30, 3);
        break;
    }
    case 7: {
        Pose pose = restPose();
        pose.mark = 0.5;
        pose.eyes = EyeKind::Open;
        pose.look = {0, -1};
        pose.lid = 0.2;
        pose.mouth = MouthKind::Wobbly;
        pose.cheekyBrow = false;
        drawTulvo(p, pose);
        break;
    }
    default:
        drawRestFrame(p);
    }
}

// One drawing a weapon, keyed by the clip it draws. The build stops when a weapon of the game's
// table has no drawing, or a drawing names a clip the table does not have.
struct Drawing {
    std::string_view fileName;
    // A plain function pointer, which lets the table be constexpr and be checked while compiling;
    // StrikeClip wraps it in a std::function.
    void (*draw)(QPainter &, int);
};

constexpr std::array drawings{
    Drawing{"tulvo.avi", handFrame},     Drawing{"molot.avi", hammerFrame}, Drawing{"zagim.avi", pressFrame},
    Drawing{"Shoker.avi", shockerFrame}, Drawing{"Gun.avi", gunFrame},
};

// Matches the whole name, upper and lower case included, and returns null when there is none.
// strikeClips() dereferences the result without a test, relying on the static_assert below.
constexpr const Drawing *drawingFor(std::string_view fileName)
{
    for (const Drawing &d : drawings)
        if (d.fileName == fileName)
            return &d;
    return nullptr;
}

// Looks up every weapon's clip, then compares the lengths. With five drawings, a sixth weapon
// stops the build even if it reuses a clip that has one.
constexpr bool everyWeaponDrawnOnce()
{
    for (const tulvo::Weapon &w : tulvo::WeaponTable)
        if (!drawingFor(form1::playerOf(w.weapon).clip))
            return false;
    return drawings.size() == tulvo::WeaponTable.size();
}
static_assert(everyWeaponDrawnOnce(), "every weapon's clip needs exactly one drawing");

} // namespace

std::vector<StrikeClip> strikeClips()
{
    std::vector<StrikeClip> clips;
    for (const tulvo::Weapon &w : tulvo::WeaponTable) {
        const form1::Control &player = form1::playerOf(w.weapon);
        // Size and frame count come from the player on the form, so a change to the form's layout
        // changes the clips rendered here. The list keeps the order of the weapon table.
        clips.push_back({QString::fromLatin1(player.clip), player.place.width, player.place.height,
                         player.frames, drawingFor(player.clip)->draw});
    }
    return clips;
}

QString clipFileName(const StrikeClip &clip, int scale)
{
    // Every scale but 1 gives the same dense name; the scale itself is not part of it.
    if (scale == 1)
        return clip.fileName;
    return QString::fromStdString(tulvo::denseFileName(clip.fileName.toStdString()));
}

void drawRestFrame(QPainter &p)
{
    drawTulvo(p, restPose());
}

QImage renderFrame(const StrikeClip &clip, int index, int scale)
{
    // A new QImage holds undefined pixels, so the fill has to come before any drawing.
    QImage image(clip.width * scale, clip.height * scale, QImage::Format_RGB32);
    image.fill(look::colour(look::White));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The same drawing in the same frame units, every unit `scale` pixels wide.
    p.scale(scale, scale);
    // Set after the scaling, so the rectangle is in frame units: at scale 2 a width of 200 clips
    // at pixel 400. It cuts off props that reach past the frame.
    p.setClipRect(0, 0, clip.width, clip.height);
    // The first and the last frame are the resting pose in every clip, whatever the table says.
    if (index == 0 || index == clip.frameCount - 1)
        drawRestFrame(p);
    else
        clip.drawFrame(p, index);
    // Ends painting before the image is handed back; otherwise the painter would stay active on it
    // until the function's scope closes.
    p.end();
    return image;
}

QImage renderRestFrame(int width, int height, int scale)
{
    // Index 0 always takes the resting branch, so the null drawing function is never called.
    return renderFrame({QString(), width, height, 1, nullptr}, 0, scale);
}

} // namespace artgen
