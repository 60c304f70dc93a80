// SPDX-License-Identifier: MIT
// scrivolt-cli's option parsing on arbitrary arguments: the input's NUL-separated pieces, read
// as the program reads its argv. The parser touches no file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> pieces = bytes.split('\0');
    const std::vector<QByteArray> arguments(pieces.begin(), pieces.end());
    const auto parsed = scrivolt::cli::parseCommandLine(arguments);
    using Outcome = scrivolt::cli::ParsedCommandLine::Outcome;
    if (parsed.outcome == Outcome::UsageError && parsed.error.isEmpty()) {
        std::abort();  // every usage error must say what is wrong
    }
    return 0;
}
