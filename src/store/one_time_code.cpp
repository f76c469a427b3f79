/*
 * Parses time-based one-time code settings kept as otpauth lines in a record's notes, and computes
 * the codes. fromUri parses an address and bounds its values, and inNotes takes the first line
 * that parses. notesLine turns an exported secret into such a line, and notesWith puts it into the
 * notes. codeAt derives a code from the key, hash, digits and period.
 */
#include "one_time_code.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

namespace tavrino {

namespace {

// RFC 4648 base32, as authenticator secrets are written: letters in either
// case, blanks and "=" padding ignored. Nothing for anything else.
std::optional<QByteArray> fromBase32(QString text) {
    // Blanks and dashes go first, and only trailing '=' is dropped, so an '=' inside the text is
    // refused below.
    text.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    while (text.endsWith(QLatin1Char('='))) text.chop(1);
    if (text.isEmpty()) return std::nullopt;
    QByteArray bytes;
    quint32 buffer = 0;
    int bits = 0;
    for (const QChar c : std::as_const(text)) {
        const char16_t u = c.toUpper().unicode();
        int value;
        if (u >= u'A' && u <= u'Z')
            value = u - u'A';
        else if (u >= u'2' && u <= u'7')
            value = u - u'2' + 26;
        else
            return std::nullopt;
        // Each character adds five bits, and a byte is emitted from the top eight once eight are
        // pending. For example, "MZXQ" gives 12, 25, 23 and 16, which yield the bytes 'f' and 'o';
        // the last four bits are dropped.
        buffer = (buffer << 5) | quint32(value);
        bits += 5;
        if (bits >= 8) {
            bits -= 8;
            bytes.append(char((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

// The one-time code a line of a record's notes holds, if it is a code line.
std::optional<OneTimeCode> codeOfLine(const QString& line) {
    // A line that names the scheme but fails to parse yields nothing, and inNotes goes on to the
    // next line.
    if (!line.trimmed().startsWith(QStringLiteral("otpauth://totp/"), Qt::CaseInsensitive))
        return std::nullopt;
    return OneTimeCode::fromUri(line);
}

} // namespace

std::optional<OneTimeCode> OneTimeCode::fromUri(const QString& uri) {
    const QUrl url(uri.trimmed());
    if (url.scheme().compare(QStringLiteral("otpauth"), Qt::CaseInsensitive) != 0 ||
        url.host().compare(QStringLiteral("totp"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QUrlQuery query(url);
    const std::optional<QByteArray> key =
        fromBase32(query.queryItemValue(QStringLiteral("secret"), QUrl::FullyDecoded));
    if (!key) return std::nullopt;
    const QString algorithm = query.queryItemValue(QStringLiteral("algorithm")).toUpper();
    QCryptographicHash::Algorithm hash = QCryptographicHash::Sha1;
    // No algorithm means SHA1, and any name other than the three is refused.
    if (algorithm == u"SHA256")
        hash = QCryptographicHash::Sha256;
    else if (algorithm == u"SHA512")
        hash = QCryptographicHash::Sha512;
    else if (!algorithm.isEmpty() && algorithm != u"SHA1")
        return std::nullopt;
    // ok starts true because an absent digits value is never parsed; the period test reuses it.
    bool ok = true;
    const QString digitsText = query.queryItemValue(QStringLiteral("digits"));
    const int digits = digitsText.isEmpty() ? 6 : digitsText.toInt(&ok);
    if (!ok || digits < 6 || digits > 8) return std::nullopt;
    const QString periodText = query.queryItemValue(QStringLiteral("period"));
    const int period = periodText.isEmpty() ? 30 : periodText.toInt(&ok);
    if (!ok || period < 1 || period > 3600) return std::nullopt;
    return OneTimeCode(*key, hash, digits, period);
}

std::optional<OneTimeCode> OneTimeCode::inNotes(const QString& notes) {
    static const QRegularExpression lineBreak(QStringLiteral("[\\r\\n]+"));
    for (const QString& line : notes.split(lineBreak, Qt::SkipEmptyParts))
        if (std::optional<OneTimeCode> code = codeOfLine(line)) return code;
    return std::nullopt;
}

QString OneTimeCode::notesLine(const QString& exported, const QString& label) {
    const QString text = exported.trimmed();
    if (text.startsWith(QStringLiteral("otpauth://"), Qt::CaseInsensitive))
        return fromUri(text) ? text : QString();
    if (!fromBase32(text)) return {};
    QString secret = text.toUpper();
    secret.remove(QLatin1Char(' ')).remove(QLatin1Char('-'));
    return QStringLiteral("otpauth://totp/") +
           QString::fromLatin1(QUrl::toPercentEncoding(label.isEmpty() ? QStringLiteral("Tavrino") : label)) +
           QStringLiteral("?secret=") + secret;
}

QString OneTimeCode::notesWith(const QString& notes, const QString& line) {
    // Unlike inNotes, this keeps blank lines so the notes keep their layout, though every break
    // comes back as a line feed.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = notes.split(lineBreak);
    for (QString& old : lines)
        if (codeOfLine(old)) {
            old = line;
            return lines.join(QLatin1Char('\n'));
        }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();
    lines.append(line);
    return lines.join(QLatin1Char('\n'));
}

QString OneTimeCode::codeAt(qint64 unixSeconds) const {
    // For example, 59 seconds with a period of 30 gives counter 1, which is written big-endian as
    // 8 bytes.
    const quint64 counter = quint64(unixSeconds) / quint64(m_period);
    QByteArray message(8, '\0');
    for (int i = 0; i < 8; ++i)
        message[7 - i] = char((counter >> (8 * i)) & 0xFF);
    const QByteArray mac = QMessageAuthenticationCode::hash(message, m_key, m_algorithm);
    // The low four bits of the last byte pick an offset from 0 to 15. The four bytes from there,
    // with the top bit cleared, form a 31-bit number.
    const int offset = mac.back() & 0x0F;
    const quint32 binary = (quint32(quint8(mac[offset]) & 0x7F) << 24) |
                           (quint32(quint8(mac[offset + 1])) << 16) |
                           (quint32(quint8(mac[offset + 2])) << 8) | quint32(quint8(mac[offset + 3]));
    quint32 modulus = 1;
    for (int i = 0; i < m_digits; ++i) modulus *= 10;
    // With 6 digits the modulus is 1000000, and 42 comes out as "000042".
    return QStringLiteral("%1").arg(binary % modulus, m_digits, 10, QLatin1Char('0'));
}

} // namespace tavrino
