#include "app/monitor/linemonitor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace {
// A frame still open this long after its last piece has stopped for good.
constexpr int kQuietMs = 500;
} // namespace

LineMonitor::LineMonitor(SerialLink& link, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_link(link)
{
    setObjectName("LineMonitor");
    setWindowTitle(QStringLiteral("线路监视"));
    resize(900, 420);
    setMinimumSize(420, 240);

    m_log = new QPlainTextEdit(this);
    m_log->setObjectName("MonitorLog");
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_log->setMaximumBlockCount(20000);
    QFont mono(QStringLiteral("monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_log->setFont(mono);

    auto* save = new QPushButton(QStringLiteral("保存到文件"), this);
    save->setObjectName("MonitorSave");
    auto* clearButton = new QPushButton(QStringLiteral("清除"), this);
    clearButton->setObjectName("MonitorClear");
    connect(clearButton, &QPushButton::clicked, this, &LineMonitor::clear);
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存线路监视记录"), QString(),
                                                          QStringLiteral("文本文件 (*.txt)"));
        if (!path.isEmpty() && !saveTo(path))
            QMessageBox::critical(this, QStringLiteral("错误"), QStringLiteral("无法写入文件 ") + path);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(clearButton);
    buttons->addWidget(save);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_log, 1);
    layout->addLayout(buttons);

    m_quiet = new QTimer(this);
    m_quiet->setSingleShot(true);
    m_quiet->setInterval(kQuietMs);
    connect(m_quiet, &QTimer::timeout, this, &LineMonitor::finishPending);
}

LineMonitor::~LineMonitor()
{
    attach(false);
}

void LineMonitor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    attach(true);
}

void LineMonitor::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    attach(false);
}

void LineMonitor::attach(bool on)
{
    if (on == m_attached)
        return;
    m_attached = on;
    if (!on) {
        m_link.setMonitor({});
        m_link.setSilenceMonitor({});
        return;
    }
    // The link calls this on the device thread; the log lives on the GUI thread.
    QPointer<LineMonitor> self(this);
    m_link.setMonitor([self](bool outgoing, const QByteArray& bytes) {
        const QDateTime at = QDateTime::currentDateTime();
        QMetaObject::invokeMethod(
            self.data(),
            [self, at, outgoing, bytes] {
                if (self)
                    self->record(at, outgoing, bytes);
            },
            Qt::QueuedConnection);
    });
    m_link.setSilenceMonitor([self](int waitedMs) {
        const QDateTime at = QDateTime::currentDateTime();
        QMetaObject::invokeMethod(
            self.data(),
            [self, at, waitedMs] {
                if (self)
                    self->recordSilence(at, waitedMs);
            },
            Qt::QueuedConnection);
    });
}

void LineMonitor::append(const QDateTime& at, const QString& arrow, const QByteArray& bytes, const QString& meaning)
{
    // What it means comes first, where the eye finds it in a narrow window; the bytes follow.
    QString line = at.toString(QStringLiteral("HH:mm:ss.zzz")) + ' ' + arrow + ' ' + meaning;
    if (!bytes.isEmpty())
        line += QStringLiteral("    ") + spacedHex(bytes, 48, Wording::Chinese);
    m_log->appendPlainText(line);
}

void LineMonitor::record(const QDateTime& at, bool outgoing, const QByteArray& bytes)
{
    if (!outgoing) {
        finishPending();
        QString meaning = QStringLiteral("应答，%1 字节").arg(bytes.size());
        if (!m_lastCommand.isEmpty())
            meaning = QStringLiteral("%1的应答，%2 字节").arg(m_lastCommand).arg(bytes.size());
        if (bytes.size() == 1)
            meaning += QStringLiteral(" = %1").arg(quint8(bytes.at(0)));
        append(at, QStringLiteral("<-"), bytes, meaning);
        return;
    }
    // A frame often goes out in several writes (header, queue, payload): each
    // write gets its line, the frame's meaning comes with the write that ends it.
    QStringList meanings;
    for (const FrameDecoder::Item& item : m_decoder.feed(bytes)) {
        meanings << describeItem(item, Wording::Chinese);
        if (item.kind == FrameDecoder::Item::Kind::Frame)
            m_lastCommand = framelayout::commandName(item.frame.command(), item.frame.at(4), Wording::Chinese);
    }
    if (meanings.isEmpty() && m_decoder.hasPending())
        meanings << QStringLiteral("帧的一部分");
    append(at, QStringLiteral("->"), bytes, meanings.join(QStringLiteral("；")));
    if (m_decoder.hasPending())
        m_quiet->start();
}

void LineMonitor::recordSilence(const QDateTime& at, int waitedMs)
{
    finishPending();
    QString meaning = QStringLiteral("无应答（%1 ms）").arg(waitedMs);
    if (!m_lastCommand.isEmpty())
        meaning = m_lastCommand + QStringLiteral("：") + meaning;
    append(at, QStringLiteral("<-"), {}, meaning);
}

void LineMonitor::finishPending()
{
    m_quiet->stop();
    if (!m_decoder.hasPending())
        return;
    for (const FrameDecoder::Item& item : m_decoder.flush())
        m_log->appendPlainText(QStringLiteral("             ") + describeItem(item, Wording::Chinese));
}

QString LineMonitor::text() const
{
    return m_log->toPlainText();
}

bool LineMonitor::saveTo(const QString& path) const
{
    QString content = text();
    content.replace('\n', QStringLiteral("\r\n"));
    // UTF-8 with a byte-order mark: read as it is on Linux and by Windows editors alike.
    // Replaced whole: a disk that runs full keeps the old file.
    return SettingsFolder::writeBytes(path, "\xEF\xBB\xBF" + content.toUtf8() + "\r\n");
}

void LineMonitor::clear()
{
    m_log->clear();
}
