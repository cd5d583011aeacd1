#include "ui/Pictures.h"

#include "game/Clips.h"
#include "tulvo/IconSizes.h"

#include <QImage>

namespace design {

QPixmap aboutPicture(qreal devicePixelRatio)
{
    const QString plain = QStringLiteral(":/assets/about.png");
    if (devicePixelRatio <= 1)
        return QPixmap(plain);
    QImage dense(QStringLiteral(":/assets/about@2x.png"));
    if (dense.isNull())
        return QPixmap(plain);
    const QSize device = (QSizeF(dense.size()) * (devicePixelRatio / tulvo::DenseScale)).toSize();
    if (device != dense.size())
        dense = dense.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    dense.setDevicePixelRatio(devicePixelRatio);
    return QPixmap::fromImage(std::move(dense));
}

QIcon iconPicture()
{
    QIcon icon;
    // Sizes given, so nothing is read until the window system asks for a picture.
    for (const int size : tulvo::IconSizes)
        icon.addFile(QStringLiteral(":/assets/icons/tulvobash-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon firstIcon()
{
    return QIcon(QStringLiteral(":/assets/icons/tulvobash-32.png"));
}

} // namespace design
