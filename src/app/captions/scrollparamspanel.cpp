/*
 * Builds the scroll settings group: nine lists and two number boxes in a grid with a label over
 * each, plus a save tick and the set and back buttons. values reads the fields into a
 * ScrollParameters, with the lists as their current indices and the boxes as numbers. setStored
 * writes values back into the lists and, when asked, the position box.
 */
#include "app/captions/scrollparamspanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/common/twipsscale.h"
#include "app/common/widgetmakers.h"
#include "captions/captionlists.h"
#include "captions/fieldchecks.h"

namespace {

// The order must follow the fields array in the constructor, because label i is placed over
// fields[i].
const char* const kLabels[11] = {"滚动次数",       "滚动垂直位置",         "字符亮度",        "背景条效果",
                                 "背景条上部高度", "背景条下部高度",       "滚动速度",        "水平偏移",
                                 "视频选择",       "无视频输入自动切换为", "循环间歇时间(秒)"};

} // namespace

ScrollParamsPanel::ScrollParamsPanel(const TwipsScale& scale, QWidget* parent)
    : QGroupBox(parent)
{
    setObjectName("ScrollParamsPanel");
    setTitle(QStringLiteral("滚动参数设置"));
    countList = makeList(this, "ScrollCount", captionlists::scrollCounts());
    // Starts at 555 and keeps it through the constructor's setStored call, which passes
    // withPosition false.
    positionBox = new QLineEdit(QStringLiteral("555"), this);
    positionBox->setObjectName("ScrollPosition");
    brightnessList = makeList(this, "ScrollBrightness", captionlists::scrollBrightness());
    barList = makeList(this, "ScrollBar", captionlists::backgrounds());
    aboveList = makeList(this, "ScrollBarAbove", captionlists::numbers(0, 45));
    belowList = makeList(this, "ScrollBarBelow", captionlists::numbers(0, 45));
    speedList = makeList(this, "ScrollSpeed", captionlists::scrollSpeeds());
    offsetList = makeList(this, "ScrollOffset", captionlists::scrollOffsets());
    videoList = makeList(this, "ScrollVideo", captionlists::videoSources());
    fallbackList = makeList(this, "ScrollFallback", captionlists::noVideoFallbacks());
    pauseBox = new QLineEdit(QStringLiteral("30"), this);
    pauseBox->setObjectName("ScrollPause");
    saveTick = new QCheckBox(QStringLiteral("保存"), this);
    saveTick->setObjectName("ScrollSaveTick");
    // Ticked by default; setStored never changes it.
    saveTick->setChecked(true);
    setButton = new QPushButton(QStringLiteral("设置"), this);
    setButton->setObjectName("ScrollSetButton");
    backButton = new QPushButton(QStringLiteral("返回"), this);
    backButton->setObjectName("ScrollBackButton");

    QWidget* fields[11] = {countList, positionBox, brightnessList, barList,      aboveList, belowList,
                           speedList, offsetList,  videoList,      fallbackList, pauseBox};
    // Four fields to a row: field i sits at column i % 4 and row i / 4. For example, fallbackList
    // (i = 9) gets x = 120 + 2300 = 2420 and its label y = 300 + 2 × 620 = 1540, with the list 250
    // lower at 1790; the third row holds three fields.
    for (int i = 0; i < 11; ++i) {
        const int x = 120 + (i % 4) * 2300;
        const int y = 300 + (i / 4) * 620;
        // Labels start empty; writeLabels fills them after the loop.
        m_labels[i] = new QLabel(this);
        m_labels[i]->setGeometry(scale.rect(x, y, 2150, 240));
        fields[i]->setGeometry(scale.rect(x, y + 250, 2150, 300));
    }
    saveTick->setGeometry(scale.rect(7020, 1550, 700, 300));
    setButton->setGeometry(scale.rect(7020, 1840, 1050, 400));
    backButton->setGeometry(scale.rect(8150, 1840, 1050, 400));
    writeLabels();
    // The lists take the defaults of ScrollParameters, while position keeps 555 and pause keeps
    // 30.
    setStored(ScrollParameters{}, false);
}

void ScrollParamsPanel::writeLabels()
{
    for (int i = 0; i < 11; ++i)
        m_labels[i]->setText(QString::fromUtf8(kLabels[i]));
}

ScrollParameters ScrollParamsPanel::values() const
{
    ScrollParameters p;
    // These are indices, not item texts, so a change in the order of a captionlists list changes
    // what each index means.
    p.count = countList->currentIndex();
    // Text that BoxNumber cannot read gives 0.
    p.position = BoxNumber(positionBox->text()).value_or(0);
    p.brightness = brightnessList->currentIndex();
    p.background = barList->currentIndex();
    p.above = aboveList->currentIndex();
    p.below = belowList->currentIndex();
    p.speed = speedList->currentIndex();
    p.offset = offsetList->currentIndex();
    p.video = videoList->currentIndex();
    p.fallback = fallbackList->currentIndex();
    p.pause = BoxNumber(pauseBox->text()).value_or(0);
    p.save = saveTick->isChecked();
    return p;
}

void ScrollParamsPanel::setStored(const ScrollParameters& p, bool withPosition)
{
    countList->setCurrentIndex(p.count);
    if (withPosition)
        positionBox->setText(QString::number(p.position));
    brightnessList->setCurrentIndex(p.brightness);
    barList->setCurrentIndex(p.background);
    aboveList->setCurrentIndex(p.above);
    belowList->setCurrentIndex(p.below);
    speedList->setCurrentIndex(p.speed);
    offsetList->setCurrentIndex(p.offset);
    videoList->setCurrentIndex(p.video);
    fallbackList->setCurrentIndex(p.fallback);
}
