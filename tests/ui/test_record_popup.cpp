/*
 * Tests the record popup: it is fed a record line split into fields and shows the user code,
 * masked password, expiry, web and email links, and a one-time code when the notes carry an
 * otpauth line. Clicks on the copy images and links are checked through the clipboard and a
 * RecordingAddresses recorder. The popup's startCloseTimer and now hooks are swapped for lambdas
 * to count timer starts and fix the clock. The last tests reach the popup from the vault's tree
 * and check that SecretClipboard marks copies as secret and clears them.
 */
#include "vault_fixture.h"

#include "ui/common/secret_clipboard.h"
#include "ui/desktop/image_button.h"
#include "ui/popup/record_popup.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// Empty fields are kept, so "4||Other|bob|||||" gives nine entries. In the line below, index 3 is
// the user code, 4 the password, 5 the notes, 6 the expiry, 7 the web address and 8 the email.
QStringList fields(const char* line) {
    return QString::fromUtf8(line).split(QLatin1Char('|'));
}

// These images are found by their exact names, trailing space included.
ImageButton* copyUserCode(const RecordPopup* popup) {
    return named<ImageButton>(popup, QStringLiteral("Copy User Code to Clipboard "));
}
ImageButton* copyPassword(const RecordPopup* popup) {
    return named<ImageButton>(popup, QStringLiteral("Copy Password to Clipboard "));
}
ImageButton* closeImage(const RecordPopup* popup) {
    return named<ImageButton>(popup, QStringLiteral("Close"));
}
QLineEdit* popupBox(const RecordPopup* popup, const char* name) {
    return named<QLineEdit>(popup, QString::fromLatin1(name));
}
// findChild returns null when no link has this object name.
LinkLabel* webLink(const RecordPopup* popup) {
    return popup->findChild<LinkLabel*>(QStringLiteral("webLink"));
}
LinkLabel* emailLink(const RecordPopup* popup) {
    return popup->findChild<LinkLabel*>(QStringLiteral("emailLink"));
}

