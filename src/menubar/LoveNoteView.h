#pragma once
// The love note in its 250-point panel: a breathing heart that offers a note, and, once
// clicked, a paper envelope whose seal pops, whose flap opens and whose card rises with
// the note; a few small hearts keep drifting up behind. It draws what the model says and
// changes nothing of it: a click on the heart calls `onOpen`, one on the envelope `onClose`.
#include <QPainterPath>
#include <QRectF>
#include <functional>

#include "platform/ui/View.h"

namespace bk {

class LoveNoteModel;

// Where the view takes clicks, in its y-down points: the heart's square while a note
// is offered, the envelope's rectangle while one is open.
struct LoveNoteLayout {
  static constexpr double kSide = 250;
  static constexpr QRectF heart{97, 40, 56, 56};
  static constexpr QRectF envelope{40, 104, 170, 108};
};

// Outlines of the envelope's flap (pointing down from the top edge) and its pocket, in
// the rectangle they are laid out in.
QPainterPath envelopeFlap(const QRectF& r);
QPainterPath envelopePocket(const QRectF& r);

ui::View LoveNoteView(LoveNoteModel& model, std::function<void()> onOpen, std::function<void()> onClose);

}  // namespace bk
