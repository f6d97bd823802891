/*
 * Counts one line edit down once a second: start saves the box's style sheet, tints it and runs
 * the timer, each tick writes the seconds left, and finish stops the timer and restores the total
 * and the style. A new start ends any count already running.
 */
#include "app/captions/displaycountdown.h"

#include <QTimer>

#include "link/timing.h"
#include "settings/settingsfolder.h"

namespace {
const char* const kCountdownColour = "background: rgb(255, 128, 128);";
} // namespace

DisplayCountdown::DisplayCountdown(QObject* parent)
    : QObject(parent)
{
    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer4");
    connect(m_timer, &QTimer::timeout, this, &DisplayCountdown::tick);
}

bool DisplayCountdown::isActive() const
{
    return m_timer->isActive();
}

std::optional<int> DisplayCountdown::countingTotal(const QLineEdit* box) const
{
    if (m_timer->isActive() && m_box == box)
        return m_total;
    return std::nullopt;
}

void DisplayCountdown::start(QLineEdit* box, bool onPicturePanel)
{
    // A box that is counting shows what is left, not its value.
    const int total = countingTotal(box).value_or(ParsePlainInt(box->text()).value_or(0));
    // A box left behind by a restart would keep its half-counted number for the next send.
    if (m_timer->isActive())
        finish();
    if (total <= 0)
        return;
    box->setProperty("countdownStyle", box->styleSheet());
    box->setStyleSheet(box->styleSheet() + kCountdownColour);
    m_box = box;
    m_elapsed = 0;
    m_total = total;
    m_onPicturePanel = onPicturePanel;
    m_timer->start(timing::ms(1000));
}

void DisplayCountdown::finish()
{
    m_timer->stop();
    if (m_box) {
        m_box->setText(QString::number(m_total));
        m_box->setStyleSheet(m_box->property("countdownStyle").toString());
    }
    m_box = nullptr;
    m_onPicturePanel = false;
}

void DisplayCountdown::tick()
{
    ++m_elapsed;
    // With a total of 3 the box shows 3, then 2 and 1, and on the third tick 3 again; a box
    // destroyed mid-count ends the count at the next tick.
    if (m_elapsed < m_total && m_box)
        m_box->setText(QString::number(m_total - m_elapsed));
    else
        finish();
}
