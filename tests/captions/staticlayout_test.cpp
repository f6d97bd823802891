/*
 * Checks static-text layout: wrapping to the line width of each mode, collapsing blank lines, and
 * measuring scan lines and dot-buffer bytes. It also checks the warning and the refusal that
 * LayoutStaticText derives from those measures.
 */
#include "captions/staticlayout.h"

#include <gtest/gtest.h>

#include "support/recordingoperator.h"

namespace {

// Returns n copies of a character, by default a double-byte one.
QString rep(int n, QChar c = u'中')
{
    return QString(n, c);
}

TEST(WrapStaticText, WrapsBreaksAndMeasures)
{
    // Large (mode 2) wraps after 16 characters with 48 scan lines a line; small (mode 3) wraps
    // after 24 with 32. Worked row: four breaks between A and B collapse to one, giving 2 × 48 + 5
    // = 101 scan lines and 1 × (2 × 288 + 6 × 5) = 606 bytes.
    struct {
        const char* name;
        int mode;
        int spacing;
        QString text;
        QString wrapped;
        int scanLines;
        qint64 dotBytes;
    } cases[] = {
        {"large17", 2, 0, rep(17), rep(16) + "\r\n" + rep(1), 96, 16 * 2 * 288},
        {"small25", 3, 0, rep(25, u'a'), rep(24, u'a') + "\r\na", 64, 24 * 2 * 128},
        {"trailingBreakDropped", 2, 5, "AB\r\n", "AB", 48, 2 * 288},
        {"blankLinesShrink", 2, 5, "A\r\n\r\n\r\n\r\nB", "A\r\nB", 101, 1 * (2 * 288 + 6 * 5)},
        {"oneBlankLineShrinks", 3, 2, "A\r\n\r\nB", "A\r\nB", 66, 1 * (2 * 128 + 4 * 2)},
        {"breakRestartsTheCount", 2, 0, rep(10) + "\r\n" + rep(16), rep(10) + "\r\n" + rep(16), 96, 16 * 2 * 288},
    };
    for (const auto& c : cases) {
        const StaticLayout l = WrapStaticText(c.text, c.mode, c.spacing);
        EXPECT_EQ(l.wrapped, c.wrapped) << c.name;
        EXPECT_EQ(l.scanLines, c.scanLines) << c.name;
        EXPECT_EQ(l.dotBytes, c.dotBytes) << c.name;
    }
}

TEST(LayoutStaticText, WarnsAboutHeightAndRefusesOverTheBuffer)
{
    struct {
        const char* name;
        int lines;
        int perLine;
        int spacing;
        bool tall;
        bool refused;
    } cases[] = {
        {"tenLinesSpacing5", 10, 1, 5, true, false},  // 10*48 + 9*5 = 525
        {"tenLinesSpacing0", 10, 1, 0, false, false}, // 480
        {"sevenFullLines", 7, 16, 0, false, false},   // 32256
        {"eightFullLines", 8, 16, 0, false, true},    // 36864
    };
    // A row can both warn and be refused. Expected messages are listed in that order, and a
    // refusal returns an empty string.
    for (const auto& c : cases) {
        RecordingOperator op;
        const QString text = QStringList(c.lines, rep(c.perLine)).join("\r\n");
        const QString wrapped = LayoutStaticText(text, 2, c.spacing, op);
        EXPECT_EQ(wrapped.isEmpty(), c.refused) << c.name;
        QStringList expected;
        if (c.tall)
            expected << QStringLiteral("输入的字符加上行距结果扫描线大于480，请调整输入字符行数或行距");
        if (c.refused)
            expected << QStringLiteral("输入的字符加上行距所占的点阵数据超出设备缓存容量，请调整输入字符或行距");
        EXPECT_EQ(op.messageTexts(), expected) << c.name;
    }
}

} // namespace
