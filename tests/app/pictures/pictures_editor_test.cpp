// The picture and message editors on their own, offscreen, with a device
// runner that runs the job at once on a line to a scripted peer.
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/common/noticebox.h"
#include "app/common/twipsscale.h"
#include "app/pictures/messageeditor.h"
#include "app/pictures/picturefiledialog.h"
#include "app/pictures/pictureeditor.h"
#include "app/pictures/picturepreview.h"
#include "graphics/glyphs.h"
#include "link/timing.h"
#include "plan/plan.h"
#include "plan/planops.h"
#include "support/picturefilekinds.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

namespace {

// Each test builds its editors from services(), so they all share one AppContext whose link talks
// to the scripted peer; every chunk the link sends is recorded in writes. The fields are declared
// in the order they need: dir comes before app, which takes dir.path(), and host comes before
// notice, which uses it as parent.
class PictureEditorsGui : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shrinks the link's timings so that each exchange with the scripted peer finishes
        // quickly. TearDown puts the scale back to 1.0 so later suites see normal timing.
        timing::setScale(0.02);
        ASSERT_TRUE(dir.isValid());
        app.link.setDevice(peer.device());
        // Only outgoing bytes are kept, so writes holds exactly what the editors sent, one entry
        // for each monitor call, with nothing the peer answered.
        app.link.setMonitor([this](bool outgoing, const QByteArray& bytes) {
            if (outgoing)
                writes << bytes;
        });
    }
    void TearDown() override { timing::setScale(1.0); }

    // Runs the job at once, on this thread.
    class InlineRunner : public DeviceRunner {
    public:
        explicit InlineRunner(PictureEditorsGui& t)
            : m_t(t)
        {
        }
        using DeviceRunner::runDevice;
        // Runs the job before returning, with the fixture's link and deviceOp, then calls done and
        // reports the job as started. Because of this, writes is complete as soon as a download
        // call returns. Messages raised inside the job land in deviceOp, while messages raised by
        // the editor itself land in guiOp.
        bool runDevice(Job job, std::function<void()> done) override
        {
            job(m_t.app.link, m_t.deviceOp);
            if (done)
                done();
            return true;
        }

    private:
        PictureEditorsGui& m_t;
    };
    // Each call bundles the same fixture members, so every editor in a test shares one context,
    // the same two operators, the inline runner and the notice box.
    AreaServices services() { return AreaServices{app, guiOp, scale, runner, notice}; }
    // Every call writes to the same p.bmp, so a second call overwrites the first picture. The
    // single black pixel at (0,0) gives the preview a known pixel to check.
    QString bmp(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        img.setPixel(0, 0, qRgb(0, 0, 0));
        const QString path = dir.filePath("p.bmp");
        img.save(path);
        return path;
    }

    QTemporaryDir dir;
    ScriptedPeer peer;
    AppContext app{dir.path()};
    // Collects the messages that the editors show on the window's side.
    RecordingOperator guiOp;
    // Collects the messages raised inside device jobs run by InlineRunner.
    RecordingOperator deviceOp;
    InlineRunner runner{*this};
    TwipsScale scale;
    QWidget host;
    NoticeBox notice{&host};
    QList<QByteArray> writes;
};

TEST_F(PictureEditorsGui, PictureFileToBytes)
{
    PictureEditor editor(services());
    // Send mode 5 for this download. The countdown must still get its seconds from timeBox and not
    // from this value.
    editor.setSendModeSource([] { return 5; });
    int counted = 0;
    editor.setCountdownStarter([&](QLineEdit* box, int seconds) {
        EXPECT_EQ(box, editor.timeBox);
        counted = seconds;
    });
    editor.timeBox->setText("7");
    // An empty grey field is filled with "0" by the download, as the next check shows.
    editor.greyBox->clear();
    editor.downloadPictureFile(bmp(16, 1));
    EXPECT_EQ(editor.greyBox->text(), QStringLiteral("0"));
    // One file download makes two writes: a header first, then the picture body.
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(0).toHex(), "5a5bff880200010800963002000100"
                                    "07");
    EXPECT_EQ(writes.at(1).toHex(), "8000");
    QTest::qWait(20); // the countdown is handed back to the window's thread
    // The countdown gets the 7 typed into timeBox, and it gets it only after the event loop has
    // run.
    EXPECT_EQ(counted, 7);
    // The preview shows what went out.
    EXPECT_EQ(editor.preview->shown.width, 16);
    EXPECT_EQ(editor.preview->shown.at(0, 0), Raster::kBlack);
}

