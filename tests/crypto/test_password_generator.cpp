/*
 * Exercises the password generator: the classic seven-character passwords drawn from
 * PasswordAlphabet, passwords built from chosen kinds of characters, passphrases built from a word
 * list, and the options text kept in the settings file. Each generator is built over a FixedClock,
 * and passphrase generation also needs a word list passed to the constructor. Each test checks
 * what generate() returns and the strength that strengthBits() gives for the same options. The
 * strength is the log2 of how many passwords the options can make.
 */
#include "crypto/password_generator.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QTemporaryDir>

#include <cmath>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// The alphabet has 62 entries but holds 'c' twice, so at most 61 distinct characters can turn up;
// 2000 passwords of 7 give 14000 draws, enough to expect every one of them.
TEST(PasswordGenerator, SevenCharactersOfTheAlphabetNeverG) {
    FixedClock clock;
    EXPECT_EQ(PasswordAlphabet.size(), 62);
    EXPECT_EQ(PasswordAlphabet.count(QLatin1Char('c')), 2);
    QSet<QChar> seen;
    for (int i = 0; i < 2000; ++i) {
        const QString password = GeneratePassword(clock);
        ASSERT_EQ(password.size(), 7);
        for (QChar c : password) {
            ASSERT_TRUE(PasswordAlphabet.contains(c)) << password.toStdString();
            seen.insert(c);
        }
    }
    EXPECT_FALSE(seen.contains(QLatin1Char('g')));
    EXPECT_EQ(seen.size(), 61) << "every other character turns up";
}

struct CharactersCase {
    const char* what;
    int length;
    bool upper, lower, digits, symbols, noLookAlikes;
    // For example, "digits only" at length 4 expects 4 × log2 10 ≈ 13.3 bits.
    double bits; // expected strength, to 0.1 bit
};

class CharacterOptions : public ::testing::TestWithParam<CharactersCase> {};

// Every password has the length asked, only characters of the chosen kinds,
// at least one of each, never "|", no look-alike when they are left out; the
// strength is the log2 of how many such passwords there are.
TEST_P(CharacterOptions, MakeWhatTheyAskAndSayTheirStrength) {
    const CharactersCase& c = GetParam();
    FixedClock clock;
    PasswordGenerator generator(clock);
    GeneratorOptions o;
    o.kind = GeneratorOptions::Kind::Characters;
    o.length = c.length;
    o.upper = c.upper;
    o.lower = c.lower;
    o.digits = c.digits;
    o.symbols = c.symbols;
    o.noLookAlikes = c.noLookAlikes;
    // True when any UTF-16 unit of the password passes the given test; each kind must then be
    // present exactly when it was chosen.
    auto has = [](const QString& s, auto test) {
        return std::any_of(s.cbegin(), s.cend(), [&](QChar ch) { return test(ch.unicode()); });
    };
    QSet<QChar> drawn;
    // 300 draws of up to 64 characters each are enough to expect every character of the alphabet,
    // so a bias against any one of them would show.
    for (int i = 0; i < 300; ++i) {
        const QString p = generator.generate(o);
        for (QChar ch : p) drawn.insert(ch);
        ASSERT_EQ(p.size(), c.length) << c.what;
        ASSERT_FALSE(p.contains(QLatin1Char('|'))) << c.what;
        for (QChar ch : p)
            ASSERT_TRUE(generatorAlphabet(o).contains(ch)) << c.what << ": " << p.toStdString();
        EXPECT_EQ(has(p, [](char16_t u) { return u >= 'A' && u <= 'Z'; }), c.upper) << p.toStdString();
        EXPECT_EQ(has(p, [](char16_t u) { return u >= 'a' && u <= 'z'; }), c.lower) << p.toStdString();
        EXPECT_EQ(has(p, [](char16_t u) { return u >= '0' && u <= '9'; }), c.digits) << p.toStdString();
        EXPECT_EQ(has(p, [](char16_t u) { return GeneratorSymbols.contains(QChar(u)); }), c.symbols)
            << p.toStdString();
        if (c.noLookAlikes) {
            for (QChar ch : LookAlikeCharacters)
                ASSERT_FALSE(p.contains(ch)) << p.toStdString();
        }
    }
    // Thousands of draws: every character of the alphabet, the last one too.
    EXPECT_EQ(drawn.size(), generatorAlphabet(o).size()) << c.what;
    EXPECT_NEAR(generator.strengthBits(o), c.bits, 0.1) << c.what;
}

// 4 digits of 10, each must be there: all 10^4. Letters and digits, 12:
// 62^12 minus those without letters or without digits of each case.
INSTANTIATE_TEST_SUITE_P(
    Table, CharacterOptions,
    ::testing::Values(
        CharactersCase{"digits only", 4, false, false, true, false, false, 4 * std::log2(10.0)},
        CharactersCase{"letters and digits", 12, true, true, true, false, false,
                       std::log2(std::pow(62.0, 12) - std::pow(36.0, 12) - std::pow(36.0, 12) -
                                 std::pow(52.0, 12) + std::pow(26.0, 12) + std::pow(26.0, 12) +
                                 std::pow(10.0, 12))},
        CharactersCase{"all kinds, longest", 64, true, true, true, true, false, 418.5},
        CharactersCase{"no look-alikes", 20, true, true, true, true, true, 125.8}));

