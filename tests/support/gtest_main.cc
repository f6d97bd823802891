// Test entry: a Qt application object for the tests that need one (GUI tests
// get a QApplication, the rest a QGuiApplication with the offscreen platform).
#include <gtest/gtest.h>

#ifdef CAPTIONDESK_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#endif

#include "graphics/systemfonts.h"

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    UseSystemFontFolder();
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
