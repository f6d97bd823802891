// The plan window keeps the operator's work and does what it shows: edits
// reach the plan file at once, a close asks before it stops a running plan or
// loses unsaved items, GO sends the item marked "下一个 GO" (also one added
// while the plan runs) and says so when none is left, and the table says what
// each item does to the machine.
#include <atomic>
#include <memory>

#include <QDateTime>
#include <QJsonDocument>
#include <QLabel>

#include "app/plan/itemdialog.h"
#include "app/plan/plantexts.h"
#include "plan/plan_fixture.h"

namespace {

// Three cued items around a timed one the test's clock never reaches.
const QByteArray kGoPlan = R"({"version": 1,
    "lines": [{"name": "一号厅总线", "port": "COM1"}],
    "items": [
      {"name": "甲", "op": "scroll", "params": {"text": "A"}, "target": "all", "trigger": "cue"},
      {"name": "乙", "op": "scroll", "params": {"text": "B"}, "target": "all", "trigger": {"at": "23:00"}},
      {"name": "丙", "op": "scroll", "params": {"text": "C"}, "target": "all", "trigger": "cue"},
      {"name": "丁", "op": "scroll", "params": {"text": "D"}, "target": "all", "trigger": "cue"}]})";

class PlanKeepGui : public PlanGui {
protected:
    void SetUp() override
    {
        PlanGui::SetUp();
        writeFile("savefiles/go.json", kGoPlan);
    }
    // The window on the test's clock with go.json open.
    void openGoPlan()
    {
        start();
        plan().setClock([c = clock] { return c->load(); });
        ASSERT_TRUE(plan().openFile(path("savefiles/go.json")));
    }
    void startAndSettle()
    {
        plan().startPlan();
        ASSERT_TRUE(plan().running());
        // The runner has made its lines.
        ASSERT_TRUE(waitUntil([&] { return plan().lineStateText("一号厅总线").contains("空闲"); }));
    }
    void stopAndWait()
    {
        QSignalSpy stopped(&plan(), &PlanWindow::planStopped);
        plan().stopPlan();
        EXPECT_TRUE(stopped.wait(20000));
    }
    // The name of the row the table marks "下一个 GO"; empty when none is marked.
    QString markedName()
    {
        for (int row = 0; row < items()->rowCount(); ++row)
            if (items()->item(row, kNextColumn)->text() == "下一个 GO")
                return items()->item(row, 0)->text();
        return {};
    }
    QPushButton* goButton() { return plan().findChild<QPushButton*>("PlanGoButton"); }
    // GO as the operator gives it: the button while it offers GO, else the key's way (F9 stays live).
    void pressGo()
    {
        if (goButton()->isEnabled())
            goButton()->click();
        else
            plan().go();
    }
    QStringList sentItems(int n)
    {
        QStringList names;
        for (const HistoryRecord& r : waitForRecords("plan", n)) {
            EXPECT_EQ(r.result, "written") << r.detail.toStdString();
            names << r.item;
        }
        return names;
    }
    QString statusLine() { return plan().findChild<QLabel*>("PlanStatus")->text(); }
    QLabel* runningLabel() { return find<QLabel>("PlanRunningLabel"); }

    std::shared_ptr<std::atomic<qint64>> clock =
        std::make_shared<std::atomic<qint64>>(QDateTime(QDate(2026, 12, 17), QTime(8, 0)).toMSecsSinceEpoch());
};

constexpr int kGo = -1; // a press of GO; other presses are "GO 此项" on that row

struct GoCase {
    const char* name;
    QList<int> presses;
    QStringList sent;
    const char* refusal; // the window's line after the first press that sends nothing
};

class PlanGoGui : public PlanKeepGui, public ::testing::WithParamInterface<GoCase> {};

