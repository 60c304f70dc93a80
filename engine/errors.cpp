// SPDX-License-Identifier: MIT
#include "engine/errors.h"

#include <QString>
#include <QStringList>
#include <iterator>
#include <utility>

#include "engine/text_files.h"

namespace scrivolt {

// Turns the cause of a failed picture load into the French sentence that the exception's what()
// gives. A table pairs causes with patterns; the EPictureLoadError constructor has composeCause
// look up the pattern and fill its numbered places from the loader's parts and, when there is one,
// the system's reason. The cause, parts and error number are then stored beside the finished text,
// so the message is composed once, at construction.
EOutOfResources::EOutOfResources() : std::runtime_error("Ressources système insuffisantes") {}

namespace {

// Each cause's French pattern.
constexpr struct {
    // The lookup key: rows are found by comparing this, not by position, so their order need not
    // follow the enum's.
    PictureCause cause;
    // UTF-8 text. Its %N numbers are tied to the order in which loaders pass their parts, so
    // renumbering a pattern changes which part lands where.
    const char* pattern;
} kPictureCausePatterns[] = {
    {PictureCause::Invalid, kPictureInvalid},
    {PictureCause::Truncated, kPictureTruncated},
    {PictureCause::Missing, "fichier introuvable"},
    {PictureCause::Folder, "c'est un dossier, pas une image"},
    {PictureCause::NotAFile, "ce n'est pas un fichier ordinaire"},
    {PictureCause::CannotOpen, "impossible d'ouvrir le fichier (accès refusé ?)"},
    {PictureCause::UnreadableOrUnknownKind, "image illisible ou format inconnu"},
    {PictureCause::ReadError, "erreur de lecture"},
    {PictureCause::OutOfMemory, "mémoire insuffisante pour l'image"},
    {PictureCause::ColourTableTooLarge,
     "image illisible ou invalide (table de couleurs de plus de 256 entrées)"},
    {PictureCause::TooManyPixels, "image trop grande (plus de 16384 × 16384 pixels)"},
    {PictureCause::TooManyDecodedBytes, "image trop grande (plus de 256 Mio une fois décodée)"},
    {PictureCause::RowTooWide, "image trop large (plus de %1 pixels par ligne à %2 bits)"},
    {PictureCause::StreamTooLarge, "image trop grande (plus de %1 Mio)"},
    {PictureCause::CannotCreateCopy, "impossible de créer sa copie temporaire dans « %1 » : %2"},
    {PictureCause::CannotWriteCopy, "impossible d'écrire sa copie temporaire dans « %1 » : %2"},
    {PictureCause::PhotoTooManyPixels, "image trop grande (plus de 2147483648 pixels)"},
    {PictureCause::PhotoTooWide, "image trop large (plus de 262144 pixels par ligne)"},
    {PictureCause::PhotoTooManyScans, "image illisible ou invalide (plus de %1 passes)"},
    {PictureCause::SvgFileTooLarge, "fichier SVG trop grand (plus de %1 Mio)"},
    {PictureCause::SvgInflatedTooLarge,
     "image SVG trop grande une fois décompressée (plus de %1 Mio)"},
    {PictureCause::SvgTextWithoutFonts,
     "image SVG avec du texte : les polices ne sont pas disponibles pour le dessiner"},
    {PictureCause::SvgEntitiesTooLarge,
     "image SVG trop complexe (ses entités la développeraient en plus de %1 Mio de "
     "texte)"},
    {PictureCause::SvgTooManyElements, "image SVG trop complexe (plus de %1 éléments)"},
    {PictureCause::SvgTooDeep, "image SVG trop complexe (plus de %1 niveaux d'imbrication)"},
    {PictureCause::SvgTooMuchWork,
     "image SVG trop complexe (plus de %1 éléments à dessiner, références comprises)"},
    {PictureCause::SvgExternalEntity, "image SVG refusée : elle déclare une entité externe"},
    {PictureCause::SvgExternalStyleSheet,
     "image SVG refusée : elle demande une feuille de style externe"},
    {PictureCause::SvgPictureReferencesFile,
     "image SVG refusée : une image renvoie à un fichier (seules les images incluses "
     "en data: sont lues)"},
    {PictureCause::SvgReferenceLeavesFile,
     "image SVG refusée : une référence renvoie hors du fichier (seules les "
     "références #id internes sont suivies)"},
    {PictureCause::SvgReferencesLoop, "image SVG refusée : ses références tournent en boucle"},
    {PictureCause::SvgEmbeddedTooManyBytes,
     "image SVG refusée : images incluses trop grandes (plus de %1 Mio en tout)"},
    {PictureCause::SvgEmbeddedTooManyPixels,
     "image SVG refusée : images incluses trop grandes (plus de %1 pixels en tout)"},
    {PictureCause::SvgEmbeddedUnreadable, "image SVG refusée : une image incluse est illisible"},
    {PictureCause::SvgEmbeddedUnknownKind,
     "image SVG refusée : une image incluse n'est pas une image PNG, JPEG, GIF ou "
     "BMP en base64"},
    {PictureCause::SvgEmbeddedTooLarge,
     "image SVG refusée : une image incluse est trop grande (plus de %1 Mio ou de "
     "%2 pixels)"},
};

// A cause added before the enum's last one without a row here stops the build. Only the totals are
// compared, so each cause must have exactly one row.
static_assert(std::size(kPictureCausePatterns) == kPictureCauseCount);

}  // namespace

// A linear search through the table, returning a string literal that the caller must not free.
const char* pictureCausePattern(PictureCause cause) {
    for (const auto& row : kPictureCausePatterns) {
        if (row.cause == cause) {
            return row.pattern;
        }
    }
    // Reached only for a value that has no row, such as an integer cast to the enum from outside
    // its range.
    return kPictureInvalid;
}

namespace {

// The pattern with each %N (1 to 9) replaced by the Nth part, in one pass: a part that holds
// "%1" (a folder's name) is not read again.
std::string composeCause(PictureCause cause, const std::vector<std::string>& parts,
                         std::optional<int> systemError) {
    // Part N sits at index N - 1.
    QStringList filled;
    for (const std::string& part : parts) {
        filled.append(QString::fromStdString(part));
    }
    // The reason goes in after the loader's parts and so takes the next number: with one part, a
    // folder, %1 is the folder and %2 the reason.
    if (systemError) {
        filled.append(describeSystemError(*systemError));
    }
    const QString pattern = QString::fromUtf8(pictureCausePattern(cause));
    QString text;
    for (qsizetype at = 0; at < pattern.size(); ++at) {
        // A '%' at the very end, or one before a non-digit, gives -1 and is kept as plain text.
        // One digit is read, so "%12" would be part 1 followed by "2".
        const qsizetype number =
            pattern[at] == u'%' && at + 1 < pattern.size() ? pattern[at + 1].digitValue() : -1;
        // A number with no matching part, %0 included, stays in the message as written instead of
        // indexing outside the list.
        if (number >= 1 && number <= filled.size()) {
            text += filled[number - 1];
            // Steps over the digit; the loop's own increment steps past the '%'.
            ++at;
        } else {
            text += pattern[at];
        }
    }
    return text.toStdString();
}

}  // namespace

// The base class is initialised before the members, so composeCause reads parts while it is still
// full; only afterwards is the vector moved into mParts.
EPictureLoadError::EPictureLoadError(PictureCause cause, std::vector<std::string> parts,
                                     std::optional<int> systemError)
    : std::runtime_error(composeCause(cause, parts, systemError)),
      mCause(cause),
      mParts(std::make_shared<const std::vector<std::string>>(std::move(parts))),
      mSystemError(systemError) {}

// mParts is null when the exception was built from a ready-worded string. The static empty vector
// then gives the returned reference something that outlives the call.
const std::vector<std::string>& EPictureLoadError::parts() const {
    static const std::vector<std::string> kNone;
    return mParts ? *mParts : kNone;
}

}  // namespace scrivolt
