/*
 * Builds the other-functions panel: four group frames of five entry labels each inside the panel,
 * plus the help tab, caption, two lines and toggle label on the parent window, where they can sit
 * outside the panel's rectangle. One event filter, installed on the panel, its groups, every
 * entry, the toggle and the parent, handles clicks, activation keys, hover colouring and moving
 * the toggle on resize. Opening the panel lays it out, swaps it with the book and port-status
 * widgets, and shows the decorations; closing reverses this. m_highlight holds 128 plus the index
 * of the red entry, or the bare index once the highlight is cleared.
 */
#include "app/maintenance/otherfunctionspanel.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "app/common/twipsscale.h"
#include "maintenance/othercommands.h"

namespace {

// The colour of inactive title bars on the desk's usual system.
const char* const kPanelBackground = "rgb(191, 205, 219)";

// Each line is a filled, borderless frame whose height is the line width. It stays hidden until
// setDecorationsVisible shows it.
QFrame* line(QWidget* parent, const char* name, const char* colour, int width)
{
    auto* l = new QFrame(parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(colour));
    l->setFixedHeight(width);
    l->hide();
    return l;
}

// Space, Enter or Return on a label that stands for a button.
bool isActivationKey(const QEvent* event)
{
    // Only key presses count. Releases and other events return false.
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    // The key counts only with no modifier or the keypad modifier. Shift+Space or Ctrl+Enter, for
    // example, do not activate.
    return key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier
               ? key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter
               : false;
}

} // namespace

OtherFunctionsPanel::OtherFunctionsPanel(const TwipsScale& scale, QWidget* parent, QWidget* bookPanel,
                                         QWidget* portStatusPanel)
    : QFrame(parent)
    , m_scale(scale)
    , m_book(bookPanel)
    , m_portStatus(portStatusPanel)
{
    setObjectName("Frame1");
    setAutoFillBackground(true);
    setMouseTracking(true);
    // Mouse tracking on the panel and its parent delivers MouseMove events without a pressed
    // button. Those moves are what clear the hover colour.
    installEventFilter(this);
    parent->setMouseTracking(true);
    parent->installEventFilter(this);

    for (int g = 0; g < 4; ++g) {
        m_groups[g] = new QFrame(this);
        m_groups[g]->setObjectName(QStringLiteral("Frame3_%1").arg(g));
        m_groups[g]->setMouseTracking(true);
        m_groups[g]->installEventFilter(this);
        m_shapes[g] = new QFrame(m_groups[g]);
        m_shapes[g]->setObjectName(QStringLiteral("Shape1_%1").arg(g));
        m_shapes[g]->setStyleSheet(
            QStringLiteral("#Shape1_%1 { border: 2px solid rgb(255, 128, 0); border-radius: 10px; }").arg(g));
        // The rounded outline lets mouse events pass through to the labels and group beneath it.
        m_shapes[g]->setAttribute(Qt::WA_TransparentForMouseEvents);
        for (int k = 0; k < 5; ++k) {
            // Entries are numbered by group and then by row. Group 2, row 3 is entry 13.
            const int i = g * 5 + k;
            auto* label = new QLabel(othercommands::EntryCaption(i), m_groups[g]);
            label->setObjectName(QStringLiteral("Label2_%1").arg(i));
            // Rows are 430 twips apart, starting 170 twips down the group, and each entry is 360
            // twips tall.
            label->setGeometry(scale.rect(70, 170 + k * 430, 2120, 360));
            m_entries[i] = label;
        }
    }

    // The help shape, help label and caption are parented to the window, not the panel, because
    // layOut places them above the panel's top edge.
    m_helpShape = new QFrame(parent);
    m_helpShape->setObjectName("Shape2");
    m_entries[kHelpEntry] = new QLabel(QStringLiteral("使用帮助"), parent);
    m_entries[kHelpEntry]->setObjectName("Label2_20");
    m_entries[kHelpEntry]->setAlignment(Qt::AlignCenter);
    m_caption = new QLabel(QStringLiteral("其它功能"), parent);
    m_caption->setObjectName("Label19");
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);

    // This loop covers all 21 labels, including the help entry.
    for (int i = 0; i <= kHelpEntry; ++i) {
        QLabel* label = m_entries[i];
        // Reached with Tab and started with Space or Enter, like a button.
        label->setFocusPolicy(Qt::StrongFocus);
        label->setCursor(Qt::PointingHandCursor);
        label->setMouseTracking(true);
        label->installEventFilter(this);
        // Every entry starts in the normal button-text colour.
        paintEntry(i, false);
    }

    m_topLine = line(parent, "Line1", "rgb(128, 128, 128)", 2);
    m_bottomLine = line(parent, "Line2", "rgb(64, 64, 64)", 3);

    m_toggleLabel = new QLabel(QStringLiteral("打开其它功能"), parent);
    m_toggleLabel->setObjectName("Label8");
    m_toggleLabel->setAlignment(Qt::AlignCenter);
    m_toggleLabel->setCursor(Qt::PointingHandCursor);
    m_toggleLabel->setFocusPolicy(Qt::StrongFocus);
    m_toggleLabel->setStyleSheet("#Label8 { background: rgb(255, 214, 150); border: 1px solid rgb(255, 128, 0);"
                                 " border-radius: 8px; }"
                                 "#Label8:focus { border: 2px solid rgb(192, 64, 0); }");
    m_toggleLabel->installEventFilter(this);

    // The panel starts closed, with its decorations hidden to match m_open.
    hide();
    setDecorationsVisible(false);
}

