#pragma once

#include <QObject>

class MainWindow;
struct CaptionUi;

// What the caption part of the window does: the send modes and the centre
// panels (captioncontroller.cpp), and the actions that reach the machines
// (captionactions.cpp).
class CaptionController : public QObject {
    Q_OBJECT
public:
    CaptionController(MainWindow& window, CaptionUi& ui);

    int mode() const;
    QString modeCaption() const;

    // Send modes.
    void openModeSelector();
    void switchSendMode();
    void setupScrollMode(int mode);
    void setupStaticMode(int mode);
    void setupPictureMode();
    void loadStaticTextParams(int mode);
    void selectMode(int mode); // selects the entry and reacts as to a pick

    // Centre panels.
    void openScrollParameters();
    void closeScrollParameters();
    void openPowerOnScrollEditor();
    void openPowerOnStaticEditor();

    // Actions that reach the machines.
    void sendClicked(int button);
    void sendScrollParameters();
    void openVideoSourceList();
    void selectVideoSource(int index);
    void savePowerOnScroll();

    // Startup and shutdown steps.
    void startupText();
    void restoreMode();
    void shutdown();

private:
    void showOnly(QWidget* panel);
    void enablePanelButtons(std::initializer_list<int> on, std::initializer_list<int> off);
    void onEditorTextChanged();

    MainWindow& m_w;
    CaptionUi& m_ui;
};
