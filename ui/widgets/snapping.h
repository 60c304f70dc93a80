// SPDX-License-Identifier: MIT
// Screen snapping: a window dragged near an edge of the work area is put on that edge.
#pragma once

#include <QPoint>
#include <QRect>

// The top-left corner of a frame moved so that each of its edges that lies within distance
// pixels of the same edge of the work area lies on it (left before right, top before bottom).
QPoint snappedFramePosition(const QRect& frame, const QRect& workArea, int distance);
