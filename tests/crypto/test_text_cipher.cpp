/*
 * Checks TextCipher: Encrypt() turns text and a key into upper-case hex whose length depends on
 * the UTF-16 size of the text, and tryDecrypt() returns a result with text and a status. A failed
 * decryption returns InvalidData, or BadHex when the input is not hex at all. Only invalidData()
 * reacts to a failure: it shows a message, writes a "Decrypt" entry to the ErrorLog and calls the
 * ending handler. Encrypting empty text or with an empty key returns nothing and logs an "Encrypt"
 * entry.
 */
#include "crypto/text_cipher.h"
#include "shell/error_log.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace tavrino;

namespace {

TEST(TextCipher, HexLengthFollowsTheUtf16Size) {
    TextCipher cipher;
    // 14 characters are 28 UTF-16 bytes and give 64 hex digits (32 bytes). One more character, 30
    // bytes, doubles the output to 128 hex digits.
    EXPECT_EQ(cipher.Encrypt(QString(14, QLatin1Char('a')), QStringLiteral("key")).size(), 64);
    EXPECT_EQ(cipher.Encrypt(QString(15, QLatin1Char('a')), QStringLiteral("key")).size(), 128);
    const QString hex = cipher.Encrypt(QStringLiteral("hello"), QStringLiteral("key"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(hex).hasMatch())
        << hex.toStdString();
    // encryptedLength() predicts the same sizes without encrypting anything.
    EXPECT_EQ(TextCipher::encryptedLength(14), 64);
    EXPECT_EQ(TextCipher::encryptedLength(15), 128);
}

TEST(TextCipher, RoundTripsAnyText) {
    TextCipher cipher;
    const QString key =
        QStringLiteral("3F0A9C1B2D4E5F60718293A4B5C6D7E8F9011223344556677889900AABBCCDD");
    // Covers record-style text with separators, non-Latin characters with a surrogate pair, a CRLF
    // line break, and 500 characters that span many blocks.
    for (const QString& text :
         {QStringLiteral("4|Bank|Main|alice|Xy7!pq|||"), QStringLiteral("Zürich – ½ € 😀"),
          QStringLiteral("line one\r\nline two"), QString(500, QLatin1Char('z'))}) {
        const QString hex = cipher.Encrypt(text, key);
        EXPECT_EQ(cipher.tryDecrypt(hex, key).text, text);
        EXPECT_EQ(cipher.tryDecrypt(hex.toLower(), key).text, text) << "lower-case hex reads too";
    }
    // Only the first 16 characters of a key text count (32 UTF-16 bytes).
    EXPECT_EQ(cipher.Encrypt(QStringLiteral("x"), key),
              cipher.Encrypt(QStringLiteral("x"), key.left(16)));
}

// The log writes into a temporary folder, and the ending handler only counts calls, so a test can
// check each ending without the program stopping.
class DecryptFailure : public ::testing::Test {
protected:
    QTemporaryDir dir;
    test::FixedClock clock;
    ErrorLog log{&clock};
    test::ScriptedMessages messages;
    TextCipher cipher{&log, &messages};
    int endings = 0;

    void SetUp() override {
        log.setFolder(dir.path());
        cipher.setEndingHandler([this] { ++endings; });
    }
    QString logText() const { return QString::fromUtf8(test::readFile(log.filePath())); }
};

// What does not decrypt is InvalidData; the ending the program then takes
// shows "Invalid data.", logs "Decrypt" and calls the ending handler.
TEST_F(DecryptFailure, UndecryptableInputShowsLogsAndEnds) {
    const QString hex = cipher.Encrypt(QStringLiteral("secret line"), QStringLiteral("right key"));
    // Wrong key, empty input, empty key, and hex cut to an odd length of 63 digits.
    const std::pair<QString, QString> cases[] = {
        {hex, QStringLiteral("wrong key")},
        {QString(), QStringLiteral("key")},
        {hex, QString()},
        {hex.left(63), QStringLiteral("right key")},
    };
    int expected = 0;
    for (const auto& [input, key] : cases) {
        const TextCipher::Result r = cipher.tryDecrypt(input, key);
        EXPECT_EQ(r.text, QString());
        ASSERT_EQ(r.status, TextCipher::Status::InvalidData);
        // tryDecrypt() only reports the failure. The ending comes from this separate call, so each
        // case must add exactly one message and one handler call.
        cipher.invalidData();
        ++expected;
        ASSERT_EQ(endings, expected);
        ASSERT_EQ(messages.shown.size(), expected);
        EXPECT_EQ(messages.shown.last().text, QStringLiteral("Invalid data."));
        EXPECT_EQ(messages.shown.last().title, QStringLiteral("Decrypt Error"));
    }
    EXPECT_EQ(logText().count(QStringLiteral("\"Decrypt\"")), expected);
}

TEST_F(DecryptFailure, NonHexTextGivesEmptyTextQuietly) {
    // 'G' is not a hex digit, so the input is rejected as BadHex before any decryption, with no
    // message and no ending.
    const TextCipher::Result r = cipher.tryDecrypt(QString(64, QLatin1Char('G')), QStringLiteral("key"));
    EXPECT_EQ(r.text, QString());
    EXPECT_EQ(r.status, TextCipher::Status::BadHex);
    EXPECT_EQ(endings, 0);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(DecryptFailure, EmptyTextDoesNotEncrypt) {
    EXPECT_EQ(cipher.Encrypt(QString(), QStringLiteral("key")), QString());
    EXPECT_EQ(cipher.Encrypt(QStringLiteral("text"), QString()), QString());
    // Both calls, the one with empty text and the one with an empty key, leave an "Encrypt" entry
    // in the log.
    EXPECT_EQ(logText().count(QStringLiteral("\"Encrypt\"")), 2);
}

} // namespace
