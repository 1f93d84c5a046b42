#pragma once
#include <QString>

namespace bk {

// Removes spaces and tabs at both ends; line breaks stay.
QString trimmedSpaces(const QString& s);
// The first `count` user-perceived characters (whole grapheme clusters).
QString firstCharacters(const QString& s, int count);

}  // namespace bk
