/*
 * Trims text and cuts it to a count of grapheme clusters; storedText() first caps the code units
 * to be searched.
 */
#include "store/Text.h"

#include <QTextBoundaryFinder>

namespace bk {

QString trimmedSpaces(const QString& s) {
  qsizetype a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t')) --b;
  return s.mid(a, b - a);
}

QString firstCharacters(const QString& s, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s);
  int seen = 0;
  while (seen < count && finder.toNextBoundary() != -1) ++seen;
  // The position is -1 once the search ran past the end, so shorter text stays whole.
  return finder.position() < 0 ? s : s.left(finder.position());
}

QString storedText(const QString& s, int count) {
  QString head = s.left(static_cast<qsizetype>(count) * 16);
  // A cut between the halves of a surrogate pair would leave a broken character.
  if (head.size() < s.size() && head.back().isHighSurrogate()) head.chop(1);
  return firstCharacters(head, count);
}

}  // namespace bk
