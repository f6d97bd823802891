#pragma once

#include <optional>

#include <QLineEdit>
#include <QObject>
#include <QPointer>

class QTimer;

// DisplayCountdown (Timer4): after a send with an auto-close time, the time
// box counts down once a second from its value, then shows the value again.
// Only one box counts at a time.
class DisplayCountdown : public QObject {
    Q_OBJECT
public:
    explicit DisplayCountdown(QObject* parent);

    // Starts counting box down; onPicturePanel: the box is the picture editor's, else the send panel's.
    void start(QLineEdit* box, bool onPicturePanel);
    bool isActive() const;
    bool onPicturePanel() const { return m_onPicturePanel; }
    // The total box counts from while it counts; nothing when it does not.
    std::optional<int> countingTotal(const QLineEdit* box) const;

private:
    void tick();
    void finish();

    QTimer* m_timer = nullptr;
    QPointer<QLineEdit> m_box; // a box may go away while it counts
    int m_total = 0;
    int m_elapsed = 0;
    bool m_onPicturePanel = false;
};
