#include "settings/SettingsPage.h"

#include <QDesktopServices>
#include <QObject>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrlQuery>

#include "components/ButtonStyles.h"
#include "components/Chrome.h"
#include "components/Palette.h"
#include "components/Rows.h"
#include "components/Segmented.h"
#include "components/StoreBindings.h"
#include "platform/Log.h"
#include "platform/Screens.h"
#include "runtime/Fonts.h"
#include "settings/DisplayPicker.h"
#include "settings/SettingsServices.h"
#include "store/AdventStore.h"
#include "store/Updates.h"

namespace bk {

using namespace ui;
using W = Fonts::TextWeight;

namespace {

constexpr int kFirstNameLetters = 24, kLastNameLetters = 18;

View nameField(const QString& placeholder, Binding<QString> text, int limit, bool dark) {
  return TextField(placeholder, text)
      .maxLength(limit, text)
      .font(Fonts::text(13, W::regular))
      .padding(kHorizontal, 10)
      .frame(Frame().maxWidth(infinity).minHeight(30).maxHeight(30), Alignment::leading())
      .background(RoundedRectangle(8).fill(dark ? Palette::nightTile : Palette::dayTile))
      .overlay(RoundedRectangle(8).stroke(Color::secondary().opacity(0.3), 1));
}

// Either name typed saves both, each cut to its own length.
View youSection(AdventStore& store, bool dark) {
  const Binding<QString> first{[&store] { return store.yourName(); },
                               [&store](QString v) {
                                 store.yourName.set(firstCharacters(v, kFirstNameLetters));
                                 store.lastName.set(firstCharacters(store.lastName(), kLastNameLetters));
                               }};
  const Binding<QString> last{[&store] { return store.lastName(); },
                              [&store](QString v) {
                                store.lastName.set(firstCharacters(v, kLastNameLetters));
                                store.yourName.set(firstCharacters(store.yourName(), kFirstNameLetters));
                              }};
  return VStack(HAlign::leading, 12,
                {
                    SectionTitle(QObject::tr("You")),
                    Rows({HStack(VAlign::center, 8,
                                 {
                                     RowSymbol("person"),
                                     nameField(QObject::tr("First name"), first, kFirstNameLetters, dark),
                                     nameField(QObject::tr("Last name"), last, kLastNameLetters, dark),
                                 })
                              .frame(Frame().minHeight(30))}),
                });
}

View titled(const QString& symbol, const QString& title, const QString& note, const View& control) {
  return HStack(
             VAlign::center, 8,
             {
                 RowSymbol(symbol),
                 VStack(
                     HAlign::leading, 1,
                     {
                         Text(title).font(Fonts::text(14, W::semibold)),
                         If(!note.isEmpty(),
                            Text(note).font(Fonts::text(11, W::regular)).foreground(Color::secondary()).lineLimit(1)),
                     }),
                 Spacer(6),
                 control,
             })
      .frame(Frame().minHeight(30));
}

View generalSection(AdventStore& store, State<bool> opensAtLogin) {
  const Binding<bool> login{[opensAtLogin] { return opensAtLogin.get(); },
                            [opensAtLogin](bool on) {
                              const auto& item = SettingsServices::shared().loginItem;
                              if (const auto error = item->setEnabled(on))
                                log("couldn't change open at login: " + error->toStdString());
                              // The switch shows what the desktop will do, whatever was asked.
                              opensAtLogin.set(item->isEnabled());
                            }};
  const std::vector<std::pair<AppTheme, QString>> themes{{AppTheme::automatic, QObject::tr("Auto")},
                                                         {AppTheme::light, QObject::tr("Light")},
                                                         {AppTheme::dark, QObject::tr("Dark")}};
  const std::vector<std::pair<SeeThroughMode, QString>> seeThrough{{SeeThroughMode::off, QObject::tr("Off")},
                                                                   {SeeThroughMode::fade, QObject::tr("Fade")},
                                                                   {SeeThroughMode::clear, QObject::tr("Clear")}};
  return VStack(
      HAlign::leading, 12,
      {
          SectionTitle(QObject::tr("General")),
          Rows({
              titled("circle.lefthalf.filled", QObject::tr("Appearance"), {},
                     Segmented<AppTheme>(themes, bind(store.theme), 13).frame(190, std::nullopt)),
              SwitchRow(QObject::tr("Open when you log in"), {}, {}, {}, "power", login),
              SwitchRow(QObject::tr("Tips on first visit"), {}, {}, {}, "lightbulb", bind(store.tipsFirstTime)),
              withHairline(
                  titled("eye", QObject::tr("See through"), QObject::tr("Near your pointer"),
                         Segmented<SeeThroughMode>(seeThrough, bind(store.seeThrough), 13).frame(190, std::nullopt))),
          }),
      });
}

// Hiding from screen sharing has no meaning on X11: the setting is kept, the row is not shown.
View hideSection(AdventStore& store) {
  return VStack(
      HAlign::leading, 12,
      {
          SectionTitle(QObject::tr("Hide decorations")),
          Rows({
              SwitchRow(QObject::tr("With a shortcut"), {}, {}, {"Ctrl", "Alt", "H"}, "keyboard",
                        bind(store.hideShortcut)),
              SwitchRow(QObject::tr("While an app is full screen"), QObject::tr("Movies, games and slideshows"), {}, {},
                        "arrow.up.left.and.arrow.down.right", bind(store.hideInFullScreen)),
          }),
      });
}

View displaysSection(AdventStore& store) {
  const std::vector<Screen> screens = Screens::shared().all();
  const QString choice = store.decorationDisplay();
  if (screens.size() <= 1 && choice == "dock") return Empty();
  return VStack(
             HAlign::leading, 12,
             {
                 SectionTitle(QObject::tr("Displays")),
                 Rows({VStack(
                     HAlign::leading, 0,
                     {
                         DisplayPicker(displayOptions(choice, screens), bind(store.decorationDisplay)),
                         Divider().opacity(0.6),
                         VStack(HAlign::leading, 2,
                                {
                                    Text(QObject::tr("Window and Dock decorations")).font(Fonts::text(14, W::semibold)),
                                    Text(QObject::tr("These follow their window, or the Dock, to any display."))
                                        .font(Fonts::text(11.5, W::regular))
                                        .foreground(Color::secondary())
                                        .fixedSize(false, true),
                                })
                             .padding(EdgeInsets{4, 0, 4, 0}),
                     })}),
                 Text(choice == "every" ? QObject::tr("Move things on the Dock’s display. The copies follow.")
                                        : QObject::tr("Everything moves when displays change."))
                     .font(Fonts::text(11.5, W::regular))
                     .foreground(Color::secondary())
                     .padding(kHorizontal, 4),
             })
      .zIndex(1);
}

View footerLink(const QString& title, std::function<void()> action) {
  return Button(std::move(action), Text(title)
                                       .font(Fonts::text(12.5, W::semibold))
                                       .foreground(Color::primary().opacity(0.85))
                                       .lineLimit(1)
                                       .fixedSize()
                                       .contentShape(Rectangle()));
}

View footerButton(const QString& title, std::function<void()> action) {
  return Button(std::move(action), Text(title)
                                       .font(Fonts::text(12, W::semibold))
                                       .foreground(Color::secondary())
                                       .padding(kHorizontal, 12)
                                       .frame(std::nullopt, 26.0)
                                       .background(RoundedRectangle(8).strokeBorder(Color::secondary().opacity(0.3), 1))
                                       .contentShape(RoundedRectangle(8)))
      .accessibilityLabel(title);
}

View startOverChoice(bool value, State<bool> clearEverything, const QString& title, const QString& does,
                     const QString& keeps, bool dark) {
  const bool selected = clearEverything.get() == value;
  View label =
      HStack(
          VAlign::top, 10,
          {
              Symbol(selected ? "largecircle.fill.circle" : "circle")
                  .font(Font::system(15))
                  .foreground(selected ? Color(Palette::pine) : Color::secondary()),
              VStack(
                  HAlign::leading, 2,
                  {
                      Text(title).font(Fonts::text(13.5, W::bold)).foreground(Color::primary()),
                      Text(does).font(Fonts::text(11.5, W::regular)).foreground(dark ? Brand::redOnDark : Brand::red),
                      If(!keeps.isEmpty(),
                         Text(keeps).font(Fonts::text(11.5, W::regular)).foreground(Color::secondary())),
                  }),
              Spacer(),
          })
          .padding(10)
          .background(RoundedRectangle(12).fill(Color::primary().opacity(selected ? 0.04 : 0.025)))
          .overlay(RoundedRectangle(12).strokeBorder(selected ? Color(Palette::pine) : Color::clear(), 1.5))
          .contentShape(RoundedRectangle(12));
  return Button([clearEverything, value] { clearEverything.set(value); }, label)
      .accessibilityLabel(title)
      .accessibilitySelected(selected);
}

// A button's label that takes all the width its button is given: two side by side share
// the row evenly.
View wideLabel(const QString& title) { return Text(title).lineLimit(1).frame(Frame().maxWidth(infinity)); }

View startOverSection(AdventStore& store, State<bool> startingOver, State<bool> clearEverything,
                      std::function<void()> goHome, bool dark) {
  const bool everything = clearEverything.get();
  const QString confirmTitle = everything ? QObject::tr("Reset everything") : QObject::tr("Close the doors");
  auto confirm = [&store, startingOver, everything, goHome] {
    if (const auto& erase = SettingsServices::shared().eraseEverythingAndRelaunch; everything && erase) erase(store);
    store.closeAllDoors();
    startingOver.set(false);
    goHome();
  };
  return VStack(HAlign::leading, 8,
                {
                    startOverChoice(false, clearEverything, QObject::tr("Close the doors"),
                                    QObject::tr("Clears your tree ornaments."),
                                    QObject::tr("Keeps your settings, lists and photos."), dark),
                    startOverChoice(true, clearEverything, QObject::tr("Close the doors and reset everything"),
                                    QObject::tr("Clears your settings, lists and photos too."), {}, dark),
                    HStack(VAlign::center, 8,
                           {
                               Button(
                                   [startingOver] {
                                     withAnimation(Animation::easeOut(0.18), [&] { startingOver.set(false); });
                                   },
                                   wideLabel(QObject::tr("Cancel")))
                                   .buttonStyle(OutlineButtonStyle())
                                   .accessibilityLabel(QObject::tr("Cancel")),
                               Button(confirm, wideLabel(confirmTitle))
                                   .buttonStyle(FestiveButtonStyle())
                                   .accessibilityLabel(confirmTitle),
                           })
                        .padding(kTop, 2),
                })
      .padding(EdgeInsets{10, 0, 10, 0})
      .scrollsIntoView();
}

View footer(AdventStore& store, State<bool> startingOver, State<bool> clearEverything, std::function<void()> goHome,
            bool dark) {
  const QString status = updateStatus(store);
  QString versionLine = QObject::tr("Brambleknot: Christmas ") + Updates::current();
  if (!status.isEmpty()) versionLine += QStringLiteral(" · ") + status;
  View update = store.newVersion() ? footerLink(QObject::tr("Download update"),
                                                [&store] { QDesktopServices::openUrl(updateURL(store)); })
                                   : footerLink(QObject::tr("Check for updates"), [&store] {
                                       store.checkForUpdate(true);
                                     }).disabled(store.checkingUpdate());
  View area = startingOver.get()
                  ? startOverSection(store, startingOver, clearEverything, std::move(goHome), dark)
                  : HStack(VAlign::center, 8,
                           {
                               footerButton(QObject::tr("Start over…"),
                                            [startingOver, clearEverything] {
                                              clearEverything.set(false);
                                              withAnimation(Animation::easeOut(0.18), [&] { startingOver.set(true); });
                                            }),
                               footerButton(QObject::tr("Quit"), [] { SettingsServices::shared().quit(); })
                                   .keyboardShortcut(KeyboardShortcut::quit),
                           });
  return VStack(
             HAlign::center, 10,
             {
                 Text(versionLine).font(Fonts::text(11.5, W::regular)).foreground(Color::secondary()),
                 Text(QObject::tr("Made by hand, one door at a time."))
                     .font(Fonts::text(10.5, W::regular))
                     .foreground(Color::secondary())
                     .padding(kTop, -6),
                 HStack(VAlign::center, 16,
                        {
                            footerLink(QObject::tr("Send feedback"), [] { QDesktopServices::openUrl(feedbackURL()); }),
                            footerLink(QObject::tr("Website"),
                                       [] { QDesktopServices::openUrl(QUrl(QStringLiteral(BK_SITE))); }),
                            update,
                        }),
                 area.padding(kTop, 4),
             })
      .frame(Frame().maxWidth(infinity))
      .padding(EdgeInsets{14, 0, 4, 0});
}

}  // namespace

QString updateStatus(const AdventStore& store) {
  if (const auto& v = store.newVersion()) return QObject::tr("Version ") + *v + QObject::tr(" is ready");
  if (store.checkingUpdate()) return QObject::tr("Checking…");
  if (store.updateCheckFailed()) return QObject::tr("Couldn’t check for updates");
  if (store.upToDate()) return QObject::tr("Up to date");
  return {};
}

QString systemVersion(const QString& release) {
  QStringList numbers;
  for (const QString& part : release.section(QRegularExpression("[^0-9.]"), 0, 0).split('.')) {
    if (numbers.size() == 3 || part.isEmpty()) break;
    numbers << QString::number(part.toULongLong());
  }
  if (numbers.isEmpty()) return {};
  while (numbers.size() < 3) numbers << "0";
  return numbers.join('.');
}

QString processorFamily(const QString& architecture) {
  return architecture == "x86_64" ? QStringLiteral("Intel") : architecture;
}

QUrl feedbackURL() {
  // The distribution's own version, or the kernel's where it has none (a rolling release).
  QString os = systemVersion(QSysInfo::productVersion());
  if (os.isEmpty()) os = systemVersion(QSysInfo::kernelVersion());
  QUrl url(QStringLiteral(BK_SITE) + "/feedback");
  QUrlQuery query;
  query.addQueryItem("v", Updates::current() + " (1)");
  query.addQueryItem("os", os);
  query.addQueryItem("mac", processorFamily(QSysInfo::buildCpuArchitecture()));
  url.setQuery(query);
  return url.isValid() ? url : QUrl(QStringLiteral(BK_SITE));
}

QUrl updateURL(const AdventStore& store) {
  const QUrl url(store.newVersionURL);
  return url.isValid() && url.scheme() == "https" && !url.host().isEmpty() ? url : QUrl(Updates::downloadURL());
}

Children SettingsPage(AdventStore& store, std::function<void()> goHome) {
  return {Component([&store, goHome](Ctx& c) {
    const bool dark = c.dark();
    auto startingOver = c.state<bool>(false);
    auto clearEverything = c.state<bool>(false);
    auto opensAtLogin = c.state<bool>(SettingsServices::shared().loginItem->isEnabled());
    return VStack(HAlign::leading, 12,
                  {
                      youSection(store, dark),
                      generalSection(store, opensAtLogin),
                      hideSection(store),
                      displaysSection(store),
                      footer(store, startingOver, clearEverything, goHome, dark),
                  });
  })};
}

}  // namespace bk
