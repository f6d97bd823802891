#include "app/monitor/monitorcontroller.h"

#include <utility>

#include <QEvent>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "app/common/appcontext.h"
#include "app/common/keyboard.h"
#include "app/monitor/linemonitor.h"
#include "app/common/placement.h"
#include "app/monitor/simpreview.h"

namespace {

// A child's own place in the run: set once it has been placed.
const char* const kPlacedProperty = "captiondesk_placed";
// Placed, but its real frame is not known until the window manager has framed it.
const char* const kFitProperty = "captiondesk_fit";
// Shown without taking the focus from the main window (a window opened at start).
const char* const kQuietProperty = "captiondesk_quiet";

QToolButton* statusButton(QWidget* window, const char* name, const QString& text)
{
    auto* b = new QToolButton(window);
    b->setObjectName(name);
    b->setText(text);
    // A button, not a word in the status bar: it must look like something to click.
    b->setAutoRaise(false);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// The decoration the window manager puts around a window, taken from the main window.
QMargins decoration(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

} // namespace

MonitorController::MonitorController(const AreaServices& services, QWidget* window, QStatusBar* statusBar)
    : QObject(window)
    , m_link(services.ctx.link)
    , m_folder(services.ctx.folder)
    , m_window(window)
{
    m_monitorButton = statusButton(window, "MonitorButton", QStringLiteral("线路监视"));
    m_monitorButton->setToolTip(QStringLiteral("显示发往字幕机的每一帧和它的应答"));
    connect(m_monitorButton, &QToolButton::clicked, this, &MonitorController::openLineMonitor);
    statusBar->addPermanentWidget(m_monitorButton);

    m_previewButton = statusButton(window, "PreviewButton", QStringLiteral("模拟屏幕"));
    m_previewButton->setToolTip(QStringLiteral("显示模拟字幕机的屏幕"));
    m_previewButton->hide();
    connect(m_previewButton, &QToolButton::clicked, this, [this] { openSimPreview(m_preview->path()); });
    statusBar->addPermanentWidget(m_previewButton);
}

MonitorController::~MonitorController()
{
    rememberShown();
}

void MonitorController::rememberShown()
{
    for (QWidget* child : openedWindows()) {
        if (child->isVisible())
            remember(child);
    }
}

void MonitorController::openLineMonitor()
{
    if (!m_lineMonitor) {
        m_lineMonitor = new LineMonitor(m_link, m_window);
        m_lineMonitor->installEventFilter(this);
        CloseOnEscape(m_lineMonitor);
    }
    showBeside(m_lineMonitor);
}

void MonitorController::preparePreview(const QString& pngPath)
{
    if (!m_preview) {
        m_preview = new SimPreview(m_window);
        m_preview->installEventFilter(this);
        CloseOnEscape(m_preview);
    }
    if (m_preview->path() != pngPath)
        m_preview->watch(pngPath);
    m_previewButton->show();
}

void MonitorController::openSimPreview(const QString& pngPath)
{
    preparePreview(pngPath);
    showBeside(m_preview);
}

void MonitorController::openSimPreviewAtStart(const QString& pngPath)
{
    preparePreview(pngPath);
    m_preview->setProperty(kQuietProperty, true);
    showBeside(m_preview);
}

void MonitorController::showBeside(QWidget* child)
{
    if (!child->property(kPlacedProperty).toBool()) {
        QWindow* main = m_window->windowHandle();
        if (m_window->isVisible() && main && !main->isExposed()) {
            // Shown but not yet on the screen: the window manager has not placed it yet.
            if (!m_waiting.contains(child))
                m_waiting.append(child);
            main->installEventFilter(this);
            return;
        }
        place(child);
        child->setProperty(kFitProperty, true);
    }
    const bool quiet = child->property(kQuietProperty).toBool();
    child->setProperty(kQuietProperty, false);
    child->setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    child->show();
    child->raise();
    if (quiet)
        m_window->activateWindow();
    else
        child->activateWindow();
    child->setAttribute(Qt::WA_ShowWithoutActivating, false);
    if (child->property(kFitProperty).toBool() && child->windowHandle())
        child->windowHandle()->installEventFilter(this);
}

bool MonitorController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window->windowHandle() && event->type() == QEvent::Expose && !m_waiting.isEmpty()) {
        // After the event: the window's frame is known once this expose has gone through.
        QTimer::singleShot(0, this, [this] {
            const QList<QWidget*> waiting = std::exchange(m_waiting, {});
            for (QWidget* child : waiting)
                showBeside(child);
        });
    } else if (event->type() == QEvent::Expose) {
        for (QWidget* child : openedWindows()) {
            if (watched == child->windowHandle() && child->property(kFitProperty).toBool()) {
                child->setProperty(kFitProperty, false);
                QTimer::singleShot(0, child, [this, child] { fitInside(child); });
            }
        }
    } else if ((watched == m_lineMonitor || watched == m_preview) && event->type() == QEvent::Hide) {
        remember(static_cast<QWidget*>(watched));
    }
    return QObject::eventFilter(watched, event);
}

void MonitorController::place(QWidget* child)
{
    child->setProperty(kPlacedProperty, true);
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    const QMargins deco = decoration(m_window);
    const auto grow = [&deco](QSize s) { return s.grownBy(deco); };

    PlacementRequest q;
    q.mainFrame = m_window->frameGeometry();
    q.available = screen->availableGeometry();
    q.frame = grow(child->size());
    // Either may be narrower than it likes to fit beside the main window.
    q.minimum = grow(child->minimumSize());
    if (const auto last = windowplaces::load(m_folder, child->objectName())) {
        q.remembered = last->topLeft();
        q.frame = last->size().expandedTo(q.minimum);
    }
    for (QWidget* other : openedWindows()) {
        if (other != child && other->isVisible())
            q.occupied << other->frameGeometry();
    }
    const QRect frame = PlaceBeside(q);
    child->resize(frame.size().shrunkBy(deco));
    child->move(frame.topLeft());
}

void MonitorController::fitInside(QWidget* child)
{
    // The frame of a resizable window can be larger than the main window's
    // (a grip at its foot): now that it is known, no edge may stay off the screen.
    const QScreen* screen = m_window->screen();
    if (!screen)
        return;
    const QRect frame = child->frameGeometry();
    const QRect inside = KeepInside(frame, screen->availableGeometry());
    if (inside == frame)
        return;
    child->resize(child->size() - (frame.size() - inside.size()));
    child->move(inside.topLeft());
}

QList<QWidget*> MonitorController::openedWindows() const
{
    QList<QWidget*> opened;
    for (QWidget* w : {static_cast<QWidget*>(m_lineMonitor), static_cast<QWidget*>(m_preview)}) {
        if (w)
            opened << w;
    }
    return opened;
}

void MonitorController::remember(QWidget* child)
{
    if (child->property(kPlacedProperty).toBool() &&
        !windowplaces::store(m_folder, child->objectName(), child->frameGeometry()))
        emit saveFailed(QStringLiteral("windows.ini"));
}
