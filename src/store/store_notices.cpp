#include "store_notices.h"

#include "shell/error_log.h"

#include <cerrno>

namespace tavrino {

void StoreNotices::add(const QString& text, const QString& title) {
    m_notices.append(Message{text, title});
}

QList<Message> StoreNotices::take() {
    QList<Message> notices;
    notices.swap(m_notices);
    return notices;
}

QString StoreNotices::errorIntro() {
    return QStringLiteral("An Error has occurred!. The error is : \r\n");
}

// A profile in use elsewhere is a condition that passes: no advice to
// restart for it.
QString StoreNotices::retryAdvice(int number) {
    if (number == EWOULDBLOCK) return QStringLiteral("\r\nPlease try again in a moment.");
    // A save that lost its lock to a later one: nothing is wrong with the
    // program, and the change was not lost (the window keeps it).
    if (number == ENOLCK) return QStringLiteral("\r\nPlease save again.");
    return QStringLiteral("\r\nPlease close application and re-open.");
}

void StoreNotices::readError(int number, const QString& description) {
    add(errorIntro() + description + QStringLiteral("  ReadFromFile (%1)").arg(number) +
        retryAdvice(number));
    m_log.LogError(QStringLiteral("ReadFromFile"), number, description);
}

void StoreNotices::saveError(int number, const QString& description) {
    add(errorIntro() + description + QStringLiteral("(%1)").arg(number) + retryAdvice(number),
        QStringLiteral("WriteToFile"));
}

void StoreNotices::versionUnreadable(int number, const QString& description) {
    add(errorIntro() + description, QStringLiteral("ReadFromFile"));
    m_log.LogError(QStringLiteral("ReadVersion"), number, description);
}

void StoreNotices::checksumFailures(const QList<int>& lines, const QString& fileName) {
    for (int line : lines) {
        add(QStringLiteral("Invalid Data"));
        m_log.LogError(QStringLiteral("RSumofAC"), 0,
                       QStringLiteral("Line %1 of %2 has a wrong part count or checksum")
                           .arg(line)
                           .arg(fileName));
    }
}

} // namespace tavrino