// A mouse move straight to one control, wherever the platform puts windows.
void hover(QWidget* widget, QPoint at = {3, 3}) {
    // The move is sent straight to the widget, with its global position computed from the widget,
    // so the real cursor and window placement play no part.
    QMouseEvent move(QEvent::MouseMove, QPointF(at), widget->mapToGlobal(QPointF(at)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

TEST(RecordPopup, ShowsFiveValuesAndASecondRecordReplacesThemAll) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    int timerStarts = 0;
    popup.startCloseTimer = [&] { ++timerStarts; };
    popup.showRecord(fields(
        "4|Bank|Main|alice.k|Xy7!pq|notes|12/27|https://bank.example.com|alice@example.com"));
    EXPECT_TRUE(popup.isVisible());
    EXPECT_TRUE(popup.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Tavrino Record"));
    EXPECT_EQ(popupBox(&popup, "User Code")->text(), QStringLiteral("alice.k"));
    EXPECT_EQ(popupBox(&popup, "Password")->text(), QStringLiteral("Xy7!pq"));
    EXPECT_EQ(popupBox(&popup, "Password")->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(popupBox(&popup, "Password")->isReadOnly());
    EXPECT_EQ(popupBox(&popup, "Expiry date")->text(), QStringLiteral("12/27"));
    EXPECT_EQ(webLink(&popup)->text(), QStringLiteral("https://bank.example.com"));
    EXPECT_EQ(emailLink(&popup)->text(), QStringLiteral("alice@example.com"));

    // Every value of the first record must be replaced, even by an empty one.
    popup.showRecord(fields("4||Other|bob|||||"));
    for (const QString& text : {popupBox(&popup, "Password")->text(), popupBox(&popup, "Expiry date")->text(),
                                webLink(&popup)->text(), emailLink(&popup)->text()})
        EXPECT_TRUE(text.isEmpty());
    EXPECT_EQ(popupBox(&popup, "User Code")->text(), QStringLiteral("bob"));
    // Each showRecord starts the close timer once, hence 2.
    EXPECT_EQ(timerStarts, 2);
    EXPECT_EQ(popup.size(), QSize(225, 143));
    EXPECT_FALSE(popup.mask().contains(QPoint(0, 0))) << "the blue outside is cut away";
    EXPECT_TRUE(popup.mask().contains(QPoint(100, 70)));
}

// The password is masked until the eye shows it, and masked again for the
// next record once the popup closes.
TEST(RecordPopup, ThePasswordShowsOnlyWhenAskedTo) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    popup.showRecord(fields("4|Bank|Main|alice|Xy7!pq||||"));
    QLineEdit* password = popupBox(&popup, "Password");
    // The password box carries exactly one action, the eye. Its text tells which way it will
    // switch next.
    ASSERT_EQ(password->actions().size(), 1);
    QAction* reveal = password->actions().first();
    EXPECT_EQ(reveal->text(), QStringLiteral("Show password"));
    reveal->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(reveal->text(), QStringLiteral("Hide password"));
    password->selectAll();
    // A selection clipboard exists only on some platforms; there the revealed password is
    // selected, to check that closing the popup empties the selection.
    if (QGuiApplication::clipboard()->supportsSelection())
        QGuiApplication::clipboard()->setText(password->selectedText(), QClipboard::Selection);
    popup.close();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    if (QGuiApplication::clipboard()->supportsSelection()) {
        EXPECT_TRUE(QGuiApplication::clipboard()->text(QClipboard::Selection).isEmpty());
    }
}

TEST(RecordPopup, CopiesExactlyTheTextAndNothingWhenEmpty) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    // Spaces around the user code and inside the password must survive the copy unchanged.
    popup.showRecord(fields("4|Bank|Main| alice |p w !||||"));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QTest::mouseClick(copyPassword(&popup), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral("p w !"));
    EXPECT_TRUE(popup.showsCopiedCursor());
    QTest::mouseClick(copyUserCode(&popup), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral(" alice "));
    // The copied cursor stays until the mouse moves over the background at (100,2), clear of every
    // control.
    hover(&popup, QPoint(100, 2));
    EXPECT_FALSE(popup.showsCopiedCursor()) << "until the mouse moves over the background";

    popup.showRecord(fields("4|Bank|Main||||||"));
    // An empty password leaves the clipboard alone, yet the click still shows the copied cursor.
    QTest::mouseClick(copyPassword(&popup), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral(" alice ")) << "an empty password copies nothing";
    EXPECT_TRUE(popup.showsCopiedCursor());
}

// A record whose notes hold an otpauth:// line shows its one-time code and
// the seconds it has left, anew every second; a click copies the code.
TEST(RecordPopup, ShowsAndCopiesTheOneTimeCode) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    qint64 now = 59;
    // Both fixed times lie one second before a multiple of 30 (59+1=60, 1111111109+1=1111111110),
    // which matches the 1s in each expected text.
    popup.now = [&now] { return now; };
    popup.showRecord(fields("4|Bank|Main|alice|pw|a note\r\notpauth://totp/Bank?secret="
                            "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&digits=8|||"));
    auto* code = popup.findChild<LinkLabel*>(QStringLiteral("codeLink"));
    ASSERT_NE(code, nullptr);
    EXPECT_TRUE(code->isVisible());
    EXPECT_EQ(code->text(), QStringLiteral("Code 94287082 · 1s"));
    EXPECT_EQ(code->accessibleName(), QStringLiteral("One-time code 94287082"));
    // The widest countdown, "30s", must fit the label's width as laid out.
    EXPECT_LE(code->fontMetrics().horizontalAdvance(QStringLiteral("Code 94287082 · 30s")),
              code->width())
        << "the longest code and seconds fit beside the caption";
    QTest::mouseClick(code, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("94287082"));
    now = 1111111109;
    // The clock is moved, then a little over a second is waited so the per-second refresh has run.
    QTest::qWait(1100);
    EXPECT_EQ(code->text(), QStringLiteral("Code 07081804 · 1s")) << "a second later, anew";

    popup.showRecord(fields("4|Bank|Other|bob|pw|no code here|||"));
    EXPECT_FALSE(code->isVisible());
}

TEST(RecordPopup, OpensTheStoredAddressesAsTheyStand) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    popup.showRecord(fields("4||x|u|p|||www.example.com/a b|Alice <a@b.c>"));
    QTest::mouseClick(webLink(&popup), Qt::LeftButton);
    QTest::mouseClick(emailLink(&popup), Qt::LeftButton);
    // The web address opens exactly as stored, with no scheme added. The email gets only "mailto:"
    // in front, spaces and angle brackets kept.
    EXPECT_EQ(addresses.opened, QStringList({QStringLiteral("www.example.com/a b"),
                                             QStringLiteral("mailto:Alice <a@b.c>")}));
    popup.showRecord(fields("4||x|u|p||||"));
    QTest::mouseClick(webLink(&popup), Qt::LeftButton);
    QTest::mouseClick(emailLink(&popup), Qt::LeftButton);
    // After a record with empty links, both clicks add nothing, so the count stays 2.
    EXPECT_EQ(addresses.opened.size(), 2) << "empty captions do nothing";
}

