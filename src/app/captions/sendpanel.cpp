/*
 * Builds the caption send panel: a plain-text editor, append and refresh send buttons, "加入计划", a
 * power-on tick, an auto-close seconds box and a static text settings group. It also builds
 * direction radios, a bold tick, a dot box and vertical adjust and heighten lists that stay hidden
 * yet are still read by params. layoutForScroll and layoutForStatic move the editor and right
 * column between the two send layouts. look, params and settings each read a different slice of
 * the fields, and applyParams and applySettings write read-back values into them.
 */
#include "app/captions/sendpanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

#include "app/common/twipsscale.h"
#include "app/common/widgetmakers.h"
#include "captions/captionlists.h"
#include "captions/fieldchecks.h"

namespace {

// The installed fonts in three passes: names beginning above "~", then the
// others that do not begin with "@", then those that do.
QStringList fontsInListOrder()
{
    const QStringList families = QFontDatabase::families();
    QStringList first, second, third;
    for (const QString& f : families) {
        if (f.isEmpty())
            continue;
        const QChar c = f.at(0);
        // A first character above '~' lies outside printable ASCII, so such names come first:
        // {"Beta", "@Beta", "Ωmega"} becomes {"Ωmega", "Beta", "@Beta"}, with each pass keeping
        // the database order.
        if (c.unicode() > u'~')
            first << f;
        else if (c != u'@')
            second << f;
        else
            third << f;
    }
    return first + second + third;
}

} // namespace

