#include "open_profile.h"

#include "store/history_keeper.h"
#include "store/sealed_format.h"
#include "store/version_shelf.h"

#include <QFileInfo>

namespace tavrino {

OpenProfile::OpenProfile(Profile& profile, ErrorLog& log, TextCipher& cipher, const Clock& clock)
    : profile(&profile), log(log), cipher(cipher), compatible(cipher, clock),
      sealed(compatible, keys),
      protocol(clock, log,
               [this](const QString& path, const QByteArray& content) {
                   return codecFor(QFileInfo(path).fileName()).isWhole(content);
               }),
      notices(log) {}

ProfileCodec& OpenProfile::codecFor(const QString& fileName) {
    if (SealedFormat::isSealedName(fileName)) return sealed;
    return compatible;
}

bool OpenProfile::isSealed() const {
    return SealedFormat::isSealedName(profile->ProfileFileName);
}

void OpenProfile::setBase() {
    base = profile->content();
    // A sealed profile opened or saved: the newest version this workstation
    // knows of. (Its header alone is not trusted until a login opens it.)
    if (isSealed() && isOpened()) stamps.saw(profile->ProfilePath, profile->ChangeStamp);
}

void OpenProfile::shelve(const QString& path, std::int32_t stamp, const QByteArray& bytes) {
    if (shelf) shelf->keep(path, stamp, bytes);
    if (history && isOpened()) history->saw(bytes, profile->Records);
}

} // namespace tavrino
