#include "app/pictures/picturefiledialog.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QPointer>

#include "graphics/picturefile.h"

QFileDialog* MakePictureFileDialog(QWidget* parent, const QString& folder)
{
    auto* dialog = new QFileDialog(parent);
    // A platform dialog would be handed the entry's text and split it at blanks as well.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setDirectory(folder);
    dialog->setNameFilter(QString::fromLatin1(kPictureFileFilter));
    if (auto* files = dialog->findChild<QFileSystemModel*>())
        files->setNameFilters(PictureFilePatterns());
    return dialog;
}

QString ChoosePictureFile(QWidget* parent, const QString& folder)
{
    // The window may go while the dialog is open, and the dialog with it.
    QPointer<QFileDialog> dialog = MakePictureFileDialog(parent, folder);
    const bool chosen = dialog->exec() == QDialog::Accepted;
    if (!dialog)
        return {};
    const QString path = chosen ? dialog->selectedFiles().value(0) : QString();
    delete dialog;
    return path;
}
