/*
 * Form2 is one dialog that plays several roles in turn: the startup wait screen, plain and sized
 * text reports (help among them), the write-address controls and the factory-reset controls. The
 * constructor builds every role's widgets once and hides them. Each show or open method records
 * the role, hides what other roles showed, restores the design state where needed, and shows the
 * dialog. The role buttons only emit signals with the entered values; the receiver does the device
 * work, and the BusyGate holds the buttons while an action runs. Hiding the dialog in any way
 * hides the role controls and emits closed().
 */
#include "app/common/form2.h"

#include <algorithm>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextEdit>
#include <QVBoxLayout>

#include "app/common/busystate.h"
#include "app/common/helpwindow.h"
#include "app/common/placement.h"
#include "link/baudrates.h"

namespace {

// The index into baudrates::kRates that the factory-reset list shows each time it opens.
constexpr int kResetPresetRate = 2; // "4800"

// With kResetPresetRate this gives " 4800BPS"; the leading space separates it from the list beside
// it.
QString rateLabel(int index)
{
    return QStringLiteral(" ") + QString::number(baudrates::rate(index)) + QStringLiteral("BPS");
}

} // namespace

Form2::Form2(BusyGate& busy, QWidget* parent)
    : QDialog(parent)
{
    setObjectName("Form2");
    auto* layout = new QVBoxLayout(this);
    m_welcome = new QLabel(QStringLiteral("欢迎使用多功能字幕机"), this);
    m_welcome->setObjectName("Label1");
    QFont big = m_welcome->font();
    big.setPointSize(18);
    big.setBold(true);
    m_welcome->setFont(big);
    m_welcome->setAlignment(Qt::AlignCenter);
    m_wait = new QLabel(QStringLiteral("正在加载设置，请稍候。。。"), this);
    m_wait->setObjectName("Label2");
    m_wait->setAlignment(Qt::AlignCenter);
    m_text = new QTextEdit(this);
    m_text->setObjectName("RichTextBox1");
    m_text->setReadOnly(true);
    layout->addWidget(m_welcome);
    layout->addWidget(m_wait);
    layout->addWidget(m_text);
    // Kept so releaseTextBoxSize() can give the margins back after showSizedText() replaced them.
    m_margins = layout->contentsMargins();

    buildWriteAddressRole(busy);
    buildFactoryResetRole(busy);
    buildHelpLinks();
    layout->addWidget(m_addressRole);
    layout->addWidget(m_resetRole);
    layout->addWidget(m_helpLinks);
    // Role controls stay hidden until their role is opened.
    m_addressRole->hide();
    m_resetRole->hide();
    m_helpLinks->hide();
}

void Form2::buildHelpLinks()
{
    m_helpLinks = new QWidget(this);
    m_helpLinks->setObjectName("HelpLinks");
    auto* row = new QHBoxLayout(m_helpLinks);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("其它帮助："), m_helpLinks));
    int n = 0;
    for (const HelpTopic& topic : GeneralHelpTopics()) {
        auto* link = new QPushButton(topic.title, m_helpLinks);
        // n is incremented before use, so the names run HelpLink1, HelpLink2, and so on.
        link->setObjectName(QStringLiteral("HelpLink%1").arg(++n));
        link->setFlat(true);
        link->setCursor(Qt::PointingHandCursor);
        // topic is captured by value, so each button keeps its own file and title after the loop
        // ends.
        connect(link, &QPushButton::clicked, this, [this, topic] { emit helpTopicPicked(topic.file, topic.title); });
        row->addWidget(link);
    }
    row->addStretch(1);
}

void Form2::buildWriteAddressRole(BusyGate& busy)
{
    m_addressRole = new QWidget(this);
    m_addressRole->setObjectName("WriteAddressRole");
    auto* addressRow = new QHBoxLayout(m_addressRole);
    auto* addressLabel = new QLabel(QStringLiteral("输入十进制0-254地址码："), m_addressRole);
    addressLabel->setObjectName("AddressPrompt");
    m_addressBox = new QLineEdit(QStringLiteral("0"), m_addressRole);
    m_addressBox->setObjectName("AddressBox");
    m_writeButton = new QPushButton(QStringLiteral("写入地址"), m_addressRole);
    m_writeButton->setObjectName("WriteAddressButton");
    m_writeButton->setDefault(true);
    addressRow->addWidget(addressLabel);
    addressRow->addWidget(m_addressBox);
    addressRow->addWidget(m_writeButton);
    connect(m_writeButton, &QPushButton::clicked, this, [this] { emit writeAddressPressed(m_addressBox->text()); });
    // Enter goes through the gate: when idle it clicks the button, which emits
    // writeAddressPressed; during an action it shows the busy hint instead.
    connect(m_addressBox, &QLineEdit::returnPressed, this, [this, &busy] { busy.press(m_writeButton); });
    busy.add({m_writeButton});
}

