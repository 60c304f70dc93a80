// SPDX-License-Identifier: MIT
#include "engine/internal/svg_picture.h"

#include <zlib.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/errors.h"

namespace scrivolt::internal {

namespace {

// Turns byte bounds into the Mio figures of the messages: kMaxSvgFileBytes, 16 << 20, divided by
// this prints 16.
constexpr std::int64_t kMebibyte = std::int64_t{1} << 20;

[[noreturn]] void failLoading(PictureCause cause) {
    throw EPictureLoadError(cause);
}

// A cause whose pattern names a number (a bound).
[[noreturn]] void failLoading(PictureCause cause, std::int64_t number) {
    throw EPictureLoadError(cause, {std::to_string(number)});
}

// Ends a zlib stream however its inflation ends.
class InflateStream {
public:
    InflateStream() {
        // 16 + the largest window: gzip framing only.
        if (inflateInit2(&mStream, 16 + MAX_WBITS) != Z_OK) {
            failLoading(PictureCause::OutOfMemory);
        }
    }
    ~InflateStream() { inflateEnd(&mStream); }
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    z_stream& stream() { return mStream; }

private:
    // The braces matter: inflateInit2 reads the allocator fields and next_in beforehand, and null
    // allocators select zlib's own.
    z_stream mStream{};
};

// The gzip data inflated, at most kMaxSvgDocumentBytes: a few bytes may inflate to gigabytes.
QByteArray inflateGzip(const QByteArray& compressed) {
    InflateStream inflater;
    z_stream& stream = inflater.stream();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    constexpr qsizetype kChunkBytes = qsizetype{256} << 10;
    QByteArray document;
    for (;;) {
        const qsizetype before = document.size();
        // One byte beyond the bound tells a document that is too large from one that fits.
        const qsizetype room = std::min(kChunkBytes, kMaxSvgDocumentBytes + 1 - before);
        if (room <= 0) {
            failLoading(PictureCause::SvgInflatedTooLarge, kMaxSvgDocumentBytes / kMebibyte);
        }
        document.resize(before + room);
        stream.next_out = reinterpret_cast<Bytef*>(document.data() + before);
        stream.avail_out = static_cast<uInt>(room);
        const int status = inflate(&stream, Z_NO_FLUSH);
        document.resize(before + room - static_cast<qsizetype>(stream.avail_out));
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            failLoading(PictureCause::Invalid);
        }
        if (stream.avail_in == 0 && stream.avail_out != 0) {
            failLoading(PictureCause::Truncated);
        }
    }
    if (document.size() > kMaxSvgDocumentBytes) {
        failLoading(PictureCause::SvgInflatedTooLarge, kMaxSvgDocumentBytes / kMebibyte);
    }
    return document;
}

// The file's XML, inflated when it is gzip data.
QByteArray readDocument(QFile& file) {
    const auto tooLarge = [] {
        failLoading(PictureCause::SvgFileTooLarge, kMaxSvgFileBytes / kMebibyte);
    };
    if (file.size() > kMaxSvgFileBytes) {
        tooLarge();
    }
    if (!file.seek(0)) {
        failLoading(PictureCause::Invalid);
    }
    QByteArray bytes = file.read(kMaxSvgFileBytes + 1);
    if (bytes.size() > kMaxSvgFileBytes) {
        tooLarge();
    }
    if (bytes.startsWith("\x1f\x8b")) {
        bytes = inflateGzip(bytes);
        if (!startsAsSvg(bytes.left(kSvgSniffBytes)) || bytes.startsWith("\x1f\x8b")) {
            failLoading(PictureCause::Invalid);
        }
    }
    return bytes;
}

// --- Entities -------------------------------------------------------------------------------

// The longest text any declared entity expands to, at most kMaxSvgExpandedCharacters + 1.
// Refuses external entities, which name a file.
std::int64_t longestEntityExpansion(const QXmlStreamEntityDeclarations& declarations) {
    const qsizetype count = declarations.size();
    QHash<QString, qsizetype> indexByName;
    for (qsizetype i = 0; i < count; ++i) {
        const QXmlStreamEntityDeclaration& entity = declarations[i];
        if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty() ||
            !entity.notationName().isEmpty()) {
            failLoading(PictureCause::SvgExternalEntity);
        }
        indexByName.insert(entity.name().toString(), i);
    }
    // Each value's own characters, and the entities it names (one edge per reference).
    std::vector<std::int64_t> ownLength(static_cast<std::size_t>(count), 0);
    std::vector<std::vector<qsizetype>> named(static_cast<std::size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QStringView value = declarations[i].value();
        std::int64_t own = 0;
        for (qsizetype at = 0; at < value.size();) {
            const qsizetype end = value[at] == u'&' ? value.indexOf(u';', at) : -1;
            if (end < 0) {
                ++own;
                ++at;
                continue;
            }
            const QStringView name = value.sliced(at + 1, end - at - 1);
            const auto found = indexByName.constFind(name.toString());
            if (found != indexByName.constEnd()) {
                named[static_cast<std::size_t>(i)].push_back(found.value());
            } else {
                own += 2;  // a character or a predefined entity: one or two characters
            }
            at = end + 1;
        }
        ownLength[static_cast<std::size_t>(i)] = own;
    }
    // Depth first, memoised, without recursion: a chain of entities may be long.
    constexpr std::int64_t kCap = kMaxSvgExpandedCharacters + 1;
    enum class State : unsigned char { New, Open, Done };
    std::vector<State> state(static_cast<std::size_t>(count), State::New);
    std::vector<std::int64_t> length(static_cast<std::size_t>(count), 0);
    std::int64_t longest = 0;
    for (qsizetype start = 0; start < count; ++start) {
        if (state[static_cast<std::size_t>(start)] != State::New) {
            continue;
        }
        std::vector<std::pair<qsizetype, std::size_t>> stack{{start, 0}};
        state[static_cast<std::size_t>(start)] = State::Open;
        while (!stack.empty()) {
            auto& [entity, next] = stack.back();
            const auto at = static_cast<std::size_t>(entity);
            if (next < named[at].size()) {
                const qsizetype target = named[at][next++];
                const auto targetAt = static_cast<std::size_t>(target);
                if (state[targetAt] == State::Open) {
                    failLoading(PictureCause::Invalid);  // an entity that holds itself
                }
                if (state[targetAt] == State::New) {
                    state[targetAt] = State::Open;
                    stack.emplace_back(target, 0);
                }
                continue;
            }
            std::int64_t total = ownLength[at];
            for (const qsizetype target : named[at]) {
                total = std::min(kCap, total + length[static_cast<std::size_t>(target)]);
            }
            length[at] = total;
            state[at] = State::Done;
            longest = std::max(longest, total);
            stack.pop_back();
        }
    }
    return longest;
}

