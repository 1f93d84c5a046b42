#include "settings/SettingsServices.h"

#include <QCoreApplication>

#include "store/AdventStore.h"

namespace bk {

SettingsServices& SettingsServices::shared() {
  static SettingsServices services{
      [] { QCoreApplication::quit(); },
      [](AdventStore& store) {
        AdventStore::eraseEverythingAndRelaunch(store.defaults(), QCoreApplication::applicationFilePath());
      },
      std::make_shared<LoginItem>(QCoreApplication::applicationFilePath()),
  };
  return services;
}

}  // namespace bk
