/*
 * Prints a PDF by turning each page into an image with Poppler and painting that image into a
 * QPrinter. Printing and previewing share one path: the bytes are opened and checked, the
 * printer's options become a list of page indexes, and the pages are drawn in that order. Direct
 * printing hands the drawing to a worker, while the preview draws inside the dialog's paint
 * signal.
 */
#include "print_service.h"

#include "app/ui/modal_dialog.h"
#include "app/ui/plain_label.h"
#include "base/errors.h"
#include "base/on_worker.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

#include <poppler-qt6.h>

#include <algorithm>
#include <memory>
#include <optional>

namespace wordlark {

namespace {

// A page rendered at 1200 dpi is over half a gigabyte; past 600 dpi nobody
// sees a difference on paper, past 150 nobody does on screen.
constexpr int kPaperResolution = 600;
constexpr int kPreviewResolution = 150;

// Gives a document that is unlocked and has at least one page, so the print dialog can be offered
// a range starting at 1.
std::unique_ptr<Poppler::Document> openPdf(const QByteArray &pdf) {
    std::unique_ptr<Poppler::Document> document = Poppler::Document::loadFromData(pdf);
    if (!document)
        throw Error(QStringLiteral("the PDF could not be read"));
    if (document->isLocked())
        throw Error(QStringLiteral("the PDF is protected by a password"));
    if (document->numPages() < 1)
        throw Error(QStringLiteral("the PDF has no pages"));
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    return document;
}

// Page numbers (from 0) in printing order.
QList<int> pageOrder(const QPrinter &printer, int pageCount) {
    // The printer counts pages from 1, with both ends included, and a fromPage() of 0 means that
    // no range was set. For a PDF of 5 pages, the range 3 to 9 becomes 3 to 5, while 7 to 9 leaves
    // `first` above `last` and so an empty list, which drawPages() refuses.
    int first = 1;
    int last = pageCount;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::max(1, printer.fromPage());
        last = std::min(pageCount, printer.toPage() > 0 ? printer.toPage() : pageCount);
    }
    QList<int> pages;
    for (int page = first; page <= last; ++page)
        pages.append(page - 1);
    // Reversed before the copies are added, so each collated copy runs from last page to first.
    if (printer.pageOrder() == QPrinter::LastPageFirst)
        std::reverse(pages.begin(), pages.end());

    // Printers that cannot make copies themselves get each page again.
    const int copies = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
    QList<int> order;
    // Two copies of pages 0 and 1 come out as 0, 1, 0, 1 when collated and as 0, 0, 1, 1
    // otherwise.
    if (printer.collateCopies()) {
        for (int copy = 0; copy < copies; ++copy)
            order += pages;
    } else {
        for (const int page : pages)
            order += QList<int>(copies, page);
    }
    return order;
}

void drawPages(Poppler::Document &document, QPrinter &printer, int maxResolution) {
    const QList<int> order = pageOrder(printer, document.numPages());
    // Tested before the painter begins, so an empty choice starts no print job.
    if (order.isEmpty())
        throw Error(QStringLiteral("the chosen pages are not in the PDF"));
    QPainter painter;
    if (!painter.begin(&printer))
        throw Error(QStringLiteral("the printer could not be started"));
    const int resolution = printer.resolution();
    // Only the image gets coarser under the limit; positions and sizes stay in printer pixels. On
    // a 1200 dpi printer the page is rendered at 600 dpi and drawImage() stretches it to twice
    // that size.
    const int renderResolution = std::min(resolution, maxResolution);
    const QSizeF area = printer.pageLayout().paintRectPixels(resolution).size();
    for (qsizetype i = 0; i < order.size(); ++i) {
        if (i > 0 && !printer.newPage())
            throw Error(QStringLiteral("the printer stopped before the last page"));
        const std::unique_ptr<Poppler::Page> page(document.page(order[i]));
        const QImage image = page ? page->renderToImage(renderResolution, renderResolution) : QImage();
        if (image.isNull())
            throw Error(QStringLiteral("page %1 could not be drawn").arg(order[i] + 1));
        // True size where the paper allows, else shrunk to fit, centred.
        const QSizeF size = page->pageSizeF() * resolution / 72.0;
        // Page sizes are in points, 72 to the inch: a page 612 points wide takes 5100 pixels at
        // 600 dpi, and in an area 4845 pixels wide it is scaled by 0.95. The 1.0 keeps small pages
        // from being enlarged.
        const qreal scale = std::min({1.0, area.width() / size.width(), area.height() / size.height()});
        const QSizeF target = size * scale;
        painter.drawImage(
            QRectF(QPointF((area.width() - target.width()) / 2, (area.height() - target.height()) / 2),
                   target),
            image);
    }
    if (!painter.end())
        throw Error(QStringLiteral("the printer did not finish the job"));
}

} // namespace

