#pragma once
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/DefaultsValue.h"
#include "platform/RunLoop.h"

namespace bk {

// The application's settings domain: typed values by key, kept in one JSON file
// with type tags. Writes are coalesced to one atomic file write per run-loop turn
// and flushed when the object goes away. The in-memory form serves tests.
class Defaults {
 public:
  static std::unique_ptr<Defaults> inMemory();
  // Opens (and reads) the file; an unreadable file is set aside, never overwritten.
  static std::unique_ptr<Defaults> atPath(const QString& path);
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
  double number(const std::string& key) const;
  std::optional<std::string> string(const std::string& key) const;
  std::optional<Data> data(const std::string& key) const;
  std::optional<Date> date(const std::string& key) const;
  std::optional<DefaultsArray> array(const std::string& key) const;
  // Arrays whose every element is of the kind; none otherwise.
  std::optional<std::vector<std::int64_t>> integerArray(const std::string& key) const;
  std::optional<std::vector<std::string>> stringArray(const std::string& key) const;

  void set(const std::string& key, DefaultsValue value);
  void remove(const std::string& key);
  // Forgets every key and deletes the file.
  void removeDomain();

  // Writes pending changes now (also done on the next run-loop turn and at destruction).
  void flush();
  // How many times the file has been written (in-memory: would have been written).
  int writeCount() const { return writes_; }
  const std::map<std::string, DefaultsValue>& all() const { return values_; }

 private:
  Defaults() = default;
  void markDirty();
  void load();

  QString path_;  // empty: in memory
  std::map<std::string, DefaultsValue> values_;
  bool dirty_ = false;
  RunLoop::TaskId pendingFlush_ = 0;
  int writes_ = 0;
};

}  // namespace bk