// Refuses entities that could make the document's text grow beyond the bound: every '&' of the
// document is counted as the longest entity, a bound on what the references can add. (Qt's
// reader bounds each expansion, not how often it happens.)
void checkEntities(const QXmlStreamEntityDeclarations& declarations, const QByteArray& document) {
    if (declarations.isEmpty()) {
        return;
    }
    const std::int64_t longest = longestEntityExpansion(declarations);
    const std::int64_t references = document.count('&');
    if (longest > kMaxSvgExpandedCharacters ||
        document.size() + references * longest > kMaxSvgExpandedCharacters) {
        failLoading(PictureCause::SvgEntitiesTooLarge, kMaxSvgExpandedCharacters / kMebibyte);
    }
}

// --- Embedded pictures ----------------------------------------------------------------------

// The Qt reader of a picture recognised by its first bytes, or nothing.
QByteArray rasterKind(const QByteArray& bytes) {
    // The bytes decide, not the media type written in the URI. An SVG matches none of these
    // signatures and so comes out empty, which check refuses.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n")) {
        return QByteArrayLiteral("png");
    }
    if (bytes.startsWith("\xff\xd8\xff")) {
        return QByteArrayLiteral("jpeg");
    }
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a")) {
        return QByteArrayLiteral("gif");
    }
    if (bytes.startsWith("BM")) {
        return QByteArrayLiteral("bmp");
    }
    return {};
}

