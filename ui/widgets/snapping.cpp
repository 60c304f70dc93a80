// SPDX-License-Identifier: MIT
#include "ui/widgets/snapping.h"

#include <cstdlib>

namespace {

// The shift that puts [start, end] on the near or far edge of [areaStart, areaEnd], or 0.
int snapShift(int start, int end, int areaStart, int areaEnd, int distance) {
    if (std::abs(start - areaStart) <= distance) {
        return areaStart - start;
    }
    if (std::abs(end - areaEnd) <= distance) {
        return areaEnd - end;
    }
    return 0;
}

}  // namespace

QPoint snappedFramePosition(const QRect& frame, const QRect& workArea, int distance) {
    return frame.topLeft() +
           QPoint(
               snapShift(frame.left(), frame.right(), workArea.left(), workArea.right(), distance),
               snapShift(frame.top(), frame.bottom(), workArea.top(), workArea.bottom(), distance));
}