// The EFF's list numbers each word by its dice throws; a word with a
// hyphen is no plain word. The system's list is cut to common lengths and
// rid of offensive words.
TEST(PasswordGenerator, WordListsOfEitherKind) {
    QTemporaryDir dir;
    const QString eff = dir.filePath(QStringLiteral("eff"));
    // The line numbered 62211 holds a hyphenated word and must be dropped, while its number is
    // kept out of the other two words.
    writeFile(eff, "11111\tabacus\n11112\tabdomen\n62211\tt-shirt\n");
    EXPECT_EQ(passphraseWords(eff), (QStringList{QStringLiteral("abacus"), QStringLiteral("abdomen")}));
    // Only "apple" and "garden" are kept. "dog" has 3 letters, so commonWords cuts lengths more
    // narrowly than passphraseWords, which keeps "dog" in the next test.
    EXPECT_EQ(commonWords({QStringLiteral("dog"), QStringLiteral("apple"), QStringLiteral("penes"),
                           QStringLiteral("harmonica"), QStringLiteral("garden")}),
              (QStringList{QStringLiteral("apple"), QStringLiteral("garden")}));
}

TEST(PasswordGenerator, PassphrasesAreWordsOfTheListAndSayTheirStrength) {
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("words"));
    // Holds a capitalised duplicate, an exact duplicate, a one-letter word, an apostrophe and a
    // 13-letter word, none of which may add an entry.
    writeFile(list, "apple\nApple\nbanana\nbanana\nx\nzebra's\ncherry\nverylongwords\ndog\n");
    const QStringList words = passphraseWords(list);
    EXPECT_EQ(words, (QStringList{QStringLiteral("apple"), QStringLiteral("banana"),
                                  QStringLiteral("cherry"), QStringLiteral("dog")}))
        << "3 to 9 lowercase letters, each once";
    FixedClock clock;
    PasswordGenerator generator(clock, words);
    GeneratorOptions o;
    o.kind = GeneratorOptions::Kind::Passphrase;
    o.words = 6;
    o.separator = QStringLiteral(".");
    // The separator given in the options joins the words, so splitting on it must yield exactly
    // the requested count.
    const QStringList made = generator.generate(o).split(QLatin1Char('.'));
    ASSERT_EQ(made.size(), 6);
    for (const QString& w : made)
        EXPECT_TRUE(words.contains(w)) << w.toStdString();
    EXPECT_DOUBLE_EQ(generator.strengthBits(o), 12.0) << "6 words of 4: 2 bits each";

    QString why;
    // A generator built without a word list makes no passphrase, and its reason names "wamerican".
    EXPECT_TRUE(PasswordGenerator(clock).generate(o, &why).isEmpty());
    EXPECT_TRUE(why.contains(QStringLiteral("wamerican"))) << why.toStdString();
    o.kind = GeneratorOptions::Kind::Characters;
    // With every kind switched off there is nothing to draw from, so generate() returns empty text
    // with a fixed reason.
    o.upper = o.lower = o.digits = o.symbols = false;
    EXPECT_TRUE(generator.generate(o, &why).isEmpty());
    EXPECT_EQ(why, QStringLiteral("Choose at least one kind of character."));
}

TEST(PasswordGenerator, OptionsSurviveTheSettingsFileAndBadValuesFallBack) {
    GeneratorOptions o;
    o.kind = GeneratorOptions::Kind::Passphrase;
    o.length = 33;
    o.symbols = false;
    o.noLookAlikes = true;
    o.words = 7;
    o.separator = QStringLiteral(" ");
    // Every field changed from its default must survive toText() and fromText() unchanged.
    EXPECT_EQ(GeneratorOptions::fromText(o.toText()), o);
    // Every field that cannot be used falls back to its own default, while the kind that does
    // parse is kept.
    const GeneratorOptions bad = GeneratorOptions::fromText(QStringLiteral("characters;999;Aa;1;|"));
    EXPECT_EQ(bad.kind, GeneratorOptions::Kind::Characters);
    EXPECT_EQ(bad.length, GeneratorOptions{}.length);
    EXPECT_EQ(bad.words, GeneratorOptions{}.words);
    EXPECT_EQ(bad.separator, GeneratorOptions{}.separator) << "no \"|\" in a password";
    // Empty text gives all defaults.
    EXPECT_EQ(GeneratorOptions::fromText(QString()), GeneratorOptions{});
}

// The classic seven stay a choice; a user who never chose gets at least
// 80 bits, from characters or from the default number of EFF words.
TEST(PasswordGenerator, TheClassicSevenCarryAbout41BitsTheDefaultAtLeast80) {
    FixedClock clock;
    GeneratorOptions classic;
    classic.kind = GeneratorOptions::Kind::Classic;
    // 7 × log2 61 ≈ 41.5, since the alphabet has 61 distinct characters.
    EXPECT_NEAR(PasswordGenerator(clock).strengthBits(classic), 41.5, 0.2);
    EXPECT_GE(PasswordGenerator(clock).strengthBits(GeneratorOptions{}), 80.0);
    GeneratorOptions words;
    words.kind = GeneratorOptions::Kind::Passphrase;
    // Each word of 7776 gives about 12.9 bits, so 6 words give only 77.5 bits and the default must
    // be at least 7 words (about 90.5 bits).
    EXPECT_GE(words.words * std::log2(7776.0), 80.0);
}

} // namespace