SendPanel::SendPanel(const TwipsScale& scale, QWidget* parent)
    : QGroupBox(parent)
    , m_scale(scale)
{
    setObjectName("SendPanel");

    editor = new QTextEdit(this);
    editor->setObjectName("CaptionEditor");
    editor->setAcceptRichText(false);
    // A caption has no use for a tab character: Tab goes on to the send buttons.
    editor->setTabChangesFocus(true);

    appendButton = new QPushButton(QStringLiteral("追加发送"), this);
    appendButton->setObjectName("SendButton1");
    refreshButton = new QPushButton(QStringLiteral("刷新发送"), this);
    refreshButton->setObjectName("SendButton0");
    addToPlanButton = new QPushButton(QStringLiteral("加入计划"), this);
    addToPlanButton->setObjectName("AddToPlanButton");
    addToPlanButton->setToolTip(QStringLiteral("把编辑框里的字幕连同当前的设置加入播出计划"));
    powerOnTick = new QCheckBox(QStringLiteral("并保存为开机信息"), this);
    powerOnTick->setObjectName("SavePowerOnTick");
    autoCloseBox = new QLineEdit(QStringLiteral("0"), this);
    autoCloseBox->setObjectName("Text18");
    autoCloseBox->setAlignment(Qt::AlignCenter);
    autoCloseLabel = new QLabel(QStringLiteral("秒后自动关闭"), this);
    autoCloseLabel->setObjectName("AutoCloseLabel");

    staticGroup = new QGroupBox(this);
    staticGroup->setObjectName("StaticTextSettings");
    // Each static setting has its caption, its widget and its width; the width also sets where the
    // next setting starts.
    struct Field {
        const char* label;
        QWidget* widget;
        int width;
    };
    spacingList = makeList(staticGroup, "Combo4", captionlists::numbers(0, 16), 5);
    offsetList = makeList(staticGroup, "Combo25", captionlists::numbers(0, 72), 3);
    positionBox = new QLineEdit(QStringLiteral("150"), staticGroup);
    positionBox->setObjectName("StaticPositionBox");
    brightnessList = makeList(staticGroup, "Combo26", captionlists::staticBrightness(), 0);
    backgroundList = makeList(staticGroup, "Combo13", captionlists::backgrounds(), 16);
    const Field fields[] = {{"行距", spacingList, 800},
                            {"水平偏移", offsetList, 900},
                            {"垂直位置", positionBox, 900},
                            {"亮度", brightnessList, 1700},
                            {"背景", backgroundList, 2000}};
    // Fields run left to right with a gap of 100: spacing at 100, offset at 1000, position at
    // 2000, brightness at 3000 and background at 4800, ending at 6800 inside the group's 6900
    // width.
    int x = 100;
    for (const Field& f : fields) {
        auto* label = new QLabel(QString::fromUtf8(f.label), staticGroup);
        label->setGeometry(m_scale.rect(x, 40, f.width, 240));
        f.widget->setGeometry(m_scale.rect(x, 290, f.width, 300));
        x += f.width + 100;
    }

    directionGroup = new QGroupBox(this);
    directionGroup->setObjectName("TextDirection");
    horizontalChoice = new QRadioButton(QStringLiteral("文字横排"), directionGroup);
    horizontalChoice->setObjectName("HorizontalText");
    horizontalChoice->setChecked(true);
    verticalChoice = new QRadioButton(QStringLiteral("文字纵排"), directionGroup);
    verticalChoice->setObjectName("VerticalText");
    fontList = makeList(directionGroup, "Combo24", fontsInListOrder(), 0);
    boldTick = new QCheckBox(QStringLiteral("粗体"), directionGroup);
    boldTick->setObjectName("StaticBoldTick");
    boldTick->setChecked(true);
    // These stay hidden but are still read by params(), so horizontal and bold stay checked in
    // what it returns.
    horizontalChoice->hide();
    verticalChoice->hide();
    boldTick->hide();
    fontList->setGeometry(m_scale.rect(60, 20, 2080, 300));

    dotBox = new QLineEdit(QStringLiteral("32"), this);
    dotBox->setObjectName("StaticDotBox");
    dotBox->hide();
    // The list has 121 entries: sixty upward steps from 60 down to 1, the middle entry at index
    // 60, then sixty downward steps. Index 60 + n is n down and index 60 − n is n up.
    QStringList adjust;
    for (int n = 60; n >= 1; --n)
        adjust << QStringLiteral("上移%1").arg(n);
    adjust << QStringLiteral("原形");
    for (int n = 1; n <= 60; ++n)
        adjust << QStringLiteral("下移%1").arg(n);
    verticalAdjustList = makeList(this, "StaticVerticalAdjust", adjust, 60);
    verticalAdjustList->hide();
    // The list has 61 entries: index 0 is the unchanged form and index n is +n.
    QStringList heighten{QStringLiteral("原形")};
    for (int n = 1; n <= 60; ++n)
        heighten << QStringLiteral("+%1").arg(n);
    heightenList = makeList(this, "StaticHeighten", heighten, 0);
    heightenList->hide();

    // Right column, shared by both layouts; "加入计划" sits in the title line above the send buttons.
    addToPlanButton->setGeometry(m_scale.rect(7100, 0, 1600, 290));
    // These right-column spots match layoutForScroll; layoutForStatic moves the tick and
    // auto-close widgets 260 higher.
    powerOnTick->setGeometry(m_scale.rect(7100, 1520, 2200, 300));
    autoCloseBox->setGeometry(m_scale.rect(7100, 1880, 700, 300));
    autoCloseLabel->setGeometry(m_scale.rect(7850, 1880, 1400, 300));
    staticGroup->setGeometry(m_scale.rect(120, 1720, 6900, 620));
    directionGroup->setGeometry(m_scale.rect(7100, 1980, 2200, 360));

    // Only the refresh button's caption follows the tick; nothing else changes here.
    connect(powerOnTick, &QCheckBox::toggled, this, [this](bool on) {
        refreshButton->setText(on ? QStringLiteral("保存为开机") : QStringLiteral("刷新发送"));
    });
}

QString SendPanel::editorText() const
{
    // QTextEdit gives LF breaks, and they go out as CR LF, the reverse of setEditorText.
    QString text = editor->toPlainText();
    text.replace(u'\n', QStringLiteral("\r\n"));
    return text;
}

