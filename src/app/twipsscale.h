#pragma once

// The window is designed in twips; this turns them into pixels of the screen it runs on.
class TwipsScale {
public:
    explicit TwipsScale(double twipsPerPixel = 15.0)
        : m_twipsPerPixel(twipsPerPixel)
    {
    }
    int px(double twips) const { return static_cast<int>(twips / m_twipsPerPixel + 0.5); }
    double twipsPerPixel() const { return m_twipsPerPixel; }

private:
    double m_twipsPerPixel;
};
