/*
 * Holds which love note is open and whether the note shows, and draws note texts at random. Both
 * setters signal before they assign, so a listener that reads the model inside the signal still
 * gets the old value. Drawing a note only remembers it; the caller passes the text to setMessage()
 * to open it.
 */
#include "menubar/LoveNotes.h"

#include "platform/Random.h"

namespace bk {

const std::vector<QString>& LoveNoteModel::notes() {
  static const std::vector<QString> all{
      QStringLiteral("Time for a kiss under the mistletoe."),
      QStringLiteral("Tell someone you love why you adore them."),
      QStringLiteral("Give someone you love a ten-second hug."),
      QStringLiteral("Send someone you love a sweet text, right now."),
      QStringLiteral("Remind someone they're your favorite person."),
      QStringLiteral("Make someone you love a cup of something warm."),
      QStringLiteral("Ask a loved one how their day is really going."),
      QStringLiteral("Hold the hand of someone you love for a minute."),
      QStringLiteral("Tell a loved one your favorite moment this year."),
      QStringLiteral("Leave a loved one a little note to find later."),
      QStringLiteral("Thank someone for a small kindness today."),
      QStringLiteral("Plan a tiny date: cocoa by the tree lights."),
  };
  return all;
}

void LoveNoteModel::setMessage(std::optional<QString> message) {
  objectWillChange.send();
  message_ = std::move(message);
}

void LoveNoteModel::setVisible(bool visible) {
  objectWillChange.send();
  visible_ = visible;
}

QString LoveNoteModel::pickNote() {
  // Before the first pick last_ is empty and equals no note, so all twelve are candidates; after
  // that eleven are.
  std::vector<QString> candidates;
  for (const QString& note : notes())
    if (note != last_) candidates.push_back(note);
  // The first note stands in only if the filter leaves no candidate.
  QString picked = notes().front();
  if (!candidates.empty()) picked = candidates[qsizetype(randomIndex(std::size_t(candidates.size())))];
  last_ = picked;
  return picked;
}

}  // namespace bk
