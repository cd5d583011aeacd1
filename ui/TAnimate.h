#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <filesystem>
#include <memory>

namespace tulvo::media {
class Clip;
}

// Plays one AVI clip from a file. Idle at creation; opens its clip when first shown (or when
// started) and then shows frame 1; a clip that cannot be opened leaves it blank. Starting plays
// the clip once, from StartFrame to StopFrame, at the clip's own rate, and the stop returns it
// to idle. Painting and the frame timer never throw.
// The player keeps the size it is given, whatever the clip: the frame is drawn centred, on white
// where it is smaller and cropped where it is larger, so no clip can cover the controls around
// it. A frame with a device pixel ratio (a clip drawn at twice the size) is centred by the size
// it shows at.
// On a window whose device pixel ratio is above 1 it shows the same clip drawn at twice the
// size (the file with "@2x" before its extension) in the design clip's place, when there is a
// sound one, and it switches when the window moves to a screen of another ratio.
class TAnimate final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAnimate)

public:
    explicit TAnimate(QWidget *parent = nullptr);
    ~TAnimate() override;

    QString FileName() const { return m_fileName; }
    void setFileName(const QString &fileName); // closes any open clip
    // The same by the file system's own bytes, opened as they are whatever their encoding
    // (FileName() shows them decoded).
    void setFilePath(const std::filesystem::path &path);

    bool Active() const { return m_active; }
    // true starts one play (does nothing while playing); throws std::runtime_error
    // "Cannot open AVI" when the clip cannot be opened, changing nothing else.
    // false stops and returns to frame 1.
    void setActive(bool active);

    bool isOpen() const { return m_clip != nullptr; }
    bool isPlaying() const { return m_timer.isActive(); } // idle players run no timer
    bool open(); // opens the clip if not yet open; false when it cannot be used
    // Why the clip could not be used, as the reader put it; empty while open or not yet tried.
    // The player itself shows nothing of it: it stays blank, and says why in lcClips.
    QString openError() const { return m_openError; }

    int FrameCount() const;                         // 0 until open
    int StartFrame() const { return m_startFrame; } // 1-based
    int StopFrame() const { return m_stopFrame; }   // set to the last frame on open
    void setStopFrame(int frame) { m_stopFrame = frame; }
    int CurrentFrame() const { return m_currentFrame; } // 1-based, 0 when nothing shown
    // The frame timer's period: the clip's own, to the nearest millisecond (0 until open).
    std::chrono::milliseconds frameInterval() const { return m_timer.intervalAsDuration(); }

    QSize sizeHint() const override; // the clip's frame once open (for layouts; never applied)

signals:
    void OnStart();
    void OnStop();
    void frameShown(int frame); // each frame put on screen, 1-based

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void changeFile(const QString &shown, std::filesystem::path path);
    bool showFrame(int frame);
    bool decode(int frame); // into the buffer on screen
    void showBuffer(const tulvo::media::Clip &clip, int ratio);
    bool wantsDense() const;
    bool openDense();
    void denseGivesWay(const QString &reason);
    void dropDense();
    void chooseDensity();
    void nextFrame();
    void finishPlay();

    QString m_fileName;
    std::filesystem::path m_path; // what is opened
    QString m_openError;
    std::unique_ptr<tulvo::media::Clip> m_clip;  // the design clip, whenever open
    std::unique_ptr<tulvo::media::Clip> m_dense; // on screen instead of it, when set
    QImage m_image;                              // wraps the clip's own frame buffer: no copy per frame
    QTimer m_timer;
    QColor m_color = Qt::white;
    bool m_active = false;
    bool m_triedOpen = false;
    int m_startFrame = 1;
    int m_stopFrame = 0;
    int m_currentFrame = 0;
    int m_playStop = 0; // the stop frame of the play under way, within the clip
};
