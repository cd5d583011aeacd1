#include "game/Clips.h"
#include "game/Rules.h"
#include "media/Clip.h"
#include "ui/Form1Design.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

QJsonArray placeOf(const form1::Place &p)
{
    return {p.left, p.top, p.width, p.height};
}

// The design as tests/design.json writes it out, apart from the C++.
QJsonObject written()
{
    QFile file(QStringLiteral(TULVO_DESIGN_JSON));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

// The window's design table, held against what it must agree with from outside the C++: the
// clips committed under assets/avi and the design's own figures.
class TestForm1Design final : public QObject {
    Q_OBJECT

private slots:
    void playerFitsItsClip_data();
    void playerFitsItsClip();
    void weaponRowsAsDesigned_data();
    void weaponRowsAsDesigned();
    void otherControlsAsDesigned();
};

void TestForm1Design::playerFitsItsClip_data()
{
    QTest::addColumn<int>("weapon");
    QTest::addColumn<int>("scale");
    for (const tulvo::Weapon &w : tulvo::WeaponTable) {
        const QString clip = QString::fromLatin1(form1::playerOf(w.weapon).clip);
        QTest::newRow(qPrintable(clip)) << w.weapon << 1;
        QTest::newRow(qPrintable(clip + QStringLiteral(" @2x"))) << w.weapon << tulvo::DenseScale;
    }
}

// A player's stop frame is its clip's last, and its size the clip's frame size (the @2x clip's
// halved): read from the committed clip itself.
void TestForm1Design::playerFitsItsClip()
{
    QFETCH(int, weapon);
    QFETCH(int, scale);
    const form1::Control &player = form1::playerOf(weapon);
    const std::string name = scale == 1 ? std::string(player.clip) : tulvo::denseFileName(player.clip);
    const auto opened = tulvo::media::Clip::open(std::string(TULVO_ASSETS_DIR) + "/avi/" + name);
    QVERIFY2(opened.clip, opened.error.c_str());
    QCOMPARE(player.frames, opened.clip->frameCount());
    QCOMPARE(player.place.width * scale, opened.clip->width());
    QCOMPARE(player.place.height * scale, opened.clip->height());
}

void TestForm1Design::weaponRowsAsDesigned_data()
{
    QTest::addColumn<int>("weapon");
    QTest::addColumn<QJsonObject>("designed");
    const QJsonArray weapons = written().value(QStringLiteral("weapons")).toArray();
    QCOMPARE(weapons.size(), qsizetype(tulvo::WeaponTable.size()));
    for (qsizetype i = 0; i < weapons.size(); ++i) {
        const QJsonObject w = weapons.at(i).toObject();
        QTest::newRow(qPrintable(w.value(QStringLiteral("gloss")).toString())) << int(i + 1) << w;
    }
}

// Weapon k's button and player, and the damage the rules give it, as the design has them.
void TestForm1Design::weaponRowsAsDesigned()
{
    QFETCH(int, weapon);
    QFETCH(QJsonObject, designed);
    const form1::Control &button = form1::buttonOf(weapon);
    const form1::Control &player = form1::playerOf(weapon);
    QCOMPARE(fromUtf8(button.caption), designed.value(QStringLiteral("caption")).toString());
    QCOMPARE(placeOf(button.place), designed.value(QStringLiteral("button")).toArray());
    QCOMPARE(QString::fromLatin1(player.clip), designed.value(QStringLiteral("clip")).toString());
    QCOMPARE(player.frames, designed.value(QStringLiteral("frames")).toInt());
    QCOMPARE(placeOf(player.place), designed.value(QStringLiteral("playerPlace")).toArray());
    QCOMPARE(tulvo::WeaponTable[std::size_t(weapon - 1)].damage,
             designed.value(QStringLiteral("damage")).toInt());
}

// The rest of the window, and the levels whose time the countdown starts from.
void TestForm1Design::otherControlsAsDesigned()
{
    const QJsonObject design = written();
    QCOMPARE(placeOf(form1::Outer), design[QStringLiteral("window")][QStringLiteral("outer")].toArray());
    const QJsonObject colour = design[QStringLiteral("colourButton")].toObject();
    QCOMPARE(fromUtf8(form1::find("Button6")->caption), colour[QStringLiteral("caption")].toString());
    QCOMPARE(placeOf(form1::find("Button6")->place), colour[QStringLiteral("place")].toArray());
    QCOMPARE(placeOf(form1::find("Gauge1")->place),
             design[QStringLiteral("gauge")][QStringLiteral("place")].toArray());
    const auto at = [](const form1::Control *c) { return QJsonArray{c->place.left, c->place.top}; };
    QCOMPARE(at(form1::find("Label1")), design[QStringLiteral("countdown")][QStringLiteral("at")].toArray());
    QCOMPARE(at(form1::find("Label2")), design[QStringLiteral("notice")][QStringLiteral("at")].toArray());
    const QJsonArray levels = design[QStringLiteral("levels")].toArray();
    QCOMPARE(levels.size(), qsizetype(tulvo::DifficultyTable.size()));
    for (qsizetype i = 0; i < levels.size(); ++i) {
        const tulvo::DifficultyLevel &level = tulvo::DifficultyTable[std::size_t(i)];
        QCOMPARE(fromUtf8(level.caption), levels[i][QStringLiteral("caption")].toString());
        QCOMPARE(level.timeLimit, levels[i][QStringLiteral("seconds")].toInt());
    }
}

QTEST_MAIN(TestForm1Design)
#include "tst_form1design.moc"
