/*
 * Edits one plan item in a dialog. build makes every widget once from the plan's lines and groups,
 * fill loads the item into them, and kindChosen shows the page, day controls and target fields
 * that suit the chosen kinds. item() reads the widgets back into a copy of the item given, so
 * fields the dialog does not show are kept, and problem() checks that copy. accept refuses to
 * close while problem() returns text and shows the text in red instead. Both kind combo boxes are
 * read by casting their index to the enum, so their entries must keep the enum order.
 */
#include "app/plan/itemdialog.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/plan/plantexts.h"

namespace {

// The kinds in the order of Trigger::Kind and PlanTarget::Kind.
const char* const kTriggerKinds[] = {"按 GO（F9）", "每天定时", "循环", "随前项"};
const char* const kTargetKinds[] = {"全部字幕机", "线路上的一个地址", "组"};
// Checkbox d stands for bit d of Trigger::weekdays, so bit 0 belongs to the first name here and
// bit 6 to the last.
const char* const kDayNames[7] = {"一", "二", "三", "四", "五", "六", "日"};
// The address spin box stops at this value, which still fits the quint8 that item() casts the
// address to.
constexpr int kAllLineAddress = 255;

// Time fields show seconds, so an At time or a repetition span is kept to the second; the object
// name lets the field be found by name.
QTimeEdit* timeBox(QWidget* parent, const char* name)
{
    auto* t = new QTimeEdit(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    return t;
}

// QSpinBox clamps what is typed to lo..hi, so, for instance, the repetition can never be 0
// minutes.
QSpinBox* numberBox(QWidget* parent, const char* name, int lo, int hi, const QString& suffix)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(lo, hi);
    s->setSuffix(suffix);
    return s;
}

// One page of the trigger kinds: a form of the rows given.
QWidget* page(QWidget* parent, std::initializer_list<std::pair<const char*, QWidget*>> rows)
{
    auto* w = new QWidget(parent);
    auto* form = new QFormLayout(w);
    form->setContentsMargins(0, 0, 0, 0);
    for (const auto& [label, field] : rows) {
        // A null label makes the field span the whole row, as the GO page's lone text does.
        if (label)
            form->addRow(QString::fromUtf8(label), field);
        else
            form->addRow(field);
    }
    return w;
}

} // namespace

// m_item is stored before build because build reads it for the effect label, and fill runs after
// build because it needs the widgets.
ItemDialog::ItemDialog(const Plan& plan, const PlanItem& item, QWidget* parent)
    : QDialog(parent)
    , m_item(item)
{
    setObjectName("PlanItemDialog");
    setWindowTitle(QStringLiteral("修改此项"));
    build(plan);
    fill(item);
}

