/*
 * Builds passwords and passphrases from GeneratorOptions, and estimates how many bits of
 * randomness each kind of result carries. The Classic kind draws seven characters from
 * PasswordAlphabet. The Characters kind draws from the chosen character kinds until every kind
 * appears. The Passphrase kind joins words from a list that the free functions load from the EFF
 * file or the system dictionary. chosenKinds is the single source of the per-kind character sets,
 * so generate, strengthBits and generatorAlphabet all agree on the alphabet. The options also
 * travel to and from one settings line through toText and fromText.
 */
#include "password_generator.h"

#include "shell/clock.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <cmath>

namespace tavrino {

// The 62 entries GeneratePassword draws from: "c" appears twice and "g" never, so the draw is not
// uniform over characters, which is why strengthBits uses an uneven distribution for Classic.
const QString PasswordAlphabet =
    QStringLiteral("ABCDEFGHIJKLmnopqrstuvwxyz0123456789abcdefchijklMNOPQRSTUVWXYZ");

// Removed from every kind when noLookAlikes is set; the digits, for example, then keep only 3, 4,
// 7 and 9.
const QString LookAlikeCharacters = QStringLiteral("0O1lI|B8G6S5Z2");

// Holds 31 symbols.
const QString GeneratorSymbols = QStringLiteral("!\"#$%&'()*+,-./:;<=>?@[\\]^_`{}~");

namespace {
const QString Upper = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
const QString Lower = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
const QString Digits = QStringLiteral("0123456789");

// Keeps the order of chars and drops each character found in dropped; an empty dropped returns
// chars unchanged.
QString without(const QString& chars, const QString& dropped) {
    QString out;
    for (QChar c : chars)
        if (!dropped.contains(c)) out += c;
    return out;
}

// The kinds chosen, each as the characters it may use.
QStringList chosenKinds(const GeneratorOptions& o) {
    // The kinds come in a fixed order (upper, lower, digits, symbols), and the list is empty when
    // no kind is chosen. With noLookAlikes the upper case keeps 20 letters and the lower case
    // keeps 25.
    QStringList kinds;
    const QString dropped = o.noLookAlikes ? LookAlikeCharacters : QString();
    if (o.upper) kinds << without(Upper, dropped);
    if (o.lower) kinds << without(Lower, dropped);
    if (o.digits) kinds << without(Digits, dropped);
    if (o.symbols) kinds << without(GeneratorSymbols, dropped);
    return kinds;
}

// The bound must not be zero; callers check for an empty word list or alphabet before calling.
quint32 uniform(quint32 bound) {
    return QRandomGenerator::system()->bounded(bound);
}

// log2 of n choose-with-repetition strings of length k over an alphabet of
// a, where each of the g kinds (sizes s_i) must appear: inclusion-exclusion.
double bitsWithEveryKind(const QList<int>& sizes, int length) {
    // Worked example with sizes {2,3} and length 2. Mask 0 adds 5^2=25, mask 1 subtracts 3^2=9,
    // mask 2 subtracts 2^2=4, and mask 3 adds 0. That gives 12, the 2·3·2 strings holding at least
    // one character of each kind.
    const int g = static_cast<int>(sizes.size());
    double total = 0;
    for (int mask = 0; mask < (1 << g); ++mask) {
        int alphabet = 0;
        int dropped = 0;
        for (int i = 0; i < g; ++i) {
            if (mask & (1 << i))
                ++dropped;
            else
                alphabet += sizes[i];
        }
        // When every kind is dropped the alphabet is 0, and 0^length adds nothing for any positive
        // length.
        const double term = std::pow(static_cast<double>(alphabet), length);
        total += (dropped % 2 ? -term : term);
    }
    return total > 0 ? std::log2(total) : 0;
}
} // namespace

// Each of the seven draws builds a fresh generator from four 32-bit seeds: the low and high halves
// of the clock's milliseconds plus two values from the system generator. One bounded draw from it
// picks the character.
QString GeneratePassword(const Clock& clock) {
    QString result;
    for (int i = 0; i < 7; ++i) {
        const quint64 now = static_cast<quint64>(clock.now().toMSecsSinceEpoch());
        const quint32 seeds[] = {static_cast<quint32>(now), static_cast<quint32>(now >> 32),
                                 QRandomGenerator::system()->generate(),
                                 QRandomGenerator::system()->generate()};
        QRandomGenerator generator(seeds, 4);
        result += PasswordAlphabet[static_cast<qsizetype>(
            generator.bounded(static_cast<quint32>(PasswordAlphabet.size())))];
    }
    return result;
}

// With the defaults this gives "characters;20;Aa9#;7;-". The flags field holds one letter for each
// option that is set.
QString GeneratorOptions::toText() const {
    const char* kindName = kind == Kind::Classic      ? "classic"
                           : kind == Kind::Characters ? "characters"
                                                      : "passphrase";
    QString flags;
    if (upper) flags += QLatin1Char('A');
    if (lower) flags += QLatin1Char('a');
    if (digits) flags += QLatin1Char('9');
    if (symbols) flags += QLatin1Char('#');
    if (noLookAlikes) flags += QLatin1Char('x');
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(QLatin1String(kindName))
        .arg(length)
        .arg(flags)
        .arg(words)
        .arg(separator);
}

GeneratorOptions GeneratorOptions::fromText(const QString& text) {
    GeneratorOptions o;
    const QStringList parts = text.split(QLatin1Char(';'));
    // Any field count other than five yields the defaults unchanged.
    if (parts.size() != 5) return o;
    if (parts[0] == u"characters")
        o.kind = Kind::Characters;
    else if (parts[0] == u"passphrase")
        o.kind = Kind::Passphrase;
    bool ok = false;
    const int length = parts[1].toInt(&ok);
    // A non-numeric or out-of-range length, such as "3" or "65", keeps the default of 20.
    if (ok && length >= MinLength && length <= MaxLength) o.length = length;
    const QString& flags = parts[2];
    // A missing flag letter means false, so an empty flags field chooses no kinds, and generate
    // then reports that.
    o.upper = flags.contains(QLatin1Char('A'));
    o.lower = flags.contains(QLatin1Char('a'));
    o.digits = flags.contains(QLatin1Char('9'));
    o.symbols = flags.contains(QLatin1Char('#'));
    o.noLookAlikes = flags.contains(QLatin1Char('x'));
    const int words = parts[3].toInt(&ok);
    // A word count outside 3 to 12 keeps the default of 7.
    if (ok && words >= MinWords && words <= MaxWords) o.words = words;
    // A separator the file format can not hold is not taken.
    if (parts[4].size() <= 1 && !parts[4].contains(QLatin1Char('|'))) o.separator = parts[4];
    return o;
}

QString generatorAlphabet(const GeneratorOptions& options) {
    // The characters are joined in chosenKinds order; the result is empty when no kind is chosen.
    return chosenKinds(options).join(QString());
}

QStringList passphraseWords() {
    // The fallback is taken only when the EFF list yields no words, whether the file is missing or
    // has no usable lines.
    const QStringList eff = passphraseWords(EffWordList);
    if (!eff.isEmpty()) return eff;
    return commonWords(passphraseWords(SystemWordList));
}

QStringList commonWords(const QStringList& words) {
    // A dictionary holds every word of the language; a passphrase is read
    // aloud, typed at work and shown on screen.
    static const QSet<QString> offensive{
        QStringLiteral("anal"),    QStringLiteral("anus"),    QStringLiteral("arse"),
        QStringLiteral("bastard"), QStringLiteral("bitch"),   QStringLiteral("boob"),
        QStringLiteral("boobs"),   QStringLiteral("butt"),    QStringLiteral("cock"),
        QStringLiteral("crap"),    QStringLiteral("damn"),    QStringLiteral("dick"),
        QStringLiteral("dildo"),   QStringLiteral("dyke"),    QStringLiteral("fart"),
        QStringLiteral("fuck"),    QStringLiteral("fucked"),  QStringLiteral("fucker"),
        QStringLiteral("fucking"), QStringLiteral("horny"),   QStringLiteral("negro"),
        QStringLiteral("nigger"),  QStringLiteral("orgasm"),  QStringLiteral("penes"),
        QStringLiteral("penis"),   QStringLiteral("piss"),    QStringLiteral("porn"),
        QStringLiteral("prick"),   QStringLiteral("pussy"),   QStringLiteral("rape"),
        QStringLiteral("raped"),   QStringLiteral("rapist"),  QStringLiteral("scrotum"),
        QStringLiteral("semen"),   QStringLiteral("sexual"),  QStringLiteral("shit"),
        QStringLiteral("slut"),    QStringLiteral("sperm"),   QStringLiteral("testes"),
        QStringLiteral("tits"),    QStringLiteral("turd"),    QStringLiteral("vagina"),
        QStringLiteral("vulva"),   QStringLiteral("wank"),    QStringLiteral("whore"),
    };
    QStringList kept;
    for (const QString& word : words)
        if (word.size() >= 4 && word.size() <= 8 && !offensive.contains(word)) kept << word;
    return kept;
}

QStringList passphraseWords(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList words;
    QSet<QString> seen;
    while (!file.atEnd()) {
        // trimmed removes the newline that readLine keeps, along with any surrounding whitespace.
        QByteArray line = file.readLine().trimmed();
        // The EFF list numbers its words by dice throws.
        if (const qsizetype tab = line.indexOf('\t'); tab >= 0) line = line.mid(tab + 1).trimmed();
        // The limits count bytes of the line, before any conversion.
        if (line.size() < 3 || line.size() > 9) continue;
        bool plain = true;
        // Any byte outside a to z rejects the line, so "Paris" and "don't" are skipped.
        for (char c : line)
            plain = plain && c >= 'a' && c <= 'z';
        if (!plain) continue;
        const QString word = QString::fromLatin1(line);
        // A repeated word keeps only its first position in the list.
        if (seen.contains(word)) continue;
        seen.insert(word);
        words << word;
    }
    return words;
}

// The clock is held by reference, so it must outlive the generator.
PasswordGenerator::PasswordGenerator(const Clock& clock, QStringList words)
    : m_clock(clock), m_words(std::move(words)) {}

QString PasswordGenerator::generate(const GeneratorOptions& o, QString* why) const {
    switch (o.kind) {
    case GeneratorOptions::Kind::Classic:
        // Classic ignores every other option.
        return GeneratePassword(m_clock);
    case GeneratorOptions::Kind::Passphrase: {
        if (m_words.isEmpty()) {
            if (why)
                *why = QStringLiteral("There is no word list for passphrases: install the "
                                      "package wamerican (or wbritish).");
            return {};
        }
        QStringList chosen;
        // Each word is drawn on its own with replacement, so words can repeat; strengthBits counts
        // the result as words·log2(list size).
        for (int i = 0; i < o.words; ++i)
            chosen << m_words.at(static_cast<qsizetype>(uniform(static_cast<quint32>(m_words.size()))));
        return chosen.join(o.separator);
    }
    case GeneratorOptions::Kind::Characters:
        break;
    }
    const QStringList kinds = chosenKinds(o);
    if (kinds.isEmpty()) {
        if (why) *why = QStringLiteral("Choose at least one kind of character.");
        return {};
    }
    // Out-of-range lengths are clamped here rather than rejected; strengthBits clamps the same
    // way, so its estimate matches what is made.
    const int length = std::clamp(o.length, GeneratorOptions::MinLength, GeneratorOptions::MaxLength);
    const QString alphabet = kinds.join(QString());
    // Drawn again until every chosen kind is in it: uniform over the
    // passwords that have them all.
    for (;;) {
        QString password;
        for (int i = 0; i < length; ++i)
            password += alphabet.at(static_cast<qsizetype>(uniform(static_cast<quint32>(alphabet.size()))));
        bool everyKind = true;
        for (const QString& kind : kinds) {
            bool found = false;
            for (QChar c : password)
                found = found || kind.contains(c);
            everyKind = everyKind && found;
        }
        if (everyKind) return password;
    }
}

double PasswordGenerator::strengthBits(const GeneratorOptions& o) const {
    switch (o.kind) {
    case GeneratorOptions::Kind::Classic: {
        // 60 characters once and "c" twice in 62 places: the entropy per draw.
        const double n = PasswordAlphabet.size();
        // The per-draw Shannon entropy is 60/62·log2 62 plus 2/62·log2 31, about 5.92 bits. Seven
        // draws give about 41.5 bits.
        const double perCharacter = 60 / n * std::log2(n) + 2 / n * std::log2(n / 2);
        return 7 * perCharacter;
    }
    case GeneratorOptions::Kind::Passphrase:
        // For example, 7 words over a 7776-word list give 7·12.92, about 90.5 bits.
        return m_words.isEmpty() ? 0 : o.words * std::log2(static_cast<double>(m_words.size()));
    case GeneratorOptions::Kind::Characters:
        break;
    }
    QList<int> sizes;
    for (const QString& kind : chosenKinds(o))
        sizes << static_cast<int>(kind.size());
    if (sizes.isEmpty()) return 0;
    // Counts only passwords containing every kind, matching the rejection loop in generate; at the
    // defaults (26, 26, 10, 31 over 20) this comes close to 20·log2 93.
    return bitsWithEveryKind(sizes,
                             std::clamp(o.length, GeneratorOptions::MinLength, GeneratorOptions::MaxLength));
}

} // namespace tavrino
