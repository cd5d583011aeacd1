#pragma once

#include <QColor>
#include <QProgressBar>

// A horizontal bar gauge: an empty part and a filled part in their own colours, a single
// border, and the percentage centred on the bar. Deriving from QProgressBar keeps it visible
// to assistive technology as a progress bar with its value.
class TGauge final : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    // changes are announced by QProgressBar::valueChanged(int) (moc cannot name an inherited signal)
    Q_PROPERTY(int Progress READ Progress WRITE setProgress)
    Q_PROPERTY(QColor BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(QColor ForeColor READ ForeColor WRITE setForeColor)

public:
    explicit TGauge(QWidget *parent = nullptr);

    int MinValue() const { return minimum(); }
    int MaxValue() const { return maximum(); }
    int Progress() const { return value(); }
    // Every write is clamped into [MinValue, MaxValue].
    void setMinValue(int v);
    void setMaxValue(int v);
    void setProgress(int v);

    QColor BackColor() const { return m_backColor; } // the empty part
    QColor ForeColor() const { return m_foreColor; } // the filled part
    void setBackColor(const QColor &c);
    void setForeColor(const QColor &c);

    // "37%": the whole percentage of the way from MinValue to MaxValue.
    QString PercentText() const;
    int PercentDone() const;

    // The accessible value and the painted number are the same text.
    QString text() const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_backColor = Qt::white;
    QColor m_foreColor = Qt::black;
};
