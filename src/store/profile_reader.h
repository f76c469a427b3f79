#pragma once

#include "store/profile_codec.h"
#include "store/profile_read_ahead.h"
#include "store/sealed_format.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace tavrino {

class FolderListing;
struct OpenProfile;

// One attempt of a read or a save: finished, or to be tried again later
// because another workstation's save holds the profile just now.
enum class StoreStep { Finished, TryAgain };

// Reads the open profile's file into memory, and opens it with a login: a
// compatible profile's records are decrypted once its login is right; a
// sealed one is read again at the login and opened with the key the login
// unwraps. Each read is one attempt that never waits; what went wrong is
// kept as notices, and readFailed / readExplained tell what it means.
class ProfileReader {
public:
    explicit ProfileReader(OpenProfile& open) : m_open(open) {}

    // See ProfileStore::read.
    StoreStep read(bool showErrors, bool lastAttempt, bool forLogin);
    // content read into the profile as a read takes it (a save's locked file).
    bool readContent(const QByteArray& content, bool showErrors);
    void useListing(const FolderListing* listing) { m_listing = listing; }
    ProfileReadAhead& readAhead() { return m_readAhead; }
    bool readFailed() const { return m_readFailed; }
    bool readExplained() const { return m_readExplained; }

    bool logIn(const QString& userId, const QString& password, const QString& pin);
    bool logInByAnswers(const QStringList& typedAnswers);
    StoreStep tryLogIn(const std::function<bool()>& login, bool lastAttempt, bool& loggedIn);

private:
    bool takeDecoded(const ProfileCodec::Decoded& decoded, bool showErrors);
    bool openRecords();
    bool unseal(const std::function<SealedFormat::Refusal(const QByteArray&, QByteArray&,
                                                          SealedFormat::Keys&)>& open);
    void reportReadError(bool showErrors, int number, const QString& description);
    // A read that failed: nothing of the profile's lists is kept.
    void contentLost(bool showErrors, int number, const QString& description);
    QString damagedText() const;
    void noteSealedStamp();

    OpenProfile& m_open;
    bool m_readFailed = false;
    bool m_readExplained = false;
    bool m_lastLoginAttempt = true;
    bool m_loginMetSave = false;
    ProfileReadAhead m_readAhead;
    bool m_readBefore = false;
    QList<int> m_reportedChecksums; // lines the open already reported
    const FolderListing* m_listing = nullptr;
};

} // namespace tavrino
