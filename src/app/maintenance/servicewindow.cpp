/*
 * A maintenance window for font library downloads, glyph replacement and restore, diagnostic and
 * caption-data reads, video tests and the product model choice. Each action reads its inputs from
 * the window, then hands a job and an optional finish lambda to the device runner. When the runner
 * refuses, the busy text is shown. A download keeps its cancel flag in m_cancel from start until
 * setDownloading(false), and its progress reaches the bar through ProgressRelay and a queued call
 * on the application object. Every machine-reaching button except cancel joins the busy set.
 */
#include "app/maintenance/servicewindow.h"

#include <memory>
#include <optional>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/common/appcontext.h"
#include "app/common/devicerunner.h"
#include "app/common/twipsscale.h"
#include "maintenance/service.h"
#include "operator/operator.h"
#include "operator/relayoperator.h"

namespace {

const QString kErrorTitle = QStringLiteral("错误");
const QString kBusyText = BusyLine::refusedText();
// QProgressBar replaces %v with the value and %m with the maximum.
const QString kBlocksFormat = QStringLiteral("%v/%m");

// Passes everything to the device thread's operator and also hands the
// progress to the window's own bar.
class ProgressRelay : public RelayOperator {
public:
    // The relay forwards each operator call to the device thread's operator. It adds only a
    // progress hook.
    ProgressRelay(Operator& inner, std::function<void(int, int)> onProgress)
        : RelayOperator(inner)
        , m_onProgress(std::move(onProgress))
    {
    }
    void progress(int done, int total, const QString& what) override
    {
        // The window's callback runs before the inner operator sees the progress.
        m_onProgress(done, total);
        RelayOperator::progress(done, total, what);
    }

private:
    std::function<void(int, int)> m_onProgress;
};

QPushButton* button(const QString& caption, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

ServiceWindow::ServiceWindow(const AreaServices& services, QWidget* parent)
    : QWidget(parent)
    , m_ctx(services.ctx)
    , m_op(services.op)
    , m_scale(services.scale)
    , m_device(services.device)
{
    setObjectName("ServiceWindow");
    setWindowTitle(QStringLiteral("维护功能"));
    auto* layout = new QVBoxLayout(this);

    // Font library.
    auto* font = new QGroupBox(QStringLiteral("下载字库"), this);
    auto* fontLayout = new QGridLayout(font);
    m_fontPath = new QLineEdit(font);
    m_fontPath->setObjectName("FontFile");
    m_fontPath->setPlaceholderText(QStringLiteral("字库文件 (*.bin)"));
    m_browse = button(QStringLiteral("选择文件"), "FontBrowse", font);
    m_fontInfo = new QLabel(font);
    m_fontInfo->setObjectName("FontInfo");
    m_fontInfo->setWordWrap(true);
    m_download = button(QStringLiteral("下载全部字库"), "FontDownload", font);
    m_download->setToolTip(QStringLiteral("通知设备准备接收，然后发送全部51块字库数据"));
    m_downloadStart = button(QStringLiteral("第1步：通知准备"), "FontDownloadStart", font);
    m_downloadStart->setToolTip(QStringLiteral("第1步：只通知设备准备接收字库"));
    m_downloadBlocks = button(QStringLiteral("第2步：发送字库"), "FontDownloadBlocks", font);
    m_downloadBlocks->setToolTip(QStringLiteral("第2步：只发送51块字库数据"));
    m_progress = new QProgressBar(font);
    m_progress->setObjectName("FontProgress");
    // The range starts at the block count, and each progress report later replaces the maximum
    // with the job's total.
    m_progress->setRange(0, fontlib::kBlockCount);
    m_progress->setValue(0);
    m_progress->setFormat(kBlocksFormat);
    m_cancelButton = button(QStringLiteral("取消"), "FontCancel", font);
    m_cancelButton->setEnabled(false);
    fontLayout->addWidget(m_fontPath, 0, 0, 1, 3);
    fontLayout->addWidget(m_browse, 0, 3);
    fontLayout->addWidget(m_fontInfo, 1, 0, 1, 4);
    fontLayout->addWidget(m_download, 2, 0);
    fontLayout->addWidget(m_downloadStart, 2, 1);
    fontLayout->addWidget(m_downloadBlocks, 2, 2);
    fontLayout->addWidget(m_progress, 3, 0, 1, 3);
    fontLayout->addWidget(m_cancelButton, 3, 3);
    layout->addWidget(font);

    // Glyphs, reads, video test.
    auto* glyph = new QGroupBox(QStringLiteral("字模"), this);
    auto* glyphLayout = new QHBoxLayout(glyph);
    m_glyphBox = new QLineEdit(DefaultGlyphCharacter(), glyph);
    m_glyphBox->setObjectName("GlyphBox");
    // The glyph box accepts a single character.
    m_glyphBox->setMaxLength(1);
    m_glyphBox->setFixedWidth(m_scale.px(600));
    auto* modify = button(QStringLiteral("修改"), "GlyphModify", glyph);
    modify->setToolTip(QStringLiteral("用 gai.txt 中的字模替换该字"));
    auto* restore = button(QStringLiteral("恢复"), "GlyphRestore", glyph);
    restore->setToolTip(QStringLiteral("用 backup_char.txt 中的字模恢复该字"));
    glyphLayout->addWidget(m_glyphBox);
    glyphLayout->addWidget(modify);
    glyphLayout->addWidget(restore);
    glyphLayout->addStretch();
    layout->addWidget(glyph);

    auto* reads = new QGroupBox(QStringLiteral("读取与测试"), this);
    auto* readsLayout = new QGridLayout(reads);
    m_diagnosticList = new QComboBox(reads);
    m_diagnosticList->setObjectName("Combo6");
    // Diagnostic selectors are listed as the numbers 0 to kDiagnosticSelectors-1.
    for (int s = 0; s < kDiagnosticSelectors; ++s)
        m_diagnosticList->addItem(QString::number(s));
    auto* diag = button(QStringLiteral("诊断读取"), "DiagnosticRead", reads);
    // This box is used only while no address source is set. setAddressSource hides it.
    m_address = new QLineEdit(QStringLiteral("0"), reads);
    m_address->setObjectName("ServiceAddress");
    m_address->setFixedWidth(m_scale.px(900));
    auto* captionData = button(QStringLiteral("读字幕信息"), "CaptionDataRead", reads);
    m_videoTestList = new QComboBox(reads);
    m_videoTestList->setObjectName("Combo28");
    m_videoTestList->addItems(VideoTestEntries());
    auto* videoTest = button(QStringLiteral("视频测试"), "VideoTest", reads);
    readsLayout->addWidget(new QLabel(QStringLiteral("选择"), reads), 0, 0);
    readsLayout->addWidget(m_diagnosticList, 0, 1);
    readsLayout->addWidget(diag, 0, 2);
    readsLayout->addWidget(new QLabel(QStringLiteral("地址"), reads), 1, 0);
    readsLayout->addWidget(m_address, 1, 1);
    readsLayout->addWidget(captionData, 1, 2);
    readsLayout->addWidget(new QLabel(QStringLiteral("画面"), reads), 2, 0);
    readsLayout->addWidget(m_videoTestList, 2, 1);
    readsLayout->addWidget(videoTest, 2, 2);
    m_result = new QPlainTextEdit(reads);
    m_result->setObjectName("ServiceResult");
    m_result->setReadOnly(true);
    readsLayout->addWidget(m_result, 3, 0, 1, 3);
    layout->addWidget(reads);

    auto* models = new QGroupBox(QStringLiteral("产品型号"), this);
    models->setObjectName("ProductModel");
    auto* modelLayout = new QHBoxLayout(models);
    m_models = new QButtonGroup(this);
    const QStringList names = ProductModelNames();
    for (int m = 0; m < names.size(); ++m) {
        auto* option = new QRadioButton(names.at(m), models);
        option->setObjectName(QStringLiteral("ProductModel%1").arg(m));
        // Each button's id is its index in ProductModelNames. productModel and chooseModel use
        // that id.
        m_models->addButton(option, m);
        modelLayout->addWidget(option);
    }
    // The design model starts checked, which assumes kDesignProductModel is a valid index.
    m_models->button(kDesignProductModel)->setChecked(true);
    layout->addWidget(models);

    // The window size is 7200 by 8400 twips, which is 480 by 560 pixels at 15 twips per pixel and
    // step 1.
    resize(m_scale.px(7200), m_scale.px(8400));

    connect(m_browse, &QPushButton::clicked, this, &ServiceWindow::chooseFontFile);
    // The step numbers passed to download are 0 for the whole library, 1 for the ready notice only
    // and 2 for the blocks only.
    connect(m_download, &QPushButton::clicked, this, [this] { download(0); });
    connect(m_downloadStart, &QPushButton::clicked, this, [this] { download(1); });
    connect(m_downloadBlocks, &QPushButton::clicked, this, [this] { download(2); });
    connect(m_cancelButton, &QPushButton::clicked, this, &ServiceWindow::cancelDownload);
    connect(modify, &QPushButton::clicked, this, [this] { replaceGlyph(false); });
    connect(restore, &QPushButton::clicked, this, [this] { replaceGlyph(true); });
    connect(diag, &QPushButton::clicked, this, &ServiceWindow::readDiagnostic);
    connect(captionData, &QPushButton::clicked, this, &ServiceWindow::readCaptionData);
    connect(videoTest, &QPushButton::clicked, this, &ServiceWindow::sendVideoTest);
    // idClicked fires only on a user click. showProductModel therefore neither saves nor emits.
    connect(m_models, &QButtonGroup::idClicked, this, &ServiceWindow::chooseModel);
    // The cancel button stays: it is how a running download is stopped.
    m_ctx.busy.add({m_download, m_downloadStart, m_downloadBlocks, modify, restore, diag, captionData, videoTest});
}

// The job keeps its own copy of the flag, so setting it here still reaches a download that
// outlives the window.
ServiceWindow::~ServiceWindow()
{
    // A download still running stops after its current block.
    if (m_cancel)
        m_cancel->store(true);
}

void ServiceWindow::setAddressSource(std::function<QString()> source)
{
    // An empty function shows the address box again.
    m_addressSource = std::move(source);
    m_address->setVisible(!m_addressSource);
}

void ServiceWindow::showProductModel(int model)
{
    // An id with no button is ignored. setChecked does not emit idClicked, so nothing is saved.
    if (QAbstractButton* b = m_models->button(model))
        b->setChecked(true);
}

int ServiceWindow::productModel() const
{
    // checkedId is -1 when no option is checked.
    return m_models->checkedId();
}

void ServiceWindow::setFontFile(const QString& path)
{
    m_fontPath->setText(path);
}

QString ServiceWindow::fontFile() const
{
    return m_fontPath->text();
}

void ServiceWindow::chooseFontFile()
{
    // The dialog opens in the program folder. Cancelling it returns an empty path, and the current
    // path is kept.
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), m_ctx.folder.programDir(), QStringLiteral("All files (*.bin)"));
    if (!path.isEmpty())
        setFontFile(path);
}

