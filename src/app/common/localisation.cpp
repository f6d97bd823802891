/*
 * Sets up Chinese texts for Qt's own widgets, and an application-wide event filter that keeps
 * empty window titles blank instead of letting the platform fill them in.
 */
#include "app/common/localisation.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>
#include <QWindow>

namespace {

// A blank is what the platform leaves alone; an empty title it fills with the program's name.
const QString kBlankTitle = QStringLiteral(" ");

class EmptyTitleKeeper : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Show && type != QEvent::WindowTitleChange)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Only a top-level widget whose own title is empty; the widget's title stays empty and
        // only the native window gets the blank.
        if (!widget || !widget->isWindow() || !widget->windowTitle().isEmpty())
            return false;
        // The comparison keeps an already blank title from being set again.
        if (QWindow* window = widget->windowHandle(); window && window->title() != kBlankTitle)
            window->setTitle(kBlankTitle);
        return false;
    }
};

} // namespace

QString QtChineseTranslationPath()
{
    return QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath)).filePath(QStringLiteral("qtbase_zh_CN.qm"));
}

QTranslator* InstallChineseTranslations(QApplication& app)
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    // The default locale stays Chinese even when the translation then fails to load.
    QLocale::setDefault(chinese);
    auto* translator = new QTranslator(&app);
    if (!translator->load(QtChineseTranslationPath())) {
        delete translator;
        return nullptr;
    }
    QApplication::installTranslator(translator);
    return translator;
}

void KeepEmptyTitlesEmpty(QApplication& app)
{
    app.installEventFilter(new EmptyTitleKeeper(&app));
}