TEST_F(PictureEditorsGui, FileDialogListsTheFivePictureTypes)
{
    // Seven files, two of which match no filter: f.png and g.txt. Because b.GIF is listed, the
    // extension match ignores case.
    for (const char* name : {"a.bmp", "b.GIF", "c.jpg", "d.ico", "e.jpeg", "f.png", "g.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The dialog has no parent, so the unique_ptr is its only owner.
    const std::unique_ptr<QFileDialog> dialog(MakePictureFileDialog(nullptr, dir.path()));
    EXPECT_EQ(dialog->nameFilters(), QStringList{QStringLiteral("All files (*.bmp;*.gif;*.jpg;*.ico;*.jpeg)")});
    // The test looks for the dialog's list view by its object name "listView". The ASSERT stops
    // the test if that view is absent.
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    auto listed = [list] {
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row)
            names << list->model()->index(row, 0, list->rootIndex()).data().toString();
        names.sort();
        return names;
    };
    const QStringList pictures{"a.bmp", "b.GIF", "c.jpg", "d.ico", "e.jpeg"};
    (void)QTest::qWaitFor([&] { return listed() == pictures; }, 5000); // the folder is read in the background
    EXPECT_EQ(listed(), pictures);
}

TEST_F(PictureEditorsGui, CancelledPictureDialogStillFillsTheGreyField)
{
    PictureEditor editor(services());
    editor.greyBox->clear();
    // downloadPicture blocks in the dialog's own event loop. This timer fires inside that loop
    // every 10 ms until a modal dialog is active, then rejects it and stops itself.
    QTimer closer; // cancels the dialog once it is up
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            d->reject();
            closer.stop();
        }
    });
    closer.start(10);
    editor.downloadPicture();
    // Cancelling still fills the empty grey field with "0", but nothing is sent.
    EXPECT_EQ(editor.greyBox->text(), QStringLiteral("0"));
    EXPECT_TRUE(writes.isEmpty());
}

TEST_F(PictureEditorsGui, TextPicturePreviewIsWhatIsSent)
{
    PictureEditor editor(services());
    editor.setFontFamilies(InstalledFontFamilies());
    editor.textEditor->setPlainText(QStringLiteral("口"));
    editor.dotsBox->setText("16");
    // Clicking sends the text picture. prepareText is then called again to build the same picture
    // and compare it with what went out.
    QTest::mouseClick(editor.textButton, Qt::LeftButton);
    ASSERT_EQ(writes.size(), 2);
    const PreparedPicture p = editor.prepareText();
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(writes.at(1), p.data);
    // Byte 4 of the header must equal the raster width divided by 8.
    EXPECT_EQ(quint8(writes.at(0).at(4)), p.raster.width / 8);
    const Raster ink = InkOnly(p.raster, p.rule);
    // The preview shows only the ink of the sent raster, as InkOnly derives it from the raster and
    // its rule.
    EXPECT_EQ(editor.preview->shown.pixels, ink.pixels);
}

TEST_F(PictureEditorsGui, VerticalOptionAndSavedText)
{
    PictureEditor editor(services());
    editor.textEditor->setPlainText(QStringLiteral("AB\nCD"));
    // editorShown is called before switching, so the typed text can be restored afterwards.
    editor.editorShown();
    editor.verticalOption->click();
    // Each column of characters becomes a line, with the last typed line first: "AB" over "CD"
    // gives "CA" then "DB". editorText returns lines joined by CRLF.
    EXPECT_EQ(editor.editorText(), QStringLiteral("CA\r\nDB"));
    EXPECT_TRUE(editor.textEditor->isReadOnly());
    EXPECT_FALSE(editor.verticalOption->isEnabled());
    // A second editorShown while vertical must not overwrite the saved horizontal text with the
    // vertical one. Otherwise switching back would not give "AB\r\nCD".
    editor.editorShown(); // brought up again while vertical: the typed text stays saved
    editor.horizontalOption->click();
    EXPECT_EQ(editor.editorText(), QStringLiteral("AB\r\nCD"));
    EXPECT_FALSE(editor.textEditor->isReadOnly());
}

