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

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QTimer* m_poll = nullptr;
    QString m_path;
    QDateTime m_stamp;
    qint64 m_size = -1;
};
