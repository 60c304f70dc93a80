// SPDX-License-Identifier: MIT
// Files dropped on a control: the one local file a drag carries, if it carries exactly that,
// and whether it is a picture.
#pragma once

#include <QString>
#include <functional>

class QDropEvent;
class QMimeData;

// The local file a drag carries when it carries exactly one, else an empty string.
QString droppedLocalFile(const QMimeData* data);

// Whether the file's content is a picture the mask loader reads (engine/mask_picture.h), as told
// by its first bytes: their signature and, where a text could start the same way (a few letters,
// markup), the header or root element that follows; nothing is decoded. False for what is not
// a regular file.
bool isMaskPictureFile(const QString& path);

// Called with the path of a file dropped on the control.
using FileDropHandler = std::function<void(const QString& path)>;