PrintService::PrintService(ChoosePrinter choosePrinter) : m_choosePrinter(std::move(choosePrinter)) {}

bool PrintService::showPrintDialog(QPrinter &printer, int pageCount, QWidget *parent) {
    // On the heap: a parent that goes away meanwhile takes the dialog with it.
    auto *dialog = new QPrintDialog(&printer, parent);
    dialog->setMinMax(1, pageCount);
    dialog->setOption(QAbstractPrintDialog::PrintPageRange);
    dialog->setOption(QAbstractPrintDialog::PrintCollateCopies);
    return acceptedModally(dialog);
}

// Draws on the calling thread and shows no dialog; the printer must already carry its options.
void PrintService::printPages(const QByteArray &pdf, QPrinter &printer) {
    const std::unique_ptr<Poppler::Document> document = openPdf(pdf);
    drawPages(*document, printer, kPaperResolution);
}

// The bytes and the name are taken by value, because a coroutine can outlive the arguments of its
// caller. The service's own member is used only before the first suspension.
QCoro::Task<bool> PrintService::print(QByteArray pdf, QString documentName, QWidget *parent) const {
    const std::unique_ptr<Poppler::Document> document = openPdf(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    if (!m_choosePrinter(printer, document->numPages(), parent))
        co_return false;
    // Rasterising at paper resolution takes seconds; the window goes on meanwhile.
    QCoro::Task<> drawing = onWorker([&] { drawPages(*document, printer, kPaperResolution); });
    // The worker holds references to `document` and `printer`, which live in this coroutine's
    // frame, so they must stay until the drawing is over.
    co_await drawing;
    co_return true;
}

bool PrintService::preview(const QByteArray &pdf, const QString &documentName, QWidget *parent) const {
    const std::unique_ptr<Poppler::Document> document = openPdf(pdf);
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(documentName);
    auto *dialog = new QPrintPreviewDialog(&printer, parent);
    setPlainWindowTitle(dialog, documentName);
    std::optional<QString> failure;
    // The dialog can ask for painting repeatedly, so the document stays open until the dialog has
    // closed.
    QObject::connect(dialog, &QPrintPreviewDialog::paintRequested, dialog, [&, dialog](QPrinter *target) {
        // Exceptions must not cross the signal; the failure is reported after.
        try {
            // The preview paints into a picture; printing from it, into the printer.
            const QPaintEngine *engine = target->paintEngine();
            const bool onScreen = engine && engine->type() == QPaintEngine::Picture;
            drawPages(*document, *target, onScreen ? kPreviewResolution : kPaperResolution);
        } catch (const Error &error) {
            failure = error.message();
            // Queued, so that the dialog closes from the event loop and not in the middle of its
            // own paint signal.
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
    });
    const bool printed = acceptedModally(dialog);
    // A failure takes precedence over the dialog's answer, since rejecting it would otherwise look
    // like a cancelled print.
    if (failure)
        throw Error(*failure);
    return printed;
}

} // namespace wordlark
