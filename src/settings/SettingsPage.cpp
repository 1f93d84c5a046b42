/*
 * Builds the settings page as one component whose sections read the store while building and write
 * back through bindings. The page owns three short-lived states: whether the start-over choices
 * are showing, which of them is selected, and whether the program opens at login; it passes them
 * down to the sections that use them. Quitting, erasing and the login entry go through the shared
 * services, which can be replaced. The functions after the sections turn store and system data
 * into the status text and the web addresses used by the footer.
 */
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

using W = Fonts::TextWeight;

namespace {

// Limits in characters. The field and the code that saves the name share them, so both cut at the
// same length.
constexpr int kFirstNameLetters = 24, kLastNameLetters = 18;

// The binding goes in twice: once as the field's text and once to the length limit, which works on
// that same text. Both must be the same binding.
ui::View nameField(const QString& placeholder, ui::Binding<QString> text, int limit, bool dark) {
  return ui::TextField(placeholder, text)
      .maxLength(limit, text)
      .font(Fonts::text(13, W::regular))
      .padding(ui::kHorizontal, 10)
      .frame(ui::Frame().maxWidth(ui::infinity).minHeight(30).maxHeight(30), ui::Alignment::leading())
      .background(ui::RoundedRectangle(8).fill(dark ? Palette::nightTile : Palette::dayTile))
      .overlay(ui::RoundedRectangle(8).stroke(ui::Color::secondary().opacity(0.3), 1));
}

// Either name typed saves both, each cut to its own length.
ui::View youSection(AdventStore& store, bool dark) {
  // The getters read the store when called, and the setters hold it by reference, so the store
  // must outlive the view.
  const ui::Binding<QString> first{[&store] { return store.yourName(); },
                                   [&store](QString v) {
                                     store.yourName.set(ui::firstCharacters(v, kFirstNameLetters));
                                     // The other name is written back too. A stored last name of
                                     // 20 characters, for example, is cut to 18 as soon as the
                                     // first name is edited.
                                     store.lastName.set(ui::firstCharacters(store.lastName(), kLastNameLetters));
                                   }};
  const ui::Binding<QString> last{[&store] { return store.lastName(); },
                                  [&store](QString v) {
                                    store.lastName.set(ui::firstCharacters(v, kLastNameLetters));
                                    // The mirror of the first name's setter: a first name of 30
                                    // characters becomes 24 when the last name is edited.
                                    store.yourName.set(ui::firstCharacters(store.yourName(), kFirstNameLetters));
                                  }};
  return ui::VStack(ui::HAlign::leading, 12,
                    {
                        SectionTitle(QObject::tr("You")),
                        Rows({ui::HStack(ui::VAlign::center, 8,
                                         {
                                             RowSymbol("person"),
                                             nameField(QObject::tr("First name"), first, kFirstNameLetters, dark),
                                             nameField(QObject::tr("Last name"), last, kLastNameLetters, dark),
                                         })
                                  .frame(ui::Frame().minHeight(30))}),
                    });
}

// Lays out a symbol, a title and a control pushed to the trailing side. An empty note leaves only
// the title, as in the Appearance row.
ui::View titled(const QString& symbol, const QString& title, const QString& note, const ui::View& control) {
  return ui::HStack(ui::VAlign::center, 8,
                    {
                        RowSymbol(symbol),
                        ui::VStack(ui::HAlign::leading, 1,
                                   {
                                       ui::Text(title).font(Fonts::text(14, W::semibold)),
                                       ui::If(!note.isEmpty(), ui::Text(note)
                                                                   .font(Fonts::text(11, W::regular))
                                                                   .foreground(ui::Color::secondary())
                                                                   .lineLimit(1)),
                                   }),
                        ui::Spacer(6),
                        control,
                    })
      .frame(ui::Frame().minHeight(30));
}

// The login state comes from the page rather than the store, because the truth lies with the
// system's login entry and not with a saved setting.
ui::View generalSection(AdventStore& store, ui::State<bool> opensAtLogin) {
  const ui::Binding<bool> login{[opensAtLogin] { return opensAtLogin.get(); },
                                [opensAtLogin](bool on) {
                                  const auto& item = SettingsServices::shared().loginItem;
                                  // A returned value means the change failed. The failure is only
                                  // logged, and the code carries on to read the real state, so a
                                  // refused change flips the switch back.
                                  if (const auto error = item->setEnabled(on))
                                    log("couldn't change open at login: " + error->toStdString());
                                  // The switch shows what the desktop will do, whatever was asked.
                                  opensAtLogin.set(item->isEnabled());
                                }};
  // The order of these pairs is the order given to the segmented control. Each pairs the stored
  // enum value with a translated label, so changing a label doesn't touch the setting.
  const std::vector<std::pair<AppTheme, QString>> themes{{AppTheme::automatic, QObject::tr("Auto")},
                                                         {AppTheme::light, QObject::tr("Light")},
                                                         {AppTheme::dark, QObject::tr("Dark")}};
  const std::vector<std::pair<SeeThroughMode, QString>> seeThrough{{SeeThroughMode::off, QObject::tr("Off")},
                                                                   {SeeThroughMode::fade, QObject::tr("Fade")},
                                                                   {SeeThroughMode::clear, QObject::tr("Clear")}};
  return ui::VStack(
      ui::HAlign::leading, 12,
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
ui::View hideSection(AdventStore& store) {
  // Both switches are bound straight to store settings. The key names passed to the first row are
  // only for display: changing them here would not change the shortcut itself.
  return ui::VStack(
      ui::HAlign::leading, 12,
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

// Reads the screens and the choice at each build, so the list of displays is only as fresh as the
// last build.
ui::View displaysSection(AdventStore& store) {
  const std::vector<Screen> screens = Screens::shared().all();
  const QString choice = store.decorationDisplay();
  // With one screen and the choice on "dock" there is nothing to decide, so the section is absent.
  // With one screen and "every" or a named screen stored, it stays, so the user can still see the
  // choice and change it.
  if (screens.size() <= 1 && choice == "dock") return ui::Empty();
  // Raised above its siblings by the z-index at the end, because the picker's list hangs down over
  // what follows it on the page.
  return ui::VStack(
             ui::HAlign::leading, 12,
             {
                 SectionTitle(QObject::tr("Displays")),
                 Rows({ui::VStack(
                     ui::HAlign::leading, 0,
                     {
                         DisplayPicker(displayOptions(choice, screens), bind(store.decorationDisplay)),
                         ui::Divider().opacity(0.6),
                         ui::VStack(ui::HAlign::leading, 2,
                                    {
                                        ui::Text(QObject::tr("Window and Dock decorations"))
                                            .font(Fonts::text(14, W::semibold)),
                                        ui::Text(QObject::tr("These follow their window, or the Dock, to any display."))
                                            .font(Fonts::text(11.5, W::regular))
                                            .foreground(ui::Color::secondary())
                                            .fixedSize(false, true),
                                    })
                             .padding(ui::EdgeInsets{4, 0, 4, 0}),
                     })}),
                 ui::Text(choice == "every" ? QObject::tr("Move things on the Dock’s display. The copies follow.")
                                            : QObject::tr("Everything moves when displays change."))
                     .font(Fonts::text(11.5, W::regular))
                     .foreground(ui::Color::secondary())
                     .padding(ui::kHorizontal, 4),
             })
      .zIndex(1);
}

// The text keeps its own size on one line and doesn't shrink or wrap. The rectangular content
// shape makes the whole box of the label respond, gaps between letters included.
ui::View footerLink(const QString& title, std::function<void()> action) {
  return ui::Button(std::move(action), ui::Text(title)
                                           .font(Fonts::text(12.5, W::semibold))
                                           .foreground(ui::Color::primary().opacity(0.85))
                                           .lineLimit(1)
                                           .fixedSize()
                                           .contentShape(ui::Rectangle()));
}

// Draws only an outline, with no fill, so the content shape is what makes the inside of the box
// part of the button.
ui::View footerButton(const QString& title, std::function<void()> action) {
  return ui::Button(std::move(action),
                    ui::Text(title)
                        .font(Fonts::text(12, W::semibold))
                        .foreground(ui::Color::secondary())
                        .padding(ui::kHorizontal, 12)
                        .frame(std::nullopt, 26.0)
                        .background(ui::RoundedRectangle(8).strokeBorder(ui::Color::secondary().opacity(0.3), 1))
                        .contentShape(ui::RoundedRectangle(8)))
      .accessibilityLabel(title);
}

// One of two radio-style rows sharing a single boolean. `value` is the setting this row stands
// for, `does` says in red what is cleared, and `keeps` says what stays; an empty `keeps` drops
// that line.
ui::View startOverChoice(bool value, ui::State<bool> clearEverything, const QString& title, const QString& does,
                         const QString& keeps, bool dark) {
  // While the state is false, the row made with false is selected and the one made with true
  // isn't, so exactly one of the pair is marked.
  const bool selected = clearEverything.get() == value;
  ui::View label =
      ui::HStack(
          ui::VAlign::top, 10,
          {
              ui::Symbol(selected ? "largecircle.fill.circle" : "circle")
                  .font(ui::Font::system(15))
                  .foreground(selected ? ui::Color(Palette::pine) : ui::Color::secondary()),
              ui::VStack(
                  ui::HAlign::leading, 2,
                  {
                      ui::Text(title).font(Fonts::text(13.5, W::bold)).foreground(ui::Color::primary()),
                      ui::Text(does)
                          .font(Fonts::text(11.5, W::regular))
                          .foreground(dark ? Brand::redOnDark : Brand::red),
                      ui::If(!keeps.isEmpty(),
                             ui::Text(keeps).font(Fonts::text(11.5, W::regular)).foreground(ui::Color::secondary())),
                  }),
              ui::Spacer(),
          })
          .padding(10)
          .background(ui::RoundedRectangle(12).fill(ui::Color::primary().opacity(selected ? 0.04 : 0.025)))
          .overlay(ui::RoundedRectangle(12).strokeBorder(selected ? ui::Color(Palette::pine) : ui::Color::clear(), 1.5))
          .contentShape(ui::RoundedRectangle(12));
  // Pressing a row only moves the selection. Nothing is cleared until the confirm button is
  // pressed.
  return ui::Button([clearEverything, value] { clearEverything.set(value); }, label)
      .accessibilityLabel(title)
      .accessibilitySelected(selected);
}

// A button's label that takes all the width its button is given: two side by side share
// the row evenly.
ui::View wideLabel(const QString& title) {
  // The label stretches, not the button, so the frame has to be on the text before the button
  // style draws around it.
  return ui::Text(title).lineLimit(1).frame(ui::Frame().maxWidth(ui::infinity));
}

// Shown in place of the footer's two buttons while `startingOver` is true. Both Cancel and the
// confirm button end by setting it back to false.
ui::View startOverSection(AdventStore& store, ui::State<bool> startingOver, ui::State<bool> clearEverything,
                          std::function<void()> goHome, bool dark) {
  // Read once per build and copied into the confirm handler, so the button does what its title
  // said when it was built.
  const bool everything = clearEverything.get();
  const QString confirmTitle = everything ? QObject::tr("Reset everything") : QObject::tr("Close the doors");
  auto confirm = [&store, startingOver, everything, goHome] {
    // The eraser is null in the default services until the shell installs it, and calling an empty
    // std::function throws, hence the test. It is held by reference, not copied.
    if (const auto& erase = SettingsServices::shared().eraseEverythingAndRelaunch; everything && erase) erase(store);
    // Runs for both choices, and also after the eraser if that call returns.
    store.closeAllDoors();
    // The choices are folded away before leaving the page, so the state no longer asks for them
    // once `goHome` has run.
    startingOver.set(false);
    goHome();
  };
  return ui::VStack(ui::HAlign::leading, 8,
                    {
                        startOverChoice(false, clearEverything, QObject::tr("Close the doors"),
                                        QObject::tr("Clears your tree ornaments."),
                                        QObject::tr("Keeps your settings, lists and photos."), dark),
                        startOverChoice(true, clearEverything, QObject::tr("Close the doors and reset everything"),
                                        QObject::tr("Clears your settings, lists and photos too."), {}, dark),
                        ui::HStack(ui::VAlign::center, 8,
                                   {
                                       Button(
                                           [startingOver] {
                                             // Cancel leaves the selected row as it is. The
                                             // selection goes back to the milder choice when
                                             // "Start over…" is next pressed.
                                             ui::withAnimation(ui::Animation::easeOut(0.18),
                                                               [&] { startingOver.set(false); });
                                           },
                                           wideLabel(QObject::tr("Cancel")))
                                           .buttonStyle(OutlineButtonStyle())
                                           .accessibilityLabel(QObject::tr("Cancel")),
                                       Button(confirm, wideLabel(confirmTitle))
                                           .buttonStyle(FestiveButtonStyle())
                                           .accessibilityLabel(confirmTitle),
                                   })
                            .padding(ui::kTop, 2),
                    })
      .padding(ui::EdgeInsets{10, 0, 10, 0})
      .scrollsIntoView();
}

// The lower part has two forms: the start-over choices, or the "Start over…" and "Quit" buttons.
// The quit shortcut is attached to the Quit button, so it is part of the view only in the second
// form.
ui::View footer(AdventStore& store, ui::State<bool> startingOver, ui::State<bool> clearEverything,
                std::function<void()> goHome, bool dark) {
  const QString status = updateStatus(store);
  QString versionLine = QObject::tr("Brambleknot: Christmas ") + Updates::current();
  // The separator is added only with a status, so an idle footer doesn't end in a dangling dot.
  if (!status.isEmpty()) versionLine += QStringLiteral(" · ") + status;
  // One slot holds either link. Once a newer version is known it opens the download; until then it
  // starts a check, and it is disabled while one is running so that a second press can't start
  // another.
  ui::View update = store.newVersion() ? footerLink(QObject::tr("Download update"),
                                                    [&store] { QDesktopServices::openUrl(updateURL(store)); })
                                       : footerLink(QObject::tr("Check for updates"), [&store] {
                                           store.checkForUpdate(true);
                                         }).disabled(store.checkingUpdate());
  // `goHome` is moved only in the branch that uses it, and this is its last use in the function.
  ui::View area = startingOver.get()
                      ? startOverSection(store, startingOver, clearEverything, std::move(goHome), dark)
                      : ui::HStack(ui::VAlign::center, 8,
                                   {
                                       footerButton(QObject::tr("Start over…"),
                                                    [startingOver, clearEverything] {
                                                      // Each opening starts on the choice that keeps
                                                      // settings, lists and photos. Without this line, a
                                                      // "reset everything" selected earlier and then
                                                      // cancelled would still be selected.
                                                      clearEverything.set(false);
                                                      ui::withAnimation(ui::Animation::easeOut(0.18),
                                                                        [&] { startingOver.set(true); });
                                                    }),
                                       footerButton(QObject::tr("Quit"), [] { SettingsServices::shared().quit(); })
                                           .keyboardShortcut(ui::KeyboardShortcut::quit),
                                   });
  return ui::VStack(ui::HAlign::center, 10,
                    {
                        ui::Text(versionLine).font(Fonts::text(11.5, W::regular)).foreground(ui::Color::secondary()),
                        ui::Text(QObject::tr("Made by hand, one door at a time."))
                            .font(Fonts::text(10.5, W::regular))
                            .foreground(ui::Color::secondary())
                            .padding(ui::kTop, -6),
                        ui::HStack(ui::VAlign::center, 16,
                                   {
                                       footerLink(QObject::tr("Send feedback"),
                                                  [] { QDesktopServices::openUrl(feedbackURL()); }),
                                       footerLink(QObject::tr("Website"),
                                                  [] { QDesktopServices::openUrl(QUrl(QStringLiteral(BK_SITE))); }),
                                       update,
                                   }),
                        area.padding(ui::kTop, 4),
                    })
      .frame(ui::Frame().maxWidth(ui::infinity))
      .padding(ui::EdgeInsets{14, 0, 4, 0});
}

}  // namespace

// The order of the tests is the order of importance, since several can hold at once. If a newer
// version is known while a check is running, the line says the version is ready, not "Checking…".
// With none of the four it is empty, and the footer leaves the status out.
QString updateStatus(const AdventStore& store) {
  if (const auto& v = store.newVersion()) return QObject::tr("Version ") + *v + QObject::tr(" is ready");
  if (store.checkingUpdate()) return QObject::tr("Checking…");
  if (store.updateCheckFailed()) return QObject::tr("Couldn’t check for updates");
  if (store.upToDate()) return QObject::tr("Up to date");
  return {};
}

// Takes the text before the first character that is neither a digit nor a dot and reads up to
// three numbers from it. "6.8.0-45-generic" is first cut to "6.8.0", while "22.04" gives 22 and 4
// and is then padded with a zero.
QString systemVersion(const QString& release) {
  QStringList numbers;
  for (const QString& part : release.section(QRegularExpression("[^0-9.]"), 0, 0).split('.')) {
    if (numbers.size() == 3 || part.isEmpty()) break;
    // Going through a number drops leading zeros: "04" becomes "4". The parts hold only digits
    // here, so the conversion can give zero only for a real zero or a number too large for 64
    // bits.
    numbers << QString::number(part.toULongLong());
  }
  // Must come before the padding. A release such as "rolling" yields no numbers, and padding would
  // turn it into "0.0.0", which `feedbackURL` would take for a real version.
  if (numbers.isEmpty()) return {};
  while (numbers.size() < 3) numbers << "0";
  return numbers.join('.');
}

// Only the exact string "x86_64" is renamed; others, such as "arm64", pass through unchanged.
QString processorFamily(const QString& architecture) {
  return architecture == "x86_64" ? QStringLiteral("Intel") : architecture;
}

// Puts the version, system and processor in the query of the feedback page's address. Nothing is
// sent here; the footer opens the result in the browser.
QUrl feedbackURL() {
  // The distribution's own version, or the kernel's where it has none (a rolling release).
  QString os = systemVersion(QSysInfo::productVersion());
  // An empty result is the signal to try the kernel. If that has no leading number either, the
  // query still carries an empty "os" item.
  if (os.isEmpty()) os = systemVersion(QSysInfo::kernelVersion());
  QUrl url(QStringLiteral(BK_SITE) + "/feedback");
  QUrlQuery query;
  query.addQueryItem("v", Updates::current() + " (1)");
  query.addQueryItem("os", os);
  // This is the architecture Qt was built for, which can differ from the machine's own when the
  // program runs under translation.
  query.addQueryItem("mac", processorFamily(QSysInfo::buildCpuArchitecture()));
  url.setQuery(query);
  // Falls back to the site's front page, without the query, if the assembled address doesn't
  // parse.
  return url.isValid() ? url : QUrl(QStringLiteral(BK_SITE));
}

QUrl updateURL(const AdventStore& store) {
  const QUrl url(store.newVersionURL);
  return url.isValid() && url.scheme() == "https" && !url.host().isEmpty() ? url : QUrl(Updates::downloadURL());
}

// Returns a list with a single component, so all sections build together and share its states. The
// store is captured by reference and must outlive the page, while `goHome` is copied.
ui::Children SettingsPage(AdventStore& store, std::function<void()> goHome) {
  return {ui::Component([&store, goHome](ui::Ctx& c) {
    const bool dark = c.dark();
    // These two are kept by the component and not saved, so a fresh page starts with the choices
    // folded away.
    auto startingOver = c.state<bool>(false);
    auto clearEverything = c.state<bool>(false);
    // Starts from what the system reports, and after that the switch's setter updates it. The
    // login item is dereferenced without a test, so any replacement services must supply one.
    auto opensAtLogin = c.state<bool>(SettingsServices::shared().loginItem->isEnabled());
    return ui::VStack(ui::HAlign::leading, 12,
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
