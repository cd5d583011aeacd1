#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

// What a real message box showed, read from inside its own event loop.
struct SeenBox {
    bool found = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    int width = 0;
    bool windowIcon = false; // carries an icon of its own in the title bar
};

// Arranges for the next modal message box to be read and then closed with its first button;
// `whileOpen` runs in between, inside the box's loop.
inline void answerNextBox(QObject *context, SeenBox *seen, std::function<void()> whileOpen = {})
{
    QTimer::singleShot(0, context, [seen, whileOpen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen->found = true;
        seen->text = box->text();
        seen->title = box->windowTitle();
        seen->icon = box->icon();
        seen->width = box->width();
        seen->windowIcon = !box->windowIcon().isNull();
        for (QAbstractButton *b : box->buttons())
            seen->buttons << b->text();
        if (whileOpen)
            whileOpen();
        box->buttons().first()->click();
    });
}
