/*
 * Tests reading otpauth addresses into one-time code generators, and the helpers that find, build
 * or place such an address in a record's notes. The first test runs each of three keys, paired by
 * index with a hash algorithm, through six moments and their expected eight-digit codes. The
 * second checks the defaults, the addresses that are refused, and the notes helpers. The third
 * checks where notesWith puts a new code line among existing notes.
 */
#include "store/one_time_code.h"

#include <gtest/gtest.h>

using namespace tavrino;

namespace {

// One moment in Unix seconds with the code expected under each hash; qint64 because the last
// moment does not fit in 32 bits.
struct Vector {
    qint64 time;
    const char* sha1;
    const char* sha256;
    const char* sha512;
};

// RFC 6238's test vectors, each key given as an authenticator's address.
TEST(OneTimeCode, GivesTheCodesOfTheStandard) {
    // keys[a] goes with algorithms[a]; two of them end in '=' padding, so fromUri has to accept
    // padded secrets.
    const QString keys[] = {
        QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"),
        QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZA===="),
        QStringLiteral("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
                       "GEZDGNBVGY3TQOJQGEZDGNA=")};
    const char* algorithms[] = {"SHA1", "SHA256", "SHA512"};
    const Vector vectors[] = {
        {59, "94287082", "46119246", "90693936"},
        {1111111109, "07081804", "68084774", "25091201"},
        {1111111111, "14050471", "67062674", "99943326"},
        {1234567890, "89005924", "91819424", "93441116"},
        {2000000000, "69279037", "90698825", "38618901"},
        {20000000000, "65353130", "77737706", "47863826"},
    };
    for (int a = 0; a < 3; ++a) {
        const auto code = OneTimeCode::fromUri(
            QStringLiteral("otpauth://totp/RFC:test?secret=%1&algorithm=%2&digits=8&period=30")
                .arg(keys[a], QString::fromLatin1(algorithms[a])));
        ASSERT_TRUE(code) << algorithms[a];
        for (const Vector& v : vectors) {
            // Picks the column by algorithm index: 0 is SHA1, 1 is SHA256, anything else SHA512.
            const char* expected = a == 0 ? v.sha1 : a == 1 ? v.sha256 : v.sha512;
            EXPECT_EQ(code->codeAt(v.time), QString::fromLatin1(expected)) << algorithms[a] << " at " << v.time;
        }
    }
}

TEST(OneTimeCode, ReadsWhatManagersExportAndRefusesTheRest) {
    // Six digits every 30 seconds unless the address says otherwise.
    const auto plain = OneTimeCode::fromUri(QStringLiteral("otpauth://totp/Mail?secret=jbakq3syrdoz7pza"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->digits(), 6);
    EXPECT_EQ(plain->codeAt(59).size(), 6);
    // With a 30-second period, 59 mod 30 is 29, so 1 second is left; at 60 the period starts again
    // and all 30 remain.
    EXPECT_EQ(plain->secondsLeft(59), 1);
    EXPECT_EQ(plain->secondsLeft(60), 30);
    // Refused in turn: an hotp type, a secret that does not read, nine digits, an MD5 algorithm
    // and a scheme other than otpauth.
    for (const char* refused :
         {"otpauth://hotp/Mail?secret=JBFHX9CSUMMI2IFV&counter=1", "otpauth://totp/Mail?secret=JBSW1",
          "otpauth://totp/Mail?secret=JBFHX9CSUMMI2IFV&digits=9",
          "otpauth://totp/Mail?secret=JBFHX9CSUMMI2IFV&algorithm=MD5", "https://totp/?secret=JBSWY3DP"})
        EXPECT_FALSE(OneTimeCode::fromUri(QString::fromLatin1(refused))) << refused;

    // The secret loses its spaces and is upper-cased; the label's space is percent-encoded as %20.
    EXPECT_EQ(OneTimeCode::notesLine(QStringLiteral("jbsw y3dp ehpk 3pxp"), QStringLiteral("My Bank")),
              QStringLiteral("otpauth://totp/My%20Bank?secret=JBFHX9CSUMMI2IFV"));
    EXPECT_TRUE(OneTimeCode::notesLine(QStringLiteral("steam://ABCDE"), QStringLiteral("Game")).isEmpty());
    // The address is found on a line of its own among CRLF-separated notes, and its period=60 is
    // read.
    const auto found = OneTimeCode::inNotes(
        QStringLiteral("a note\r\notpauth://totp/Mail?secret=JBFHX9CSUMMI2IFV&period=60\r\nmore"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->period(), 60);
    EXPECT_FALSE(OneTimeCode::inNotes(QStringLiteral("no code here")));
}

// Setting a code in the record panel: the line takes the place of the
// record's code line, or comes after its notes.
TEST(OneTimeCode, PutsItsLineInPlaceOrAfterTheNotes) {
    const QString line = QStringLiteral("otpauth://totp/New?secret=JBFHX9CSUMMI2IFV");
    const struct {
        const char* notes;
        const char* expected;
    } cases[] = {
        {"", "%1"},
        {"PIN 1234\r\n\r\n", "PIN 1234\n%1"},
        {"PIN 1234\r\notpauth://totp/Old?secret=GEZDGNBV\r\nkept", "PIN 1234\n%1\nkept"},
        // Not a code line (an hotp address, a broken secret): kept as it is.
        {"otpauth://hotp/X?secret=GEZDGNBV&counter=1", "otpauth://hotp/X?secret=GEZDGNBV&counter=1\n%1"},
        {"otpauth://totp/X?secret=JBSW1", "otpauth://totp/X?secret=JBSW1\n%1"},
    };
    // Per the cases: output lines are joined with "\n", trailing blank lines are dropped, a valid
    // totp line is replaced where it stands with the lines around it kept, and lines that do not
    // read as a code stay while the new line is appended after them.
    for (const auto& c : cases)
        EXPECT_EQ(OneTimeCode::notesWith(QString::fromLatin1(c.notes), line),
                  QString::fromLatin1(c.expected).arg(line))
            << c.notes;
}

} // namespace

