#include "ui/DesignFonts.h"

#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace design {

namespace {

// Metric-compatible faces first, so the captions keep the width they were laid out for.
const QStringList &wantedFaces()
{
    static const QStringList faces{QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                                   QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                   QStringLiteral("DejaVu Sans")};
    return faces;
}

// A listed face the system lacks makes Qt ask the system for that face's substitutes, for
// each size and weight made from the list: that took longer than building the rest of the
// window. Qt takes the first listed face it has, so the list from that face on picks the same
// face and keeps the same order for glyphs the face lacks.
QStringList heldFaces()
{
    tulvo::platform::awaitFontConfiguration();
    const QStringList held = QFontDatabase::families();
    const QStringList &wanted = wantedFaces();
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        for (const QString &family : held) {
            // A face made by several foundries is listed once for each, as "Face [Foundry]".
            const qsizetype foundry = family.indexOf(QLatin1String(" ["));
            const QStringView name = foundry < 0 ? QStringView(family) : QStringView(family).first(foundry);
            if (name.compare(wanted[i], Qt::CaseInsensitive) == 0)
                return wanted.mid(i);
        }
    }
    return wanted;
}

} // namespace

QFont designFont(int pixelHeight, bool bold)
{
    QFont font;
    if (qGuiApp) {
        // Qt's font database is the GUI thread's: on some platforms it may not be read elsewhere.
        static const QStringList faces = heldFaces();
        font.setFamilies(faces);
    } else {
        font.setFamilies(wantedFaces());
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

} // namespace design
