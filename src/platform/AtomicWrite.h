#pragma once
#include <QByteArray>
#include <QString>

namespace bk {

// Writes `bytes` as the file at `path`: a temporary file beside it, synced, renamed over
// the path, and the folder synced, so a crash leaves the old file or the new one whole.
// A link at the path is replaced, never written through. A file replaced keeps its
// mode (and its owner where allowed); a new one takes `mode`, narrowed by the umask. On failure nothing at the path has
// changed and errno tells why.
bool writeAtomically(const QString& path, const QByteArray& bytes, unsigned mode = 0600);

// The temporary files writeAtomically() makes for `path` are "<path><temporarySuffix><pid>".
inline constexpr const char* temporarySuffix = ".tmp-";

}  // namespace bk