void ItemDialog::build(const Plan& plan)
{
    m_name = new QLineEdit(this);
    m_name->setObjectName("ItemName");

    m_kind = new QComboBox(this);
    m_kind->setObjectName("TriggerKind");
    for (const char* k : kTriggerKinds)
        m_kind->addItem(QString::fromUtf8(k));
    m_at = timeBox(this, "TriggerAt");
    m_every = numberBox(this, "TriggerEvery", 1, 24 * 60, QStringLiteral(" 分钟"));
    m_from = timeBox(this, "TriggerFrom");
    m_to = timeBox(this, "TriggerTo");
    m_after = numberBox(this, "TriggerAfter", 0, 24 * 3600, QStringLiteral(" 秒"));
    // Pages are added in the order of kTriggerKinds, so kindChosen can give the stack the combo
    // box's own index.
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(page(this, {{nullptr, new QLabel(QStringLiteral("运行中按 GO 或 F9 时发送"), this)}}));
    m_pages->addWidget(page(this, {{"时间", m_at}}));
    auto* span = new QWidget(this);
    auto* spanRow = new QHBoxLayout(span);
    spanRow->setContentsMargins(0, 0, 0, 0);
    spanRow->addWidget(m_from);
    spanRow->addWidget(new QLabel(QStringLiteral("至"), this));
    spanRow->addWidget(m_to);
    m_pages->addWidget(page(this, {{"每隔", m_every}, {"从", span}}));
    m_pages->addWidget(page(this, {{"前项发送后", m_after}}));

    // The days of a time of day and of a repetition: weekdays, or dates that replace them.
    auto* days = new QGroupBox(QStringLiteral("日期"), this);
    // Kept as a plain widget so kindChosen can enable or disable the whole day group at once.
    m_days = days;
    m_onWeekdays = new QRadioButton(QStringLiteral("每周"), days);
    m_onWeekdays->setObjectName("TriggerOnWeekdays");
    m_onDates = new QRadioButton(QStringLiteral("只在这些日期"), days);
    m_onDates->setObjectName("TriggerOnDates");
    m_dates = new QLineEdit(days);
    m_dates->setObjectName("TriggerDates");
    m_dates->setPlaceholderText(QStringLiteral("2026-12-24, 2026-12-31"));
    auto* weekRow = new QHBoxLayout;
    weekRow->addWidget(m_onWeekdays);
    // The checkboxes are named TriggerDay1 to TriggerDay7, one higher than their bit.
    for (int d = 0; d < 7; ++d) {
        m_weekday[d] = new QCheckBox(QString::fromUtf8(kDayNames[d]), days);
        m_weekday[d]->setObjectName(QStringLiteral("TriggerDay%1").arg(d + 1));
        weekRow->addWidget(m_weekday[d]);
    }
    weekRow->addStretch(1);
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(m_onDates);
    dateRow->addWidget(m_dates, 1);
    auto* daysColumn = new QVBoxLayout(days);
    daysColumn->addLayout(weekRow);
    daysColumn->addLayout(dateRow);

    m_targetKind = new QComboBox(this);
    m_targetKind->setObjectName("TargetKind");
    for (const char* k : kTargetKinds)
        m_targetKind->addItem(QString::fromUtf8(k));
    m_line = new QComboBox(this);
    m_line->setObjectName("TargetLine");
    // With no lines the combo box stays empty, item() then gives an empty line name, and problem()
    // reports it.
    for (const PlanLine& line : plan.lines)
        m_line->addItem(line.name);
    m_address = numberBox(this, "TargetAddress", 0, kAllLineAddress, QString());
    m_group = new QComboBox(this);
    m_group->setObjectName("TargetGroup");
    for (const PlanGroup& group : plan.groups)
        m_group->addItem(group.name);
    auto* target = new QWidget(this);
    auto* targetRow = new QHBoxLayout(target);
    targetRow->setContentsMargins(0, 0, 0, 0);
    targetRow->addWidget(m_targetKind);
    targetRow->addWidget(m_line, 1);
    m_addressLabel = new QLabel(QStringLiteral("地址"), this);
    targetRow->addWidget(m_addressLabel);
    targetRow->addWidget(m_address);
    targetRow->addWidget(m_group, 1);

    m_problem = new QLabel(this);
    m_problem->setObjectName("ItemProblem");
    m_problem->setWordWrap(true);
    // Only the label's text colour is changed; the rest of its palette is kept.
    QPalette red = m_problem->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    m_problem->setPalette(red);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName("ItemDialogOk");
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));

    // What the item does to the machines is fixed by the editor that made it; the dialog only says it.
    const plantexts::ItemEffect effect = plantexts::effect(m_item);
    auto* effectLabel =
        new QLabel(plantexts::operation(m_item.op) + QStringLiteral("：") + plantexts::effectCell(effect), this);
    effectLabel->setObjectName("ItemEffect");
    effectLabel->setWordWrap(true);
    // The warning is repeated as a tooltip only when the item overwrites something, matching the
    // extra row added below.
    if (effect.overwrites)
        effectLabel->setToolTip(effect.warning);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("名称"), m_name);
    form->addRow(QStringLiteral("对字幕机"), effectLabel);
    if (effect.overwrites) {
        auto* warning = new QLabel(effect.warning, this);
        warning->setObjectName("ItemEffectWarning");
        warning->setWordWrap(true);
        // An empty label puts the warning under the effect, in the field column.
        form->addRow(QString(), warning);
    }
    form->addRow(QStringLiteral("触发"), m_kind);
    form->addRow(QString(), m_pages);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(days);
    auto* targetForm = new QFormLayout;
    targetForm->addRow(QStringLiteral("目标"), target);
    layout->addLayout(targetForm);
    layout->addWidget(m_problem);
    layout->addStretch(1);
    layout->addWidget(buttons);

    // accepted goes to the accept override, which validates before closing.
    connect(buttons, &QDialogButtonBox::accepted, this, &ItemDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ItemDialog::reject);
    // All four signals lead to kindChosen, which also clears the problem text, so any change of
    // kind hides an old message.
    connect(m_kind, &QComboBox::currentIndexChanged, this, &ItemDialog::kindChosen);
    connect(m_targetKind, &QComboBox::currentIndexChanged, this, &ItemDialog::kindChosen);
    connect(m_onWeekdays, &QRadioButton::toggled, this, &ItemDialog::kindChosen);
    connect(m_onDates, &QRadioButton::toggled, this, &ItemDialog::kindChosen);
}

