#include "copy_commands.h"

#include "cli/cli_context.h"
#include "shell/visible_text.h"
#include "store/copy_intake.h"
#include "store/profile_manager.h"

#include <QFileInfo>

namespace tavrino::cli {

int mergeCopy(Context& c, const QString& name, const QString& file, bool keep) {
    c.open(name);
    c.login();
    // As given, else as the list names it: a file in the database folder.
    const QString path = QFileInfo::exists(file) ? QFileInfo(file).absoluteFilePath()
                                                 : c.store.pathOf(file);
    CopyIntake intake(c.store, keepBoth);
    IntakeOutcome taken;
    if (const QString why = intake.takeFile(path, taken); !why.isEmpty())
        throw Failure(QStringLiteral("cannot merge %1: %2").arg(file, why));
    // Only this copy: the others of the folder are for the next save.
    if (taken.profileChanged) c.save(name, false);
    c.out << QStringLiteral("merged %1 into %2 (%3): %4 records added, %5 changed, %6 removed, %7 "
                            "kept in both versions\n")
                 .arg(file, name,
                      taken.withoutBase ? QStringLiteral("no earlier version is kept here: only "
                                                         "added to")
                                        : QStringLiteral("three-way, against the version kept "
                                                         "here"))
                 .arg(taken.added)
                 .arg(taken.changed)
                 .arg(taken.removed)
                 .arg(taken.conflicts);
    for (const QString& added : std::as_const(taken.broughtBack))
        c.out << QStringLiteral("added: \"%1\"\n").arg(visibleText(added));
    // A sync tool's copy in the folder is taken in now: it goes, or every
    // member would merge it again. Any other file (a backup) stays.
    const QFileInfo copyFile(path);
    if (!keep && copyFile.absolutePath() == QFileInfo(c.store.databaseFolder()).absoluteFilePath() &&
        ProfileManager::conflictCopyOf(copyFile.fileName()) == name) {
        const QStringList stuck = intake.removeTaken();
        if (stuck.isEmpty())
            c.out << QStringLiteral("removed %1\n").arg(visibleText(copyFile.fileName()));
        else
            c.err << QStringLiteral("note: could not remove %1\n").arg(stuck.join(QStringLiteral("; ")));
    }
    return 0;
}

} // namespace tavrino::cli
