#pragma once

#include <QDateTime>
#include <QWidget>

class QLabel;
class QTimer;

// The simulated machine's screen, as captionsim paints it into a PNG file.
class SimPreview : public QWidget {
    Q_OBJECT
public:
    explicit SimPreview(QWidget* parent = nullptr);
    // Watches the file; shows it now and whenever it changes.
    void watch(const QString& path);
    QString path() const { return m_path; }
    // Loads the file again if it changed; true when a new picture is shown.
    bool reload();

private:
    QLabel* m_picture = nullptr;
    QTimer* m_poll = nullptr;
    QString m_path;
    QDateTime m_stamp;
    qint64 m_size = -1;
};
