#pragma once

#include <QFrame>

#include "maintenance/othercommands.h"

class TwipsScale;
class QLabel;

// The other-functions panel (Frame1): four rounded groups (Frame3 0..3) of five
// numbered entries each (Label2 0..19), the help entry Label2 20 "使用帮助" on its
// top edge, and the toggle label Label8 that opens it in the address book's place.
class OtherFunctionsPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kEntries = othercommands::kEntries;
    static constexpr int kHelpEntry = 20;

    // bookPanel and portStatusPanel give way while the panel is open.
    OtherFunctionsPanel(const TwipsScale& scale, QWidget* parent, QWidget* bookPanel, QWidget* portStatusPanel);

    bool isOpen() const { return m_open; }
    // A click on the toggle label: opens or closes the panel.
    void toggle();

    QLabel* entry(int index) const { return m_entries[index]; } // 0..20
    QLabel* toggleLabel() const { return m_toggleLabel; }
    QLabel* captionLabel() const { return m_caption; } // Label19
    // 128 + the index of the entry drawn in red, or a value below 128 when none is.
    int highlight() const { return m_highlight; }

signals:
    // A click on entry 0..19 (⒈..⒛); what it does belongs to the maintenance commands.
    void entryClicked(int index);
    void helpRequested();
    // The pointer moved over the panel: drop-down lists of the window close.
    void pointerOverPanel();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layOut();
    void setDecorationsVisible(bool visible);
    void hoverEntry(int index);
    void clearHover();
    void paintEntry(int index, bool red);

    const TwipsScale& m_scale;
    QWidget* m_book;
    QWidget* m_portStatus;
    QFrame* m_groups[4] = {};
    QFrame* m_shapes[4] = {};
    QLabel* m_entries[kEntries + 1] = {};
    QFrame* m_helpShape = nullptr;
    QLabel* m_caption = nullptr;
    QFrame* m_topLine = nullptr;
    QFrame* m_bottomLine = nullptr;
    QLabel* m_toggleLabel = nullptr; // Label8
    bool m_open = false;
    int m_highlight = 0;
};
