#include "platform/pointer.h"

#include <array>
#include <utility>

PointerShape PointerShapeOf(TCursor cursor) {
  using P = PointerShape;
  // The drag and split cursors are pictures of their own elsewhere; the stock shape
  // nearest in meaning stands in for each.
  static constexpr std::array<std::pair<TCursor, PointerShape>, 22> kShapes{{
      {crNone, P::Hidden},
      {crArrow, P::Arrow},
      {crCross, P::Cross},
      {crIBeam, P::IBeam},
      {crSizeNESW, P::SizeNESW},
      {crSizeNS, P::SizeNS},
      {crSizeNWSE, P::SizeNWSE},
      {crSizeWE, P::SizeWE},
      {crUpArrow, P::UpArrow},
      {crHourGlass, P::Wait},
      {crDrag, P::Arrow},
      {crNoDrop, P::No},
      {crHSplit, P::SizeWE},
      {crVSplit, P::SizeNS},
      {crMultiDrag, P::Arrow},
      {crSQLWait, P::Wait},
      {crNo, P::No},
      {crAppStart, P::AppStart},
      {crHelp, P::Help},
      {crHandPoint, P::Hand},
      {crSizeAll, P::SizeAll},
      {crDefault, P::Default},
  }};
  for (const auto& [code, shape] : kShapes)
    if (code == cursor) return shape;
  return P::Default;
}
