#pragma once

#include "shell/message_service.h"

#include <QList>
#include <QString>

namespace tavrino {

class ErrorLog;

// What the user should be told about a read or a save, kept until the
// caller shows it, once the store has given the profile back; each error
// also goes to the error log under the step's name.
class StoreNotices {
public:
    explicit StoreNotices(ErrorLog& log) : m_log(log) {}

    void add(const QString& text, const QString& title = QStringLiteral("Tavrino"));
    // Oldest first; none are kept after.
    QList<Message> take();

    // A read that failed (ReadFromFile), with the advice that fits it.
    void readError(int number, const QString& description);
    // A save that failed, already logged, with the advice that fits it.
    void saveError(int number, const QString& description);
    // The change stamp could not be read (ReadVersion).
    void versionUnreadable(int number, const QString& description);
    // Lines whose part count or checksum is wrong: one "Invalid Data" each.
    void checksumFailures(const QList<int>& lines, const QString& fileName);

    // What every error text begins with.
    static QString errorIntro();
    // What the user can do about it: wait, save again, or restart.
    static QString retryAdvice(int number);

private:
    ErrorLog& m_log;
    QList<Message> m_notices;
};

} // namespace tavrino