TEST(RecordPopup, APressOnALinkIsAClickNeverADrag) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    popup.showRecord(fields("4||x|u|p|||www.example.com|a@b.c"));
    const QPoint before = popup.pos();
    LinkLabel* link = webLink(&popup);
    // Press at (3,3), move with the button held to (60,40), release there: the popup must not
    // move, and a release off the link opens nothing.
    QTest::mousePress(link, Qt::LeftButton, {}, QPoint(3, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(60, 40), link->mapToGlobal(QPointF(60, 40)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link, &move);
    QTest::mouseRelease(link, Qt::LeftButton, {}, QPoint(60, 40));
    EXPECT_EQ(popup.pos(), before) << "no drag";
    EXPECT_TRUE(addresses.opened.isEmpty()) << "released off the link: nothing opens";
    QTest::mouseClick(emailLink(&popup), Qt::LeftButton);
    EXPECT_EQ(addresses.opened, QStringList{QStringLiteral("mailto:a@b.c")}) << "just that one";
}

TEST(RecordPopup, HoverFacesFollowTheMouse) {
    RecordingAddresses addresses;
    RecordPopup popup(addresses);
    popup.showRecord(fields("4||x|u|p|||web|mail"));
    hover(copyUserCode(&popup));
    // Only the control under the last hover is highlighted; moving to another clears the first.
    EXPECT_TRUE(popup.copyHighlighted(copyUserCode(&popup)));
    hover(copyPassword(&popup));
    EXPECT_TRUE(popup.copyHighlighted(copyPassword(&popup)));
    EXPECT_FALSE(popup.copyHighlighted(copyUserCode(&popup))) << "only the one under the mouse";
    hover(webLink(&popup));
    EXPECT_EQ(popup.linkColor(webLink(&popup)), RecordPopup::LinkHover);
    hover(emailLink(&popup));
    EXPECT_EQ(popup.linkColor(webLink(&popup)), RecordPopup::LinkNormal);
    EXPECT_EQ(popup.linkColor(emailLink(&popup)), RecordPopup::LinkHover);
    hover(closeImage(&popup));
    EXPECT_TRUE(popup.closeHighlighted());
    // Moving over the background at (100,2) clears every hover face at once.
    hover(&popup, QPoint(100, 2));
    EXPECT_FALSE(popup.closeHighlighted());
    EXPECT_FALSE(popup.copyHighlighted(copyPassword(&popup)));
    EXPECT_EQ(popup.linkColor(emailLink(&popup)), RecordPopup::LinkNormal);
    QTest::mouseClick(closeImage(&popup), Qt::LeftButton);
    EXPECT_FALSE(popup.isVisible());
}

TEST(RecordPopup, TreeRightClickOpensItForARecordNodeOnly) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    // Row 0 is the group "A". A right-click there must not show a popup; hasPopup guards the case
    // where none was ever made.
    f.tree()->setCurrentIndex(f.treeModel()->index(0, 0)); // the group "A"
    QTest::mouseClick(f.tree()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(w.hasPopup() && w.popup()->isVisible());
    f.tree()->setCurrentIndex(f.treeModel()->indexOfKey(QStringLiteral("C8")));
    // The popup is for the current node, C8, wherever on the viewport the right-click lands.
    QTest::mouseClick(f.tree()->viewport(), Qt::RightButton, {}, QPoint(500, 500));
    ASSERT_TRUE(w.hasPopup());
    EXPECT_TRUE(w.popup()->isVisible());
    EXPECT_EQ(popupBox(w.popup(), "User Code")->text(), QStringLiteral("alice@example.com"));
    EXPECT_EQ(w.currentRecordKey(), QStringLiteral("C8"));
}

TEST(RecordPopup, EnterOnARecordNodeOpensTheRecord) {
    VaultFixture f({QStringLiteral("Work")});
    f.loginWork();
    f.tree()->setCurrentIndex(f.treeModel()->indexOfKey(QStringLiteral("C4")));
    // Return on a record node opens the full record panel, not the popup.
    QTest::keyClick(f.tree(), Qt::Key_Return);
    EXPECT_TRUE(f.recordPanel()->isVisible());
    EXPECT_EQ(f.box("User/Account Code")->text(), QStringLiteral("ninelives"));
}

} // namespace

