/*
 * Drives the plan window of the real main window through its buttons, actions and dialogs, and
 * checks the plan, the plan file, the history and the bytes on the scripted line. Items come from
 * the editor and the picture editors, GO sends them, and ItemDialog edits their trigger and
 * target; each result is checked by saving and opening the plan again. PlanClockGui writes a day's
 * plan with a timed, a repeated and a cued item, and its tests hand the window a shared atomic
 * clock through setClock before opening it, then move that clock. The history view is checked for
 * filtering, CSV export, and for leaving no reader running when it is deleted mid-load.
 */
#include <atomic>
#include <functional>
#include <memory>

#include <QElapsedTimer>
#include <QThread>

#include <QDateEdit>
#include <QDateTime>
#include <QAction>
#include <QJsonArray>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>

#include "app/plan/historyview.h"
#include "app/plan/itemdialog.h"
#include "app/plan/itemscreen.h"
#include "app/plan/plantexts.h"
#include "app/plan/planwindow.h"
#include "plan/history.h"
#include "plan/planops.h"
#include "sim/machine.h"
#include "sim/screen.h"
#include "plan/plan_fixture.h"

namespace {

// The refused add and the accepted add run in one test, so the first item must come from the
// second click alone.
TEST_F(PlanGui, AddAsItemTakesWhatTheEditorHoldsAndTheWindowTarget)
{
    start();
    // An empty editor is refused as its send would be; no item, no window.
    editor()->clear();
    find<QPushButton>("AddToPlanButton")->click();
    // One notice in the main window and no PlanWindow child show that the refused add made no plan
    // window.
    EXPECT_EQ(shown().size(), 1);
    EXPECT_EQ(window->findChild<PlanWindow*>("PlanWindow"), nullptr);

    // The choice here is why the item below has op "static" and small true.
    pick("Combo8", 3); // static, small
    editor()->setPlainText("今日影片\n十点");
    // Index 7 here comes back as the item's "spacing" of 7, and the position box's 300 as
    // "position".
    find<QComboBox>("Combo4")->setCurrentIndex(7);
    find<QLineEdit>("StaticPositionBox")->setText("300");
    find<QRadioButton>("Option2_1")->click(); // the specified address
    // The address typed after choosing the specified-address option becomes target.address 5 on
    // the plan's only line.
    find<QLineEdit>("Text1")->setText("5");
    find<QPushButton>("AddToPlanButton")->click();

    ASSERT_EQ(plan().plan().items.size(), 1);
    EXPECT_TRUE(plan().isVisible());
    const PlanItem item = plan().plan().items.first();
    EXPECT_EQ(item.op, "static");
    // The item's name is the first line of the editor text, while "text" keeps both lines.
    EXPECT_EQ(item.name, "今日影片");
    EXPECT_EQ(item.params.value("text").toString(), "今日影片\n十点");
    EXPECT_TRUE(item.params.value("small").toBool());
    EXPECT_EQ(item.params.value("spacing").toInt(), 7);
    EXPECT_EQ(item.params.value("position").toInt(), 300);
    // An empty string from CheckItemParams means the params pass the plan's own check.
    EXPECT_EQ(CheckItemParams(item.op, item.params), QString());
    EXPECT_EQ(item.trigger.kind, Trigger::Kind::Cue);
    // The plan had no line: it gets the window's own port, and the item its address there.
    ASSERT_EQ(plan().plan().lines.size(), 1);
    EXPECT_EQ(plan().plan().lines.first().port, "COM1");
    EXPECT_EQ(item.target.kind, PlanTarget::Kind::Address);
    EXPECT_EQ(item.target.line, plan().plan().lines.first().name);
    EXPECT_EQ(item.target.address, 5);
    // The table holds one row per plan item.
    EXPECT_EQ(items()->rowCount(), 1);

    // Saved and opened again, the item is the same.
    ASSERT_TRUE(plan().saveFile(path("savefiles/new.json")));
    // Opening the file just saved must give back equal params and the same port, so nothing is
    // lost in the JSON round trip.
    ASSERT_TRUE(plan().openFile(path("savefiles/new.json")));
    ASSERT_EQ(plan().plan().items.size(), 1);
    EXPECT_EQ(plan().plan().items.first().params, item.params);
    EXPECT_EQ(plan().plan().lines.first().port, "COM1");
}

// The picture editors' "加入计划" takes the send panel's way: into the plan window, at the window's target.
TEST_F(PlanGui, ThePictureEditorsAddTheirContentAtTheWindowTarget)
{
    start();
    // Both picture editors are checked at one address, 9, so a wrong target from either would show
    // in the loop below.
    find<QRadioButton>("Option2_1")->click(); // the specified address
    find<QLineEdit>("Text1")->setText("9");
    pick("Combo8", 4); // 静止临时图文
    find<QTextEdit>("PictureText")->setPlainText("台标\n二行");
    find<QAction>("pictureTextPlanAction")->trigger();
    ASSERT_EQ(plan().plan().items.size(), 1) << messages().join('\n').toStdString();
    EXPECT_TRUE(plan().isVisible());
    // The message editor is on another panel, which must be shown before its text box and action
    // are used.
    click("PanelPictureMessagesButton");
    find<QTextEdit>("messageText")->setPlainText("短信");
    find<QAction>("messageTextPlanAction")->trigger();
    ASSERT_EQ(plan().plan().items.size(), 2) << messages().join('\n').toStdString();

    const QStringList ops{"picture-text", "message"};
    const QStringList names{"台标", "短信"};
    for (int i = 0; i < 2; ++i) {
        const PlanItem& item = plan().plan().items.at(i);
        EXPECT_EQ(item.op, ops[i]);
        EXPECT_EQ(item.name, names[i]);
        EXPECT_EQ(item.target.kind, PlanTarget::Kind::Address);
        EXPECT_EQ(item.target.address, 9);
        EXPECT_EQ(item.target.line, plan().plan().lines.first().name);
    }
    // The picture-text item takes "temporary" as its mode from the static temporary choice made
    // above.
    EXPECT_EQ(plan().plan().items.first().params.value("mode").toString(), "temporary");
    EXPECT_EQ(items()->rowCount(), 2);
    EXPECT_TRUE(shown().isEmpty()) << messages().join('\n').toStdString();
}

// The window's own send and the plan's GO of the same text must put identical bytes on the line
// and each leave a history record with its own source.
TEST_F(PlanGui, GoSendsTheItemByteForByteAsTheWindowDoesAndBothAreKept)
{
    start();
    editor()->setPlainText("欢迎光临 ABC");
    find<QLineEdit>("Text18")->setText("0");
    click("SendButton0");
    const QList<HistoryRecord> windowRecords = waitForRecords("window", 1);
    ASSERT_EQ(windowRecords.size(), 1);
    // Record bytes equal fromWindow.size() / 2, so line() gives two characters per byte sent.
    const QByteArray fromWindow = line(int(windowRecords.first().bytes));
    ASSERT_FALSE(fromWindow.isEmpty());
    EXPECT_EQ(windowRecords.first().result, "written");
    EXPECT_EQ(windowRecords.first().item, "滚动字幕");
    EXPECT_EQ(windowRecords.first().target, "all");
    EXPECT_EQ(windowRecords.first().line, "COM1");
    EXPECT_EQ(windowRecords.first().bytes, fromWindow.size() / 2);

    // Clearing the peer here means the line read after GO holds only the plan's frames.
    peer.clearReceived();
    find<QPushButton>("AddToPlanButton")->click();
    ASSERT_EQ(plan().plan().items.size(), 1);
    auto* go = plan().findChild<QPushButton*>("PlanGoButton");
    // GO stays disabled until the plan is running.
    EXPECT_FALSE(go->isEnabled()); // nothing runs yet
    plan().findChild<QPushButton*>("PlanRunButton")->click();
    ASSERT_TRUE(plan().running());
    // The only item is a cue, so row 0 is the next one GO will send.
    EXPECT_EQ(plan().nextCueRow(), 0);
    ASSERT_TRUE(go->isEnabled());
    go->click();

    const QList<HistoryRecord> planRecords = waitForRecords("plan", 1);
    ASSERT_EQ(planRecords.size(), 1);
    EXPECT_EQ(planRecords.first().result, "written") << planRecords.first().detail.toStdString();
    EXPECT_EQ(line(int(planRecords.first().bytes)), fromWindow);
    EXPECT_EQ(planRecords.first().bytes, fromWindow.size() / 2);
    // The line's state names the send.
    EXPECT_TRUE(waitUntil([&] { return plan().lineStateText("本机串口").contains("已发送"); }));

    // The spy exists before stopPlan so that a planStopped emitted later is not missed; running()
    // is already false while the signal is still to come.
    QSignalSpy stopped(&plan(), &PlanWindow::planStopped);
    plan().stopPlan();
    EXPECT_FALSE(plan().running());
    EXPECT_TRUE(stopped.wait(20000));
}

// A plan with a timed, a repeated and a cued item, on a clock the test moves.
class PlanClockGui : public PlanGui {
protected:
    // Each test opens day.json itself, after start() and after giving the window the test's clock.
    void SetUp() override
    {
        PlanGui::SetUp();
        const QByteArray json = R"({"version": 1,
            "lines": [{"name": "一号厅总线", "port": "COM1"}],
            "items": [
              {"name": "开场", "op": "scroll", "params": {"text": "AB"}, "target": "all", "trigger": {"at": "09:00"}},
              {"name": "提示", "op": "static", "params": {"text": "C"}, "target": "all", "trigger": {"every": 30, "from": "10:00", "to": "12:00"}},
              {"name": "谢幕", "op": "scroll", "params": {"text": "D"}, "target": "all", "trigger": "cue"}]})";
        writeFile("savefiles/day.json", json);
    }
    // The window's clock function copies this shared_ptr, so the counter outlives any copy it
    // holds; the value is atomic because the plan may read it away from the test's thread.
    std::shared_ptr<std::atomic<qint64>> clock =
        std::make_shared<std::atomic<qint64>>(QDateTime(QDate(2026, 12, 17), QTime(8, 59, 30)).toMSecsSinceEpoch());
};

