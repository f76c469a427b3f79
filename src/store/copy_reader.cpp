#include "copy_reader.h"

#include "store/held_file.h"
#include "store/profile_store.h"
#include "store/sealed_format.h"

#include <QFileInfo>

namespace tavrino {

QString CopyReader::read(const QString& path, ProfileContent& copy) const {
    QByteArray content;
    if (const int error = m_store.protocol().openAside(path, content)) return HeldFile::describe(error);
    Profile read;
    read.ProfileFileName = QFileInfo(path).fileName();
    const bool copySealed = SealedFormat::isSealedName(read.ProfileFileName);
    const ProfileCodec::Decoded decoded = m_store.codecFor(read.ProfileFileName).decodeCopy(content, read);
    if (decoded.notOpened)
        return QStringLiteral("%1 does not open with this profile's login").arg(read.ProfileFileName);
    if (decoded.damaged || decoded.outcome.kind != ProfileFormat::ReadOutcome::Complete)
        return QStringLiteral("%1 is damaged").arg(read.ProfileFileName);
    // A copy of a sealed profile opens with its key; a copy of a compatible
    // one has its login (as it is now, or as it was when last read).
    if (m_store.isSealed() && !copySealed) {
        read.wipeContent();
        return QStringLiteral("%1 is not sealed: a sealed profile takes in only its own sealed "
                              "copies")
            .arg(read.ProfileFileName);
    }
    if (!copySealed && !read.Security.sameLogin(m_store.profile().Security) &&
        !read.Security.sameLogin(m_store.base().Security)) {
        read.wipeContent();
        return QStringLiteral("%1 has another login than this profile: it is not a copy of it")
            .arg(read.ProfileFileName);
    }
    copy = read.content();
    return {};
}

} // namespace tavrino