TEST_F(PictureEditorsGui, FieldChecksResetTheBox)
{
    PictureEditor editor(services());
    editor.dotsBox->setText("abc");
    // A value that is not a number puts the box back to 32.
    EXPECT_EQ(editor.dotsBox->text(), QStringLiteral("32"));
    editor.greyBox->setText("-");
    // A lone "-" raises no message; exactly two messages are expected in all. The value 700 is
    // refused and the box is emptied.
    editor.greyBox->setText("700");
    EXPECT_EQ(editor.greyBox->text(), QString());
    EXPECT_EQ(guiOp.messageTexts(),
              (QStringList{QStringLiteral("输入应为数字"), QStringLiteral("数值应在-650～650之间")}));
}

TEST_F(PictureEditorsGui, SettingsAndTextSurviveARestart)
{
    {
        PictureEditor editor(services());
        editor.setFontFamilies({"B", "A"});
        editor.fontList->setCurrentIndex(1);
        editor.offsetBox->setText("12");
        editor.textEditor->setPlainText("x\ny");
        ASSERT_TRUE(editor.saveSettings());
        ASSERT_TRUE(editor.saveText());
    }
    PictureEditor again(services());
    // The font list must be filled before loadSettings, or index 1 could not be restored.
    again.setFontFamilies({"B", "A"});
    again.restoreText();
    again.loadSettings();
    EXPECT_EQ(again.fontList->currentIndex(), 1);
    EXPECT_EQ(again.offsetBox->text(), QStringLiteral("12"));
    EXPECT_EQ(again.editorText(), QStringLiteral("x\r\ny"));
}

TEST_F(PictureEditorsGui, MessageFromTextIsRecordedAndSummarised)
{
    MessageEditor editor(services());
    editor.setFontFamilies(InstalledFontFamilies());
    // prepareForOpening fills the editor with a default text when there is nothing to restore.
    editor.prepareForOpening();
    EXPECT_EQ(editor.editorText(), QStringLiteral("编辑滚动图文短信\r\n"));
    editor.editor->setPlainText(QStringLiteral("中\n\n"));
    // Slot index 2 is the third slot, shown in the summary as [03].
    editor.slotList->setCurrentIndex(2);
    editor.sizeList->setCurrentIndex(1);
    QTest::mouseClick(editor.textButton, Qt::LeftButton);
    // After the send, the trailing empty lines have been dropped from the editor text.
    EXPECT_EQ(editor.editorText(), QStringLiteral("中"));
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes.at(0).toHex(), "5a5bff8101010102010001");
    // The body is 128 bytes plus 7 more, for a single character in size index 1.
    EXPECT_EQ(writes.at(1).size(), 128 + 7);
    // The confirmation comes from inside the device job, so it is recorded by deviceOp and not by
    // guiOp.
    EXPECT_EQ(deviceOp.messageTexts(), QStringList{QStringLiteral("操作完成！")});
    EXPECT_TRUE(editor.slotSummary->toPlainText().contains(QStringLiteral("[03]:中")));
    // Opened again: slot 1, the text that went out.
    editor.prepareForOpening();
    // Reopening moves back to the first slot but keeps the text that was sent.
    EXPECT_EQ(editor.slotList->currentIndex(), 0);
    EXPECT_EQ(editor.editorText(), QStringLiteral("中"));
}

TEST_F(PictureEditorsGui, MessagePictureRefusedByHeight)
{
    MessageEditor editor(services());
    // Size index 1 limits the picture height to 32 pixels, as the refusal message states. The
    // 40-pixel picture is refused from inside the job, so the message goes to deviceOp and nothing
    // is written.
    editor.sizeList->setCurrentIndex(1);
    editor.downloadPictureFile(bmp(10, 40));
    EXPECT_TRUE(writes.isEmpty());
    EXPECT_EQ(deviceOp.messageTexts(),
              QStringList{QStringLiteral("选择小号字符时图片的高度不能大于32像素，当前图片高度为40像素")});
}

