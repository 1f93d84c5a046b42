#pragma once
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/DefaultsValue.h"
#include "platform/RunLoop.h"

namespace bk {

// The application's settings domain: typed values by key, kept in one JSON file
// with type tags. Writes are coalesced to one atomic file write per run-loop turn
// and flushed when the object goes away. A file another program changed since it was
// read is read again before a write: the keys this domain changed since win, the others
// take the file's values; a changed file that cannot be read whole is first kept aside.
// The in-memory form serves tests.
class Defaults {
 public:
  // A settings file larger than this is not loaded (it is kept aside).
  static constexpr qint64 maxFileSize = 16 * 1024 * 1024;

  static std::unique_ptr<Defaults> inMemory();

  // A version of the file as the system sees it (device, inode, size, modification time).
  struct FileStamp {
    std::uint64_t device, inode;
    std::int64_t size, seconds, nanoseconds;
    bool operator==(const FileStamp&) const = default;
  };
  // Opens (and reads) the file; an unreadable file is set aside, never overwritten.
  // When it cannot be set aside the domain starts empty and never writes the file.
  // A symbolic link to a regular file is followed: writes go to its target and the link
  // stays. Only a regular file is ever read, moved or replaced: anything else at the path
  // (a folder, a device, a pipe, a link to one of them, a link loop) is left as it is, and
  // the domain starts empty and never writes.
  static std::unique_ptr<Defaults> atPath(const QString& path);

  // The values of a settings file's text, and how many of them could not be read;
  // none when the text is not a settings file at all. Text that is cut off or corrupt
  // still gives every value that reads on its own (`damaged` then says so).
  struct Contents {
    std::map<std::string, DefaultsValue> values;
    int unreadable = 0;
    bool damaged = false;
  };
  static std::optional<Contents> parse(const QByteArray& bytes);
  // The user's file: $XDG_CONFIG_HOME/BrambleknotChristmas/defaults.json.
  static QString standardPath();

  ~Defaults();
  Defaults(const Defaults&) = delete;
  Defaults& operator=(const Defaults&) = delete;

  // Presence and raw value.
  bool has(const std::string& key) const;
  const DefaultsValue* object(const std::string& key) const;

  // Typed readings. Absent keys read off, 0 and none; numbers and booleans
  // convert among themselves, other kinds read as absent.
  bool boolean(const std::string& key) const;
  std::int64_t integer(const std::string& key) const;
  double number(const std::string& key) const;  // 0 also for a reading that is not finite
  // The number reading; none when absent, of no kind that converts, or not finite.
  std::optional<double> finiteNumber(const std::string& key) const;
  std::optional<std::string> string(const std::string& key) const;
  std::optional<Data> data(const std::string& key) const;
  std::optional<Date> date(const std::string& key) const;
  std::optional<DefaultsArray> array(const std::string& key) const;
  // Arrays whose every element is of the kind; none otherwise.
  std::optional<std::vector<std::int64_t>> integerArray(const std::string& key) const;
  std::optional<std::vector<std::string>> stringArray(const std::string& key) const;

  void set(const std::string& key, DefaultsValue value);
  void remove(const std::string& key);
  // Forgets every key and deletes the file (a link at the path, never its target) and the
  // copies kept beside it.
  void removeDomain();

  // Keeps only the keys `known` accepts, from now on (what another program writes
  // included): the file that holds others is first kept aside, once, as a damaged file
  // is, and the next save leaves them out.
  void keepOnly(std::function<bool(const std::string&)> known);

  // Writes pending changes now (also done on the next run-loop turn and at destruction).
  // A write that fails keeps the changes pending: they are tried again a little later,
  // at the next change and at the end.
  void flush();
  // How many writes of the file succeeded (in-memory: would have been written).
  int writeCount() const { return writes_; }
  // Whether changes are waiting to be written.
  bool isDirty() const { return dirty_; }
  const std::map<std::string, DefaultsValue>& all() const { return values_; }

  // The copy of the file as it was that this load made because the file could not be read
  // whole (set aside, or read in part); none otherwise. The user is told where it is.
  const std::optional<QString>& keptCopy() const { return keptCopy_; }

  // Keeps `bytes` in a file of their own beside the settings file, "<file name>.<name>"
  // (then "-2", "-3", ...), once: a file there already holding the same bytes is that file.
  // Its path; none when it could not be written. In memory the bytes stay in besideFiles().
  std::optional<QString> keepBeside(const std::string& name, const QByteArray& bytes);
  const std::map<std::string, QByteArray>& besideFiles() const { return beside_; }
  // A value as the settings file holds it (compact JSON with its type tag).
  static QByteArray encoded(const DefaultsValue& value);

 private:
  Defaults() = default;
  void markDirty();
  void load();
  void removeStaleTemporaries(const QString& file) const;
  void setAside(const QString& file, bool viaLink, const std::string& why, const std::string& then);
  QString copyOnce(const QByteArray& bytes, bool& made) const;
  void keepCopy(const QByteArray& bytes, const Contents& contents, const std::string& others);
  bool dropUnknown(std::map<std::string, DefaultsValue>& values);
  void leaveAlone(const std::string& what);
  void mergeOutsideEdits(const QString& file, bool viaLink);

  QString path_;  // empty: in memory
  std::map<std::string, DefaultsValue> values_;
  std::set<std::string> changed_;   // keys set or removed since the file was last read or written
  std::optional<FileStamp> stamp_;  // the file as last read or written
  bool dirty_ = false;
  bool readOnly_ = false;  // the file could be neither read nor set aside
  bool failing_ = false;   // the last write failed
  RunLoop::TaskId pendingFlush_ = 0;
  RunLoop::TaskId retry_ = 0;
  int writes_ = 0;
  std::optional<QString> keptCopy_;
  std::map<std::string, QByteArray> beside_;       // in memory only
  std::function<bool(const std::string&)> known_;  // none: every key is kept
};

}  // namespace bk
