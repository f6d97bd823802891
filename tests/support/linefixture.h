#pragma once

#include "support/files.h"

#include <mutex>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QTemporaryDir>

#include "link/addressing.h"
#include "link/seriallink.h"
#include "link/timing.h"
#include "settings/settingsfolder.h"
#include "support/recordingoperator.h"
#include "support/scriptedpeer.h"

// A line to a scripted peer with every WriteFrame call recorded, so tests see
// both the bytes on the line and where the writes split. Pauses are scaled down.
class LineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        timing::setScale(0.02);
        link.setDevice(peer.device());
        link.setMonitor([this](bool outgoing, const QByteArray& bytes) {
            if (!outgoing)
                return;
            std::lock_guard lock(m_mutex);
            m_writes.append(bytes);
        });
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override { timing::setScale(1.0); }

    QList<QByteArray> writes() const
    {
        std::lock_guard lock(m_mutex);
        return m_writes;
    }
    // Every byte written, once it has reached the peer.
    QByteArray onLine()
    {
        QByteArray all;
        for (const QByteArray& w : writes())
            all += w;
        EXPECT_TRUE(peer.waitForBytes(static_cast<int>(all.size()), 3000));
        EXPECT_EQ(peer.received(), all);
        return peer.received();
    }

    static QByteArray hex(const char* text) { return QByteArray::fromHex(text); }
    static TargetSelection queueOf(std::initializer_list<int> addresses)
    {
        TargetSelection t;
        for (int a : addresses)
            t.queue.append(static_cast<char>(a));
        return t;
    }
    static TargetSelection one(int address)
    {
        TargetSelection t;
        t.address = static_cast<quint8>(address);
        return t;
    }

    ScriptedPeer peer;
    SerialLink link;
    RecordingOperator op;
    QTemporaryDir dir;
    SettingsFolder folder{dir.path()};

private:
    mutable std::mutex m_mutex;
    QList<QByteArray> m_writes;
};
