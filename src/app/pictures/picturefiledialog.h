#pragma once

#include <QString>

class QFileDialog;
class QWidget;

// The file dialog of "图片下载" and "下载图片": the program's folder, no name,
// one filter entry "All files (*.bmp;*.gif;*.jpg;*.ico;*.jpeg)". The toolkit
// reads a filter's patterns as separated by blanks only, so the entry keeps its
// text and the file list is given the five patterns one by one.
// A child of parent; without one the caller deletes it.
QFileDialog* MakePictureFileDialog(QWidget* parent, const QString& folder);
// The chosen file, or empty when the operator cancels.
QString ChoosePictureFile(QWidget* parent, const QString& folder);
