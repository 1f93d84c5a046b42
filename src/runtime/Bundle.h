#pragma once
#include <QString>
#include <QStringList>

namespace bk {

// The application's resource folder "BrambleknotChristmas_BrambleknotChristmas.bundle"
// with its "Art" (PNG pictures by name) and "Fonts" folders.
class Bundle {
 public:
  static constexpr const char* kName = "BrambleknotChristmas_BrambleknotChristmas";

  // Found once: in the installed share folder, beside the program, or in the build tree.
  // The program cannot run without its resources, so when none exists it stops with
  // "unable to find bundle named BrambleknotChristmas_BrambleknotChristmas".
  static const Bundle& appResources();

  // The file `name`.`ext` in `subfolder` (ext empty: `name` itself, a file or folder),
  // or an empty string when there is none.
  QString resource(const QString& name, const QString& ext, const QString& subfolder) const;
  const QString& path() const { return path_; }

  // The first of `candidates` that is a folder; stops the program when there is none.
  static Bundle firstOf(const QStringList& candidates);

  // Tests point the lookup at a folder of their own; an empty path restores the search.
  static void useForTesting(const QString& folder);

 private:
  explicit Bundle(QString path) : path_(std::move(path)) {}
  QString path_;
};

}  // namespace bk
