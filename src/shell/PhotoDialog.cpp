/*
 * Builds a file dialog limited to existing, readable image types and blocks in `exec` until the
 * user answers.
 */
#include "shell/PhotoDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QStandardPaths>

namespace bk {

QString photoDialogFolder() {
  // Qt may name a pictures folder that was never created, hence the check that it exists.
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  return !pictures.isEmpty() && QDir(pictures).exists() ? pictures : QDir::homePath();
}

QStringList runPhotoDialog() {
  QFileDialog dialog(nullptr, QObject::tr("Choose photos for the garland"));
  dialog.setDirectory(photoDialogFolder());
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setLabelText(QFileDialog::Accept, QObject::tr("Add"));
  QStringList patterns;
  // Formats come from Qt's readers at run time; png and jpg would give "*.png *.jpg".
  for (const QByteArray& format : QImageReader::supportedImageFormats()) patterns << "*." + QString::fromLatin1(format);
  dialog.setNameFilter(QObject::tr("Images") + " (" + patterns.join(' ') + ")");
  dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.selectedFiles();
}

}  // namespace bk
