// Time to make pictures ready to send (render or stretch, then pack). The
// 896 x 296 text picture is measured against its floor (picturefloor.h):
// program and floor alternately in the same run, so both see the same load.
// The time the pictures need on the line is measured by bench_line.
//   bench_picture [runs] [font family] [bold]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "goals.h"
#include "graphics/glyphs.h"
#include "graphics/picturemessage.h"
#include "graphics/raster.h"
#include "graphics/staticpicture.h"
#include "graphics/textrender.h"
#include "picturefloor.h"

namespace {

struct Spread {
    double min = 0;
    double median = 0;
};

Spread spreadOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms.front(), ms[ms.size() / 2]};
}

double timeMs(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

std::string fixed(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", digits, value);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 31;
    // An outline CJK font, as most fonts an operator picks are; a fallback
    // font would make every line slower.
    QString family = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("WenQuanYi Zen Hei");
    if (!InstalledFontFamilies().contains(family))
        family = PictureEditorFontOrder(InstalledFontFamilies()).value(0);
    std::printf("font %s, %d runs each\n", qPrintable(family), runs);

    // Eight lines of 28 characters of 32 dots, 5 apart, 5 more below: 896 x 296.
    TextPictureInput text;
    const QStringList lines(8, QString(28, u'中'));
    text.text = lines.join(QStringLiteral("\r\n"));
    const bool bold = argc > 3 && std::string(argv[3]) == "bold";
    text.font = {family, 32, bold};
    text.spacing = 5;
    text.extraHeight = 5;
    const PreparedPicture first = PrepareTextPicture(text);
    std::printf("text picture %dx%d, %lld bytes%s\n", first.raster.width, first.raster.height,
                static_cast<long long>(first.data.size()), first.ok() ? "" : " (refused)");
    const int w = first.raster.width, h = first.raster.height;

    std::vector<double> program, floor;
    qsizetype sink = 0;
    for (int i = 0; i < runs; ++i) {
        program.push_back(timeMs([&] { sink += PrepareTextPicture(text).data.size(); }));
        floor.push_back(timeMs([&] { sink += PictureFloor(lines, family, 32, bold, 5, w, h).size(); }));
    }
    const Spread p = spreadOf(program), f = spreadOf(floor);
    std::printf("%-26s %9s %9s\n", "work", "min ms", "median ms");
    std::printf("%-26s %9.3f %9.3f\n", "text picture 896x296", p.min, p.median);
    std::printf("%-26s %9.3f %9.3f\n", "  floor: QPainter + 1 bit", f.min, f.median);

    auto strip = [&](MessageSize size, int cells) {
        MessageStripInput in;
        in.text = QString(cells, u'中');
        in.family = family;
        in.bold = bold;
        return [in, size, &sink] { sink += PrepareTextMessage(in, size).data.size(); };
    };
    const Raster file(481, 551, RasterColour(100, 100, 100));
    const struct {
        const char* name;
        std::function<void()> work;
    } others[] = {
        {"strip 41 large cells", strip(MessageSize::Large, 35)}, // + the six blanks
        {"strip 94 small cells", strip(MessageSize::Small, 88)},
        {"file 481x551 -> 496", [&] { sink += PackRows(StretchToWidth(file), InkRule::forGrey(50)).size(); }},
    };
    for (const auto& o : others) {
        std::vector<double> ms;
        for (int i = 0; i < runs; ++i)
            ms.push_back(timeMs(o.work));
        const Spread s = spreadOf(ms);
        std::printf("%-26s %9.3f %9.3f\n", o.name, s.min, s.median);
    }

    const double ratio = p.median / f.median;
    const std::string now = "median " + benchgoals::ratio(ratio) + " × (" + fixed(p.median, 3) + " vs " +
                            fixed(f.median, 3) + " ms), min " + benchgoals::ratio(p.min / f.min) + " × (" +
                            fixed(p.min, 3) + " vs " + fixed(f.min, 3) + " ms)";
    const bool met = first.ok() && ratio <= 2.0;
    benchgoals::print("text picture 896×296, render + pack", "≤ 2 × QPainter floor", now, met,
                      first.ok() ? "the median is more than twice the floor's" : "the picture was refused");
    return sink > 0 ? 0 : 1;
}
