#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "shell/PhotoDialog.h"

namespace bk {
namespace {

// The picker opens in the pictures folder the user's XDG folders name, or at home.
TEST(PhotoDialogTest, OpensInThePicturesFolderOrAtHome) {
  QTemporaryDir home;
  const QByteArray wasHome = qgetenv("HOME"), wasConfig = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().toUtf8());
  qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
  ASSERT_TRUE(QDir(home.path()).mkpath(".config"));
  QFile dirs(home.filePath(".config/user-dirs.dirs"));
  ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
  dirs.write("XDG_PICTURES_DIR=\"$HOME/Fotos\"\n");
  dirs.close();

  EXPECT_EQ(QDir(photoDialogFolder()), QDir(home.path()));  // named but not there
  ASSERT_TRUE(QDir(home.path()).mkdir("Fotos"));
  EXPECT_EQ(QDir(photoDialogFolder()), QDir(home.filePath("Fotos")));

  qputenv("HOME", wasHome);
  qputenv("XDG_CONFIG_HOME", wasConfig);
}

}  // namespace
}  // namespace bk
