/*
 * Lays a puzzle out into pages and paints them into a PDF held in memory. The layout is finished
 * before the writer opens, and each page is a list of drawing operations that paint themselves
 * with the same fonts the layout was given. A writer or painter that fails ends in an Error, so no
 * partial document is returned.
 */
#include "puz_renderer.h"

#include "base/errors.h"
#include "print_layout.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace wordlark {

namespace {

// The title and author go into the document's XMP packet: QPdfWriter has no
// author field of its own.
QByteArray xmpMetadata(const PuzFile &puzzle) {
    // Unescaped, a title such as Q&A would make the packet malformed XML.
    const auto escaped = [](const QString &text) { return text.toHtmlEscaped().toUtf8(); };
    return QByteArrayLiteral("<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
                             "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
                             "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
                             "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>\n"
                             "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>") +
           escaped(puzzle.title()) +
           QByteArrayLiteral("</rdf:li></rdf:Alt></dc:title>\n"
                             "<dc:creator><rdf:Seq><rdf:li>") +
           escaped(puzzle.author()) +
           QByteArrayLiteral("</rdf:li></rdf:Seq></dc:creator>\n"
                             "</rdf:Description>\n"
                             "</rdf:RDF>\n"
                             "</x:xmpmeta>\n"
                             "<?xpacket end='w'?>");
}

} // namespace

QByteArray PuzRenderer::render(const PuzFile &puzzle, const std::optional<QString> &dateLabel) {
    const PrintFonts fonts = PrintFonts::load();
    const QList<PrintPage> pages = PrintLayout(puzzle, fonts, dateLabel).run();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // Declared before the painter, so that it is destroyed after it, and both are gone before
        // `bytes` is returned.
        QPdfWriter writer(&buffer);
        writer.setTitle(puzzle.title());
        writer.setCreator(QStringLiteral("WORDLARK"));
        writer.setDocumentXmpMetadata(xmpMetadata(puzzle));
        // One device unit per point, page used edge to edge.
        writer.setResolution(72);
        // Letter at 72 units per inch gives a page of 612 by 792 units.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF()));

        QPainter painter;
        if (!painter.begin(&writer))
            throw Error(QStringLiteral("the PDF could not be started"));
        painter.setRenderHint(QPainter::Antialiasing);
        for (qsizetype i = 0; i < pages.size(); ++i) {
            // begin() has already opened the first page; asking for one at index 0 would leave a
            // blank sheet in front.
            if (i > 0 && !writer.newPage())
                throw Error(QStringLiteral("the PDF could not take another page"));
            for (const PrintDraw &draw : pages[i])
                std::visit([&](const auto &op) { op.paint(painter, fonts); }, draw);
        }
        // Ended by hand because the painter's destructor could not report a failure.
        if (!painter.end())
            throw Error(QStringLiteral("the PDF could not be finished"));
    }
    return bytes;
}

} // namespace wordlark
