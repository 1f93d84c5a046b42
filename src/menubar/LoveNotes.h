#pragma once
// What the love note shows: whether anything shows at all and which note is open, plus
// the twelve short notes it draws from, never the same one twice running.
#include <QString>
#include <optional>
#include <vector>

#include "platform/Signal.h"

namespace bk {

class LoveNoteModel {
 public:
  // The notes, in their order.
  static const std::vector<QString>& notes();

  // Sent before every assignment of `message` or `visible`, also of an equal value.
  Signal<> objectWillChange;

  // The open note's text; none while only the heart is offered or nothing shows.
  const std::optional<QString>& message() const { return message_; }
  void setMessage(std::optional<QString> message);
  bool visible() const { return visible_; }
  void setVisible(bool visible);
  // The text pickNote() returned last.
  const std::optional<QString>& last() const { return last_; }

  // One of the notes other than the last one picked, at random; remembered as the last.
  // It changes neither `message` nor `visible`, and tells no one.
  QString pickNote();

 private:
  std::optional<QString> message_;
  bool visible_ = false;
  std::optional<QString> last_;
};

}  // namespace bk