void ServiceWindow::setDownloading(bool on)
{
    m_download->setEnabled(!on);
    m_downloadStart->setEnabled(!on);
    m_downloadBlocks->setEnabled(!on);
    m_browse->setEnabled(!on);
    m_fontPath->setReadOnly(on);
    m_cancelButton->setEnabled(on);
    // Ending a download drops the cancel flag and restores the block-count format over the
    // ready-wait text.
    if (!on) {
        m_cancel.reset();
        m_progress->setFormat(kBlocksFormat);
    }
}

void ServiceWindow::download(int step)
{
    if (downloading())
        return;
    // The file is read and checked before the operator is asked to confirm. A refusal is shown
    // both in the info label and in a message box.
    const FontImage image = ReadFontImage(fontFile());
    if (!image.usable()) {
        m_fontInfo->setText(image.refusal);
        m_op.message(image.refusal, kErrorTitle, Operator::Icon::Critical);
        return;
    }
    m_fontInfo->setText(QStringLiteral("%1字节，%2块").arg(image.fileSize).arg(fontlib::kBlockCount) +
                        (image.note.isEmpty() ? QString() : QStringLiteral("。") + image.note));
    // If the operator declines, nothing starts and the window stays idle.
    if (!m_op.confirm(FontDownloadQuestion(image), FontDownloadQuestionTitle(), Operator::Icon::Warning, false))
        return;

    // The job gets the image bytes and a new cancel flag, both copied into the lambda.
    const FontDownloadInput in{image.bytes, MakeCancelFlag()};
    QPointer<ServiceWindow> self(this);
    // This lambda is called from the job through ProgressRelay.
    auto onProgress = [self](int done, int total) {
        // Posted to the application, which outlives the window; the window may be gone by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, done, total] {
                if (self) {
                    // The first block is in: the machines were ready.
                    if (done > 0)
                        self->m_progress->setFormat(kBlocksFormat);
                    self->m_progress->setMaximum(total);
                    self->m_progress->setValue(done);
                }
            },
            Qt::QueuedConnection);
    };
    auto job = [in, step, onProgress](SerialLink& link, Operator& deviceOp) {
        ProgressRelay op(deviceOp, onProgress);
        if (step == 1)
            StartFontDownload(link, op, in);
        else if (step == 2)
            DownloadFontBlocks(link, op, in);
        else
            DownloadFontLibrary(link, op, in);
    };
    // The bar is reset to 0 before the new job starts.
    m_progress->setValue(0);
    // The finish lambda re-enables the buttons and clears the flag, but only while the window
    // still exists.
    if (!m_device.runDevice(job, [self] {
            if (self)
                self->setDownloading(false);
        })) {
        // When the runner refuses, no flag is kept and the buttons stay enabled.
        m_fontInfo->setText(kBusyText);
        return;
    }
    // The flag is stored only after the runner has accepted the job, so Cancel and the destructor
    // reach this download.
    m_cancel = in.cancel;
    setDownloading(true);
    // The whole library and step 1 start with the machines' ready wait, which
    // shows no block for up to a minute.
    if (step != 2)
        m_progress->setFormat(ReadyWaitText());
}

