// SPDX-License-Identifier: MIT
// Files dropped on a control: the one local file a drag carries, if it carries exactly that.
#pragma once

#include <QString>
#include <functional>

class QDropEvent;
class QMimeData;

// The local file a drag carries when it carries exactly one, else an empty string.
QString droppedLocalFile(const QMimeData* data);

// Called with the path of a file dropped on the control.
using FileDropHandler = std::function<void(const QString& path)>;