TEST_P(PlanGoGui, GoSendsTheMarkedItemAndSaysWhenNoneIsLeft)
{
    const GoCase& c = GetParam();
    openGoPlan();
    startAndSettle();
    QStringList shownBeforeEachSend;
    bool refused = false;
    for (int press : c.presses) {
        const QString marked = press == kGo ? markedName() : plan().plan().items.at(press).name;
        if (press == kGo) {
            EXPECT_EQ(goButton()->isEnabled(), !marked.isEmpty());
        }
        if (press == kGo) {
            pressGo();
        } else {
            items()->selectRow(press);
            plan().findChild<QPushButton*>("PlanGoItemButton")->click();
        }
        if (!marked.isEmpty()) {
            shownBeforeEachSend << marked;
        } else if (!refused) {
            refused = true;
            EXPECT_EQ(statusLine(), QString::fromUtf8(c.refusal));
        }
    }
    // Every case ends with a send: a GO that sent nothing would have come before it on the line.
    const QStringList sent = sentItems(int(c.sent.size()));
    EXPECT_EQ(sent, c.sent);
    EXPECT_EQ(sent, shownBeforeEachSend);
    EXPECT_EQ(refused, c.refusal[0] != '\0');
    // Nothing shows in the main window's notice box instead, behind the plan window.
    EXPECT_TRUE(shown().isEmpty()) << messages().join('\n').toStdString();
    stopAndWait();
}

const GoCase kGoCases[] = {
    {"GoFollowsTheMarkerAndStopsAfterTheLastCue",
     {kGo, kGo, kGo, kGo, kGo, 0},
     {"甲", "丙", "丁", "甲"},
     "最后一个 GO 项已经发送，计划中没有等待 GO 的项，没有发送"},
    {"GoOnAChosenItemThenGoGoesOnAfterIt",
     {2, kGo, kGo, 0},
     {"丙", "丁", "甲"},
     "最后一个 GO 项已经发送，计划中没有等待 GO 的项，没有发送"},
    {"GoOnATimedItemSendsItNow", {1, kGo}, {"乙", "丙"}, ""},
};

