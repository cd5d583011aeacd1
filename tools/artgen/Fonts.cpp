/*
 * Builds the one font used for lettering and checks that the system really supplies it.
 */
#include "tools/artgen/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QStringList>

namespace artgen {

QString checkLetteringFont()
{
    if (!QFontDatabase::families().contains(LetteringFamily))
        return QStringLiteral("the font \"%1\" is not installed (Debian package fonts-dejavu-core)")
            .arg(LetteringFamily);
    // Qt silently substitutes a near match for a missing font, so the resolved family and weight
    // are compared, for regular and bold alike.
    for (const bool bold : {false, true}) {
        const QFontInfo info(letteringFont(12, bold));
        if (info.family() != LetteringFamily || info.bold() != bold)
            return QStringLiteral("the font \"%1\" resolves to \"%2\"%3")
                .arg(LetteringFamily, info.family(), bold ? QStringLiteral(" (bold)") : QString());
    }
    return {};
}

QFont letteringFont(double pixelSize, bool bold)
{
    QFont font(LetteringFamily);
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    // Without merging, a glyph the family lacks is not borrowed from another font.
    font.setStyleStrategy(QFont::StyleStrategy(QFont::NoFontMerging | QFont::PreferOutline));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace artgen
