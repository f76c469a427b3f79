#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace tavrino::Csv {

// One RFC 4180 record: fields quoted when they hold a comma, a quote or a
// line break; CR LF after each record.
QString formatRow(const QStringList& fields);

// Reads the records of an RFC 4180 text one at a time, so that a large
// file's rows need not all be held at once. Quoted fields may hold line
// breaks. Some programs (and spreadsheets in many languages) separate by ";".
class Reader {
public:
    explicit Reader(QStringView text, QChar separator = QLatin1Char(','))
        : m_text(text), m_separator(separator) {}
    // The next record into row; false at the end, and on a malformed quote
    // (then error() says where, and row is not a record).
    bool next(QStringList& row);
    const QString& error() const { return m_error; }

private:
    QStringView m_text;
    QChar m_separator;
    qsizetype m_at = 0;
    int m_line = 1;
    QString m_error;
};

// All records of an RFC 4180 text. Quoted fields may hold line breaks.
// error is set (and the result incomplete) on a malformed quote. Some
// programs (and spreadsheets in many languages) separate by ";".
QList<QStringList> parse(const QString& text, QString* error = nullptr,
                         QChar separator = QLatin1Char(','));

} // namespace tavrino::Csv
