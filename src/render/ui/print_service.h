#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <functional>

class QPrinter;
class QWidget;

namespace wordlark {

// Prints PDF bytes through the platform's print service: the print dialog (or
// a preview), then each chosen page drawn into the printer at its resolution.
// Failures are thrown as Error with a text that follows "Could not print: ".
class PrintService {
public:
    // Asks for a printer and its options; false when the user cancelled.
    using ChoosePrinter = std::function<bool(QPrinter &printer, int pageCount, QWidget *parent)>;

    explicit PrintService(ChoosePrinter choosePrinter = showPrintDialog);

    // False when the user cancelled. The pages are drawn off the window's thread;
    // the service may go away while they are.
    QCoro::Task<bool> print(QByteArray pdf, QString documentName, QWidget *parent = nullptr) const;

    // Shows the pages in a preview window, from which they can be printed.
    // False when the window was closed without printing.
    bool preview(const QByteArray &pdf, const QString &documentName, QWidget *parent = nullptr) const;

    static bool showPrintDialog(QPrinter &printer, int pageCount, QWidget *parent);

    // Draws the printer's chosen pages (all unless it names a range), its
    // copies and page order included.
    static void printPages(const QByteArray &pdf, QPrinter &printer);

private:
    ChoosePrinter m_choosePrinter;
};

} // namespace wordlark
