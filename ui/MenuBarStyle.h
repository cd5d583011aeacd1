#pragma once

#include <QProxyStyle>

// The application's style, but for the icon of a menu bar's extension button: that button
// shows only on a bar too narrow for its menus, and its icon, several pictures read and
// decoded, is made when something first asks for a picture of it, not with every menu bar.
class MenuBarStyle final : public QProxyStyle {
public:
    // Over `base`, which the style then owns.
    explicit MenuBarStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;
};
