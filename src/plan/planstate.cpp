/*
 * Keeps, for each plan item, the last occurrence acted on and the lines still sending it, and
 * mirrors that map into a JSON file under the settings folder. load() replaces the in-memory state
 * from the file. mark() and setWatchedFrom() change it under one mutex and set a dirty flag that
 * save() clears once written. lineDone() writes at once. Every write goes through saveLocked(),
 * which expects the mutex held. toJson and fromJson define the file format and need no instance.
 */
#include "plan/planstate.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "settings/settingsfolder.h"

namespace {

// fromJson rejects a file whose version differs, so changing this makes every existing state file
// fail to load.
constexpr int kStateVersion = 1;
// Item names and two numbers each: even thousands of items stay far below.
constexpr qint64 kMaxStateBytes = 16 * 1024 * 1024;

// A folder on the way to the state file that is a link could lead the write
// out of the settings folder.
QString linkOnTheWay(const QString& path)
{
    const QFileInfo file(path);
    const QDir stateDir = file.absoluteDir();
    // Only two folders are checked: the state file's own folder and the one above it, e.g.
    // plans/state and plans.
    QDir plansDir = stateDir;
    plansDir.cdUp();
    for (const QString& dir : {plansDir.absolutePath(), stateDir.absolutePath()})
        if (QFileInfo(dir).isSymLink())
            return dir;
    // Empty means neither folder is a link; saveLocked refuses to write on any non-empty result.
    return {};
}

} // namespace

// An empty path keeps everything in memory: load() and saveLocked() then return true without
// touching a file.
PlanState::PlanState(QString path)
    : m_path(std::move(path))
{
}

QString PlanState::pathFor(const SettingsFolder& folder, const QString& planFile)
{
    const QFileInfo plan(planFile);
    const QString plans = QDir(folder.saveDir()).absoluteFilePath(QStringLiteral("plans"));
    QString name = plan.fileName();
    // A plan in the plans folder keeps its bare file name; any other gets '-' and the first 8 hex
    // digits of the SHA-1 of its cleaned folder path. So /a/show.json and /b/show.json map to
    // different files, while plans/show.json maps to plans/state/show.json.state.json.
    if (QDir::cleanPath(plan.absolutePath()) != QDir::cleanPath(plans)) {
        const QByteArray where =
            QCryptographicHash::hash(QDir::cleanPath(plan.absolutePath()).toUtf8(), QCryptographicHash::Sha1);
        name += QLatin1Char('-') + QString::fromLatin1(where.toHex().left(8));
    }
    return QDir(plans).filePath(QStringLiteral("state/") + name + QStringLiteral(".state.json"));
}

QByteArray PlanState::toJson(const PlanMarks& marks, std::optional<qint64> watchedFrom)
{
    QJsonObject items;
    for (auto it = marks.constBegin(); it != marks.constEnd(); ++it) {
        // Times are stored as JSON numbers (doubles), which hold integers exactly up to 2^53, so
        // millisecond epoch times come back unchanged through fromJson.
        QJsonObject m{{"due", double(it->due)}, {"fired", double(it->fired)}};
        // A finished mark is written without lines, so it reloads with an empty list.
        if (it->unfinished())
            m.insert("lines", QJsonArray::fromStringList(it->lines));
        items.insert(it.key(), m);
    }
    QJsonObject state{{"version", kStateVersion}, {"items", items}};
    // Left out when unset; fromJson then leaves the caller's value untouched.
    if (watchedFrom)
        state.insert("watchedFrom", double(*watchedFrom));
    return QJsonDocument(state).toJson(QJsonDocument::Indented);
}

