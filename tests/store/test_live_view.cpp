#include "store/live_view.h"
#include "store/profile_codec.h"
#include "store_fixture.h"

using namespace tavrino;
using namespace tavrino::test;

namespace {

struct Look {
    const char* what;
    QByteArray look;
    QByteArray content;
    LiveView::Refresh refresh;
    QByteArray knownAfter;
};

} // namespace

// What a look at the file makes of it: only a whole, newer save under the
// same login is taken in, and a look at a file cut off is never remembered
// (the next look reads it again).
TEST(LiveView, TakesOnlyAWholeNewerSaveUnderTheSameLogin) {
    StoreFixture f;
    copyFixture(f.dir, QStringLiteral("Work.dat"));
    ASSERT_TRUE(f.open(QStringLiteral("Work.dat")));
    CompatibleCodec codec(f.cipher, f.clock);
    const auto file = [&](const Profile& p, std::int32_t stamp) {
        QString why;
        return codec.encode(p, stamp, false, why);
    };
    const Profile& mine = f.profile;
    Profile theirs = mine;
    theirs.Records.add(QStringLiteral("4|Bank|theirs|them|pw||||"));
    Profile newLogin = mine;
    newLogin.Security.Password = QStringLiteral("changed");
    const QByteArray newer = file(theirs, mine.ChangeStamp + 1);

    using R = LiveView::Refresh;
    const QList<Look> looks = {
        {"the look known", "known", newer, R::Unchanged, "known"},
        {"no look", "", newer, R::Unchanged, "known"},
        {"cut off", "cut", newer.left(newer.size() / 2), R::Unchanged, "known"},
        {"the stamp we have", "same", file(mine, mine.ChangeStamp), R::Unchanged, "same"},
        {"a newer save", "newer", newer, R::Updated, "newer"},
        {"a new login", "login", file(newLogin, mine.ChangeStamp + 1), R::LoginChanged, "login"},
    };
    for (const Look& l : looks) {
        LiveView view;
        view.knew("known");
        Profile read;
        EXPECT_EQ(view.examine(l.look, l.content, codec, mine, [] { return true; }, read), l.refresh)
            << l.what;
        EXPECT_EQ(view.knownLook(), l.knownAfter) << l.what;
        if (l.refresh == R::Updated) {
            EXPECT_EQ(read.Records.lines(), theirs.Records.lines());
        }
    }
}
