#pragma once

#include <memory>
#include <mutex>

#include <QList>

#include "support/scriptedpeer.h"

// The line speed each frame arrived at, for lines that carry frames of one
// length only. The peer's own speed list also shows the speed the line falls
// back to while the port is closed; this one sees only the frames.
class FrameSpeeds {
public:
    // Installs a rule on peer that notes the speeds and then asks inner.
    void watch(ScriptedPeer& peer, int frameBytes, ScriptedPeer::Rule inner = {})
    {
        ScriptedPeer* p = &peer;
        auto state = m_state;
        peer.setRule([p, state, frameBytes, inner](const QByteArray& received) {
            {
                std::lock_guard lock(state->mutex);
                const int complete = static_cast<int>(received.size()) / frameBytes;
                while (state->frames < complete) {
                    state->speeds << p->lineSpeed();
                    ++state->frames;
                }
            }
            return inner ? inner(received) : QList<ScriptedPeer::Send>{};
        });
    }
    QList<int> speeds() const
    {
        std::lock_guard lock(m_state->mutex);
        return m_state->speeds;
    }
    void clear()
    {
        std::lock_guard lock(m_state->mutex);
        m_state->speeds.clear();
        m_state->frames = 0;
    }

private:
    struct State {
        std::mutex mutex;
        QList<int> speeds;
        int frames = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
