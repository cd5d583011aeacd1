#pragma once

#include <QDialog>

class QLabel;

// The About window: one picture, nothing else. Built once, hidden, and shown modally.
class TForm2 final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm2)

public:
    explicit TForm2(QWidget *parent = nullptr);

    QLabel *Image1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showPicture();
};

extern TForm2 *Form2;