// The pictures an SVG holds in data: URIs, within their bounds.
class EmbeddedPictures {
public:
    // Checks the href of an <image>: only a data: URI of a raster picture, which Qt decodes
    // itself (from the last "base64," on, as Qt finds it).
    void check(QStringView href) {
        if (href.isEmpty()) {
            return;  // names nothing: Qt draws nothing
        }
        if (!href.startsWith(u"data:")) {
            failLoading(PictureCause::SvgPictureReferencesFile);
        }
        const qsizetype marker = href.lastIndexOf(u"base64,");
        if (marker < 0) {
            failWrongKind();
        }
        const QStringView encoded = href.sliced(marker + 7);
        if (encoded.size() / 4 * 3 > kMaxEmbeddedPictureBytes + 3) {
            failTooLarge();
        }
        const QByteArray bytes = QByteArray::fromBase64(encoded.toLatin1());
        if (bytes.size() > kMaxEmbeddedPictureBytes) {
            failTooLarge();
        }
        mBytes += bytes.size();
        if (mBytes > kMaxEmbeddedBytes) {
            failLoading(PictureCause::SvgEmbeddedTooManyBytes, kMaxEmbeddedBytes / kMebibyte);
        }
        const QByteArray kind = rasterKind(bytes);
        if (kind.isEmpty()) {
            failWrongKind();
        }
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize size = QImageReader(&buffer, kind).size();
        if (!size.isValid() || size.isEmpty()) {
            failLoading(PictureCause::SvgEmbeddedUnreadable);
        }
        const std::int64_t pixels = std::int64_t{size.width()} * size.height();
        if (pixels > kMaxEmbeddedPicturePixels) {
            failTooLarge();
        }
        mPixels += pixels;
        if (mPixels > kMaxEmbeddedPixels) {
            failLoading(PictureCause::SvgEmbeddedTooManyPixels, kMaxEmbeddedPixels);
        }
    }

private:
    [[noreturn]] static void failWrongKind() { failLoading(PictureCause::SvgEmbeddedUnknownKind); }
    [[noreturn]] static void failTooLarge() {
        throw EPictureLoadError(PictureCause::SvgEmbeddedTooLarge,
                                {std::to_string(kMaxEmbeddedPictureBytes / kMebibyte),
                                 std::to_string(kMaxEmbeddedPicturePixels)});
    }

    std::int64_t mBytes = 0;
    std::int64_t mPixels = 0;
};

// --- The walk -------------------------------------------------------------------------------

bool drawsText(QStringView element) {
    // Element names are compared without their namespace prefix, as the walk passes local names.
    // One match in the document is enough for read to require a QGuiApplication.
    return element == u"text" || element == u"tspan" || element == u"textArea" ||
           element == u"tbreak" || element == u"tref" || element == u"textPath" ||
           element == u"altGlyph";
}

// The document's elements as a tree, with the references between them.
struct SvgStructure {
    // Indexed by element number, in document order, so a parent's number is smaller than its
    // children's.
    std::vector<std::int32_t> parents;  // -1 for the root
    QHash<QString, std::vector<std::int32_t>> elementsById;
    // Kept as written, since an id may be declared after the element that refers to it; countWork
    // resolves them once the walk is over.
    std::vector<std::pair<std::int32_t, QString>> references;  // from an element, to an id
    bool drawsText = false;
};

void addReference(SvgStructure& structure, std::int32_t element, QStringView href) {
    // The href must start with '#'. A lone "#" gives an empty id, which addId never records, so it
    // names nothing.
    const QStringView id = href.sliced(1);
    structure.references.emplace_back(element, id.toString());
    // Qt may trim what it reads: follow both spellings.
    if (id.trimmed().size() != id.size()) {
        // "# a" is thus recorded as " a" and as "a". If both exist, both are counted, which can
        // only raise the work.
        structure.references.emplace_back(element, id.trimmed().toString());
    }
}

