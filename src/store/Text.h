#pragma once
#include <QString>

namespace bk {

// Removes spaces and tabs at both ends; line breaks stay.
QString trimmedSpaces(const QString& s);
// The first `count` user-perceived characters (whole grapheme clusters).
QString firstCharacters(const QString& s, int count);
// A text read from a file, cut as a field cuts what is typed to `count` characters; no
// longer than 16 code units a character either (marks stacked on one letter without end
// are no character a person types).
QString storedText(const QString& s, int count);
// The most characters a stored text no page limits may hold: more than any name, id or
// stamp the application keeps, and more than any person types into a field.
inline constexpr int longestText = 256;

}  // namespace bk
