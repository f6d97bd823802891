#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>

// Reads the input front to back; past its end every byte is 0.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    quint8 next() { return m_at < m_size ? m_data[m_at++] : 0; }
    int inRange(int lo, int hi) { return lo + next() % (hi - lo + 1); }
    QByteArray rest()
    {
        const QByteArray r(reinterpret_cast<const char*>(m_data) + m_at, static_cast<qsizetype>(m_size - m_at));
        m_at = m_size;
        return r;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};