void SendPanel::setEditorText(const QString& text)
{
    QString plain = text;
    // CR LF pairs become LF so the editor shows one break for each; this step leaves a lone CR
    // untouched.
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    editor->setPlainText(plain);
}

void SendPanel::layoutForScroll()
{
    // Only the editor and send buttons get new sizes; the tick and auto-close widgets just move
    // and keep the sizes the constructor gave them.
    auto px = [&](double tw) { return m_scale.px(tw); };
    editor->setGeometry(m_scale.rect(120, 300, 6855, 1920));
    appendButton->setGeometry(m_scale.rect(7100, 300, 1600, 500));
    refreshButton->setGeometry(m_scale.rect(7100, 860, 1600, 600));
    powerOnTick->move(px(7100), px(1520));
    autoCloseBox->move(px(7100), px(1880));
    autoCloseLabel->move(px(7850), px(1880));
}

void SendPanel::layoutForStatic()
{
    auto px = [&](double tw) { return m_scale.px(tw); };
    // A shorter, narrower editor (1350 high, ending at 1650) leaves room for the static settings
    // group placed at 1720; appendButton is not moved here.
    editor->setGeometry(m_scale.rect(120, 300, 6500, 1350));
    refreshButton->setGeometry(m_scale.rect(7100, 300, 1600, 900));
    powerOnTick->move(px(7100), px(1260));
    autoCloseBox->move(px(7100), px(1620));
    autoCloseLabel->move(px(7850), px(1620));
}

StaticTextLook SendPanel::look() const
{
    // Reads only the visible static settings, with the position parsed to a number, or 0 when it
    // does not parse.
    StaticTextLook l;
    l.spacing = spacingList->currentIndex();
    l.offset = offsetList->currentIndex();
    l.position = BoxNumber(positionBox->text()).value_or(0);
    l.brightness = brightnessList->currentIndex();
    l.background = backgroundList->currentIndex();
    return l;
}

StaticTextParams SendPanel::params() const
{
    // Reads every field, the hidden ones included, with the dot and position boxes kept as raw
    // text.
    StaticTextParams p;
    p.horizontal = horizontalChoice->isChecked();
    p.fontIndex = fontList->currentIndex();
    p.brightness = brightnessList->currentIndex();
    p.dotBox = dotBox->text();
    p.spacing = spacingList->currentIndex();
    p.offset = offsetList->currentIndex();
    p.position = positionBox->text();
    p.verticalAdjust = verticalAdjustList->currentIndex();
    p.heighten = heightenList->currentIndex();
    p.background = backgroundList->currentIndex();
    p.bold = boldTick->isChecked();
    return p;
}

void SendPanel::applyParams(const StaticTextParamsReadBack& p)
{
    // Direction, font, vertical adjust and heighten are not part of the read-back, so they keep
    // their current choices.
    brightnessList->setCurrentIndex(p.brightness);
    dotBox->setText(p.dotBox);
    spacingList->setCurrentIndex(p.spacing);
    offsetList->setCurrentIndex(p.offset);
    positionBox->setText(p.position);
    backgroundList->setCurrentIndex(p.background);
    boldTick->setChecked(p.bold);
}

StaticTextSettings SendPanel::settings() const
{
    // Reads the same five settings as look(), but keeps the position as raw text, in the brace
    // order of StaticTextSettings.
    return {spacingList->currentIndex(), offsetList->currentIndex(), positionBox->text(),
            brightnessList->currentIndex(), backgroundList->currentIndex()};
}

void SendPanel::applySettings(const StaticTextSettingsRead& s)
{
    // Only the values present in the read are applied: a read holding only spacing 4 moves the
    // spacing list and leaves the other four alone.
    if (s.spacing)
        spacingList->setCurrentIndex(*s.spacing);
    if (s.offset)
        offsetList->setCurrentIndex(*s.offset);
    if (s.position)
        positionBox->setText(*s.position);
    if (s.brightness)
        brightnessList->setCurrentIndex(*s.brightness);
    if (s.background)
        backgroundList->setCurrentIndex(*s.background);
}
