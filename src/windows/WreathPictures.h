#pragma once
// The names of the wreath's pictures, for the desktop wreath and its page alike.
#include <QString>

#include "store/StoreOptions.h"

namespace bk::WreathPictures {

inline const QString base = QStringLiteral("wreath_base");
QString bow(BowColor colour);
QString trim(WreathTrim trim);

}  // namespace bk::WreathPictures