TEST_F(PlanClockGui, TheTableAndCountdownFollowTheClockAndATimedItemFires)
{
    start();
    plan().setClock([c = clock] { return c->load(); });
    ASSERT_TRUE(plan().openFile(path("savefiles/day.json")));
    ASSERT_EQ(items()->rowCount(), 3);
    // From 08:59:30, the "at 09:00" item is next at 09:00 today, and the every-30 item starting at
    // 10:00 is next at 10:00.
    EXPECT_EQ(items()->item(0, kNextColumn)->text(), "12-17 09:00:00");
    EXPECT_EQ(items()->item(1, kNextColumn)->text(), "12-17 10:00:00");
    EXPECT_EQ(items()->item(2, kNextColumn)->text(), "下一个 GO");
    // From 08:59:30 to 09:00:00 is 30 s, shown as 0:00:30.
    EXPECT_EQ(plan().countdownText(clock->load()), "下一定时项 “开场” 12-17 09:00:00，还有 0:00:30");

    plan().startPlan();
    // The runner has looked at the clock once (it starts from 08:59:30) before the clock moves.
    ASSERT_TRUE(waitUntil([&] { return plan().lineStateText("一号厅总线").contains("空闲"); }));
    *clock += 31 * 1000; // 09:00:01
    const QList<HistoryRecord> sent = waitForRecords("plan", 1);
    EXPECT_EQ(sent.first().item, "开场");
    EXPECT_EQ(sent.first().result, "written") << sent.first().detail.toStdString();
    // The timed item's frames on the line are fixed bytes, so any change in the encoding of "AB"
    // fails here.
    EXPECT_EQ(line(int(sent.first().bytes)), QByteArray("5A5BFF220000000004A3C1A3C2"));
    // Once 开场 has fired, the countdown moves on to the next timed item, 提示 at 10:00.
    EXPECT_TRUE(
        waitUntil([&] { return plan().countdownText(clock->load()).startsWith("下一定时项 “提示” 12-17 10:00:00"); }));
    QSignalSpy stopped(&plan(), &PlanWindow::planStopped);
    plan().stopPlan();
    EXPECT_TRUE(stopped.wait(20000));
}