std::optional<PlanMarks> PlanState::fromJson(const QByteArray& json, std::optional<qint64>* watchedFrom)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // A parse error, a non-object root, another version or a non-object items rejects the whole
    // file rather than keeping part of it.
    if (error.error != QJsonParseError::NoError || !doc.isObject() ||
        doc.object().value("version").toInt() != kStateVersion || !doc.object().value("items").isObject())
        return std::nullopt;
    if (watchedFrom && doc.object().value("watchedFrom").isDouble())
        *watchedFrom = qint64(doc.object().value("watchedFrom").toDouble());
    PlanMarks marks;
    const QJsonObject items = doc.object().value("items").toObject();
    for (auto it = items.constBegin(); it != items.constEnd(); ++it) {
        const QJsonObject m = it.value().toObject();
        // An item that is not an object reads as an empty object, fails this test and rejects the
        // whole file as well.
        if (!m.value("due").isDouble() || !m.value("fired").isDouble())
            return std::nullopt;
        ItemMark mark;
        mark.due = qint64(m.value("due").toDouble());
        mark.fired = qint64(m.value("fired").toDouble());
        // A missing or non-array lines value reads as no lines.
        for (const QJsonValue& line : m.value("lines").toArray())
            mark.lines << line.toString();
        marks.insert(it.key(), mark);
    }
    return marks;
}

bool PlanState::load()
{
    std::lock_guard lock(m_mutex);
    // Cleared first, so every failure below leaves no marks, which the runner treats as a first
    // run.
    m_marks.clear();
    m_watchedFrom.reset();
    m_error.clear();
    // A missing file, or memory-only state, is not an error.
    if (m_path.isEmpty() || !QFileInfo::exists(m_path))
        return true;
    QFile file(m_path);
    // Directories, links and files over 16 MiB are refused before anything is read.
    if (!QFileInfo(m_path).isFile() || QFileInfo(m_path).isSymLink() || QFileInfo(m_path).size() > kMaxStateBytes ||
        !file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("无法读取计划状态文件 %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    const auto marks = fromJson(file.readAll(), &m_watchedFrom);
    if (!marks) {
        m_error = QStringLiteral("计划状态文件 %1 已损坏").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    m_marks = *marks;
    return true;
}

PlanMarks PlanState::marks() const
{
    std::lock_guard lock(m_mutex);
    return m_marks;
}

std::optional<qint64> PlanState::watchedFrom() const
{
    std::lock_guard lock(m_mutex);
    return m_watchedFrom;
}

void PlanState::setWatchedFrom(qint64 when)
{
    std::lock_guard lock(m_mutex);
    m_watchedFrom = when;
    m_dirty = true;
}

QString PlanState::error() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

void PlanState::mark(const QString& item, qint64 due, qint64 fired, const QStringList& lines)
{
    std::lock_guard lock(m_mutex);
    // Replaces any earlier mark of the item, including the unfinished lines of an earlier
    // occurrence; nothing is written until save().
    m_marks.insert(item, ItemMark{due, fired, lines});
    m_dirty = true;
}

void PlanState::lineDone(const QString& item, qint64 due, const QString& line)
{
    std::lock_guard lock(m_mutex);
    const auto it = m_marks.find(item);
    // A later occurrence may have been marked meanwhile; it keeps its own lines.
    if (it == m_marks.end() || it->due != due || !it->lines.removeOne(line))
        return;
    // Written at once instead of at the next save(), so a finished line is on disk before the
    // worker goes on.
    m_dirty = true;
    saveLocked();
}

bool PlanState::save()
{
    std::lock_guard lock(m_mutex);
    return saveLocked();
}

bool PlanState::saveLocked()
{
    // The caller holds m_mutex. Nothing changed, or no path, counts as success.
    if (!m_dirty || m_path.isEmpty())
        return true;
    // Refuses to write through a linked plans or state folder.
    if (const QString link = linkOnTheWay(m_path); !link.isEmpty()) {
        m_error = QStringLiteral("计划状态未保存：%1 是符号链接").arg(QDir::toNativeSeparators(link));
        return false;
    }
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()) ||
        !SettingsFolder::writeBytes(m_path, toJson(m_marks, m_watchedFrom))) {
        m_error = QStringLiteral("无法写入计划状态文件 %1").arg(QDir::toNativeSeparators(m_path));
        return false;
    }
    // m_dirty stays set after any failure above, so the next save tries again with the whole map.
    m_dirty = false;
    m_error.clear();
    return true;
}
