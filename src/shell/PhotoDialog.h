#pragma once
#include <QString>
#include <QStringList>

namespace bk {

// The modal open dialog in which the user picks photos for the garland; the files in its
// order, empty when cancelled.
QStringList runPhotoDialog();
// Where the dialog opens: the user's pictures folder (XDG), or home when there is none.
QString photoDialogFolder();

}  // namespace bk