INSTANTIATE_TEST_SUITE_P(Presses, PlanGoGui, ::testing::ValuesIn(kGoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An item added with "加入计划" while the plan runs is marked next once the
// plan's cues have gone, and GO sends that very item.
TEST_F(PlanKeepGui, AnItemAddedWhileThePlanRunsIsWhatGoSendsNext)
{
    openGoPlan();
    startAndSettle();
    for (int i = 0; i < 3; ++i)
        pressGo();
    EXPECT_EQ(sentItems(3), (QStringList{"甲", "丙", "丁"}));
    EXPECT_EQ(markedName(), QString());
    EXPECT_FALSE(goButton()->isEnabled());

    editor()->setPlainText("欢迎光临");
    find<QPushButton>("AddToPlanButton")->click();
    ASSERT_EQ(plan().plan().items.size(), 5);
    EXPECT_EQ(markedName(), "欢迎光临");
    ASSERT_TRUE(goButton()->isEnabled());
    peer.clearReceived();
    goButton()->click();
    const QList<HistoryRecord> records = waitForRecords("plan", 4);
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(records.last().item, "欢迎光临");
    EXPECT_EQ(records.last().result, "written") << records.last().detail.toStdString();
    // The frames on the line are the new item's: its text, as the window's own send would put it.
    const QByteArray sent = line(int(records.last().bytes));
    EXPECT_EQ(sent.size(), records.last().bytes * 2);
    EXPECT_TRUE(sent.contains(QByteArray("BBB6D3ADB9E2C1D9"))) << sent.toStdString(); // 欢迎光临 in code page 936
    // The item is in the plan file too.
    EXPECT_EQ(fileBytes("savefiles/go.json"), PlanToJson(plan().plan()));
    stopAndWait();
}

// Each edit is in the plan file as soon as it is made; the close has nothing to ask.
TEST_F(PlanKeepGui, EveryEditReachesThePlanFileAtOnce)
{
    openGoPlan();
    const struct {
        const char* name;
        std::function<void()> edit;
        QStringList items; // the plan's items afterwards, by name
    } edits[] = {
        {"修改此项 renames and retimes",
         [&] {
             items()->selectRow(0);
             plan().findChild<QPushButton*>("PlanEditButton")->click();
             auto* d = plan().findChild<ItemDialog*>("PlanItemDialog");
             ASSERT_NE(d, nullptr);
             d->findChild<QLineEdit*>("ItemName")->setText("开场");
             d->findChild<QComboBox*>("TriggerKind")->setCurrentIndex(1);
             d->findChild<QPushButton*>("ItemDialogOk")->click();
             QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
         },
         {"开场", "乙", "丙", "丁"}},
        {"加入计划 adds",
         [&] {
             editor()->setPlainText("新的一项");
             find<QPushButton>("AddToPlanButton")->click();
         },
         {"开场", "乙", "丙", "丁", "新的一项"}},
        {"上移 moves",
         [&] {
             items()->selectRow(4);
             plan().findChild<QPushButton*>("PlanUpButton")->click();
         },
         {"开场", "乙", "丙", "新的一项", "丁"}},
        {"删除此项 deletes once confirmed",
         [&] {
             items()->selectRow(1);
             recorder.answerNext(true);
             plan().findChild<QPushButton*>("PlanRemoveButton")->click();
         },
         {"开场", "丙", "新的一项", "丁"}},
        {"删除此项 answered No keeps the item",
         [&] {
             items()->selectRow(1);
             plan().findChild<QPushButton*>("PlanRemoveButton")->click();
         },
         {"开场", "丙", "新的一项", "丁"}},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        e.edit();
        QStringList names;
        for (const PlanItem& item : plan().plan().items)
            names << item.name;
        EXPECT_EQ(names, e.items);
        EXPECT_EQ(fileBytes("savefiles/go.json"), PlanToJson(plan().plan()));
        EXPECT_FALSE(plan().hasUnsavedEdits());
    }
    EXPECT_EQ(plan().plan().items.first().trigger.kind, Trigger::Kind::At);
    const QByteArray edited = PlanToJson(plan().plan());

    // "保存计划" with a bare name: the file gets ".json", and the open dialog's filter lists it.
    ASSERT_TRUE(plan().saveFile(path("savefiles/mine")));
    EXPECT_EQ(plan().fileName(), path("savefiles/mine.json"));
    EXPECT_EQ(fileBytes("savefiles/mine.json"), edited);
    EXPECT_FALSE(QFile::exists(path("savefiles/mine")));

    recorder.clear();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shown().isEmpty()) << messages().join('\n').toStdString();
    EXPECT_EQ(fileBytes("savefiles/go.json"), edited);
}

TEST(PlanFileName, GetsJsonWhenItHasNone)
{
    const struct {
        const char* chosen;
        const char* saved;
    } cases[] = {{"/p/mine", "/p/mine.json"},
                 {"/p/mine.json", "/p/mine.json"},
                 {"/p/MINE.JSON", "/p/MINE.JSON"},
                 {"/p/day.v2", "/p/day.v2.json"},
                 {"/p/计划", "/p/计划.json"}};
    for (const auto& c : cases)
        EXPECT_EQ(PlanFilePath(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.saved)) << c.chosen;
}

TEST_F(PlanKeepGui, ClosingWithARunningPlanAsksAndNoKeepsItRunning)
{
    openGoPlan();
    startAndSettle();
    // The plan window closed, the main window still says the plan runs.
    plan().close();
    EXPECT_FALSE(runningLabel()->isHidden());
    EXPECT_EQ(runningLabel()->text(), "计划运行中：go");

    recorder.clear();
    window->close(); // answered No
    ASSERT_EQ(shown().size(), 1);
    EXPECT_TRUE(shown().first().question);
    EXPECT_EQ(shown().first().text,
              "播出计划“go”正在运行，关闭程序将停止它，等待中的发送不再发出。\r\n停止计划并关闭程序吗？");
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(plan().running());
    // It still sends.
    plan().goItem(2);
    EXPECT_EQ(sentItems(1), QStringList{"丙"});

    recorder.answerNext(true);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(plan().running());
    EXPECT_TRUE(runningLabel()->isHidden());
}

TEST_F(PlanKeepGui, AQuitSignalStopsARunningPlanWithoutAsking)
{
    openGoPlan();
    startAndSettle();
    recorder.clear();
    // As SIGTERM at logout: nobody is there to answer, and a No would keep the program up.
    window->quit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, 20000)) << "the quit left the window open";
    EXPECT_TRUE(shown().isEmpty());
    EXPECT_FALSE(plan().running());
}

TEST_F(PlanKeepGui, ClosingWithUnsavedItemsAsksAndNoKeepsThem)
{
    start();
    editor()->setPlainText("还没有文件的计划");
    find<QPushButton>("AddToPlanButton")->click();
    ASSERT_EQ(plan().plan().items.size(), 1);
    EXPECT_TRUE(plan().hasUnsavedEdits());
    plan().close();

    recorder.clear();
    window->close(); // answered No
    ASSERT_EQ(shown().size(), 1);
    EXPECT_EQ(shown().first().text,
              "播出计划“（未保存的新计划）”有未保存的修改，关闭程序将丢失这些修改。\r\n仍然关闭吗？");
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(plan().isVisible()); // shown again, to be saved
    EXPECT_EQ(plan().plan().items.size(), 1);

    // Saved, nothing is left to ask about.
    ASSERT_TRUE(plan().saveFile(path("savefiles/new")));
    EXPECT_FALSE(plan().hasUnsavedEdits());
    recorder.clear();
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(shown().isEmpty()) << messages().join('\n').toStdString();
}