void OtherFunctionsPanel::setDecorationsVisible(bool visible)
{
    m_helpShape->setVisible(visible);
    m_entries[kHelpEntry]->setVisible(visible);
    m_caption->setVisible(visible);
    m_topLine->setVisible(visible);
    m_bottomLine->setVisible(visible);
    // The decorations are raised only when shown, in this order, so the help label sits above its
    // shape.
    if (visible) {
        m_helpShape->raise();
        m_entries[kHelpEntry]->raise();
        m_caption->raise();
    }
}

void OtherFunctionsPanel::layOut()
{
    const TwipsScale& w = m_scale;
    const QString background = QString::fromLatin1(kPanelBackground);
    // The style sheet is set on every layout pass, along with the help shape's, from the same
    // background colour.
    setStyleSheet(QStringLiteral("#Frame1 { background: %1; }").arg(background));
    for (int g = 0; g < 4; ++g) {
        // Groups are 2340 twips apart, so group 3 starts at 7100 twips.
        m_groups[g]->setGeometry(w.rect(80 + g * 2340, 100, 2260, 2350));
        m_shapes[g]->setGeometry(0, 0, w.extent(2200), m_groups[g]->height());
    }
    // The panel takes the address book's place.
    const QRect book = m_book->geometry();
    // The panel sits 200 twips below the address book's top edge, in the parent's coordinates.
    setGeometry(0, book.top() + w.px(200), w.extent(9530), w.extent(2550));
    // top is in the parent's coordinates, the same coordinates the lines, help tab and caption
    // use.
    const int top = y();

    // The top line sits one pixel above the panel, snapped to the step.
    m_topLine->setGeometry(0, w.snap(top - 1), w.px(8330), 2);
    // The bottom line sits 60 twips plus its own 3 pixels above the toggle label. It relies on the
    // position the resize handler gave the label.
    m_bottomLine->setGeometry(0, w.snap(m_toggleLabel->y() - w.px(60) - 3), w.px(9500), 3);
    // The help label fills the lower 250 twips of the 350-twip help shape.
    m_entries[kHelpEntry]->setGeometry(w.px(8320), top - w.px(250), w.extent(1220), w.extent(250));
    m_helpShape->setGeometry(w.px(8320), top - w.px(350), w.extent(1220), w.extent(350));
    m_helpShape->setStyleSheet(
        QStringLiteral("#Shape2 { background: %1; border-top-left-radius: 8px; border-top-right-radius: 8px; }")
            .arg(background));
    // Wide enough for the longest "最后一次操作" line, up to the help tab.
    int widest = m_caption->fontMetrics().horizontalAdvance(m_caption->text());
    for (int i = 0; i < kHelpEntry; ++i) {
        widest = std::max(widest, m_caption->fontMetrics().horizontalAdvance(othercommands::LastOperationText(i)));
    }
    // Whole twips steps keep its border on the device pixel grid, as every border of the window.
    const int wanted = widest + 2 * m_caption->fontMetrics().averageCharWidth();
    // The width grows in 20-twip steps from 2000 until it fits or reaches 8200, just short of the
    // help tab at 8320. For example, at step 1 a wanted width of 200 px stops at 3000 twips, since
    // 2980/15 rounds to 199.
    double twips = 2000;
    while (w.extent(twips) < wanted && twips < 8320 - 80 - 40)
        twips += 20;
    const int width = w.extent(twips);
    m_caption->setGeometry(w.px(80), top - w.px(250), width, w.extent(250));
}

