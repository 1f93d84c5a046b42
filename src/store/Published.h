#pragma once
#include <utility>

namespace bk {

class AdventStore;

// One published property of the store. Assigning it announces the change
// (before storing), stores the value, saves it when it is persisted, then runs
// its observer with the previous value. There is no comparison with the old
// value: assigning the same value does all of this again.
template <class T>
class Published {
 public:
  using Observer = void (AdventStore::*)(const T& old);

  Published(AdventStore* store, const char* key, bool saved, Observer observer = nullptr)
      : store_(store), key_(key), saved_(saved), observer_(observer) {}
  Published(const Published&) = delete;
  Published& operator=(const Published&) = delete;

  const T& operator()() const { return value_; }
  const T& get() const { return value_; }
  void set(T value);
  // An edit in place (insert into a set, change one record) is one assignment of the whole value.
  template <class F>
  void edit(F&& change) {
    T copy = value_;
    change(copy);
    set(std::move(copy));
  }

  const char* key() const { return key_; }
  bool isSaved() const { return saved_; }

 private:
  friend class AdventStore;
  AdventStore* store_;
  const char* key_;
  bool saved_;
  Observer observer_;
  T value_{};
};

// A plain stored field: saved under its key when set, but announcing nothing.
template <class T>
class Stored {
 public:
  Stored(AdventStore* store, const char* key) : store_(store), key_(key) {}
  Stored(const Stored&) = delete;
  Stored& operator=(const Stored&) = delete;

  const T& operator()() const { return value_; }
  const T& get() const { return value_; }
  void set(T value);
  const char* key() const { return key_; }

 private:
  friend class AdventStore;
  AdventStore* store_;
  const char* key_;
  T value_{};
};

}  // namespace bk
