#pragma once

#include "store/profile.h"

#include <QString>

namespace tavrino {

class ProfileStore;

// Reads another file of the open profile (a backup, a sync tool's conflict
// copy, a version kept aside) with what opened the profile, and refuses one
// that does not prove to be a copy of it: anyone who may write the folder
// can make a file that reads.
class CopyReader {
public:
    explicit CopyReader(ProfileStore& store) : m_store(store) {}

    // Why path is no copy to take in, or empty with its content in copy.
    QString read(const QString& path, ProfileContent& copy) const;

private:
    ProfileStore& m_store;
};

} // namespace tavrino
