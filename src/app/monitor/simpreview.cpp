/*
 * Shows a PNG file that a simulator process keeps rewriting, and marks the picture when no such
 * process runs any more. watch sets the path, loads the file at once and starts a 250 ms poll.
 * Each poll calls reload, which decodes the file again only when its modification time or size
 * changed. Every eighth call, reload also runs checkPainter, which asks SimulatorPaints whether a
 * process still names the file. paintEvent draws the picture letterboxed on black, with a red bar
 * while it is stale.
 */
#include "app/monitor/simpreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>

namespace {
// The machine's picture is large (896 dots wide); half of it is enough to see
// what the machine shows without covering the desk. The operator may resize.
constexpr QSize kStartSize(448, 320);
constexpr QSize kSmallest(224, 160);
// Polls between two looks for the simulator's process.
constexpr int kPollsPerCheck = 8;

QString fullPath(const QString& path, const QString& base)
{
    return QDir::cleanPath(QDir(base).absoluteFilePath(path));
}
} // namespace

bool SimulatorPaints(const QString& pngPath)
{
    // Paths are made absolute, cleaned and compared as text. cleanPath does not resolve symbolic
    // links, so the same file reached by two routes does not match.
    const QString wanted = fullPath(pngPath, QDir::currentPath());
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : processes) {
        if (pid.isEmpty() || !pid.front().isDigit())
            continue;
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // cmdline holds the arguments separated by NUL bytes. The cheap contains test skips most
        // processes before any splitting.
        const QByteArray cmdline = file.read(64 * 1024);
        if (!cmdline.contains("--screen"))
            continue;
        const QList<QByteArray> args = cmdline.split('\0');
        // Only a program whose file name starts with captionsim counts, whatever directory it was
        // started from.
        if (args.isEmpty() || !QFileInfo(QString::fromLocal8Bit(args.first())).fileName().startsWith("captionsim"))
            continue;
        // A relative --screen argument is resolved against the simulator's own working directory.
        // For example, cwd /run/a with --screen=out.png gives /run/a/out.png.
        const QString cwd = QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).symLinkTarget();
        for (int i = 1; i < args.size(); ++i) {
            QString named;
            // Both "--screen path" and "--screen=path" are accepted, and mid(9) drops the nine
            // characters of "--screen=". The empty piece after the closing NUL fails the isEmpty
            // test.
            if (args.at(i) == "--screen" && i + 1 < args.size())
                named = QString::fromLocal8Bit(args.at(i + 1));
            else if (args.at(i).startsWith("--screen="))
                named = QString::fromLocal8Bit(args.at(i).mid(9));
            if (!named.isEmpty() && fullPath(named, cwd) == wanted)
                return true;
        }
    }
    // Also reached when /proc cannot be listed, so without /proc the picture is marked stale.
    return false;
}

SimPreview::SimPreview(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName("SimPreview");
    setWindowTitle(QStringLiteral("模拟字幕机屏幕"));
    setMinimumSize(kSmallest);
    // The simulator replaces the file whole on every change; a light poll
    // follows that more reliably than a watcher on a path that is renamed over.
    m_poll = new QTimer(this);
    // The timer only starts in watch; until then the window shows the waiting text.
    m_poll->setInterval(250);
    connect(m_poll, &QTimer::timeout, this, &SimPreview::reload);
    resize(sizeHint());
}

QSize SimPreview::sizeHint() const
{
    if (m_image.isNull())
        return kStartSize;
    // Keeps the picture's proportions inside the start size: a picture 896 by 256 hints 448 by
    // 128.
    return m_image.size().scaled(kStartSize, Qt::KeepAspectRatio);
}

void SimPreview::watch(const QString& path)
{
    m_path = path;
    // Clearing the stamp and size makes the reload below decode the new file, even if its time and
    // size match the old file's.
    m_stamp = {};
    m_size = -1;
    const bool first = m_image.isNull();
    reload();
    // Only the first picture of a hidden window resizes it, so a size the operator chose is kept.
    if (first && !m_image.isNull() && !isVisible())
        resize(sizeHint());
    // The counter is reset because checkPainter runs right here. The next periodic check comes
    // eight polls later, about two seconds at 250 ms.
    m_pollsSinceCheck = 0;
    checkPainter();
    m_poll->start();
}

void SimPreview::checkPainter()
{
    const bool stale = !SimulatorPaints(m_path);
    if (stale != m_stale) {
        m_stale = stale;
        update();
    }
}

bool SimPreview::reload()
{
    // Every call counts, including the one from watch. The /proc scan runs only on every eighth
    // call.
    if (++m_pollsSinceCheck >= kPollsPerCheck) {
        m_pollsSinceCheck = 0;
        checkPainter();
    }
    const QFileInfo info(m_path);
    if (!info.exists())
        return false;
    if (info.lastModified() == m_stamp && info.size() == m_size)
        return false;
    const QImage image(m_path);
    if (image.isNull())
        return false; // caught half-way: the next poll takes it
    // Stamp and size are stored only after a good decode, so a failed decode is tried again on the
    // next poll.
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
    // The picture is scaled to the largest size that fits the widget in its own proportions, then
    // centred; the margins stay black.
    QRect target(QPoint(0, 0), m_image.size().scaled(size(), Qt::KeepAspectRatio));
    target.moveCenter(rect().center());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, m_image);
    if (m_stale) {
        const QString note = QStringLiteral("模拟器已停止，画面不再更新");
        const int height = painter.fontMetrics().height() + 8;
        // The bar is one text line plus 8 pixels high and lies across the bottom edge, over the
        // picture.
        const QRect bar(0, rect().height() - height, rect().width(), height);
        painter.fillRect(bar, QColor(160, 0, 0));
        painter.setPen(Qt::white);
        painter.drawText(bar, Qt::AlignCenter, note);
    }
}
