/*
 * Finds the separately built printing library on first use and checks its exported table against
 * the version this program needs. The accepted table is kept for every later call. A failed
 * attempt keeps nothing, so the next call searches the folders again.
 */
#include "printing_module.h"

#include <QCoreApplication>
#include <QLibrary>

namespace tavrino {

const PrintingModule* PrintingModule::load(QString* error) {
    static const PrintingModule* module = nullptr;
    if (module) return module;
    const QString file = QStringLiteral("libtavrino-printing.so");
    const QString programFolder = QCoreApplication::applicationDirPath();
    QString reason;
    // The build puts it beside the program, an installation in tavrino/ of
    // the library folder beside the program's folder.
    for (const QString& folder :
         {programFolder, programFolder + QStringLiteral("/" TAVRINO_PRINTING_FROM_BINDIR)}) {
        // QLibrary's destructor does not unload the library, so the table's function pointers stay
        // valid after the loop.
        QLibrary library(folder + QLatin1Char('/') + file);
        if (!library.load()) {
            // Only the first load error is kept. A later folder whose library loads but does not
            // fit replaces it.
            if (reason.isEmpty()) reason = library.errorString();
            continue;
        }
        const auto entry =
            reinterpret_cast<PrintingModuleEntry>(library.resolve(PrintingModuleEntryName));
        const PrintingModule* found = entry ? entry() : nullptr;
        // A missing entry point or a wrong version moves on to the next folder.
        if (found && found->version == PrintingModuleVersion) return module = found;
        reason = found ? QStringLiteral("%1 is of version %2, this program needs %3")
                             .arg(library.fileName())
                             .arg(found->version)
                             .arg(PrintingModuleVersion)
                       : QStringLiteral("%1 is another version of the printing module")
                             .arg(library.fileName());
    }
    if (error) *error = reason;
    return nullptr;
}

} // namespace tavrino