// The trigger and target of an item changed in the window: the table's next time follows at once,
// and the plan saved and opened again holds the same.
TEST_F(PlanClockGui, AnItemsTriggerAndTargetAreEditedAndSavedWithThePlan)
{
    // The day's plan with a second line and a group on both.
    QByteArray json = fileBytes("savefiles/day.json");
    // A second line and a group across both lines give the target combos a second line and a group
    // to choose.
    json.replace(R"("lines": [{"name": "一号厅总线", "port": "COM1"}],)",
                 R"("lines": [{"name": "一号厅总线", "port": "COM1"}, {"name": "分店", "port": "COM2"}],
                    "groups": [{"name": "全场", "members": [{"line": "一号厅总线", "address": 3},
                                                            {"line": "分店", "address": 4}]}],)");
    writeFile("savefiles/day.json", json);
    start();
    plan().setClock([c = clock] { return c->load(); });
    ASSERT_TRUE(plan().openFile(path("savefiles/day.json")));
    ASSERT_EQ(plan().plan().groups.size(), 1);
    // The dialog of a row, as a double-click or "修改此项…" opens it.
    auto openDialog = [&](int row) -> ItemDialog* {
        // Delivering deferred deletes first removes the previous dialog, so findChild returns the
        // new one and not the one just closed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        items()->selectRow(row);
        plan().findChild<QPushButton*>("PlanEditButton")->click();
        auto* d = plan().findChild<ItemDialog*>("PlanItemDialog");
        EXPECT_NE(d, nullptr);
        if (d) {
            EXPECT_TRUE(d->isVisible());
        }
        return d;
    };
    // Switches the trigger to weekdays and checks exactly the listed days; std::count gives 1 or 0
    // for each box.
    auto days = [](ItemDialog* d, std::initializer_list<int> on) {
        d->findChild<QRadioButton*>("TriggerOnWeekdays")->click();
        for (int day = 1; day <= 7; ++day)
            d->findChild<QCheckBox*>(QString("TriggerDay%1").arg(day))
                ->setChecked(std::count(on.begin(), on.end(), day));
    };
    const struct {
        const char* label;
        int row;
        std::function<void(ItemDialog*)> edit;
        const char* next; // the "下次" column on the test's clock (Thursday 2026-12-17 08:59:30)
    } cases[] = {
        {"GO becomes Friday 20:15 at one address", 2,
         [&](ItemDialog* d) {
             d->findChild<QComboBox*>("TriggerKind")->setCurrentIndex(1);
             d->findChild<QTimeEdit*>("TriggerAt")->setTime(QTime(20, 15));
             days(d, {5});
             d->findChild<QComboBox*>("TargetKind")->setCurrentIndex(1);
             d->findChild<QComboBox*>("TargetLine")->setCurrentIndex(1);
             d->findChild<QSpinBox*>("TargetAddress")->setValue(12);
         },
         "12-18 20:15:00"},
        {"a time of day on two dates", 0,
         [](ItemDialog* d) {
             d->findChild<QTimeEdit*>("TriggerAt")->setTime(QTime(9, 30, 5));
             d->findChild<QRadioButton*>("TriggerOnDates")->click();
             d->findChild<QLineEdit*>("TriggerDates")->setText("2026-12-24，2026-12-20");
         },
         "12-20 09:30:05"},
        {"a repetition at weekends, to a group", 1,
         [&](ItemDialog* d) {
             d->findChild<QSpinBox*>("TriggerEvery")->setValue(15);
             d->findChild<QTimeEdit*>("TriggerFrom")->setTime(QTime(7, 0));
             d->findChild<QTimeEdit*>("TriggerTo")->setTime(QTime(8, 0));
             days(d, {6, 7});
             d->findChild<QComboBox*>("TargetKind")->setCurrentIndex(2);
         },
         "12-19 07:00:00"},
        {"a delay after the item before", 1,
         [](ItemDialog* d) {
             // A delay after the previous item has no clock time of its own, so the next column
             // reads "随前项".
             d->findChild<QComboBox*>("TriggerKind")->setCurrentIndex(3);
             d->findChild<QSpinBox*>("TriggerAfter")->setValue(45);
         },
         "随前项"},
        {"a timed item becomes a cue, renamed", 0,
         [](ItemDialog* d) {
             d->findChild<QComboBox*>("TriggerKind")->setCurrentIndex(0);
             d->findChild<QLineEdit*>("ItemName")->setText("开场白");
         },
         "下一个 GO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ItemDialog* d = openDialog(c.row);
        ASSERT_NE(d, nullptr);
        c.edit(d);
        // The dialog's item is taken before OK, so the plan can be compared with a copy that
        // differs only in this row.
        const PlanItem wanted = d->item();
        d->findChild<QPushButton*>("ItemDialogOk")->click();
        EXPECT_FALSE(d->isVisible());
        const PlanItem& item = plan().plan().items.at(c.row);
        EXPECT_EQ(PlanToJson(plan().plan()), [&] {
            Plan p = plan().plan();
            p.items[c.row] = wanted;
            return PlanToJson(p);
        }());
        EXPECT_EQ(items()->item(c.row, kNextColumn)->text(), QString::fromUtf8(c.next));
        EXPECT_EQ(items()->item(c.row, kTriggerColumn)->text(), plantexts::trigger(item.trigger));
    }
    const Plan edited = plan().plan();
    EXPECT_EQ(edited.items.at(0).name, "开场白");
    EXPECT_EQ(edited.items.at(2).target.line, "分店");
    EXPECT_EQ(edited.items.at(2).target.address, 12);
    // Friday is day 5 in the dialog and bit 4 in the weekday mask, so the mask is 1 << 4.
    EXPECT_EQ(edited.items.at(2).trigger.weekdays, 1 << 4);

    ASSERT_TRUE(plan().saveFile(path("savefiles/edited.json")));
    // Opening another file first means reopening edited.json really loads it again.
    ASSERT_TRUE(plan().openFile(path("savefiles/day.json")));
    ASSERT_TRUE(plan().openFile(path("savefiles/edited.json")));
    EXPECT_EQ(PlanToJson(plan().plan()), PlanToJson(edited));
    EXPECT_EQ(items()->item(2, kNextColumn)->text(), "12-18 20:15:00");

    // What could not run keeps the dialog open and says why; the item stays as it was.
    ItemDialog* d = openDialog(1);
    ASSERT_NE(d, nullptr);
    // Kind 2 is the repetition; its end at 11:00 is before its start at 12:00, so OK must be
    // refused.
    d->findChild<QComboBox*>("TriggerKind")->setCurrentIndex(2);
    d->findChild<QTimeEdit*>("TriggerFrom")->setTime(QTime(12, 0));
    d->findChild<QTimeEdit*>("TriggerTo")->setTime(QTime(11, 0));
    d->findChild<QPushButton*>("ItemDialogOk")->click();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->findChild<QLabel*>("ItemProblem")->text(), "循环的结束时间不能早于开始时间");
    d->reject();
    // The refused OK and the reject leave the plan exactly as it was saved.
    EXPECT_EQ(PlanToJson(plan().plan()), PlanToJson(edited));
}

