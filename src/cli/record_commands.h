#pragma once

#include <QHash>
#include <QString>

namespace tavrino::cli {

struct Context;

// The commands that work on the records of a profile. Each
// returns the exit status, or throws Failure with what went wrong.

int searchRecords(Context& c, const QString& name, const QString& query);

int showRecord(Context& c, const QString& name, const QString& description, bool password,
               bool totp);

int addRecord(Context& c, const QString& name, const QString& description, const QString& user,
              const QHash<QString, QString>& options);

int editRecord(Context& c, const QString& name, const QString& description,
               const QHash<QString, QString>& options, bool password);

int removeRecord(Context& c, const QString& name, const QString& description);

int generatePassword(Context& c, const QHash<QString, QString>& options);

} // namespace tavrino::cli
