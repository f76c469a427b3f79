#pragma once

#include <QHash>
#include <QString>

namespace tavrino::cli {

struct Context;

// The commands that work on whole profiles and the database folder. Each
// returns the exit status, or throws Failure with what went wrong.

int dumpProfile(Context& c, const QString& name);

int exportRecords(Context& c, const QString& name, bool forSpreadsheet);

int importRecords(Context& c, const QString& name, const QString& fileName);

int createProfile(Context& c, const QString& name, bool sealed);

int convertProfile(Context& c, const QString& name, bool sealed);

int listProfiles(Context& c);

int fixAccess(Context& c);

int initDatabase(Context& c, const QString& folderOption);

int changePassword(Context& c, const QString& name);

} // namespace tavrino::cli