void addId(SvgStructure& structure, std::int32_t element, QStringView id) {
    if (id.isEmpty()) {
        return;
    }
    // Elements sharing an id are all kept, because countWork takes the largest of them rather than
    // guess which one is drawn.
    structure.elementsById[id.toString()].push_back(element);
    if (id.trimmed().size() != id.size() && !id.trimmed().isEmpty()) {
        structure.elementsById[id.trimmed().toString()].push_back(element);
    }
}

// Walks the document once, checking what the header says.
SvgStructure walkDocument(const QByteArray& document) {
    SvgStructure structure;
    EmbeddedPictures embedded;
    std::vector<std::int32_t> open;  // the elements the walk is inside
    QXmlStreamReader reader(document);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
            case QXmlStreamReader::DTD:
                checkEntities(reader.entityDeclarations(), document);
                break;
            case QXmlStreamReader::ProcessingInstruction:
                // Qt reads the style sheet such an instruction names from the disk.
                if (reader.processingInstructionTarget().compare(u"xml-stylesheet",
                                                                 Qt::CaseInsensitive) == 0) {
                    failLoading(PictureCause::SvgExternalStyleSheet);
                }
                break;
            case QXmlStreamReader::StartElement: {
                const QStringView name = reader.name();
                if (structure.parents.empty() && name != u"svg") {
                    failLoading(PictureCause::Invalid);
                }
                if (static_cast<std::int64_t>(structure.parents.size()) >= kMaxSvgElements) {
                    failLoading(PictureCause::SvgTooManyElements, kMaxSvgElements);
                }
                if (static_cast<int>(open.size()) >= kMaxSvgDepth) {
                    failLoading(PictureCause::SvgTooDeep, kMaxSvgDepth);
                }
                const auto element = static_cast<std::int32_t>(structure.parents.size());
                structure.parents.push_back(open.empty() ? -1 : open.back());
                open.push_back(element);
                structure.drawsText = structure.drawsText || drawsText(name);
                for (const QXmlStreamAttribute& attribute : reader.attributes()) {
                    const QStringView qualified = attribute.qualifiedName();
                    if (qualified == u"id" || qualified == u"xml:id") {
                        addId(structure, element, attribute.value());
                    }
                    if (attribute.name() != u"href" || name == u"a") {
                        continue;  // a link is followed by no one here
                    }
                    const QStringView href = attribute.value();
                    if (name == u"image") {
                        embedded.check(href);
                    } else if (href.startsWith(u'#')) {
                        addReference(structure, element, href);
                    } else if (!href.isEmpty()) {
                        failLoading(PictureCause::SvgReferenceLeavesFile);
                    }
                }
                break;
            }
            case QXmlStreamReader::EndElement:
                open.pop_back();
                break;
            default:
                break;
        }
    }
    if (reader.hasError()) {
        failLoading(reader.error() == QXmlStreamReader::PrematureEndOfDocumentError
                        ? PictureCause::Truncated
                        : PictureCause::Invalid);
    }
    if (structure.parents.empty()) {
        failLoading(PictureCause::Invalid);
    }
    return structure;
}

// What the work of drawing the document is counted on: the elements first, then one node per
// referenced id. An element's edges go to its children and to the ids it references, an id's
// to the elements that carry it.
struct WorkGraph {
    std::int64_t elements = 0;
    std::vector<std::vector<std::int64_t>> edges;              // of the elements
    std::vector<const std::vector<std::int32_t>*> idElements;  // of the ids

    std::size_t nodes() const { return edges.size() + idElements.size(); }
    bool isElement(std::int64_t node) const { return node < elements; }

    // The index-th edge of node, into target; false past its last.
    bool edge(std::int64_t node, std::size_t index, std::int64_t& target) const {
        if (isElement(node)) {
            const auto& list = edges[static_cast<std::size_t>(node)];
            if (index >= list.size()) {
                return false;
            }
            target = list[index];
            return true;
        }
        const auto& list = *idElements[static_cast<std::size_t>(node - elements)];
        if (index >= list.size()) {
            return false;
        }
        target = list[index];
        return true;
    }
};

