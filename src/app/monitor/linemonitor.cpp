#include "app/monitor/linemonitor.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/monitor/operatorvalues.h"
#include "link/seriallink.h"
#include "settings/settingsfolder.h"

namespace {
// A frame still open this long after its last piece has stopped for good.
constexpr int kQuietMs = 500;

// What an item is named by: its command, or what the bytes are when they are none.
QString itemName(const FrameDecoder::Item& item)
{
    if (item.kind == FrameDecoder::Item::Kind::Junk)
        return QStringLiteral("无法识别的字节");
    return framelayout::commandName(item.frame.command(), item.frame.at(4), Wording::Chinese);
}

QString pieceLabel(int piece, int total)
{
    return QStringLiteral("（第%1段，共%2段）").arg(piece).arg(total);
}

// The meaning with the piece's label right after the command's name:
// "滚动字幕（第3段，共3段） → 全部：…".
QString labelled(const QString& meaning, const QString& name, int piece, int total)
{
    if (meaning.startsWith(name))
        return name + pieceLabel(piece, total) + meaning.mid(name.size());
    return name + pieceLabel(piece, total) + QStringLiteral("：") + meaning;
}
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
    SerialLink* link = &m_link;
    m_link.setMonitor([self, link](bool outgoing, const QByteArray& bytes) {
        const QDateTime at = QDateTime::currentDateTime();
        // The rate now, while the frame goes out: a factory reset sends one at every rate.
        const int rate = link->baudRate();
        QMetaObject::invokeMethod(
            self.data(),
            [self, at, outgoing, bytes, rate] {
                if (self)
                    self->record(at, outgoing, bytes, rate);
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
        line += QStringLiteral("    ") + SpacedHex(bytes, 48, Wording::Chinese);
    m_log->appendPlainText(line);
}

void LineMonitor::record(const QDateTime& at, bool outgoing, const QByteArray& bytes, int lineRate)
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
    // write gets its line, named as a piece of its frame; the frame's meaning
    // comes with the write that ends it.
    const QList<FrameDecoder::Item> items = m_decoder.feed(bytes);
    if (items.isEmpty() && m_decoder.hasPending()) {
        m_pieces.append({at, bytes});
        m_quiet->start();
        return;
    }
    QStringList meanings;
    for (const FrameDecoder::Item& item : items) {
        QString meaning = DescribeItem(item, Wording::Chinese, OperatorValueName);
        if (meanings.isEmpty() && (!m_pieces.isEmpty() || m_piecesShown > 0)) {
            const int total = m_piecesShown + int(m_pieces.size()) + 1;
            showPieces(item, total);
            meaning = labelled(meaning, itemName(item), total, total);
        }
        if (item.kind == FrameDecoder::Item::Kind::Frame) {
            m_lastCommand = framelayout::commandName(item.frame.command(), item.frame.at(4), Wording::Chinese);
            if (item.frame.command() == protocol::Command::SetBaudRate && lineRate > 0)
                meaning += QStringLiteral("（以 %1 BPS 发出）").arg(lineRate);
        }
        meanings << meaning;
    }
    m_piecesShown = 0;
    if (m_decoder.hasPending()) {
        // This write also begins the next frame.
        m_piecesShown = 1;
        meanings << QStringLiteral("下一帧的第1段");
        m_quiet->start();
    }
    append(at, QStringLiteral("->"), bytes, meanings.join(QStringLiteral("；")));
}

void LineMonitor::showPieces(const FrameDecoder::Item& item, int total)
{
    const QString name = itemName(item);
    int piece = m_piecesShown;
    for (const Piece& p : std::as_const(m_pieces))
        append(p.at, QStringLiteral("->"), p.bytes, name + pieceLabel(++piece, total));
    m_pieces.clear();
    m_piecesShown = 0;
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
    const QList<FrameDecoder::Item> items = m_decoder.flush();
    // The frame stopped before its end: its pieces are all the writes there were.
    if (!items.isEmpty() && (!m_pieces.isEmpty() || m_piecesShown > 0))
        showPieces(items.last(), m_piecesShown + int(m_pieces.size()));
    for (const FrameDecoder::Item& item : items)
        m_log->appendPlainText(QStringLiteral("             ") +
                               DescribeItem(item, Wording::Chinese, OperatorValueName));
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
