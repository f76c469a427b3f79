#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <optional>

namespace tavrino {

// A record's time-based one-time code (RFC 6238), kept in its Notes as an
// "otpauth://totp/…" line: the profile file stays what the Windows version
// reads, where the line shows as a note.
class OneTimeCode {
public:
    // From an otpauth://totp/ address: its secret (base32), and the
    // algorithm (SHA1, SHA256, SHA512), digits (6 to 8) and period it names.
    static std::optional<OneTimeCode> fromUri(const QString& uri);
    // The first otpauth://totp/ line of a record's notes.
    static std::optional<OneTimeCode> inNotes(const QString& notes);
    // The Notes line for a secret as other managers export it: an otpauth
    // address as it is, a bare base32 secret as an address labelled so.
    // Empty when it is neither (a Steam code, say).
    static QString notesLine(const QString& exported, const QString& label);
    // Notes with that line in place of their one-time code line, or after
    // them when they have none.
    static QString notesWith(const QString& notes, const QString& line);

    // The code at a time (seconds since 1970), with its leading zeros.
    QString codeAt(qint64 unixSeconds) const;
    int secondsLeft(qint64 unixSeconds) const { return m_period - int(unixSeconds % m_period); }
    int digits() const { return m_digits; }
    int period() const { return m_period; }

    OneTimeCode(QByteArray key, QCryptographicHash::Algorithm algorithm, int digits, int period)
        : m_key(std::move(key)), m_algorithm(algorithm), m_digits(digits), m_period(period) {}

private:
    QByteArray m_key;
    QCryptographicHash::Algorithm m_algorithm;
    int m_digits;
    int m_period;
};

} // namespace tavrino