TEST_F(PlanClockGui, EveryItemGetsTheScreenItsFramesMakeOnTheSimulatedMachine)
{
    start();
    plan().setClock([c = clock] { return c->load(); });
    // The spy is in place before the file opens because the thumbnails arrive after openFile
    // returns, one signal per row.
    QSignalSpy shownSpy(&plan(), &PlanWindow::thumbnailShown);
    ASSERT_TRUE(plan().openFile(path("savefiles/day.json")));
    ASSERT_TRUE(waitUntil([&] { return shownSpy.size() >= 3; }));
    for (int row = 0; row < 3; ++row)
        EXPECT_FALSE(items()->item(row, kScreenColumn)->data(Qt::DecorationRole).value<QPixmap>().isNull()) << row;
}

// Each item's screen must differ from a fresh machine's blank render and from every other item's
// screen.
TEST(PlanItemScreen, ShowsWhatTheItemsFramesLeaveOnTheMachine)
{
    const QByteArray json = R"({"version": 1,
        "lines": [{"name": "L", "port": "COM1"}],
        "items": [
          {"name": "s", "op": "scroll", "params": {"text": "滚动"}, "target": "all", "trigger": "cue"},
          {"name": "t", "op": "static", "params": {"text": "静止", "position": 300}, "target": {"line": "L", "address": 9}, "trigger": "cue"},
          {"name": "v", "op": "video", "params": {"source": 3}, "target": "all", "trigger": "cue"}]})";
    const PlanLoad load = ParsePlan(json);
    ASSERT_TRUE(load.plan) << load.errors.join('|').toStdString();
    // The blank screen is the render of a new Machine's state, with no frames applied.
    const QImage blank = screen::render(Machine(1, 115200, 15).state());
    QList<QImage> screens;
    for (const PlanItem& item : load.plan->items) {
        screens << RenderItemScreen(*load.plan, item);
        EXPECT_NE(screens.last(), blank) << item.name.toStdString();
    }
    // Each operation leaves its own screen: the frames, not the item's name, decide it.
    for (int a = 0; a < screens.size(); ++a)
        for (int b = a + 1; b < screens.size(); ++b)
            EXPECT_NE(screens[a], screens[b]) << a << " " << b;
}