WorkGraph buildWorkGraph(const SvgStructure& structure) {
    WorkGraph graph;
    graph.elements = static_cast<std::int64_t>(structure.parents.size());
    graph.edges.resize(static_cast<std::size_t>(graph.elements));
    for (std::int64_t element = 1; element < graph.elements; ++element) {
        graph.edges[static_cast<std::size_t>(structure.parents[static_cast<std::size_t>(element)])]
            .push_back(element);
    }
    QHash<QString, std::int64_t> idNodes;
    for (const auto& [element, id] : structure.references) {
        const auto found = structure.elementsById.constFind(id);
        if (found == structure.elementsById.constEnd()) {
            continue;  // names nothing: Qt draws nothing for it
        }
        auto node = idNodes.constFind(id);
        if (node == idNodes.constEnd()) {
            node = idNodes.insert(
                id, graph.elements + static_cast<std::int64_t>(graph.idElements.size()));
            graph.idElements.push_back(&found.value());
        }
        graph.edges[static_cast<std::size_t>(element)].push_back(node.value());
    }
    return graph;
}

[[noreturn]] void failTooMuchWork() {
    failLoading(PictureCause::SvgTooMuchWork, kMaxSvgWork);
}

// A node's count once one more target is counted: an element adds the target's work, an id
// keeps the largest of its elements'. Stops past kMaxSvgWork.
std::int64_t countTarget(const WorkGraph& graph, std::int64_t node, std::int64_t counted,
                         std::int64_t targetWork) {
    const std::int64_t sum =
        graph.isElement(node) ? counted + targetWork : std::max(counted, targetWork);
    if (sum > kMaxSvgWork) {
        failTooMuchWork();
    }
    return sum;
}

// The work of drawing the whole document: each element counts 1 plus the work of its children
// and of what it references (an id shared by several elements counts as the largest of them).
// Refuses loops of references, and stops counting past kMaxSvgWork. The graph is walked depth
// first from the root, without recursion.
std::int64_t countWork(const SvgStructure& structure) {
    const WorkGraph graph = buildWorkGraph(structure);
    enum class State : unsigned char { New, Open, Done };
    std::vector<State> state(graph.nodes(), State::New);
    std::vector<std::int64_t> work(graph.nodes(), 0);
    struct Frame {
        std::int64_t node;
        std::size_t next;
        std::int64_t counted;  // of the targets so far (their largest, for an id)
    };
    std::vector<Frame> stack{{0, 0, 0}};
    state[0] = State::Open;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        std::int64_t target = 0;
        if (graph.edge(frame.node, frame.next, target)) {
            ++frame.next;
            const auto at = static_cast<std::size_t>(target);
            if (state[at] == State::Open) {
                failLoading(PictureCause::SvgReferencesLoop);
            }
            if (state[at] == State::New) {
                state[at] = State::Open;
                stack.push_back({target, 0, 0});
            } else {
                frame.counted = countTarget(graph, frame.node, frame.counted, work[at]);
            }
            continue;
        }
        const auto at = static_cast<std::size_t>(frame.node);
        work[at] = graph.isElement(frame.node) ? frame.counted + 1 : frame.counted;
        if (work[at] > kMaxSvgWork) {
            failTooMuchWork();
        }
        state[at] = State::Done;
        stack.pop_back();
        if (!stack.empty()) {
            Frame& parent = stack.back();
            parent.counted = countTarget(graph, parent.node, parent.counted, work[at]);
        }
    }
    return work[0];
}

bool hasGuiApplication() {
    // False both when no application exists and when it is a plain QCoreApplication.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool isXmlSpace(char byte) {
    // The four white space characters of XML, independent of the locale.
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

}  // namespace

