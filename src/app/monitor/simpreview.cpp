#include "app/monitor/simpreview.h"

#include <QFileInfo>
#include <QPainter>
#include <QTimer>

namespace {
// The machine's picture is large (896 dots wide); half of it is enough to see
// what the machine shows without covering the desk. The operator may resize.
constexpr QSize kStartSize(448, 320);
constexpr QSize kSmallest(224, 160);
} // namespace

SimPreview::SimPreview(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("SimPreview");
    setWindowTitle(QStringLiteral("模拟字幕机屏幕"));
    setMinimumSize(kSmallest);
    // The simulator replaces the file whole on every change; a light poll
    // follows that more reliably than a watcher on a path that is renamed over.
    m_poll = new QTimer(this);
    m_poll->setInterval(250);
    connect(m_poll, &QTimer::timeout, this, &SimPreview::reload);
    resize(sizeHint());
}

QSize SimPreview::sizeHint() const
{
    if (m_image.isNull())
        return kStartSize;
    return m_image.size().scaled(kStartSize, Qt::KeepAspectRatio);
}

void SimPreview::watch(const QString& path)
{
    m_path = path;
    m_stamp = {};
    m_size = -1;
    const bool first = m_image.isNull();
    reload();
    if (first && !m_image.isNull() && !isVisible())
        resize(sizeHint());
    m_poll->start();
}

bool SimPreview::reload()
{
    const QFileInfo info(m_path);
    if (!info.exists())
        return false;
    if (info.lastModified() == m_stamp && info.size() == m_size)
        return false;
    const QImage image(m_path);
    if (image.isNull())
        return false; // caught half-way: the next poll takes it
    m_stamp = info.lastModified();
    m_size = info.size();
    m_image = image;
    update();
    return true;
}

void SimPreview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_image.isNull()) {
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("等待模拟字幕机的画面…"));
        return;
    }
    QRect target(QPoint(0, 0), m_image.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
}