void Form2::buildFactoryResetRole(BusyGate& busy)
{
    m_resetRole = new QGroupBox(QStringLiteral("请选择恢复出厂选项"), this);
    m_resetRole->setObjectName("ResetOptions");
    auto* resetColumn = new QVBoxLayout(m_resetRole);
    m_deleteCheck = new QCheckBox(QStringLiteral("删除所有连接设备的开机字幕"), m_resetRole);
    m_deleteCheck->setObjectName("DeletePowerOnCheck");
    m_rateCheck = new QCheckBox(QStringLiteral("修改所有连接设备的通信波特率为："), m_resetRole);
    m_rateCheck->setObjectName("RateCheck");
    m_resetBaudList = new QComboBox(m_resetRole);
    m_resetBaudList->setObjectName("ResetBaudList");
    // Items follow kRates order, so a list index is the same index rateLabel() and
    // FactoryResetInput::rateIndex use.
    for (int rate : baudrates::kRates)
        m_resetBaudList->addItem(QString::number(rate));
    m_resetRateLabel = new QLabel(QStringLiteral("115200BPS"), m_resetRole);
    m_resetRateLabel->setObjectName("ResetRateLabel");
    auto* rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rateCheck);
    rateRow->addWidget(m_resetBaudList);
    rateRow->addWidget(m_resetRateLabel);
    auto* exitButton = new QPushButton(QStringLiteral("退出"), m_resetRole);
    exitButton->setObjectName("ResetExitButton");
    auto* okButton = new QPushButton(QStringLiteral("确定"), m_resetRole);
    okButton->setObjectName("ResetOkButton");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(exitButton);
    buttons->addWidget(okButton);
    resetColumn->addWidget(m_deleteCheck);
    resetColumn->addLayout(rateRow);
    resetColumn->addLayout(buttons);
    // The rate list is usable only while the rate option is ticked.
    connect(m_rateCheck, &QCheckBox::toggled, m_resetBaudList, &QWidget::setEnabled);
    connect(m_resetBaudList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            [this](int index) { m_resetRateLabel->setText(rateLabel(index)); });
    // close() hides the dialog, so hideEvent() then hides this role and emits closed().
    connect(exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(okButton, &QPushButton::clicked, this, [this] {
        FactoryResetInput in;
        in.deletePowerOn = m_deleteCheck->isChecked();
        in.changeRate = m_rateCheck->isChecked();
        // The index is sent even when the rate option is unticked; changeRate tells the receiver
        // whether to use it.
        in.rateIndex = m_resetBaudList->currentIndex();
        emit factoryResetPressed(in);
    });
    // Only "确定" starts a device action; "退出" stays usable during one.
    busy.add({okButton});
}

void Form2::releaseTextBoxSize()
{
    // Undoes showSizedText(): setFixedSize() pinned both the minimum and the maximum, and the
    // margins were replaced.
    m_text->setMinimumSize(0, 0);
    m_text->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    layout()->setContentsMargins(m_margins);
}

void Form2::showStartup()
{
    m_role = Form2Role::Startup;
    releaseTextBoxSize();
    setWindowTitle(QString());
    m_welcome->show();
    m_wait->show();
    m_text->hide();
    // The startup window has a fixed size of its own; the hidden text box does not affect it.
    resize(420, 160);
    m_addressRole->hide();
    m_resetRole->hide();
    m_helpLinks->hide();
    show();
}

void Form2::clearContent()
{
    // A role with controls of its own lays them out with the form's usual margins.
    releaseTextBoxSize();
    m_welcome->hide();
    m_wait->hide();
    m_text->hide();
    m_addressRole->hide();
    m_resetRole->hide();
    m_helpLinks->hide();
}