void ItemDialog::fill(const PlanItem& item)
{
    const Trigger& t = item.trigger;
    m_name->setText(item.name);
    // Fields of the other kinds start from sensible values, should the operator switch to them.
    m_at->setTime(t.kind == Trigger::Kind::At ? t.at : QTime(9, 0));
    m_every->setValue(t.kind == Trigger::Kind::Every ? t.everyMinutes : 30);
    m_from->setTime(t.kind == Trigger::Kind::Every ? t.from : QTime(9, 0));
    m_to->setTime(t.kind == Trigger::Kind::Every ? t.to : QTime(18, 0));
    m_after->setValue(t.kind == Trigger::Kind::After ? t.afterSeconds : 10);
    // A weekday box is checked when its bit is set, even for a kind that does not use days, so
    // switching kinds later shows the stored days.
    for (int d = 0; d < 7; ++d)
        m_weekday[d]->setChecked(t.weekdays & (1u << d));
    QStringList dates;
    for (const QDate& date : t.dates)
        dates << date.toString(Qt::ISODate);
    m_dates->setText(dates.join(QStringLiteral(", ")));
    (t.dates.isEmpty() ? m_onWeekdays : m_onDates)->setChecked(true);
    // This may fire kindChosen through the signal, but not when the index is already 0, hence the
    // explicit call at the end.
    m_kind->setCurrentIndex(int(t.kind));

    const PlanTarget& target = item.target;
    m_targetKind->setCurrentIndex(int(target.kind));
    if (target.kind == PlanTarget::Kind::Address)
        m_line->setCurrentIndex(std::max(0, m_line->findText(target.line)));
    // Targets that are not an address still start the spin box at 1.
    m_address->setValue(target.kind == PlanTarget::Kind::Address ? target.address : 1);
    if (target.kind == PlanTarget::Kind::Group)
        m_group->setCurrentIndex(std::max(0, m_group->findText(target.group)));
    // Brings the visible page and enabled fields in line with what was just filled, whether or not
    // a signal already did.
    kindChosen();
}

void ItemDialog::kindChosen()
{
    const auto kind = Trigger::Kind(m_kind->currentIndex());
    // The page index is the combo index, relying on the pages being added in kind order.
    m_pages->setCurrentIndex(m_kind->currentIndex());
    // Only At and Every use days; the group is greyed out for GO and After.
    m_days->setEnabled(kind == Trigger::Kind::At || kind == Trigger::Kind::Every);
    // Both radio buttons call here on a switch, so this runs twice; the second call sees the final
    // state.
    for (QCheckBox* box : m_weekday)
        box->setEnabled(m_onWeekdays->isChecked());
    m_dates->setEnabled(m_onDates->isChecked());
    const auto target = PlanTarget::Kind(m_targetKind->currentIndex());
    m_line->setVisible(target == PlanTarget::Kind::Address);
    m_address->setVisible(target == PlanTarget::Kind::Address);
    m_addressLabel->setVisible(target == PlanTarget::Kind::Address);
    m_group->setVisible(target == PlanTarget::Kind::Group);
    m_problem->clear();
}

