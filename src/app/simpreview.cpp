#include "app/simpreview.h"

#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>

SimPreview::SimPreview(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("SimPreview");
    setWindowTitle(QStringLiteral("模拟字幕机屏幕"));
    m_picture = new QLabel(this);
    m_picture->setObjectName("SimScreen");
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(448, 320);
    m_picture->setText(QStringLiteral("等待模拟字幕机的画面…"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture);
    // The simulator replaces the file whole on every change; a light poll
    // follows that more reliably than a watcher on a path that is renamed over.
    m_poll = new QTimer(this);
    m_poll->setInterval(250);
    connect(m_poll, &QTimer::timeout, this, &SimPreview::reload);
    adjustSize();
}

void SimPreview::watch(const QString& path)
{
    m_path = path;
    m_stamp = {};
    m_size = -1;
    reload();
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
    m_picture->setPixmap(QPixmap::fromImage(image));
    m_picture->resize(image.size());
    adjustSize();
    return true;
}