bool startsAsSvg(const QByteArray& head) {
    // Two bytes are enough here; readDocument looks at the inflated content later.
    if (head.startsWith("\x1f\x8b")) {
        return true;
    }
    // Text in UTF-16 is markup or nothing among picture kinds.
    if (head.startsWith("\xff\xfe") || head.startsWith("\xfe\xff")) {
        return true;
    }
    // 3 is the length of the UTF-8 byte order mark. With the mark, a newline and '<', the scan
    // goes from 3 to 4 and answers true; a head of white space alone ends the scan at its size and
    // answers false.
    qsizetype at = head.startsWith("\xef\xbb\xbf") ? 3 : 0;
    while (at < head.size() && isXmlSpace(head[at])) {
        ++at;
    }
    return at < head.size() && head[at] == '<';
}

SvgPicture SvgPicture::read(QFile& file) {
    const QByteArray document = readDocument(file);
    const SvgStructure structure = walkDocument(document);
    const std::int64_t work = countWork(structure);
    if (structure.drawsText && !hasGuiApplication()) {
        failLoading(PictureCause::SvgTextWithoutFonts);
    }
    auto renderer = std::make_unique<QSvgRenderer>();
    if (!renderer->load(document)) {
        failLoading(PictureCause::Invalid);
    }
    const QSize declared = renderer->defaultSize();
    if (!declared.isValid() || declared.isEmpty()) {
        failLoading(PictureCause::Invalid);
    }
    return SvgPicture(std::move(renderer), declared, work);
}

SvgPicture::SvgPicture(std::unique_ptr<QSvgRenderer> renderer, QSize declaredSize,
                       std::int64_t work)
    : mRenderer(std::move(renderer)), mDeclaredSize(declaredSize), mWork(work) {}

// Defaulted here rather than in the header, where QSvgRenderer is only declared: destroying the
// unique_ptr needs the complete type. A moved-from picture has no renderer left and must not be
// rendered.
SvgPicture::SvgPicture(SvgPicture&&) noexcept = default;
SvgPicture& SvgPicture::operator=(SvgPicture&&) noexcept = default;
SvgPicture::~SvgPicture() = default;

QImage SvgPicture::render(QSize size) const {
    // As Qt's reader draws it: over transparency, which the reduction to one bit lays over
    // white. (Drawn straight over white, translucent edges would round otherwise.)
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        failLoading(PictureCause::OutOfMemory);
    }
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    mRenderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    painter.end();
    return picture;
}

QSize svgRenderSizeForGrid(QSize declared, std::int64_t gridWidth, std::int64_t gridHeight) {
    if (gridWidth <= 0 || gridHeight <= 0 || declared.isEmpty()) {
        return {1, 1};
    }
    // Sides of at most 2^31 and grids of at most 2^31 cells: every product fits in 64 bits.
    const std::int64_t width = declared.width();
    const std::int64_t height = declared.height();
    // Taking the smaller of the two is what prevents enlarging.
    const std::int64_t widest = std::min(width, gridWidth * kSvgPixelsPerCell);
    const std::int64_t tallest = std::min(height, gridHeight * kSvgPixelsPerCell);
    // The axis that must shrink the most sets the scale; the other follows, rounded.
    const auto follow = [](std::int64_t kept, std::int64_t from, std::int64_t to) {
        // Adding half the divisor rounds to the nearest. The clamp keeps very thin pictures
        // visible: 10000 x 1 on a 10 x 10 grid gives 80 wide and a height of 0, raised to 1.
        return std::clamp<std::int64_t>((kept * to + from / 2) / from, 1, to);
    };
    // Compares widest / width with tallest / height by cross products, without rounding. For 1000
    // x 500 on 80 x 25 cells, the limits are 640 and 200; 320,000 exceeds 200,000, so the height
    // decides and the result is 400 x 200.
    if (widest * height <= tallest * width) {
        return {static_cast<int>(widest), static_cast<int>(follow(widest, width, height))};
    }
    return {static_cast<int>(follow(tallest, height, width)), static_cast<int>(tallest)};
}

}  // namespace scrivolt::internal