// The window's picture downloads (static picture, logo, message) with every
// kind of file: a refused one is named to the operator and sends nothing.
TEST_F(PictureEditorsGui, EveryKindOfPictureFileIsLoadedOrRefused)
{
    for (const PictureFileKind& kind : makePictureFileKinds(dir.path())) {
        for (const int mode : {4, 6, 0}) { // temporary, logo; 0: the message editor
            // The message counts are taken before each round, so only the messages raised in this
            // round are examined.
            const qsizetype toldGui = guiOp.messageTexts().size();
            const qsizetype toldDevice = deviceOp.messageTexts().size();
            writes.clear();
            if (mode == 0) {
                MessageEditor editor(services());
                editor.downloadPictureFile(kind.path);
            } else {
                PictureEditor editor(services());
                editor.setSendModeSource([mode] { return mode; });
                editor.downloadPictureFile(kind.path);
            }
            EXPECT_EQ(writes.isEmpty(), !kind.loads) << kind.label << " / " << mode;
            if (!kind.loads) {
                // A refusal may come from either side, before the job or inside it. Exactly one
                // message is allowed across both operators.
                const QStringList told = guiOp.messageTexts().mid(toldGui) + deviceOp.messageTexts().mid(toldDevice);
                ASSERT_EQ(told.size(), 1) << kind.label << " / " << mode;
                EXPECT_TRUE(told.first().startsWith(QStringLiteral("无法识别这个图片文件：")) ||
                            told.first().startsWith(QStringLiteral("无法读取文件：")))
                    << kind.label << " / " << mode << ": " << told.first().toStdString();
            }
        }
    }
}

// "加入计划" in both editors: the item, kept in a plan file and read back,
// writes on the line exactly what the editor's own send writes.
struct PlanCase {
    const char* label;
    bool message;  // the message editor, else the picture editor
    bool fromFile; // the file entry of the menu, else the text entry
    // Only used when message is false. The message editor has no send mode.
    int sendMode;  // the picture editor's send mode
    std::function<void(PictureEditor&)> picture;
    std::function<void(MessageEditor&)> messages;
    // The operation name the created plan item must carry.
    const char* op;
};

// Lets gtest print a case by its label instead of by its bytes.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.label;
}

class PlanItemsGui : public PictureEditorsGui, public ::testing::WithParamInterface<PlanCase> {
protected:
    // A picture with some ink in every row, so that its bytes show a change of field.
    QString drawing(int w, int h)
    {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::white);
        for (int y = 0; y < h; ++y)
            img.setPixel((y * 7) % w, y, qRgb(0, 0, 0));
        const QString path = dir.filePath(QStringLiteral("d%1x%2.bmp").arg(w).arg(h));
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Runs what a plan file would hold of the item on the same line, the same machine.
    QList<QByteArray> planWrites(const PlanItem& item)
    {
        // The item is written to JSON and parsed back, so it is checked as a plan file would store
        // it, on a single line named "L".
        Plan plan;
        plan.lines << PlanLine{QStringLiteral("L"), QStringLiteral("COM1"), 115200};
        plan.items << item;
        const PlanLoad load = ParsePlan(PlanToJson(plan));
        EXPECT_TRUE(load.plan) << load.errors.join('|').toStdString();
        if (!load.plan)
            return {};
        // writes is cleared only after parsing, so it holds nothing but the item's own run. An
        // empty list is returned if parsing fails.
        writes.clear();
        EXPECT_TRUE(RunPlanItem(app.link, deviceOp, app.folder, load.plan->items.first(), addressing, {}));
        return writes;
    }
    // Both editors read this through setAddressingSource, and RunPlanItem receives it as well, so
    // the editor's send and the plan run address the device the same way.
    AddressingInput addressing{AddressingMode::Specified, QStringLiteral("7"), {}};
};