// Splits the text, parses each part as an ISO date and returns them sorted with duplicates
// dropped; for example, a later date written before an earlier one, with the earlier written
// twice, gives two dates in rising order.
QList<QDate> ItemDialog::dates() const
{
    QList<QDate> out;
    // Separators include whitespace and both ASCII and full-width commas and semicolons, plus the
    // enumeration comma; the static regex is compiled once.
    static const QRegularExpression separators(QStringLiteral("[\\s,，、;；]+"));
    for (const QString& part : m_dates->text().split(separators, Qt::SkipEmptyParts)) {
        const QDate date = QDate::fromString(part, Qt::ISODate);
        // A single unreadable part empties the whole result, which problem() then reports as badly
        // written dates.
        if (!date.isValid())
            return {};
        if (!out.contains(date))
            out << date;
    }
    std::sort(out.begin(), out.end());
    return out;
}

PlanItem ItemDialog::item() const
{
    // Starting from the item given keeps its operation and any field the dialog does not edit.
    PlanItem item = m_item;
    item.name = m_name->text().trimmed();
    // The Trigger is made fresh, so only the fields of the chosen kind carry the entered values;
    // the rest keep Trigger's defaults.
    Trigger t;
    t.kind = Trigger::Kind(m_kind->currentIndex());
    switch (t.kind) {
    case Trigger::Kind::Cue: break;
    case Trigger::Kind::At: t.at = m_at->time(); break;
    case Trigger::Kind::Every:
        t.everyMinutes = m_every->value();
        t.from = m_from->time();
        t.to = m_to->time();
        break;
    case Trigger::Kind::After: t.afterSeconds = m_after->value(); break;
    }
    // Dates and weekdays are exclusive: with the date mode, weekdays stay at Trigger's default,
    // and with the weekday mode, dates stay empty.
    if (t.kind == Trigger::Kind::At || t.kind == Trigger::Kind::Every) {
        if (m_onDates->isChecked()) {
            t.dates = dates();
        } else {
            // Reset before the bits are ORed in, so the result holds only the checked days.
            t.weekdays = 0;
            for (int d = 0; d < 7; ++d)
                if (m_weekday[d]->isChecked())
                    t.weekdays |= quint8(1u << d);
        }
    }
    item.trigger = t;

    PlanTarget target;
    target.kind = PlanTarget::Kind(m_targetKind->currentIndex());
    if (target.kind == PlanTarget::Kind::Address) {
        target.line = m_line->currentText();
        // The spin box range 0 to 255 keeps this cast from wrapping.
        target.address = quint8(m_address->value());
    } else if (target.kind == PlanTarget::Kind::Group) {
        target.group = m_group->currentText();
    }
    item.target = target;
    return item;
}

QString ItemDialog::problem() const
{
    // Checks the item that accept would keep; the checks run in order and only the first problem
    // is returned.
    const PlanItem i = item();
    const Trigger& t = i.trigger;
    if (i.name.isEmpty())
        return QStringLiteral("请填写名称");
    // Equal start and end times pass; only an end before the start is refused.
    if (t.kind == Trigger::Kind::Every && t.to < t.from)
        return QStringLiteral("循环的结束时间不能早于开始时间");
    if (t.kind == Trigger::Kind::At || t.kind == Trigger::Kind::Every) {
        // Empty dates mean either no text or one unreadable part, both given the same message.
        if (m_onDates->isChecked() && t.dates.isEmpty())
            return QStringLiteral("日期应写成 2026-12-24 的样子，几个日期用逗号隔开");
        if (!m_onDates->isChecked() && t.weekdays == 0)
            return QStringLiteral("请至少选择一天");
    }
    // An empty line name is what an empty line combo box gives.
    if (i.target.kind == PlanTarget::Kind::Address && i.target.line.isEmpty())
        return QStringLiteral("计划中还没有线路");
    if (i.target.kind == PlanTarget::Kind::Group && i.target.group.isEmpty())
        return QStringLiteral("计划中还没有组");
    return {};
}

void ItemDialog::accept()
{
    // On a problem the dialog stays open and the message shows in red.
    if (const QString why = problem(); !why.isEmpty()) {
        m_problem->setText(why);
        return;
    }
    QDialog::accept();
}
