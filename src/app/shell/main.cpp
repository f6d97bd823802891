// captiondesk: the operator's window.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>

#include "app/common/appcontext.h"
#include "app/common/guioperator.h"
#include "app/common/localisation.h"
#include "app/plan/planwindow.h"
#include "app/shell/mainwindow.h"
#include "app/common/mappedreport.h"
#include "app/shell/quitsignals.h"
#include "app/monitor/monitorcontroller.h"
#include "captiondesk_version.h"

namespace {

// True when QT_QPA_PLATFORM names a platform explicitly; on Unix other than macOS otherwise only
// when DISPLAY or WAYLAND_DISPLAY is set; on other systems always.
bool displayAvailable()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
#else
    return true;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // The version needs no display.
    for (int i = 1; i < argc; ++i) {
        // Checked by hand before QApplication exists, so "--version" and "-v" answer even where no
        // window could open.
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-v") == 0) {
            std::printf("captiondesk %s\n", CAPTIONDESK_VERSION_FULL);
            return 0;
        }
    }
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "captiondesk: no display found (DISPLAY is not set). Run it on a desktop, under xvfb-run,\n"
                     "or use captionctl for the same operations without a window.\n");
        // Ending here, before QApplication is constructed, gives this message and status 3 instead
        // of Qt failing to find a display.
        return 3;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("captiondesk");
    QApplication::setApplicationVersion(CAPTIONDESK_VERSION_FULL);
    // Missing translations only warn: the program runs, with Qt's own texts in English.
    if (!InstallChineseTranslations(app)) {
        std::fprintf(stderr,
                     "captiondesk: Qt's Chinese texts (%s) are not installed; buttons and dialogs of Qt "
                     "itself show in English.\n",
                     qPrintable(QtChineseTranslationPath()));
    }
    KeepEmptyTitlesEmpty(app);

    QCommandLineParser parser;
    parser.setApplicationDescription("Caption publishing for video caption machines");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption dirOption("dir",
                                 "Program folder holding savefiles/ and data.txt (else $CAPTIONDESK_DIR, the program's "
                                 "folder when portable, or ~/.local/share/captiondesk).",
                                 "FOLDER");
    parser.addOption(dirOption);
    QCommandLineOption previewOption("sim-screen", "Show the screen a simulated machine paints into FILE.png.",
                                     "FILE.png");
    parser.addOption(previewOption);
    QCommandLineOption serviceOption("service",
                                     "Open the service window: font library download, glyphs, diagnostic reads, "
                                     "video test and product model.");
    parser.addOption(serviceOption);
    QCommandLineOption planOption("plan", "Open the plan window \"播出计划\" with the plan FILE.json.", "FILE.json");
    parser.addOption(planOption);
    // process() handles --help and --version itself and ends the program on an unknown option.
    parser.process(app);

    // Without --dir the value is empty and defaultProgramDir picks the folder, in the order the
    // option's help text gives.
    AppContext ctx(SettingsFolder::defaultProgramDir(parser.value(dirOption)));
    // What saves killed half-way left behind (a save in flight of another program stays).
    ctx.folder.removeStaleTemporaries();
    MainWindow window(ctx);
    // CAPTIONDESK_REPORT_MAPPED: "mapped" on standard output when the window first shows (bench/window.cpp).
    MappedReport::installIfAsked(&window);
    // Each option's action waits for startupFinished, so it runs only once continueStartup has
    // read the files and shown the window. Slots run in the order they were connected: with
    // --sim-screen and --plan both given, the preview opens before the plan.
    if (parser.isSet(previewOption)) {
        const QString png = parser.value(previewOption);
        QObject::connect(&window, &MainWindow::startupFinished, &window,
                         [&window, png] { window.monitor().openSimPreviewAtStart(png); });
    }
    if (parser.isSet(planOption)) {
        const QString plan = parser.value(planOption);
        QObject::connect(&window, &MainWindow::startupFinished, &window, [&window, plan] {
            // openFile's result is not checked: a file that is no plan is reported by the plan
            // window, and the window still opens.
            window.planWindow().openFile(plan);
            window.openPlanWindow();
        });
    }
    if (parser.isSet(serviceOption))
        QObject::connect(&window, &MainWindow::startupFinished, &window, [&window] { window.openServiceWindow(); });
    // Logout, shutdown, Ctrl+C and a closed terminal close the window as the operator would: the saves run.
    QuitSignals quitSignals;
    // Without the handlers the program still runs; only the warning is printed.
    if (!quitSignals.installed())
        std::fprintf(stderr, "captiondesk: SIGTERM/SIGINT/SIGHUP will end the program without saving.\n");
    QObject::connect(&quitSignals, &QuitSignals::quitRequested, &window, &MainWindow::quit);
    // The session manager asks for the saves before a logout, which it may still cancel: the window stays.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &window, [&window] { window.saveSession(); });
    // startup shows the wait window and queues the rest with a zero timer, so it must come before
    // exec for that timer to fire inside the loop.
    window.startup();
    return app.exec();
}
