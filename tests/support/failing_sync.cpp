// SPDX-License-Identifier: MIT
// Preloaded into a test's own process: every sync of a file fails with EIO, as when the disk
// took the bytes into its cache and then lost its device before they reached it.
#include <cerrno>

extern "C" {

int fsync(int) {
    errno = EIO;
    return -1;
}

int fdatasync(int) {
    errno = EIO;
    return -1;
}
}