void OtherFunctionsPanel::toggle()
{
    // layOut runs before show, so the panel first appears at its final geometry.
    if (!m_open) {
        m_toggleLabel->setText(QStringLiteral("收起其他功能"));
        layOut();
        m_book->hide();
        m_portStatus->hide();
        show();
        raise();
    } else {
        m_toggleLabel->setText(QStringLiteral("打开其他功能"));
        m_book->show();
        m_portStatus->show();
        hide();
    }
    // The decorations always follow the new value of m_open.
    m_open = !m_open;
    setDecorationsVisible(m_open);
}

void OtherFunctionsPanel::paintEntry(int index, bool red)
{
    QLabel* label = m_entries[index];
    QPalette p = label->palette();
    // The disabled colours stay the style's, so that an entry that cannot start now looks it.
    const QColor colour = red ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::ButtonText);
    p.setColor(QPalette::Active, QPalette::WindowText, colour);
    p.setColor(QPalette::Inactive, QPalette::WindowText, colour);
    label->setPalette(p);
}

void OtherFunctionsPanel::hoverEntry(int index)
{
    // Hovering the entry that is already red does nothing.
    if (m_highlight == 128 + index)
        return;
    paintEntry(index, true);
    // The old entry is repainted only when one was red, which is when the value is at least 128.
    if (m_highlight >= 128)
        paintEntry(m_highlight - 128, false);
    m_highlight = 128 + index;
}

void OtherFunctionsPanel::clearHover()
{
    if (m_highlight < 128)
        return;
    // Subtracting 128 keeps the last index but marks it as not red. A new hover of the same index
    // repaints it, because the stored value no longer equals 128 plus that index.
    m_highlight -= 128;
    paintEntry(m_highlight, false);
}

bool OtherFunctionsPanel::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_toggleLabel) {
        if ((type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) ||
            isActivationKey(event)) {
            toggle();
            // Only key presses are consumed. A mouse release still reaches the label.
            return type == QEvent::KeyPress;
        }
        return QFrame::eventFilter(watched, event);
    }
    for (int i = 0; i <= kHelpEntry; ++i) {
        if (watched != m_entries[i])
            continue;
        if (type == QEvent::Enter || type == QEvent::MouseMove || type == QEvent::FocusIn) {
            hoverEntry(i);
            return type == QEvent::MouseMove; // the group underneath would clear it again
        }
        // Focus leaving an entry clears the colour only if that entry is the one drawn red.
        if (type == QEvent::FocusOut && m_highlight == 128 + i)
            clearHover();
        const bool clicked =
            type == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        // A disabled entry ignores clicks and keys, so a busy entry starts nothing.
        if ((clicked || isActivationKey(event)) && m_entries[i]->isEnabled()) {
            if (i == kHelpEntry)
                emit helpRequested();
            else
                emit entryClicked(i);
            return type == QEvent::KeyPress;
        }
        return QFrame::eventFilter(watched, event);
    }
    // On a parent resize the toggle label moves to 60 twips above the bottom. For example, with a
    // parent 600 px high, a 30 px label and step 1, it goes to y 566.
    if (watched == parentWidget() && type == QEvent::Resize) {
        // The toggle label keeps to the bottom left, above whatever the status bar takes.
        m_toggleLabel->move(m_scale.px(120),
                            m_scale.snap(parentWidget()->height() - m_toggleLabel->height() - m_scale.px(60)));
        if (m_open)
            layOut();
    }
    // Any mouse move that reaches here, on the parent, the panel or a group, clears the hover. The
    // pointer signal is emitted for the panel and groups only.
    if (type == QEvent::MouseMove) {
        // The window background, the panel or one of its groups.
        clearHover();
        if (watched != parentWidget())
            emit pointerOverPanel();
    }
    return QFrame::eventFilter(watched, event);
}
