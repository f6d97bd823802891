#pragma once

#include <functional>

#include <QWidget>

#include "app/common/areaservices.h"
#include "maintenance/fontlibrary.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class DeviceRunner;
class Operator;
class SerialLink;
class TwipsScale;
struct AppContext;

// The service functions in a window of their own: font library download with
// progress and cancel, single glyphs, diagnostic and caption-data reads, the
// video test and the product model. It knows nothing of the main window: it
// gets the AreaServices every area gets.
class ServiceWindow : public QWidget {
    Q_OBJECT
public:
    explicit ServiceWindow(const AreaServices& services, QWidget* parent = nullptr);
    ~ServiceWindow() override;

    // Where the caption-data read takes its address from (the main window's
    // Text1). Without one, the window's own address field is used.
    void setAddressSource(std::function<QString()> source);
    // Shows a model without saving it (startup restores the saved one).
    void showProductModel(int model);
    int productModel() const;
    // The font file chosen for the next download.
    void setFontFile(const QString& path);
    QString fontFile() const;
    bool downloading() const { return m_cancel != nullptr; }

signals:
    // The operator picked a model; xinghao.txt has been rewritten.
    void productModelChosen(int model);
    // The caption data of the machine at the chosen address, for the window to show in Form2.
    void captionDataRead(const QString& text);

private:
    void chooseFontFile();
    // step: 0 both (one port), 1 start only, 2 blocks only.
    void download(int step);
    void cancelDownload();
    void setDownloading(bool on);
    void replaceGlyph(bool restore);
    void readDiagnostic();
    void readCaptionData();
    void sendVideoTest();
    void chooseModel(int model);
    void showResult(const QString& text);

    AppContext& m_ctx;
    Operator& m_op;
    const TwipsScale& m_scale;
    DeviceRunner& m_device;
    std::function<QString()> m_addressSource;
    CancelFlag m_cancel;

    QLineEdit* m_fontPath = nullptr;
    QLabel* m_fontInfo = nullptr;
    QPushButton* m_browse = nullptr;
    QPushButton* m_download = nullptr;       // A then B on one port
    QPushButton* m_downloadStart = nullptr;  // "下载字库" A
    QPushButton* m_downloadBlocks = nullptr; // "下载字库" B
    QPushButton* m_cancelButton = nullptr;
    QProgressBar* m_progress = nullptr;
    QLineEdit* m_glyphBox = nullptr;
    QComboBox* m_diagnosticList = nullptr; // Combo6
    QLineEdit* m_address = nullptr;
    QComboBox* m_videoTestList = nullptr; // Combo28
    QButtonGroup* m_models = nullptr;
    QPlainTextEdit* m_result = nullptr;
};

// What the font progress bar says while the machines prepare for a font
// library (they erase the old one first): that it waits for them, and how long at most.
QString ReadyWaitText();
