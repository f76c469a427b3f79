/*
 * Writes and reads comma-separated records. formatRow quotes only the fields that need it and
 * doubles their quotes. Reader::next keeps its position and line count between calls, and stops
 * for good at the first malformed quote. parse calls next until it returns false.
 */
#include "store/csv.h"

namespace tavrino::Csv {

QString formatRow(const QStringList& fields) {
    QStringList out;
    out.reserve(fields.size());
    for (const QString& f : fields) {
        // A field such as say "hi" becomes "say ""hi"""; a plain field is written as it is.
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('"')) ||
            f.contains(QLatin1Char('\r')) || f.contains(QLatin1Char('\n'))) {
            QString quoted = f;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
            out << QLatin1Char('"') + quoted + QLatin1Char('"');
        } else {
            out << f;
        }
    }
    return out.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

bool Reader::next(QStringList& row) {
    row.clear();
    // An error is sticky: once set, every later call returns false with an empty row.
    if (!m_error.isEmpty()) return false;
    QString field;
    bool quoted = false;    // inside a quoted field
    bool wasQuoted = false; // the current field was quoted
    bool rowStarted = false;
    const qsizetype n = m_text.size();
    for (; m_at < n; ++m_at) {
        const QChar c = m_text[m_at];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // A doubled quote inside a quoted field stands for one quote; any other quote
                // closes the field.
                if (m_at + 1 < n && m_text[m_at + 1] == QLatin1Char('"')) {
                    field += c;
                    ++m_at;
                } else {
                    quoted = false;
                }
            } else {
                // Line breaks inside quoted fields are counted, so error messages name the text's
                // real line.
                if (c == QLatin1Char('\n')) ++m_line;
                field += c;
            }
            continue;
        }
        rowStarted = true;
        if (c == QLatin1Char('"')) {
            // A quote may only open a field, never follow text or a closed quote.
            if (!field.isEmpty() || wasQuoted) {
                m_error = QStringLiteral("line %1: a quote inside an unquoted field").arg(m_line);
                return false;
            }
            quoted = wasQuoted = true;
        } else if (c == m_separator) {
            row << field;
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CR LF counts as one break, and so does a lone CR.
            if (c == QLatin1Char('\r') && m_at + 1 < n && m_text[m_at + 1] == QLatin1Char('\n'))
                ++m_at;
            ++m_at;
            ++m_line;
            row << field;
            return true;
        } else {
            if (wasQuoted) {
                m_error = QStringLiteral("line %1: text after a closing quote").arg(m_line);
                return false;
            }
            field += c;
        }
    }
    if (quoted) {
        m_error = QStringLiteral("line %1: a quoted field is not closed").arg(m_line);
        return false;
    }
    // Text ending in a line break gives no extra empty row, and empty text gives no rows.
    if (!rowStarted) return false;
    row << field;
    return true;
}

QList<QStringList> parse(const QString& text, QString* error, QChar separator) {
    QList<QStringList> rows;
    Reader reader(text, separator);
    QStringList row;
    while (reader.next(row))
        rows << row;
    // error is written only on failure; the rows read before it are still returned.
    if (error && !reader.error().isEmpty()) *error = reader.error();
    return rows;
}

} // namespace tavrino::Csv