TEST_F(PlanGui, HistoryViewFiltersAndExportsCsv)
{
    // Four records written straight to the history, one second apart ending 1 s before now, give
    // the view a known content.
    History h(History::folderFor(folder.saveDir()));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const struct {
        const char* source;
        const char* item;
        const char* result;
        const char* detail;
    } rows[] = {{"plan", "开场", "written", ""},
                {"window", "滚动字幕", "written", ""},
                {"plan", "提示", "failed", "端口不存在, 再试"},
                {"captionctl", "scroll", "written", ""}};
    for (int i = 0; i < 4; ++i) {
        HistoryRecord r;
        r.time = now - (4 - i) * 1000;
        r.source = rows[i].source;
        r.item = QString::fromUtf8(rows[i].item);
        r.line = "COM1";
        r.target = "all";
        r.result = rows[i].result;
        r.detail = QString::fromUtf8(rows[i].detail);
        ASSERT_TRUE(h.append(r));
    }
    start();
    plan().findChild<QPushButton*>("PlanHistoryButton")->click();
    auto* view = plan().findChild<HistoryView*>("PlanHistory");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([&] { return view->shown().size() == 4; }));

    // Source index 1 keeps only the two plan records; result index 2 then keeps only the failed
    // one.
    view->findChild<QComboBox*>("HistorySource")->setCurrentIndex(1); // plan
    EXPECT_EQ(view->shown().size(), 2);
    view->findChild<QComboBox*>("HistoryResult")->setCurrentIndex(2); // failed
    ASSERT_EQ(view->shown().size(), 1);
    EXPECT_EQ(view->findChild<QTableWidget*>("HistoryTable")->rowCount(), 1);

    ASSERT_TRUE(view->exportCsv(path("out.csv")));
    const QByteArray csv = fileBytes("out.csv");
    // Only row 2 is exported, so its time is now - (4 - 2) * 1000, which is now - 2000.
    const QString when = QDateTime::fromMSecsSinceEpoch(now - 2000).toString("yyyy-MM-dd HH:mm:ss");
    // The CSV starts with a UTF-8 BOM and uses CRLF. Source, target and result are shown in their
    // displayed words, bytes is the default 0, and the detail is quoted because it holds a comma.
    EXPECT_EQ(csv, "\xEF\xBB\xBF" + QString("写入时间,预定时间,准时情况,来源,项,线路,目标,字节,结果,说明\r\n" + when +
                                            ",,,计划,提示,COM1,全部,0,失败,\"端口不存在, 再试\"\r\n")
                                        .toUtf8());
}

