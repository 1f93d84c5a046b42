#pragma once
#include <QString>
#include <array>
#include <map>

namespace bk {

// Every decoration setting that a saved setup carries, keyed by the store property's
// name, each written as text in one fixed form (equal settings give equal text).
using SetupValues = std::map<QString, QString>;

// The keys, in the order in which a map is built and read back.
extern const std::array<const char*, 115> kSetupKeys;

}  // namespace bk
