// Time to make the largest pictures ready (render or stretch, then pack),
// set beside the time their frame needs on the line at 115200 baud, measured
// in the same run against the simulator with its rate emulation.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include <QGuiApplication>

#include "graphics/glyphs.h"
#include "graphics/picturemessage.h"
#include "graphics/raster.h"
#include "graphics/staticpicture.h"
#include "graphics/textrender.h"
#include "link/seriallink.h"
#include "quietoperator.h"
#include "sim/simrunner.h"

namespace {

double medianMs(const std::function<void()>& work, int runs = 15)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// Writes the bytes as one frame and waits until they have left; milliseconds.
double lineMs(SerialLink& link, const QByteArray& bytes)
{
    const auto start = std::chrono::steady_clock::now();
    link.writeFrame(bytes);
    link.waitOutputDrained();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A font that has the characters: a fallback font makes every line slower.
    QString family = PictureEditorFontOrder(InstalledFontFamilies()).value(0);
    for (const QString& f : InstalledFontFamilies())
        if (f.startsWith(QStringLiteral("WenQuanYi")) || f.contains(QStringLiteral("Hei")) ||
            f.contains(QStringLiteral("Song")))
            family = f;
    std::printf("font %s\n", qPrintable(family));

    SimRunner sim(std::make_unique<PtyIo>(), {{1, 115200, 15}});
    sim.setRateEmulation(true);
    if (!sim.start())
        return 1;
    SerialLink link;
    QuietOperator op;
    link.setDevice(sim.device());
    if (!link.openPort(op))
        return 1;

    struct Case {
        const char* name;
        std::function<QByteArray()> work; // returns the data block
    };
    TextPictureInput text;
    text.text = QStringList(8, QString(28, u'中')).join("\r\n");
    text.font = {family, 32, true};
    text.extraHeight = 5;
    auto strip = [&](MessageSize size, int cells) {
        MessageStripInput in;
        in.text = QString(cells, u'中');
        in.family = family;
        in.stripHeight = StripHeight(size);
        return [in, size] {
            const Raster r = RenderMessageStrip(in);
            return PackCells(r, StripHeight(size), InkRule::below(kPixelThreshold));
        };
    };
    Raster file(481, 551, RasterColour(100, 100, 100));
    const Case cases[] = {
        {"text picture 896x296",
         [&] { return PackRows(RenderTextPicture(text).cropped(896, 296), InkRule::notWhite()); }},
        {"strip 41 large cells", strip(MessageSize::Large, 41)},
        {"strip 94 small cells", strip(MessageSize::Small, 94)},
        {"file 481x551 -> 496", [&] { return PackRows(StretchToWidth(file), InkRule::forGrey(50)); }},
    };
    std::printf("%-24s %10s %10s %10s %8s\n", "work", "median ms", "line ms", "bits ms", "ratio");
    for (const Case& c : cases) {
        const QByteArray data = c.work();
        const double work = medianMs(c.work);
        const double line = lineMs(link, data);
        // The same bytes at 10 bits each, for comparison with the measured line time.
        const double bits = data.size() * 10.0 * 1000.0 / 115200.0;
        std::printf("%-24s %10.2f %10.1f %10.1f %8.3f\n", c.name, work, line, bits, work / line);
    }
    link.closePort();
    return 0;
}