void Form2::showOwnControls(QWidget* controls, Form2Role role, const QString& title)
{
    m_role = role;
    clearContent();
    controls->show();
    setWindowTitle(title);
    // Fits the dialog to the shown role controls, whatever size the previous role left.
    adjustSize();
    show();
    raise();
}

void Form2::openWriteAddress()
{
    // Each opening starts from the design state, as a freshly loaded form would.
    m_addressBox->setText(QStringLiteral("0"));
    showOwnControls(m_addressRole, Form2Role::WriteAddress, QStringLiteral("修改设备地址"));
    m_addressBox->setFocus();
    m_addressBox->selectAll();
}

void Form2::openFactoryReset()
{
    m_deleteCheck->setChecked(false);
    m_rateCheck->setChecked(false);
    m_resetBaudList->setEnabled(false);
    // The label is set directly as well: if the list already stood at the preset, setCurrentIndex
    // emits no currentIndexChanged and the label would keep an older rate.
    m_resetBaudList->setCurrentIndex(kResetPresetRate);
    m_resetRateLabel->setText(rateLabel(kResetPresetRate));
    showOwnControls(m_resetRole, Form2Role::FactoryReset, QStringLiteral("恢复出厂"));
}

void Form2::showText(const QString& title, const QString& text)
{
    m_role = Form2Role::Report;
    releaseTextBoxSize();
    setWindowTitle(title);
    m_welcome->hide();
    m_wait->hide();
    // Works on a copy, because text is const; CR LF pairs become single line breaks in the box.
    m_text->setPlainText(QString(text).replace("\r\n", "\n"));
    m_text->show();
    m_addressRole->hide();
    m_resetRole->hide();
    m_helpLinks->hide();
    show();
    raise();
}

void Form2::showSizedText(Form2Role role, const QString& title, const QString& text, const QSize& window,
                          const QSize& textBox)
{
    showText(title, text);
    // showText() set Report; the caller's role replaces it.
    m_role = role;
    // The box sits in the middle of the window with the room that is left around it.
    const int side = std::max(0, (window.width() - textBox.width()) / 2);
    int edge = std::max(0, (window.height() - textBox.height()) / 2);
    if (role == Form2Role::Help) {
        // The row of general help pages takes its room from the margins above
        // and below the text, so the window and its text box keep their sizes.
        m_helpLinks->show();
        const int row = m_helpLinks->sizeHint().height() + layout()->spacing();
        // Continuing the example, a row needing 30 pixels gives edge = (100 − 30) / 2 = 35, so the
        // top and bottom margins together lose exactly the row's height.
        edge = std::max(0, (2 * edge - row) / 2);
    }
    layout()->setContentsMargins(side, edge, side, edge);
    // Wholly on the screen, beside the main window as the line monitor is;
    // the text box shrinks only where the screen is smaller than the report.
    QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
    const QScreen* shownOn = main ? main->screen() : screen();
    // Without a screen there is nothing to fit against, so the requested sizes are used as given
    // and the position is left alone.
    if (!shownOn) {
        m_text->setFixedSize(textBox);
        resize(window);
        return;
    }
    const QRect mainFrame = main ? main->frameGeometry() : QRect();
    const QRect mainInner = main ? main->geometry() : QRect();
    // The main window's frame thickness on each side, from the difference between its frame and
    // client geometry.
    const QMargins deco = main
                              ? QMargins(mainInner.left() - mainFrame.left(), mainInner.top() - mainFrame.top(),
                                         mainFrame.right() - mainInner.right(), mainFrame.bottom() - mainInner.bottom())
                              : QMargins();
    // PlaceReport's result is applied as a fixed text box size, a client size, and a frame
    // position.
    const ReportPlace place = PlaceReport(mainFrame, shownOn->availableGeometry(), window, textBox, deco);
    m_text->setFixedSize(place.textBox);
    resize(place.client);
    move(place.frame.topLeft());
}

void Form2::closeEvent(QCloseEvent* event)
{
    // Closing needs nothing of its own; the role cleanup happens in hideEvent(), which every way
    // of closing passes through.
    QDialog::closeEvent(event);
}

void Form2::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Closing the form ends a role with controls of its own too.
    m_addressRole->hide();
    m_resetRole->hide();
    // closed() is emitted on every hide, whichever role was shown.
    emit closed();
}