void ServiceWindow::cancelDownload()
{
    // Cancel only raises the flag and disables itself. The other buttons return in the finish
    // lambda.
    if (m_cancel)
        m_cancel->store(true);
    m_cancelButton->setEnabled(false);
}

void ServiceWindow::replaceGlyph(bool restore)
{
    // Restore reads the backup source, and modify reads the listing source.
    const GlyphInput in{m_glyphBox->text(), restore ? GlyphSource::Backup : GlyphSource::Listing};
    // A refusal (no character, no file, a bad file) is told before the device thread is asked.
    const GlyphFrames frames = PrepareGlyph(m_ctx.folder, in);
    if (!frames.refusal.isEmpty()) {
        m_op.message(frames.refusal, kErrorTitle, Operator::Icon::Critical);
        return;
    }
    // The settings folder is copied by value into the job.
    const SettingsFolder folder = m_ctx.folder;
    if (!m_device.runDevice([in, folder](SerialLink& link, Operator& op) { ReplaceGlyph(link, op, folder, in); }, {}))
        showResult(kBusyText);
}

void ServiceWindow::readDiagnostic()
{
    // currentIndex is -1 on an empty list, so the selector is clamped to 0.
    const int selector = std::max(0, m_diagnosticList->currentIndex());
    // An empty reply leaves the result box unchanged.
    auto reply = std::make_shared<std::optional<QString>>();
    QPointer<ServiceWindow> self(this);
    if (!m_device.runDevice(
            [selector, reply](SerialLink& link, Operator& op) { *reply = ReadDiagnostic(link, op, selector); },
            [self, reply] {
                if (self && *reply)
                    self->showResult(**reply);
            }))
        showResult(kBusyText);
}

