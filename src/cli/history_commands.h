#pragma once

#include <QString>

namespace tavrino::cli {

struct Context;

// The earlier versions of a record, newest first, one a line.
int showHistory(Context& c, const QString& name, const QString& description, bool password);
// The records in the recycle bin, newest first.
int showDeleted(Context& c, const QString& name);
// A deleted record back, or a record's earlier version (1: the newest) back
// as its current one; saved as any change is.
int restoreRecord(Context& c, const QString& name, const QString& description, int version);

} // namespace tavrino::cli