namespace {

// A copy is marked secret for clipboard managers and taken back: after the
// timeout, when the popup closes; somebody else's clipboard text stays.
TEST(RecordPopup, CopiedSecretsAreMarkedAndTakenBack) {
    RecordingAddresses addresses;
    SecretClipboard secrets;
    // A 100 ms timeout keeps the wait below short; the note still reads it as "Clears in 1 s".
    secrets.setClearAfterMs(100);
    RecordPopup popup(addresses, &secrets);
    popup.showRecord(fields("4|Bank|Main|alice|p w !||||"));
    QClipboard* clipboard = QGuiApplication::clipboard();

    QTest::mouseClick(copyPassword(&popup), Qt::LeftButton);
    const QMimeData* data = clipboard->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->text(), QStringLiteral("p w !"));
    // This is the MIME entry KDE clipboard managers read to keep a copy out of their history.
    EXPECT_EQ(data->data(QStringLiteral("x-kde-passwordManagerHint")), QByteArray("secret"));
    QLabel* note = nullptr;
    // The note is found by its accessible name; if several labels share it, the last one wins.
    for (QLabel* label : popup.findChildren<QLabel*>())
        if (label->accessibleName() == u"Clipboard") note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(&popup));
    EXPECT_EQ(note->text(), QStringLiteral("Clears in 1 s"));
    // 250 ms is well past the 100 ms timeout.
    QTest::qWait(250);
    EXPECT_TRUE(clipboard->text().isEmpty()) << "gone after the timeout";

    QTest::mouseClick(copyUserCode(&popup), Qt::LeftButton);
    EXPECT_EQ(clipboard->text(), QStringLiteral("alice"));
    popup.closePopup();
    EXPECT_TRUE(clipboard->text().isEmpty()) << "gone with the popup";

    popup.showRecord(fields("4|Bank|Main|alice|p w !||||"));
    QTest::mouseClick(copyPassword(&popup), Qt::LeftButton);
    // Once other text replaces the copy, closing the popup must leave that text in place: only the
    // popup's own copy is cleared.
    clipboard->setText(QStringLiteral("copied elsewhere"));
    popup.closePopup();
    EXPECT_EQ(clipboard->text(), QStringLiteral("copied elsewhere"));
}

} // namespace