TEST_P(PlanItemsGui, TheItemWritesWhatTheEditorsSendWrites)
{
    const PlanCase& c = GetParam();
    const QString file = drawing(64, 24);
    std::optional<PlanItem> item;
    QList<QByteArray> sent;
    if (c.message) {
        MessageEditor editor(services());
        editor.setFontFamilies(InstalledFontFamilies());
        editor.setAddressingSource([this] { return addressing; });
        editor.prepareForOpening();
        editor.editor->setPlainText(QStringLiteral("今日影片 ABC\n十点开映\n"));
        if (c.messages)
            c.messages(editor);
        QSignalSpy added(&editor, &MessageEditor::addToPlanRequested);
        if (c.fromFile) {
            // The file item is built before the send, from the same file and the same settings.
            item = editor.filePlanItem(file);
            editor.downloadPictureFile(file);
        } else {
            // The plan action emits addToPlanRequested with the PlanItem as its first argument.
            // The spy captures it before the button sends the same text.
            editor.findChild<QAction*>("messageTextPlanAction")->trigger();
            ASSERT_EQ(added.size(), 1);
            item = added.first().first().value<PlanItem>();
            QTest::mouseClick(editor.textButton, Qt::LeftButton);
        }
        sent = writes;
    } else {
        PictureEditor editor(services());
        editor.setFontFamilies(InstalledFontFamilies());
        editor.setSendModeSource([&c] { return c.sendMode; });
        editor.setAddressingSource([this] { return addressing; });
        editor.textEditor->setPlainText(QStringLiteral("今日影片\nABC"));
        editor.editorShown();
        if (c.picture)
            c.picture(editor);
        QSignalSpy added(&editor, &PictureEditor::addToPlanRequested);
        if (c.fromFile) {
            item = editor.filePlanItem(file);
            editor.downloadPictureFile(file);
        } else {
            editor.findChild<QAction*>("pictureTextPlanAction")->trigger();
            ASSERT_EQ(added.size(), 1);
            item = added.first().first().value<PlanItem>();
            QTest::mouseClick(editor.textButton, Qt::LeftButton);
        }
        sent = writes;
    }
    ASSERT_TRUE(item) << c.label;
    ASSERT_EQ(sent.size(), 2) << c.label;
    EXPECT_EQ(item->op, c.op);
    EXPECT_EQ(item->trigger.kind, Trigger::Kind::Cue);
    // An empty string from CheckItemParams means the stored parameters pass its checks.
    EXPECT_EQ(CheckItemParams(item->op, item->params), QString());
    EXPECT_FALSE(item->name.isEmpty());
    const QList<QByteArray> fromPlan = planWrites(*item);
    ASSERT_EQ(fromPlan.size(), sent.size()) << c.label;
    // Writes are compared in hex so that a mismatch prints readable bytes.
    for (int i = 0; i < sent.size(); ++i)
        EXPECT_EQ(fromPlan.at(i).toHex(), sent.at(i).toHex()) << c.label << " write " << i;
}

// Cases are named case0 to case6 by index, because the labels hold spaces and commas, which gtest
// does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(
    Editors, PlanItemsGui,
    ::testing::Values(
        PlanCase{"text, temporary", false, false, 4, {}, {}, "picture-text"},
        PlanCase{"vertical text, logo, every field changed",
                 false,
                 false,
                 6,
                 [](PictureEditor& e) {
                     e.dotsBox->setText("24");
                     e.spacingList->setCurrentIndex(2);
                     e.shiftList->setCurrentIndex(70);
                     e.extraList->setCurrentIndex(3);
                     e.boldBox->setChecked(false);
                     e.offsetBox->setText("20");
                     e.positionBox->setText("200");
                     e.brightnessList->setCurrentIndex(3);
                     e.backgroundList->setCurrentIndex(5);
                     e.timeBox->setText("9");
                     e.verticalOption->click();
                 },
                 {},
                 "picture-text"},
        PlanCase{"file, power-on, grey",
                 false,
                 true,
                 5,
                 [](PictureEditor& e) {
                     e.greyBox->setText("-30");
                     e.positionBox->setText("90");
                 },
                 {},
                 "picture"},
        PlanCase{
            "file, temporary, empty grey", false, true, 4, [](PictureEditor& e) { e.greyBox->clear(); }, {}, "picture"},
        PlanCase{"message text, large, slot 3",
                 true,
                 false,
                 0,
                 {},
                 [](MessageEditor& e) {
                     e.slotList->setCurrentIndex(2);
                     e.zoomList->setCurrentIndex(22);
                     e.shiftList->setCurrentIndex(18);
                     e.boldBox->setChecked(true);
                     e.showBox->setChecked(false);
                 },
                 "message"},
        PlanCase{"message text, small",
                 true,
                 false,
                 0,
                 {},
                 [](MessageEditor& e) { e.sizeList->setCurrentIndex(1); },
                 "message"},
        PlanCase{"message file, slot 30",
                 true,
                 true,
                 0,
                 {},
                 [](MessageEditor& e) { e.slotList->setCurrentIndex(29); },
                 "message-picture"}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return "case" + std::to_string(info.index); });

