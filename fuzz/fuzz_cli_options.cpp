// SPDX-License-Identifier: MIT
// scrivolt-cli's option parsing on arbitrary arguments: the input's NUL-separated pieces, read
// as the program reads its argv. The parser touches no file.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/options.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList arguments;
    for (const QByteArray& piece : bytes.split('\0')) {
        arguments.append(QString::fromLocal8Bit(piece));
    }
    const auto parsed = scrivolt::cli::parseCommandLine(arguments);
    using Outcome = scrivolt::cli::ParsedCommandLine::Outcome;
    if (parsed.outcome == Outcome::UsageError && parsed.error.isEmpty()) {
        std::abort();  // every usage error must say what is wrong
    }
    return 0;
}
