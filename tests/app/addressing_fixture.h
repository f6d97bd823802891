/*
 * Fixture that runs the real main window on a temporary program folder, with port 1 mapped onto
 * the scripted peer and message boxes replaced by an interceptor. SetUp prepares the folder and
 * the mapping. Each test writes its files, calls start(), acts through click() and find(), and
 * calls settle() before checking. TearDown waits for device work and closes the window when one
 * was started.
 */
#pragma once

#include "support/files.h"

#include <deque>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "app/addressingui.h"
#include "app/appcontext.h"
#include "app/guioperator.h"
#include "app/mainwindow.h"
#include "link/portnames.h"
#include "support/scriptedpeer.h"

// The real window on a temporary program folder, COM1 mapped onto a scripted
// peer. Message boxes are recorded as "title|text" and questions answered from
// a script (No when it is empty).
class AddressingWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assert in SetUp makes gtest skip the test body, so a test never runs on a
        // missing folder or a missing mapping.
        ASSERT_TRUE(dir.isValid());
        SettingsFolder folder(dir.path());
        ASSERT_TRUE(folder.ensureSaveDir());
        // The mapping is set before start() so the window reaches the peer when it opens port 1.
        ASSERT_TRUE(portnames::setMapping(folder, 1, peer.device()));
    }

    void TearDown() override
    {
        // window stays null when a test never called start().
        if (window) {
            window->waitDeviceIdle();
            window->close();
        }
    }

    void start()
    {
        ctx = std::make_unique<AppContext>(dir.path());
        window = std::make_unique<MainWindow>(*ctx);
        // The interceptor is installed before startup() so boxes shown during startup are recorded
        // as well.
        window->guiOperator().setInterceptor([this](const QString& text, const QString& title, Operator::Icon, bool q) {
            messages << title + "|" + text;
            // Plain messages, and questions once the script is used up, answer false; otherwise
            // the front answer is taken and removed.
            if (!q || answers.empty())
                return false;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        });
        window->startup();
        settle();
        // The startup traffic is dropped so a test's expected bytes cover only what it triggers
        // itself.
        peer.clearReceived();
    }

    // Waits for the device work first, then processes events so UI updates queued by that work are
    // applied.
    void settle()
    {
        window->waitDeviceIdle();
        QApplication::processEvents();
    }

    // A missing child is reported by a non-fatal expectation that names it, and nullptr comes back
    // to the caller.
    template <class T> T* find(const QString& name) const
    {
        T* w = window->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }

    void click(const QString& name) { QTest::mouseClick(find<QWidget>(name), Qt::LeftButton); }

    // Every file helper resolves against the temporary folder, so relative names such as
    // "savefiles/..." land inside it.
    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QByteArray fileBytes(const QString& relative) const { return ::fileBytes(path(relative)); }
    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        ASSERT_TRUE(writeFileBytes(path(relative), bytes));
    }

    QTemporaryDir dir;
    ScriptedPeer peer;
    QStringList messages;
    std::deque<bool> answers;
    std::unique_ptr<AppContext> ctx;
    std::unique_ptr<MainWindow> window;
};