void ServiceWindow::readCaptionData()
{
    // An address source, when set, takes the place of the window's own address box.
    const QString address = m_addressSource ? m_addressSource() : m_address->text();
    auto reply = std::make_shared<std::optional<QString>>();
    QPointer<ServiceWindow> self(this);
    if (!m_device.runDevice(
            [address, reply](SerialLink& link, Operator& op) { *reply = ReadCaptionData(link, op, address); },
            [self, reply] {
                // Caption data is emitted, not shown in the result box.
                if (self && *reply)
                    emit self->captionDataRead(**reply);
            }))
        showResult(kBusyText);
}

void ServiceWindow::sendVideoTest()
{
    // An empty list gives index -1, which is clamped to entry 0.
    const int entry = std::max(0, m_videoTestList->currentIndex());
    if (!m_device.runDevice([entry](SerialLink& link, Operator& op) { SendVideoTest(link, op, entry); }, {}))
        showResult(kBusyText);
}

void ServiceWindow::chooseModel(int model)
{
    // A failed save is reported, but the choice is still emitted.
    if (!SaveProductModel(m_ctx.folder, model))
        m_op.message(QStringLiteral("无法写入设置文件 ") + QString::fromLatin1(kProductModelFile), kErrorTitle,
                     Operator::Icon::Critical);
    emit productModelChosen(model);
}

void ServiceWindow::showResult(const QString& text)
{
    m_result->setPlainText(text);
}

// When kReadyTimeoutMs is an integer, /100 drops everything below tenths and /10.0 gives seconds
// with one decimal. For example, 60000 ms is shown as 60.0.
QString ReadyWaitText()
{
    return QStringLiteral("正在等待字幕机准备接收（最长%1秒）")
        .arg(QString::number(fontlib::kReadyTimeoutMs / 100 / 10.0, 'f', 1));
}
