#pragma once

#include <QString>
#include <QTemporaryDir>

// A small tmpfs mounted for one test, for saves on a disk that really runs
// full. Mounting needs root (or CAP_SYS_ADMIN); where it fails, whyNot says
// why, for GTEST_SKIP.
class SmallDisk {
public:
    explicit SmallDisk(int kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }
    // Writes a filler file until the disk refuses more; true when it is full.
    bool fill() const;

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};
