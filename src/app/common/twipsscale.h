#pragma once

#include <algorithm>
#include <cmath>

#include <QRect>

// The window is designed in twips; this turns them into pixels of the screen it runs on.
//
// At a fractional device pixel ratio (150 %, 125 %) a one-pixel border line
// that falls between two device pixels is lost: a frame placed on such a
// pixel loses its top and left borders, and a list or text box whose last
// pixel column falls there loses its right and bottom ones under its
// viewport. So positions go on the smallest logical step that is a whole
// number of device pixels (2 at 150 %, 4 at 125 %, 1 at 100 % and 200 %),
// and a widget's last pixel column and row go on that step as well.
class TwipsScale {
public:
    explicit TwipsScale(double twipsPerPixel = 15.0, double devicePixelRatio = 1.0)
        : m_twipsPerPixel(twipsPerPixel)
        , m_devicePixelRatio(devicePixelRatio)
        , m_step(wholeDeviceStep(devicePixelRatio))
    {
    }

    // A position (or a length where borders do not matter), on the step.
    int px(double twips) const { return snap(twips / m_twipsPerPixel); }
    // A width or height: one more than a multiple of the step, so that the
    // last pixel column or row lands on the step.
    int extent(double twips) const { return borderLength(px(twips)); }
    // A widget's geometry: its edges where the twips put them.
    QRect rect(double x, double y, double width, double height) const
    {
        const int left = px(x);
        const int top = px(y);
        return QRect(left, top, borderLength(px(x + width) - left), borderLength(px(y + height) - top));
    }

    // Logical pixels put on the step.
    int snap(double pixels) const { return static_cast<int>(std::lround(pixels / m_step)) * m_step; }
    double twipsPerPixel() const { return m_twipsPerPixel; }
    double devicePixelRatio() const { return m_devicePixelRatio; }
    int step() const { return m_step; }

private:
    static int wholeDeviceStep(double ratio)
    {
        for (int step = 1; step <= 8; ++step) {
            const double device = step * ratio;
            if (std::abs(device - std::round(device)) < 1e-6)
                return step;
        }
        return 1;
    }
    int borderLength(int snapped) const { return std::max(1, snapped - m_step + 1); }

    double m_twipsPerPixel;
    double m_devicePixelRatio;
    int m_step;
};
