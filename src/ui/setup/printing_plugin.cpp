// The printing module (libtavrino-printing.so): print jobs on Qt's printers.
#include "ui/setup/printer_surface.h"
#include "ui/setup/printing_module.h"

#include <QPrinter>
#include <QPrinterInfo>

#include <memory>

namespace tavrino {
namespace {

// prepare runs before the surface is made, so settings such as the PDF output file are in place
// before the surface opens on the printer.
class QtPrinterJob : public PrinterJob {
public:
    explicit QtPrinterJob(const std::function<void(QPrinter&)>& prepare)
        : m_printer(QPrinter::HighResolution) {
        if (prepare) prepare(m_printer);
        m_surface = std::make_unique<PrinterSurface>(m_printer);
        // Asked before printing: the finished document is no longer active.
        m_started = m_surface->isActive();
    }
    PrintSurface& surface() override { return *m_surface; }
    bool started() const override { return m_started; }
    QString printerName() const override { return m_printer.printerName(); }

private:
    // Declared before m_surface, so the printer is built first and destroyed last, outliving the
    // surface that uses it.
    QPrinter m_printer;
    std::unique_ptr<PrinterSurface> m_surface;
    bool m_started = false;
};

bool hasDefaultPrinter() {
    return !QPrinterInfo::defaultPrinter().isNull();
}

PrinterJob* openJob(const std::function<void(QPrinter&)>& prepare) {
    return new QtPrinterJob(prepare);
}

PrinterJob* openPdfJob(const QString& file) {
    // Capturing file by reference works because the lambda runs inside the constructor, before
    // openPdfJob returns.
    return new QtPrinterJob([&file](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
    });
}

// The exported table, whose version field is what load compares.
const PrintingModule module{PrintingModuleVersion, hasDefaultPrinter, openJob, openPdfJob};

} // namespace
} // namespace tavrino

// extern "C" keeps the name unmangled so that resolve finds it by PrintingModuleEntryName. The
// name changes with the version.
extern "C" Q_DECL_EXPORT const tavrino::PrintingModule* tavrinoPrintingModule2() {
    return &tavrino::module;
}
