#pragma once

#include "support/files.h"

#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "app/addressing/addressingcontroller.h"
#include "app/common/appcontext.h"
#include "app/captions/captioncontroller.h"
#include "app/captions/displaycountdown.h"
#include "app/common/guioperator.h"
#include "app/shell/mainwindow.h"
#include "link/portnames.h"
#include "link/timing.h"
#include "settings/programdir.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

// Shows every message box and question of a window to a RecordingOperator
// instead of the screen.
inline void RecordDialogs(MainWindow& window, RecordingOperator& recorder)
{
    window.guiOperator().setInterceptor(
        [&recorder](const QString& text, const QString& title, Operator::Icon icon, bool question) {
            if (question)
                return recorder.confirm(text, title, icon, false);
            recorder.message(text, title, icon);
            return false;
        });
}

// The recorded message boxes and questions as "title|text".
inline QStringList MessageLines(const RecordingOperator& recorder)
{
    QStringList out;
    for (const RecordingOperator::Message& m : recorder.messages())
        out << m.title + "|" + m.text;
    return out;
}

// Runs the startup sequence to its end.
inline void StartWindow(MainWindow& window)
{
    QSignalSpy finished(&window, &MainWindow::startupFinished);
    window.startup();
    if (!window.startupDone()) {
        EXPECT_TRUE(finished.wait(10000));
    }
    window.waitDeviceIdle();
    QApplication::processEvents();
}

// The real window on a temporary program folder, COM1 mapped onto a scripted
// peer, offscreen. Message boxes and questions go to recorder (questions are
// answered No unless recorder.answerNext says otherwise).
class WindowFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Only the program folder's help/: a copy installed on this machine is no part of a test.
        programdir::SetInstalledHelpFoldersForTests(QStringList{});
        ASSERT_TRUE(folder.ensureSaveDir());
        ASSERT_TRUE(portnames::setMapping(folder, 1, peer.device()));
    }

    void TearDown() override
    {
        stop();
        timing::setScale(1.0);
    }

    void start()
    {
        ctx = std::make_unique<AppContext>(dir.path());
        window = scale ? std::make_unique<MainWindow>(*ctx, *scale) : std::make_unique<MainWindow>(*ctx);
        RecordDialogs(*window, recorder);
        StartWindow(*window);
        peer.clearReceived();
    }

    // Closes the window as the operator would (the shutdown steps run).
    void stop()
    {
        if (!window)
            return;
        window->waitDeviceIdle();
        window->close();
        window.reset();
        ctx.reset();
    }

    void settle()
    {
        window->waitDeviceIdle();
        QApplication::processEvents();
    }

    // Message boxes and questions so far as "title|text".
    QStringList messages() const { return MessageLines(recorder); }
    QList<RecordingOperator::Message> shown() const { return recorder.messages(); }
    QStringList shownTexts() const { return recorder.messageTexts(); }

    AddressingController& addressing() { return window->addressing(); }
    CaptionController& captions() { return window->captions(); }

    template <class T> T* find(const QString& name) const
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QByteArray fileBytes(const QString& relative) const { return ::fileBytes(path(relative)); }
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        ASSERT_TRUE(writeFileBytes(path(relative), bytes));
    }

    ScriptedPeer peer;
    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};
    RecordingOperator recorder;
    std::optional<TwipsScale> scale; // the screen's when unset
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
};

// The addressing area: clicks widgets by objectName as the operator would.
class AddressingWindow : public WindowFixture {
protected:
    void click(const QString& name) { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton); }
};

// The caption area, on a fast clock, COM1 chosen.
class CaptionsGui : public WindowFixture {
protected:
    void SetUp() override
    {
        timing::setScale(0.02);
        WindowFixture::SetUp();
        folder.writeSaveValue("COM.TXT", "1");
    }

    template <class T> T* find(const char* name) { return WindowFixture::find<T>(QString::fromLatin1(name)); }
    QTextEdit* editor() { return find<QTextEdit>("CaptionEditor"); }
    QString editorText() { return editor()->toPlainText(); }
    void click(const char* name)
    {
        auto* b = find<QPushButton>(name);
        ASSERT_TRUE(b->isVisible()) << name;
        ASSERT_TRUE(b->isEnabled()) << name;
        b->click();
        window->waitDeviceIdle();
    }
    // Picks an entry of a drop-down list as the operator would.
    void pick(const char* list, int index)
    {
        auto* c = find<QComboBox>(list);
        c->setCurrentIndex(index);
        emit c->activated(index);
        window->waitDeviceIdle();
    }
    // Everything the machine received, in hex, once n bytes are in.
    QByteArray line(int n)
    {
        peer.waitForBytes(n, 3000);
        QApplication::processEvents();
        return peer.received().toHex().toUpper();
    }
    QByteArray file(const QString& name) { return ::fileBytes(folder.savePath(name)); }
};
