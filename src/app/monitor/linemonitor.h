#pragma once

#include <QDateTime>
#include <QWidget>

#include "protocol/framedecoder.h"

class QPlainTextEdit;
class QPushButton;
class QTimer;
class SerialLink;

// "线路监视": every frame written and every reply read, with the time, the
// bytes in hexadecimal and what they mean. Listens to the line only while shown.
class LineMonitor : public QWidget {
    Q_OBJECT
public:
    explicit LineMonitor(SerialLink& link, QWidget* parent = nullptr);
    ~LineMonitor() override;

    // Adds one observation; called on the GUI thread. lineRate: the line's
    // rate when a write went out (0: not known).
    void record(const QDateTime& at, bool outgoing, const QByteArray& bytes, int lineRate = 0);
    // A read that ended with nothing: "无应答（300 ms）" with the silence waited out.
    void recordSilence(const QDateTime& at, int waitedMs);
    QString text() const;
    // Writes the log to a file (UTF-8 with a byte-order mark, CR LF); false when it cannot.
    bool saveTo(const QString& path) const;
    void clear();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void attach(bool on);
    void finishPending();
    void append(const QDateTime& at, const QString& arrow, const QByteArray& bytes, const QString& meaning);
    // The held writes of a frame, named as its pieces now that it is known
    // what they were part of and how many there were.
    void showPieces(const FrameDecoder::Item& item, int total);

    // A write that leaves a frame unfinished is held until the frame is
    // complete (or the line goes quiet), so each piece can say which of how many it is.
    struct Piece {
        QDateTime at;
        QByteArray bytes;
    };

    SerialLink& m_link;
    QPlainTextEdit* m_log = nullptr;
    QTimer* m_quiet = nullptr;
    FrameDecoder m_decoder;
    QList<Piece> m_pieces;
    // The first piece of the unfinished frame went out with the end of the
    // frame before it, on that write's line.
    int m_piecesShown = 0;
    QString m_lastCommand;
    bool m_attached = false;
};
