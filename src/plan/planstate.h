#pragma once

#include <mutex>
#include <optional>

#include <QString>
#include <QStringList>

#include "plan/schedule.h"

class SettingsFolder;

// What a running plan keeps between runs: per item, the occurrence it last
// acted on (see ItemMark), in plans/state/ of the settings folder. Written
// the way every settings file is (a temporary file, synced, renamed over the
// old one; never through a link), so a kill at any moment leaves the old
// state or the new one. Safe from any thread.
class PlanState {
public:
    // path: the state file; empty keeps the marks in memory only.
    explicit PlanState(QString path);

    // The state file of a plan file: plans/state/NAME.state.json. A plan
    // kept outside plans/ gets a part of its folder's hash in the name, so
    // two show.json from different folders keep apart.
    static QString pathFor(const SettingsFolder& folder, const QString& planFile);

    // Reads the file. A missing file is a first run (no marks, true); a file
    // that cannot be read or understood gives no marks and false, with the
    // reason in error().
    bool load();
    PlanMarks marks() const;
    // When the runner that wrote the file started looking at the clock.
    std::optional<qint64> watchedFrom() const;
    void setWatchedFrom(qint64 when);
    QString path() const { return m_path; }
    QString error() const;

    // An occurrence acted on. lines: the lines whose sends have to end
    // before it counts as done (none for a skipped time).
    void mark(const QString& item, qint64 due, qint64 fired, const QStringList& lines);
    // One line's send of the occurrence ended (written or given up).
    void lineDone(const QString& item, qint64 due, const QString& line);
    // Writes the marks when they changed; false (error() says why) when the
    // file could not be written.
    bool save();

    static QByteArray toJson(const PlanMarks& marks, std::optional<qint64> watchedFrom = {});
    static std::optional<PlanMarks> fromJson(const QByteArray& json, std::optional<qint64>* watchedFrom = nullptr);

private:
    bool saveLocked();

    QString m_path;
    mutable std::mutex m_mutex;
    PlanMarks m_marks;
    std::optional<qint64> m_watchedFrom;
    bool m_dirty = false;
    QString m_error;
};