// Content a send would refuse gives no item, and the operator reads the refusal the send gives.
TEST_F(PictureEditorsGui, PlanItemsAreRefusedAsTheSendsAre)
{
    const struct {
        const char* label;
        std::function<void(PictureEditor&)> picture; // else the message editor
        std::function<void(MessageEditor&)> messages;
        bool fromFile;
    } cases[] = {
        {"picture without text", [](PictureEditor& e) { e.textEditor->clear(); }, {}, false},
        {"picture offset out of range", [](PictureEditor& e) { e.offsetBox->setText("300"); }, {}, false},
        {"picture file too tall", [](PictureEditor&) {}, {}, true},
        {"message file too tall", {}, [](MessageEditor& e) { e.sizeList->setCurrentIndex(1); }, true},
        {"message text too long",
         {},
         [](MessageEditor& e) { e.editor->setPlainText(QString(120, QChar(0x4E2D))); },
         false},
    };
    // A 600-pixel-tall picture, refused by both editors in the file cases.
    const QString tall = bmp(16, 600);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Gathers title, text and icon from both operators, then clears them. Each call therefore
        // returns only what was said since the previous call; the first call drops leftovers.
        auto told = [this] {
            QStringList out;
            for (const auto& m : guiOp.messages() + deviceOp.messages())
                out << m.title + "|" + m.text + "|" + QString::number(int(m.icon));
            guiOp.clear();
            deviceOp.clear();
            return out;
        };
        told();
        writes.clear();
        if (c.picture) {
            PictureEditor editor(services());
            editor.setFontFamilies(InstalledFontFamilies());
            c.picture(editor);
            QSignalSpy added(&editor, &PictureEditor::addToPlanRequested);
            if (c.fromFile) {
                // Building the item must fail, and its messages are then compared with those of a
                // real download of the same file.
                EXPECT_FALSE(editor.filePlanItem(tall));
                const QStringList refusal = told();
                editor.downloadPictureFile(tall);
                // The send must give exactly the refusal that building the item gave. In the file
                // cases the number of messages is not fixed.
                EXPECT_EQ(refusal, told());
            } else {
                editor.findChild<QAction*>("pictureTextPlanAction")->trigger();
                const QStringList refusal = told();
                editor.downloadTextPicture();
                EXPECT_EQ(refusal, told());
                // For text, the refusal is exactly one message.
                ASSERT_EQ(refusal.size(), 1);
            }
            EXPECT_TRUE(added.isEmpty());
        } else {
            MessageEditor editor(services());
            editor.setFontFamilies(InstalledFontFamilies());
            c.messages(editor);
            QSignalSpy added(&editor, &MessageEditor::addToPlanRequested);
            if (c.fromFile) {
                EXPECT_FALSE(editor.filePlanItem(tall));
                const QStringList refusal = told();
                editor.downloadPictureFile(tall);
                EXPECT_EQ(refusal, told());
            } else {
                editor.findChild<QAction*>("messageTextPlanAction")->trigger();
                const QStringList refusal = told();
                editor.downloadTextMessage();
                EXPECT_EQ(refusal, told());
                ASSERT_EQ(refusal.size(), 1);
            }
            EXPECT_TRUE(added.isEmpty());
        }
        // A refused item or send writes nothing on the line.
        EXPECT_TRUE(writes.isEmpty());
    }
}

} // namespace
