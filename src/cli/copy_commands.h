#pragma once

#include <QHash>
#include <QString>

namespace tavrino::cli {

struct Context;

// Another copy of a profile taken in. Each
// returns the exit status, or throws Failure with what went wrong.

int mergeCopy(Context& c, const QString& name, const QString& file, bool keep);

} // namespace tavrino::cli
