#include "ui/TAnimate.h"

#include "ui/ClipFile.h"
#include "ui/DenseClip.h"
#include "ui/PixelRatio.h"

#include "game/Clips.h"
#include "media/Clip.h"
#include "platform/Logging.h"
#include "platform/Paths.h"

#include <QPaintEvent>
#include <QPainter>
#include <QShowEvent>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>

using tulvo::media::Clip;

namespace {

// QTimer counts whole milliseconds: the nearest one, and never 0 (that would spin).
std::chrono::milliseconds periodOf(const Clip &clip)
{
    return std::chrono::milliseconds(
        std::max<std::int64_t>(1, (std::int64_t(clip.framePeriodUs()) + 500) / 1000));
}

} // namespace

TAnimate::TAnimate(QWidget *parent) : QWidget(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TAnimate::nextFrame);
    // paintEvent covers every pixel: white, then the frame
    setAttribute(Qt::WA_OpaquePaintEvent);
    design::followPixelRatio(this, [this] { chooseDensity(); });
}

TAnimate::~TAnimate()
{
    m_timer.stop();
    m_image = QImage(); // it points into the clip's buffer
}

int TAnimate::FrameCount() const
{
    return m_clip ? m_clip->frameCount() : 0;
}

// The design clip's size, whichever clip is on screen: the dense one covers the same area.
QSize TAnimate::sizeHint() const
{
    return m_image.isNull() ? QWidget::sizeHint() : m_image.deviceIndependentSize().toSize();
}

void TAnimate::setFileName(const QString &fileName)
{
    changeFile(fileName, tulvo::platform::toPath(fileName));
}

void TAnimate::setFilePath(const std::filesystem::path &path)
{
    changeFile(tulvo::platform::fromPath(path), path);
}

void TAnimate::changeFile(const QString &shown, std::filesystem::path path)
{
    const bool wasPlaying = m_active;
    m_timer.stop();
    m_active = false;
    m_image = QImage();
    m_dense.reset();
    m_clip.reset();
    m_currentFrame = 0;
    m_triedOpen = false;
    m_openError.clear();
    m_fileName = shown;
    m_path = std::move(path);
    m_timer.setInterval(0);
    updateGeometry();
    // A player already on screen would have opened its clip when shown; do so for the new one.
    if (isVisible())
        open();
    update();
    if (wasPlaying)
        emit OnStop();
}

bool TAnimate::open()
{
    if (m_clip)
        return true;
    m_triedOpen = true;
    // Each refusal keeps its reason for openError().
    const auto refuse = [this](const QString &reason) {
        m_openError = reason;
        qCWarning(lcClips).noquote().nospace()
            << "cannot open " << (m_fileName.isEmpty() ? QStringLiteral("the clip") : m_fileName) << ": "
            << reason << " (the player stays blank)";
        return false;
    };
    if (m_path.empty())
        return refuse(QStringLiteral("no file name"));

    ClipFile opened = openClipFile(m_path);
    if (!opened.clip)
        return refuse(opened.reason);
    std::unique_ptr<Clip> clip = std::move(opened.clip);
    const int w = clip->width();
    const int h = clip->height();
    const std::span<const std::uint32_t> pixels = clip->pixels();
    if (w <= 0 || h <= 0 || clip->frameCount() < 1 || pixels.size() != std::size_t(w) * std::size_t(h))
        return refuse(QStringLiteral("the clip has no frame to show"));
    // A clip whose first frame cannot be decoded has nothing to show at rest.
    std::string frameError;
    if (clip->decodeFrame(0, &frameError).empty())
        return refuse(QString::fromStdString(frameError));

    m_openError.clear();
    m_clip = std::move(clip);
    showBuffer(*m_clip, 1);
    m_startFrame = 1;
    m_stopFrame = m_clip->frameCount();
    m_currentFrame = 1;
    m_timer.setInterval(periodOf(*m_clip));
    if (wantsDense())
        openDense();
    updateGeometry();
    update();
    emit frameShown(1);
    return true;
}

void TAnimate::setActive(bool active)
{
    if (!active) {
        if (m_active)
            finishPlay();
        return;
    }
    if (m_active)
        return; // a start while playing lets the clip go on
    if (!m_clip) {
        if (!open())
            throw std::runtime_error("Cannot open AVI");
        // open() has just put frame 1 on screen
    } else if (!showFrame(m_startFrame)) {
        return; // the first frame cannot be decoded: there is no play to show
    }
    m_playStop = std::clamp(m_stopFrame, m_startFrame, m_clip->frameCount());
    m_active = true;
    m_timer.start();
    emit OnStart();
}