struct EffectCase {
    const char* op;
    const char* params;
    const char* text;
    bool overwrites;
};

TEST(PlanItemEffect, SaysWhatTheItemDoesToTheMachine)
{
    const EffectCase cases[] = {
        {"scroll", R"({"text": "a"})", "临时显示", false},
        {"scroll", R"({"text": "a", "append": true, "powerOn": true})", "临时显示（接在当前滚动字幕之后）", false},
        {"scroll", R"({"text": "a", "powerOn": true})", "写入开机滚动信息", true},
        {"static", R"({"text": "a"})", "临时显示", false},
        {"static", R"({"text": "a", "powerOn": true})", "临时显示，并写入开机画面", true},
        {"picture", R"({"file": "a.bmp"})", "临时显示", false},
        {"picture", R"({"file": "a.bmp", "mode": "power-on"})", "写入开机画面", true},
        {"picture-text", R"({"text": "a", "mode": "logo"})", "写入台标", true},
        {"message", R"({"text": "a", "slot": 7})", "图文短信第 7 条，立即显示", true},
        {"message-picture", R"({"file": "a.bmp", "show": false})", "图文短信第 1 条", true},
        {"switch", R"({"state": "restore"})", "恢复字幕", false},
        {"video", R"({"source": 3})", "切换到视频 3", false},
        {"display", R"({"function": "logo-off"})", "关闭台标/角标", false},
    };
    for (const EffectCase& c : cases) {
        PlanItem item;
        item.op = QString::fromLatin1(c.op);
        item.params = QJsonDocument::fromJson(c.params).object();
        const plantexts::ItemEffect e = plantexts::effect(item);
        SCOPED_TRACE(std::string(c.op) + " " + c.params);
        EXPECT_EQ(e.text, QString::fromUtf8(c.text));
        EXPECT_EQ(e.overwrites, c.overwrites);
        EXPECT_EQ(e.warning.isEmpty(), !c.overwrites);
        EXPECT_EQ(plantexts::effectCell(e), (c.overwrites ? QStringLiteral("⚠ ") : QString()) + e.text);
    }
}

// The table and the item's dialog carry the words and the mark, with the warning as a tooltip.
TEST_F(PlanKeepGui, TheTableAndTheDialogSayWhatAnItemWritesIntoTheMachine)
{
    writeFile("savefiles/kept.json", R"({"version": 1,
        "lines": [{"name": "一号厅总线", "port": "COM1"}],
        "items": [
          {"name": "滚动", "op": "scroll", "params": {"text": "A"}, "target": "all", "trigger": "cue"},
          {"name": "开机", "op": "static", "params": {"text": "B", "powerOn": true}, "target": "all", "trigger": "cue"},
          {"name": "短信", "op": "message", "params": {"text": "C", "slot": 5}, "target": "all", "trigger": "cue"}]})");
    start();
    ASSERT_TRUE(plan().openFile(path("savefiles/kept.json")));
    const struct {
        const char* cell;
        const char* tooltip;
    } rows[] = {{"临时显示", ""},
                {"⚠ 临时显示，并写入开机画面", "覆盖字幕机里保存的开机画面"},
                {"⚠ 图文短信第 5 条，立即显示", "覆盖字幕机里保存的第 5 条图文短信"}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(items()->item(row, kEffectColumn)->text(), QString::fromUtf8(rows[row].cell)) << row;
        EXPECT_EQ(items()->item(row, kEffectColumn)->toolTip(), QString::fromUtf8(rows[row].tooltip)) << row;
    }
    plan().editItem(2);
    auto* d = plan().findChild<ItemDialog*>("PlanItemDialog");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QLabel*>("ItemEffect")->text(), "滚动图文短信：⚠ 图文短信第 5 条，立即显示");
    EXPECT_EQ(d->findChild<QLabel*>("ItemEffectWarning")->text(), "覆盖字幕机里保存的第 5 条图文短信");
    d->reject();
}

} // namespace
