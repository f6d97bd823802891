/*
 * Fixture that runs the real main window offscreen against a scripted peer on COM1, with link
 * timing scaled down for the test. Every message box goes to an interceptor that records its text,
 * title and icon and answers false. start() and stop() can run more than once in one test, and the
 * folder keeps its saved files between runs. click() and pick() drive widgets as the operator
 * would, then wait for the device to go idle.
 */
#pragma once

#include "support/files.h"

#include <memory>

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTextEdit>

#include "app/appcontext.h"
#include "app/guioperator.h"
#include "app/mainwindow.h"
#include "link/portnames.h"
#include "link/timing.h"
#include "support/scriptedpeer.h"

// The real main window on a scripted peer (COM1), offscreen. Message boxes are
// answered by the interceptor and kept.
class CaptionsGui : public ::testing::Test {
protected:
    // One recorded message box.
    struct Shown {
        QString text;
        QString title;
        Operator::Icon icon;
    };

    void SetUp() override
    {
        // Scales the link timing to 0.02 for the test; TearDown puts 1.0 back so later tests run
        // at full timing.
        timing::setScale(0.02);
        ASSERT_TRUE(dir.isValid());
        folder.ensureSaveDir();
        // The saved port choice is 1, the port mapped onto the peer below.
        folder.writeSaveValue("COM.TXT", "1");
        portnames::setMapping(folder, 1, peer.device());
    }
    void TearDown() override
    {
        // stop() runs before the scale is restored, so the shutdown steps still use the short
        // timing.
        stop();
        timing::setScale(1.0);
    }

    void start()
    {
        // A new context and window are built on the same folder each time, so files saved by an
        // earlier stop() are read again.
        ctx = std::make_unique<AppContext>(dir.path());
        window = std::make_unique<MainWindow>(*ctx);
        window->guiOperator().setInterceptor(
            [this](const QString& text, const QString& title, Operator::Icon icon, bool) {
                shown.append({text, title, icon});
                return false;
            });
        window->startup();
        window->waitDeviceIdle();
    }
    // Closes the window as the operator would (the shutdown steps run).
    void stop()
    {
        // Returns at once when no window is open, so TearDown after a test's own stop() does
        // nothing.
        if (!window)
            return;
        window->waitDeviceIdle();
        window->close();
        // The window is destroyed before the context it was built on.
        window.reset();
        ctx.reset();
    }

    template <class T> T* find(const char* name)
    {
        T* w = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QTextEdit* editor() { return find<QTextEdit>("CaptionEditor"); }
    QString editorText() { return editor()->toPlainText(); }
    void click(const char* name)
    {
        auto* b = find<QPushButton>(name);
        // click() would still fire on a hidden button, so the asserts keep tests to what the
        // operator can reach.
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
        // setCurrentIndex does not emit activated, the signal a user pick raises, so it is emitted
        // by hand.
        emit c->activated(index);
        window->waitDeviceIdle();
    }
    QStringList shownTexts() const
    {
        QStringList texts;
        for (const Shown& s : shown)
            texts << s.text;
        return texts;
    }
    // Everything the machine received, in hex, once n bytes are in.
    QByteArray line(int n)
    {
        // Waits for n bytes with a 3000 limit, processes events, then returns the whole history as
        // uppercase hex, so expectations include earlier frames unless the peer was cleared.
        peer.waitForBytes(n, 3000);
        QApplication::processEvents();
        return peer.received().toHex().toUpper();
    }
    QByteArray file(const QString& name) { return fileBytes(folder.savePath(name)); }

    ScriptedPeer peer;
    QTemporaryDir dir;
    // dir is declared before folder, so it is built first and its path is valid when folder
    // starts.
    SettingsFolder folder{dir.path()};
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
    QList<Shown> shown;
};