// Each tick of the frame timer. After the stop frame has had its period, the play ends; a frame
// that cannot be decoded ends it early.
void TAnimate::nextFrame()
{
    if (m_currentFrame < 1 || m_currentFrame >= m_playStop || !showFrame(m_currentFrame + 1))
        finishPlay();
}

// Idle always shows the first frame: just opened, stopped, or played through. The clips begin
// and end on the same resting pose, so the return after the last frame does not jump, and the
// next start begins from the picture already on screen.
void TAnimate::finishPlay()
{
    m_timer.stop();
    m_active = false;
    showFrame(m_startFrame);
    emit OnStop();
}

// Frames are decoded into the clip's own buffer, so the image wraps it once and never needs
// rebuilding; the dense clip's pixels cover the design size at its ratio.
void TAnimate::showBuffer(const Clip &clip, int ratio)
{
    const std::span<const std::uint32_t> pixels = clip.pixels();
    m_image = QImage(reinterpret_cast<const uchar *>(pixels.data()), clip.width(), clip.height(),
                     qsizetype(clip.width()) * 4, QImage::Format_RGB32);
    if (ratio != 1)
        m_image.setDevicePixelRatio(ratio);
}

bool TAnimate::wantsDense() const
{
    return dense::wanted(devicePixelRatioF());
}

// Whatever keeps the dense clip from use leaves the design clip on screen, and only the clips'
// log says why.
bool TAnimate::openDense()
{
    dense::Opened opened = dense::open(m_path, *m_clip, std::max(m_currentFrame, 1) - 1);
    if (!opened.clip) {
        denseGivesWay(opened.reason);
        return false;
    }
    m_dense = std::move(opened.clip);
    showBuffer(*m_dense, tulvo::DenseScale);
    return true;
}

void TAnimate::denseGivesWay(const QString &reason)
{
    qCInfo(lcClips).noquote().nospace()
        << "shows " << m_fileName << " in place of "
        << QString::fromStdString(tulvo::denseFileName(m_fileName.toStdString())) << ": " << reason;
}

void TAnimate::dropDense()
{
    showBuffer(*m_clip, 1);
    m_dense.reset();
    if (m_currentFrame > 0 && m_clip->decodeFrame(m_currentFrame - 1).empty())
        m_currentFrame = 0;
}

// On a screen of another ratio: the dense clip above 1, the design clip at 1, from the frame on
// screen. A player not yet open chooses when it opens.
void TAnimate::chooseDensity()
{
    if (!m_clip || wantsDense() == (m_dense != nullptr))
        return;
    try {
        if (m_dense)
            dropDense();
        else
            openDense();
    } catch (...) {
        m_currentFrame = 0; // nothing may escape into Qt's event delivery
    }
    update();
}

bool TAnimate::decode(int frame)
{
    if (m_dense) {
        std::string frameError;
        if (!m_dense->decodeFrame(frame - 1, &frameError).empty())
            return true;
        denseGivesWay(QString::fromStdString(frameError));
        dropDense(); // a damaged dense clip gives way to the design clip
    }
    return !m_clip->decodeFrame(frame - 1).empty();
}

bool TAnimate::showFrame(int frame)
{
    bool ok = false;
    if (m_clip && frame >= 1 && frame <= m_clip->frameCount()) {
        if (frame == m_currentFrame) {
            ok = true; // already in the buffer
        } else {
            try {
                ok = decode(frame);
            } catch (...) {
                ok = false;
            }
        }
    }
    // A frame that could not be decoded leaves the player blank, not half drawn.
    m_currentFrame = ok ? frame : 0;
    update();
    if (ok)
        emit frameShown(frame);
    return ok;
}

void TAnimate::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_clip && !m_triedOpen)
        open();
}

void TAnimate::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.fillRect(event->rect(), m_color);
    if (m_currentFrame < 1 || m_image.isNull())
        return;
    // Centred in the player's own size; the painter crops what lies outside it.
    const QSize shown = m_image.deviceIndependentSize().toSize();
    const QPoint at((width() - shown.width()) / 2, (height() - shown.height()) / 2);
    if (!m_dense) {
        p.drawImage(at, m_image);
        return;
    }
    // Into the design size: pixel for pixel at a ratio of 2, smoothed down (or up) at any other.
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(at, shown), m_image);
}
