/*
 * Reads and rewrites the frame line of one named section, working on the file's lines so that
 * everything else passes through unchanged. FrameOf finds the section header and parses the first
 * frame key under it. WithFrame copies the lines, swaps in the first frame line of the section and
 * drops any later ones, and inserts the line or the whole section when it is absent. FileText ends
 * every line with LF, the last one included.
 */
#include "settings/windowsini.h"

#include <cstdlib>

namespace windowsini {

namespace {

const QString kFrameKey = QStringLiteral("frame");

// "[name]" gives name; anything else nullopt.
std::optional<QString> sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.size() < 2 || !t.startsWith(u'[') || !t.endsWith(u']'))
        return std::nullopt;
    // The inner text is trimmed too, so "[ LineMonitor ]" names LineMonitor.
    return t.mid(1, t.size() - 2).trimmed();
}

bool isFrameLine(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    // eq > 0 rejects a line that starts with '='; the key is compared after trimming, so " frame =
    // ..." matches.
    return eq > 0 && line.left(eq).trimmed() == kFrameKey;
}

std::optional<QRect> parseRect(const QString& value)
{
    const QString t = value.trimmed();
    if (!t.startsWith(QStringLiteral("@Rect(")) || !t.endsWith(u')'))
        return std::nullopt;
    // The 6 characters of "@Rect(" and the closing ')' are cut off: "@Rect(10 20 300 200)" gives
    // four parts.
    const QStringList parts = t.mid(6, t.size() - 7).split(u' ', Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return std::nullopt;
    int v[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts.at(i).toInt(&ok);
        if (!ok || std::abs(qint64(v[i])) > kMaxCoordinate)
            return std::nullopt;
    }
    if (v[2] <= 0 || v[3] <= 0)
        return std::nullopt;
    return QRect(v[0], v[1], v[2], v[3]);
}

QString frameLine(const QRect& r)
{
    return QStringLiteral("frame=@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

std::optional<QRect> FrameOf(const QStringList& lines, const QString& section)
{
    bool inSection = false;
    for (const QString& line : lines) {
        if (const auto name = sectionName(line)) {
            inSection = *name == section;
            continue;
        }
        if (inSection && isFrameLine(line))
            return parseRect(line.mid(line.indexOf(u'=') + 1));
    }
    return std::nullopt;
}

QStringList WithFrame(const QStringList& lines, const QString& section, const QRect& frame)
{
    QStringList out;
    bool inSection = false;
    bool written = false;
    qsizetype sectionEnd = -1; // where a frame line goes if the section has none
    for (const QString& line : lines) {
        if (const auto name = sectionName(line)) {
            // Leaving the target section without a frame line records where its lines ended; a
            // later section of the same name overwrites that position.
            if (inSection && !written)
                sectionEnd = out.size();
            inSection = *name == section;
            out << line;
            continue;
        }
        if (inSection && isFrameLine(line)) {
            if (!written)
                out << frameLine(frame);
            written = true; // a second frame line in the section goes
            continue;
        }
        out << line;
    }
    if (written)
        return out;
    if (inSection) {
        out << frameLine(frame);
        return out;
    }
    if (sectionEnd >= 0) {
        // Before the blank lines that separate it from the next section.
        while (sectionEnd > 0 && out.at(sectionEnd - 1).trimmed().isEmpty())
            --sectionEnd;
        out.insert(sectionEnd, frameLine(frame));
        return out;
    }
    // A blank line separates the new section from a non-blank last line.
    if (!out.isEmpty() && !out.last().trimmed().isEmpty())
        out << QString();
    out << QLatin1Char('[') + section + QLatin1Char(']') << frameLine(frame);
    return out;
}

QString FileText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + u'\n';
    return text;
}

} // namespace windowsini
