// SPDX-License-Identifier: MIT
// Whether two names lead to one file, as the system sees it: so that a conversion never writes
// over a file it reads, however the two are spelt.
#pragma once

#include <QString>

namespace scrivolt {

// What a name leads to: the device and inode of the file it opens, now or once the folders it
// lacks are made (through symbolic links, so that links, hard links and every spelling of one
// file agree: "new/../x" is "x"), otherwise the canonical path it would have. Two names with
// equal identities are one file.
QString fileIdentity(const QString& path);

// The identity of the regular file an open descriptor reads or writes (standard input
// redirected from a file, say), as fileIdentity gives it; empty for a terminal, pipe, device or
// closed descriptor.
QString regularFileIdentity(int descriptor);

// Whether writing to path would replace a regular file (or make a new one), rather than write
// into a device or pipe in place.
bool isReplacedWhenWritten(const QString& path);

}  // namespace scrivolt
