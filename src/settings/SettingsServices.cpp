#include "settings/SettingsServices.h"

#include <QCoreApplication>

namespace bk {

SettingsServices& SettingsServices::shared() {
  static SettingsServices services{
      [] { QCoreApplication::quit(); },
      nullptr,  // the shell installs it: it relaunches the program
      std::make_shared<LoginItem>(QCoreApplication::applicationFilePath()),
  };
  return services;
}

}  // namespace bk
