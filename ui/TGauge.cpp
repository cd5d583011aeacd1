#include "ui/TGauge.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Relative luminance (sRGB), so "light" means light to the eye: lime is light, although its
// plain grey value sits in the middle.
double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Black or white, whichever stands out more against `background`.
QColor textColourOver(const QColor &background)
{
    const double l = luminance(background);
    return (l + 0.05) / 0.05 >= 1.05 / (l + 0.05) ? QColor(Qt::black) : QColor(Qt::white);
}

} // namespace

TGauge::TGauge(QWidget *parent) : QProgressBar(parent)
{
    setOrientation(Qt::Horizontal);
    setRange(0, 100);
    setValue(0);
    setTextVisible(true);
    setFormat(QStringLiteral("%p%"));
    // The border and the two parts cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TGauge::setMinValue(int v)
{
    const int old = value();
    const int hi = std::max(maximum(), v);
    // QProgressBar resets a value that falls outside a new range; put the clamped one back.
    setRange(v, hi);
    setValue(std::clamp(old, v, hi));
}

void TGauge::setMaxValue(int v)
{
    const int old = value();
    const int lo = std::min(minimum(), v);
    setRange(lo, v);
    setValue(std::clamp(old, lo, v));
}

// QProgressBar ignores a value outside its range (and takes any value when both bounds are 0);
// the gauge stores the nearest bound instead.
void TGauge::setProgress(int v)
{
    setValue(std::clamp(v, minimum(), maximum()));
}

void TGauge::setBackColor(const QColor &c)
{
    m_backColor = c;
    update();
}

void TGauge::setForeColor(const QColor &c)
{
    m_foreColor = c;
    update();
}

int TGauge::PercentDone() const
{
    const qint64 span = qint64(maximum()) - minimum();
    if (span <= 0)
        return 0;
    return int((qint64(value()) - minimum()) * 100 / span);
}

QString TGauge::PercentText() const
{
    return QString::number(PercentDone()) + QLatin1Char('%');
}

QString TGauge::text() const
{
    return PercentText();
}

QSize TGauge::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    return {std::max(150, fm.horizontalAdvance(QStringLiteral("100%")) + 16), fm.height() + 6};
}

void TGauge::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QRect outer = rect();
    p.setPen(QColor(Qt::black));
    p.setBrush(Qt::NoBrush);
    p.drawRect(outer.adjusted(0, 0, -1, -1));

    const QRect inner = outer.adjusted(1, 1, -1, -1);
    if (inner.isEmpty())
        return;
    // The fill follows the shown percentage, so bar and number never disagree.
    const int filled = inner.width() * PercentDone() / 100;
    const QRect fillPart(inner.left(), inner.top(), filled, inner.height());
    const QRect emptyPart(inner.left() + filled, inner.top(), inner.width() - filled, inner.height());
    p.fillRect(fillPart, m_foreColor);
    p.fillRect(emptyPart, m_backColor);

    if (!isTextVisible())
        return;
    // The number is drawn twice, each copy clipped to one part in a colour that stands out on it.
    const QString t = text();
    p.setFont(font());
    for (const auto &[part, colour] : {std::pair{fillPart, m_foreColor}, std::pair{emptyPart, m_backColor}}) {
        if (part.isEmpty())
            continue;
        p.setClipRect(part);
        p.setPen(textColourOver(colour));
        p.drawText(inner, Qt::AlignCenter, t);
    }
}
