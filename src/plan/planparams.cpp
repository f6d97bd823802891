// The parameters of each operation a plan item can carry, judged as the
// editors judge their fields.
#include "plan/planops.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "captions/fieldchecks.h"
#include "graphics/picturechecks.h"
#include "graphics/picturemessage.h"

namespace {

// Wraps a key or value in double quotes for messages; nothing inside is escaped.
QString quoted(const QString& key)
{
    return u'"' + key + u'"';
}

// Shows a value in a message: text quoted, numbers with up to 15 significant digits, and arrays or
// objects only as "[…]" or "{…}", without their contents.
QString shown(const QJsonValue& v)
{
    if (v.isString())
        return quoted(v.toString());
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return v.isNull() ? QStringLiteral("null") : v.isArray() ? QStringLiteral("[…]") : QStringLiteral("{…}");
}

// Edit distance with a swap of two neighbours counting as one edit: the
// typos people make ("tagret", "itmes").
int editDistance(const QString& a, const QString& b)
{
    // A table of n+1 rows by m+1 columns where d[i][j] is the distance between the first i
    // characters of a and the first j of b; the first row and column count pure insertions or
    // deletions.
    const qsizetype n = a.size(), m = b.size();
    QList<QList<int>> d(n + 1, QList<int>(m + 1, 0));
    for (qsizetype i = 0; i <= n; ++i)
        d[i][0] = int(i);
    for (qsizetype j = 0; j <= m; ++j)
        d[0][j] = int(j);
    for (qsizetype i = 1; i <= n; ++i) {
        for (qsizetype j = 1; j <= m; ++j) {
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
            // The swap step: when the last two characters of both prefixes are the same pair
            // crossed, the cost two cells back plus one is taken, so "tagret" against "target"
            // gives 1 where plain substitution would give 2.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

// The parameters of one operation, read and judged one by one.
class ParamReader {
public:
    // Holds references to both the parameters and the caller's problem list, so the reader must
    // not outlive either, and every check appends straight to that list.
    ParamReader(const QJsonObject& p, QStringList& problems)
        : m_p(p)
        , m_problems(problems)
    {
    }
    // An absent value is a problem only when required, a non-string always is, and an empty string
    // is a problem only when required.
    void text(const char* name, bool required)
    {
        // Each check records its name first, so unknown() treats it as a parameter of this
        // operation even when the value is absent.
        m_known << QLatin1String(name);
        const QJsonValue v = value(name);
        if (v.isUndefined()) {
            if (required)
                m_problems << QStringLiteral("缺少参数 %1").arg(key(name));
        } else if (!v.isString()) {
            m_problems << QStringLiteral("参数 %1 应为文字，而不是 %2").arg(key(name), shown(v));
        } else if (required && v.toString().isEmpty()) {
            m_problems << QStringLiteral("参数 %1 是空的").arg(key(name));
        }
    }
    void flag(const char* name)
    {
        m_known << QLatin1String(name);
        const QJsonValue v = value(name);
        if (!v.isUndefined() && !v.isBool())
            m_problems << QStringLiteral("参数 %1 应为 true 或 false，而不是 %2").arg(key(name), shown(v));
    }
    // A whole number in [lo, hi]; check, when given, is the editor's own check of the field.
    void whole(const char* name, int lo, int hi, bool required = false, FieldCheck (*check)(const QString&) = nullptr)
    {
        m_known << QLatin1String(name);
        const QJsonValue v = value(name);
        if (v.isUndefined()) {
            if (required)
                m_problems << QStringLiteral("缺少参数 %1（%2 到 %3 的整数）").arg(key(name)).arg(lo).arg(hi);
            return;
        }
        // Non-numbers, fractions and magnitudes over 1e9 are refused before anything else, which
        // keeps the qint64 cast below exact; 12.5 or "12" end here with the type message.
        const double d = v.toDouble();
        if (!v.isDouble() || d != std::floor(d) || std::abs(d) > 1e9) {
            m_problems << QStringLiteral("参数 %1 应为整数，而不是 %2").arg(key(name), shown(v));
            return;
        }
        // The editor's check sees the number as text, the way the field would hold it, and a
        // refusal returns at once so no range message is added as well.
        if (check) {
            const FieldCheck verdict = check(QString::number(qint64(d)));
            if (!verdict.accepted) {
                m_problems << QStringLiteral("参数 %1 为 %2：%3").arg(key(name), shown(v), verdict.message);
                return;
            }
        }
        // Only a number that passed the editor's check reaches the range test; -3 for brightness
        // is told to take an integer from 0 to 9.
        if (d < lo || d > hi)
            m_problems << QStringLiteral("参数 %1 为 %2：取 %3 到 %4 的整数").arg(key(name), shown(v)).arg(lo).arg(hi);
    }
    void choice(const char* name, const QStringList& choices, bool required)
    {
        m_known << QLatin1String(name);
        // A non-string value converts to empty text, which is not among the choices, so numbers
        // and booleans are reported by the same branch.
        const QJsonValue v = value(name);
        if (v.isUndefined()) {
            if (required)
                m_problems << QStringLiteral("缺少参数 %1（%2）").arg(key(name), choices.join(QStringLiteral("、")));
        } else if (!choices.contains(v.toString()) || !v.isString()) {
            m_problems << QStringLiteral("参数 %1 为 %2：应为 %3 之一")
                              .arg(key(name), shown(v), choices.join(QStringLiteral("、")));
        }
    }
    // The fields picture and picture-text share; position and time are also judged by the picture
    // editor's own checks.
    void pictureFields()
    {
        choice("mode", {"temporary", "power-on", "logo"}, false);
        whole("offset", 0, 255);
        whole("position", 0, 590, false, CheckPicturePosition);
        whole("brightness", 0, 9);
        whole("background", 0, 16);
        whole("time", 0, 60000, false, CheckPictureDisplayTime);
    }
    // Whatever was not read is not a parameter of this operation.
    void unknown()
    {
        // Must run after every read for the operation, because m_known holds only the names read
        // so far; each leftover key gets the nearest-name hint from UnknownKeyText.
        for (const QString& k : m_p.keys())
            if (!m_known.contains(k))
                m_problems << QStringLiteral("\"params\" 中") + UnknownKeyText(k, m_known);
    }

private:
    QJsonValue value(const char* name) const { return m_p.value(QLatin1String(name)); }
    static QString key(const char* name) { return quoted(QLatin1String(name)); }

    const QJsonObject& m_p;
    QStringList& m_problems;
    QStringList m_known;
};

} // namespace

// Compares case-insensitively and keeps the first known key with the smallest distance; returns
// empty when known is empty or the best match is too far.
QString NearestKey(const QString& key, const QStringList& known)
{
    QString nearest;
    int best = std::numeric_limits<int>::max();
    for (const QString& k : known) {
        const int d = editDistance(key.toLower(), k.toLower());
        if (d < best) {
            best = d;
            nearest = k;
        }
    }
    // Keys of five or more characters allow two edits and shorter ones one: "itmes" reaches
    // "items" at distance 1, while "tx" only matches a key within one edit.
    return best <= (key.size() >= 5 ? 2 : 1) ? nearest : QString();
}

// Suggests the nearest key when one is close enough; otherwise lists every known key so the reader
// can pick.
QString UnknownKeyText(const QString& key, const QStringList& known)
{
    if (const QString nearest = NearestKey(key, known); !nearest.isEmpty())
        return QStringLiteral("未知的键 %1，是否应为 %2？").arg(quoted(key), quoted(nearest));
    QStringList all;
    for (const QString& k : known)
        all << quoted(k);
    return QStringLiteral("未知的键 %1（可用的键：%2）").arg(quoted(key), all.join(QStringLiteral("、")));
}

QStringList ItemParamProblems(const QString& op, const QJsonObject& params)
{
    QStringList problems;
    // All checks for this op go through r, whose recorded names later decide which params keys
    // count as unknown.
    ParamReader r(params, problems);
    // scroll and static share text, the two flags and auto-close; the layout fields belong to
    // static only and append to scroll only.
    if (op == "scroll" || op == "static") {
        r.text("text", true);
        r.flag("small");
        r.flag("powerOn");
        r.whole("autoClose", 0, 60000, false, CheckAutoCloseTime);
        if (op == "scroll") {
            r.flag("append");
        } else {
            r.whole("spacing", 0, 16);
            r.whole("offset", 0, 72);
            r.whole("position", 0, 590, false, CheckVerticalPosition);
            r.whole("brightness", 0, 9);
            r.whole("background", 0, 16);
        }
    } else if (op == "picture") {
        r.text("file", true);
        r.pictureFields();
        r.whole("grey", -650, 650, false, CheckGreyAdjustment);
    } else if (op == "picture-text") {
        r.text("text", true);
        r.pictureFields();
        r.text("font", false);
        r.whole("dots", 1, 590, false, CheckPictureDotSize);
        r.whole("spacing", 0, 16);
        r.whole("shift", -60, 60);
        r.whole("heighten", 0, 60);
        r.flag("bold");
        r.flag("vertical");
    } else if (op == "message" || op == "message-picture") {
        // message takes its content from text and message-picture from a file; both share slot and
        // the two flags.
        r.text(op == "message" ? "text" : "file", true);
        r.whole("slot", 1, kMessageSlots);
        r.flag("small");
        r.flag("show");
        if (op == "message") {
            r.text("font", false);
            r.whole("zoom", -20, 20);
            r.whole("shift", -20, 20);
            r.flag("bold");
        }
    } else if (op == "switch") {
        r.choice("state", {"close", "restore"}, true);
    } else if (op == "video") {
        r.whole("source", 0, 7, true);
    } else if (op == "display") {
        r.choice("function", PlanDisplayFunctions(), true);
    } else {
        // An unknown op is reported with a nearest-name hint or the full list of operations, and
        // its params are not judged at all.
        if (const QString nearest = NearestKey(op, PlanOperations()); !nearest.isEmpty())
            problems << QStringLiteral("未知的操作 %1，是否应为 %2？").arg(quoted(op), quoted(nearest));
        else
            problems << QStringLiteral("未知的操作 %1（可用的操作：%2）")
                            .arg(quoted(op), PlanOperations().join(QStringLiteral("、")));
        return problems;
    }
    // Runs last, so every name read by the branch above is already known.
    r.unknown();
    return problems;
}

// All problems in one string, one per line; empty when the parameters are fine.
QString CheckItemParams(const QString& op, const QJsonObject& params)
{
    return ItemParamProblems(op, params).join(u'\n');
}