// The history view goes while it still reads a year of records: the reading
// stops at its next record and is waited for, and nothing is left reading.
TEST_F(PlanGui, HistoryViewThatGoesWhileALargeHistoryLoadsLeavesNoReaderBehind)
{
    // 20000 records, one minute apart, all go into the one file fileFor(now) gives, so a single
    // load must read them all.
    constexpr int kRecords = 20000;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QByteArray lines;
    HistoryRecord r;
    r.source = "plan";
    r.item = "提示";
    r.line = "一号厅总线";
    r.target = "all";
    r.result = "written";
    r.bytes = 40;
    for (int i = 0; i < kRecords; ++i) {
        r.time = now - qint64(kRecords - i) * 60 * 1000;
        lines += r.toJsonLine();
    }
    const QString historyDir = History::folderFor(folder.saveDir());
    ASSERT_TRUE(QDir().mkpath(historyDir));
    ASSERT_TRUE(writeFileBytes(History(historyDir).fileFor(now), lines));
    start();

    // Static because a QtMessageHandler cannot be a capturing lambda; it is cleared because a
    // static keeps its value from earlier runs.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            // Only warnings and worse are kept, apart from the plugin notice that begins with that
            // text.
            if (type != QtDebugMsg && type != QtInfoMsg && !text.startsWith("This plugin does not support"))
                warnings << text;
        });
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        plan().findChild<QPushButton*>("PlanHistoryButton")->click();
        auto* view = plan().findChild<HistoryView*>("PlanHistory");
        ASSERT_NE(view, nullptr);
        if (round == 1)
            view->reload(); // a second load while the first reads: the first stops too
        // Deleting the view mid-load must not return until its reader has stopped, so
        // loadsRunning() is already 0 on the next line.
        delete view;
        EXPECT_EQ(HistoryView::loadsRunning(), 0);
    }
    // A view that is left to load shows every record.
    plan().findChild<QPushButton*>("PlanHistoryButton")->click();
    auto* view = plan().findChild<HistoryView*>("PlanHistory");
    // Moving the since date far back keeps the date filter from hiding any of the records.
    view->findChild<QDateEdit*>("HistorySince")->setDate(QDate(2000, 1, 1));
    EXPECT_TRUE(waitUntil([&] { return view->shown().size() == kRecords; }));
    // The previous handler is restored before the check, so the remaining output of the test goes
    // back to the usual handler.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

} // namespace
