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

    // Adds one observation; called on the GUI thread.
    void record(const QDateTime& at, bool outgoing, const QByteArray& bytes);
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

    SerialLink& m_link;
    QPlainTextEdit* m_log = nullptr;
    QTimer* m_quiet = nullptr;
    FrameDecoder m_decoder;
    QString m_lastCommand;
    bool m_attached = false;
};
