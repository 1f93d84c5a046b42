#pragma once
// A layer host's backing: as large as its panel, which for a full-screen panel is mostly
// clear. Its memory is mapped afresh (already clear, and taking no room until written) and
// clearing it gives whole pages of clear rows back to the system, so it keeps room only
// where something is drawn.
#include <QImage>
#include <QRect>
#include <QSize>

namespace bk {

// A clear premultiplied bitmap of `pixels` whose pages are taken as they are written.
QImage makeBacking(QSize pixels);

// A bitmap made by makeBacking for a panel drawn whole, each of its pages taken at its first
// frame: its memory is asked for in large pages, so that first frame faults once every 2 MB
// rather than every 4 KB.
void takeLargePages(const QImage& backing);

// `area` of a bitmap made by makeBacking cleared; when it is much of the bitmap and
// `mayGiveBack`, the whole pages within it go back to the system, and read as clear again.
// Returns whether it was much of the bitmap.
bool clearBacking(const QImage& backing, const QRect& area, bool mayGiveBack = true);

// The pages of a bitmap made by makeBacking that are held but wholly clear go back to the
// system: what was drawn and cleared again in parts narrower than a page leaves them held.
void releaseClearPages(const QImage& backing);

}  // namespace bk
