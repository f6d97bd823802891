#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include <QObject>

#include "app/common/areaservices.h"
#include "app/captions/captionui.h"
#include "app/common/centrepanel.h"
#include "captions/captionlists.h"
#include "captions/textsend.h"
#include "graphics/picturemessage.h"
#include "link/addressing.h"
#include "plan/plan.h"

class MessageEditor;
class PictureEditor;
class DisplayCountdown;
class Form2;
class QPushButton;
class QRect;
class QWidget;

// The caption area of the window: the send modes and the centre panels
// (captioncontroller.cpp), and the actions that reach the machines
// (captionactions.cpp).
class CaptionController : public QObject {
    Q_OBJECT
public:
    struct Peers {
        DisplayCountdown& countdown;
        std::function<bool()> portClosed;            // PortController::portClosed
        std::function<AddressingInput()> addressing; // a snapshot for ResolveTarget
        const Form2& reportWindow;                   // while it shows, the video source list sends nothing
        QPushButton* videoButton;                    // "视频选择" (Command11_3)
    };
    CaptionController(const AreaServices& services, QWidget* parent, const Peers& peers);

    SendMode mode() const;
    QString modeCaption() const;
    CentrePanel activePanel() const { return m_activePanel; }
    void setActivePanel(CentrePanel panel) { m_activePanel = panel; }
    const CaptionUi& ui() const { return m_ui; }
    // The Tab stops of the area: the send mode and panel buttons, then the centre panels.
    QList<QWidget*> tabStops() const;

    // Send modes.
    void openModeSelector();
    void switchSendMode(); // the standard layout of the current mode
    void setupScrollMode(SendMode mode);
    void setupStaticMode(SendMode mode);
    void setupPictureMode();
    void loadStaticTextParams(SendMode mode);
    void selectMode(SendMode mode); // selects the entry and reacts as to a pick
    // "当前发送模式 → " + mode on the send panel; last step of the window size rule.
    void updatePanelCaption();

    // Centre panels.
    void openScrollParameters();
    void closeScrollParameters();
    void openPowerOnScrollEditor();
    void openPowerOnStaticEditor();
    void openPictureMessages(); // "编辑滚动图文短信"

    // Actions that reach the machines.
    void sendClicked(SendKind kind);
    void sendScrollParameters();
    void openVideoSourceList();
    void selectVideoSource(int index);
    void savePowerOnScroll();
    // "加入计划": what the editor holds now, with the panel's settings, as a cued plan
    // item; nullopt (the refusal shown) for a text the send buttons would refuse.
    std::optional<PlanItem> planItem();

    // Startup and shutdown steps.
    void startupText();
    // The two picture editors, made when first opened: the static picture editor's
    // column (with the text and settings of the last run, which the shutdown saves
    // back) and the picture message editor with its centre panel.
    PictureEditor* pictureFields();
    MessageEditor* messageEditor();
    // The product model: model 0 enables the message editor's "字符垂直调整" and "缩放".
    void applyProductModel(int model);
    void setStaticCaptionText(const QString& text);
    void restoreMode();
    void shutdown();

signals:
    // A short line for the status bar after an action that shows no notice of its own.
    void statusMessage(const QString& text);
    // The window's client width the shown panel needs, in pixels; 0 for the
    // window's own width. The picture editors want a column beside the window.
    void widthWanted(int pixels);
    // "加入计划" was pressed with content a send would take.
    void addToPlanRequested(const PlanItem& item);
    // A panel made late has joined tabStops().
    void tabStopsChanged();

private:
    void build(QWidget* parent);
    void connectWidgets();
    void showOnly(QWidget* panel);
    void enablePanelButtons(std::initializer_list<CaptionUi::PanelButton> on,
                            std::initializer_list<CaptionUi::PanelButton> off);
    void onEditorTextChanged();
    const QStringList& fontFamilies();
    // A picture message went into a slot: a static text mode of its size shows the slot summary.

    AreaServices m_s;
    Peers m_peers;
    CaptionUi m_ui;
    CentrePanel m_activePanel = CentrePanel::Send;
    bool m_messageListsEnabled = true;
    QWidget* m_editorParent = nullptr;
    std::optional<QStringList> m_fontFamilies;
};
