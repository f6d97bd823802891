#pragma once

#include <QDateTime>
#include <QImage>
#include <QWidget>

class QTimer;

// The simulated machine's screen, as captionsim paints it into a PNG file,
// drawn to fit the window (whole, in its own proportions).
class SimPreview : public QWidget {
    Q_OBJECT
public:
    explicit SimPreview(QWidget* parent = nullptr);
    // Watches the file; shows it now and whenever it changes.
    void watch(const QString& path);
    QString path() const { return m_path; }
    // Loads the file again if it changed; true when a new picture is shown.
    bool reload();
    const QImage& picture() const { return m_image; }
    // True once no running simulator paints the file: the picture shown no longer changes, and says so.
    bool showsStale() const { return m_stale; }
    // Looks for the simulator now (it is looked for every few seconds anyway).
    void checkPainter();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QTimer* m_poll = nullptr;
    QString m_path;
    QDateTime m_stamp;
    qint64 m_size = -1;
    int m_pollsSinceCheck = 0;
    bool m_stale = false;
};

// True when a running captionsim writes its screen into pngPath ("--screen" naming that file), by the
// processes' command lines in /proc; false where there is no /proc.
bool SimulatorPaints(const QString& pngPath);
