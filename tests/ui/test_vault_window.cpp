/*
 * Drives a VaultWindow built by VaultFixture through loading, login, both tree groupings, closing,
 * help, pointer handling, the bottom note, the empty-profile hint and the default-password notice,
 * and checks each through the window's widgets and the fixture's services. Each test builds its
 * own fixture over a fresh temporary folder, so nothing carries from one test to the next. start()
 * loads and shows the window, and loginWork() also logs into Work and forgets the messages so far.
 * Message boxes, opened addresses and the time come from the fixture, so a test reads what was
 * shown or opened from its lists and sets the clock itself.
 */
#include "vault_fixture.h"

#include "ui/setup/profiles_page.h"
#include "ui/setup/setup_window.h"
#include "ui/vault/bottom_note.h"

#include <QScrollBar>

#include <QSettings>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// Every command button is checked, one by one, for its back colour, for having no highlight, for
// an accessible name equal to its caption and for a non-empty description. The captions must also
// come in exactly the order listed below.
TEST(VaultWindow, LoadDressesTheButtonsAndOpensTheFirstProfile) {
    VaultFixture f({QStringLiteral("Home")});
    VaultWindow& w = f.start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Tavrino Password Manager"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    QStringList captions;
    for (FlatButton* b : w.commandBars().buttons()) {
        captions << b->caption();
        EXPECT_EQ(b->backColor(), QColor(225, 225, 245));
        EXPECT_FALSE(b->isHighlighted());
        EXPECT_EQ(b->accessibleName(), b->caption());
        EXPECT_FALSE(b->accessibleDescription().isEmpty());
    }
    EXPECT_EQ(captions,
              QStringList({QStringLiteral("SETUP"), QStringLiteral("LOST"), QStringLiteral("LOGIN"),
                           QStringLiteral("HELP"), QStringLiteral("NEW"), QStringLiteral("SAVE"),
                           QStringLiteral("UNDO"), QStringLiteral("BACK"), QStringLiteral("@PWD*"),
                           QStringLiteral("POPUP"), QStringLiteral("DELETE"), QStringLiteral("HISTORY"),
                           QStringLiteral("BIN"), QStringLiteral("IMPORT")}));
    EXPECT_EQ(f.profileBox()->currentText(), QStringLiteral("Home"));
    EXPECT_TRUE(f.profile.ProfileLoaded);
    // The fixture's constructor writes Startup as "1", so the getting-started hook must not have
    // run during load().
    EXPECT_EQ(f.gettingStarted, 0) << "Startup is 1";
    // The login panel and the Delete bar must sit at these exact pixel rectangles after load.
    EXPECT_EQ(f.loginPanel()->geometry(), QRect(47, 98, 271, 267));
    EXPECT_EQ(f.barOf(CommandBars::Delete)->geometry(), QRect(46, 368, 271, 45));
    // The three image buttons are found by their accessible names, and each must carry that same
    // text as its tool tip.
    for (QWidget* image : {static_cast<QWidget*>(f.image("Lock Tavrino")), static_cast<QWidget*>(f.image("Close Tavrino")),
                           static_cast<QWidget*>(f.image("Hide Tavrino"))})
        EXPECT_EQ(image->accessibleName(), image->toolTip());
}

// A name planted in the folder with a line break shows as one line, its
// break written out; chosen, it opens as the file it is.
TEST(VaultWindow, PlantedProfileNamesShowEscapedAndOpenAsTheyAre) {
    // An empty fixture list copies no profiles, so the planted name is the only profile file in
    // the database folder.
    VaultFixture f({});
    const QString planted = QStringLiteral("Home\nWork");
    QFile::copy(fixturePath(QStringLiteral("Home.dat")), f.dbPath(planted + QStringLiteral(".dat")));
    f.start();
    ASSERT_EQ(f.profileBox()->count(), 1);
    // The combo shows the name on one line that still begins with "Home", while the login panel
    // keeps the exact name with its line break, so the file is opened under its real name.
    EXPECT_FALSE(f.profileBox()->itemText(0).contains(QLatin1Char('\n')));
    EXPECT_TRUE(f.profileBox()->itemText(0).startsWith(QStringLiteral("Home")));
    EXPECT_EQ(f.window->loginPanel().profileName(), planted);
    EXPECT_TRUE(f.profile.ProfileLoaded);
}

TEST(VaultWindow, ShapeCutsAwayTheMagentaOutside) {
    VaultFixture f({QStringLiteral("Home")});
    VaultWindow& w = f.start();
    // The mask is probed at both outer corners, the middle, a point on a hinge at y 110 and a
    // point between the hinges at y 200 on the same left edge.
    const QRegion shape = w.mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0))) << "corner";
    EXPECT_FALSE(shape.contains(QPoint(359, 445)));
    EXPECT_TRUE(shape.contains(QPoint(180, 220))) << "middle";
    EXPECT_TRUE(shape.contains(QPoint(5, 110))) << "a hinge";
    EXPECT_FALSE(shape.contains(QPoint(5, 200))) << "between the hinges";
}

TEST(VaultWindow, GettingStartedShowsUnlessStartupIsOne) {
    // "1" hides the dialog and "0" shows it once; " 1", with a leading space, must also show it,
    // so the setting is not read as the number one.
    for (const auto& [startup, shown] :
         {std::pair{QStringLiteral("1"), 0}, std::pair{QStringLiteral("0"), 1},
          std::pair{QStringLiteral(" 1"), 1}}) {
        VaultFixture f({QStringLiteral("Home")});
        f.settings.WriteSetting(QStringLiteral("Startup"), startup);
        f.start();
        EXPECT_EQ(f.gettingStarted, shown) << startup.toStdString();
    }
}

TEST(VaultWindow, AutoLockMinutesFromTheTimerSetting) {
    const struct {
        const char* timer;
        int minutes;
    } cases[] = {{"5", 5}, {"2.5", 2}, {"3.5", 4}, {"abc", 0}, {" 15", 15}};
    for (const auto& c : cases) {
        VaultFixture f({QStringLiteral("Home")}, QString::fromLatin1(c.timer));
        f.start();
        EXPECT_EQ(f.session.autoLockMinutes, c.minutes) << c.timer;
    }
    // With the Timer key removed from the ini file altogether, the minutes must be -1, which keeps
    // a missing setting apart from unreadable text (0). keyOf gives the key as the file stores it.
    VaultFixture f({QStringLiteral("Home")});
    QSettings ini(f.settings.path(), QSettings::IniFormat);
    ini.remove(SettingsStore::keyOf(QStringLiteral("Timer")));
    ini.sync();
    f.start();
    EXPECT_EQ(f.session.autoLockMinutes, -1);
}

TEST(VaultWindow, TreeAfterLoginAndBothViews) {
    VaultFixture f({QStringLiteral("Work")});
    // The fixed date decides which of Work's records count as expired, so the warning's count and
    // the selected record are the same on every run.
    f.clock.time = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
    f.start();
    f.type(f.box("User ID"), QStringLiteral("alice"));
    f.type(f.box("Password"), QStringLiteral("S3cret pass"));
    f.type(f.box("PIN Number"), QStringLiteral("4711"));
    QTest::mousePress(f.button(CommandBars::Login), Qt::LeftButton);
    ASSERT_TRUE(f.session.loginOk);
    EXPECT_EQ(f.messages.texts(), QStringList{QStringLiteral("2 passwords have expired.")});
    EXPECT_EQ(f.messages.shown[0].title, QStringLiteral("Warning"));
    QAbstractItemModel* model = f.tree()->model();
    // The A-Z grouping is the first view after login and has 27 top-level rows.
    EXPECT_EQ(model->rowCount(), 27) << "A-Z view first";
    const QModelIndex current = f.tree()->currentIndex();
    // After login the selection lands on the expired record, shown with its marker, with its key
    // "C9" in UserRole and its parent group expanded.
    EXPECT_EQ(current.data().toString(), QStringLiteral("Credit card <!!! Expired>"));
    EXPECT_EQ(current.data(Qt::UserRole).toString(), QStringLiteral("C9"));
    EXPECT_TRUE(f.tree()->isExpanded(current.parent()));
    EXPECT_EQ(current.data(Qt::ToolTipRole).toString(), current.data().toString());
    EXPECT_TRUE(current.data(Qt::ForegroundRole).isValid()) << "expiring shows in its colour";
    // Events are processed first so that the layout is settled before the row's rectangle is
    // measured against the text width.
    QCoreApplication::processEvents();
    EXPECT_GE(f.tree()->visualRect(current).width(),
              f.tree()->fontMetrics().horizontalAdvance(current.data().toString()))
        << "nothing of the text cut off";
    // The group's first row may carry a foreground colour only if it is the selected record
    // itself.
    EXPECT_FALSE(current.sibling(0, 0).data(Qt::ForegroundRole).isValid() &&
                 current.sibling(0, 0) != current);
    EXPECT_EQ(f.combo("Category")->count(), 4);
    EXPECT_EQ(f.combo("Category")->itemText(0), QStringLiteral("<None>"));
    EXPECT_FALSE(f.session.isFilling);

    // Clicking the "A-Z" button switches to grouping by category: four top rows, and the same
    // record, found by its key, stays selected.
    QTest::mouseClick(f.grouping(), Qt::LeftButton);
    EXPECT_TRUE(f.session.showByCategory);
    EXPECT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->index(0, 0).data().toString(), QStringLiteral("Bank"));
    EXPECT_EQ(model->index(1, 0, model->index(3, 0)).data().toString(),
              QStringLiteral("Tokyo office 東京"));
    EXPECT_EQ(f.tree()->currentIndex().data(Qt::UserRole).toString(), QStringLiteral("C9"))
        << "the same record selected in the other grouping";
    // Opening record 1 and going Back must leave C1 selected. The message count, still 1, shows
    // that the expiry warning was not repeated.
    f.openRecord(1);
    QTest::mousePress(f.button(CommandBars::Back), Qt::LeftButton);
    EXPECT_EQ(f.tree()->currentIndex().data(Qt::UserRole).toString(), QStringLiteral("C1"))
        << "back at the record just left";
    EXPECT_EQ(f.messages.shown.size(), 1) << "the warning once per login";
}

// The list shows the record it selects, and its scroll bar says where the
// list is: the selected record far down the list is in view after a login.
TEST(VaultWindow, TheSelectedRecordIsInViewAndTheScrollBarAgrees) {
    // The "Big" profile is logged into with only a user ID and a password, without a PIN.
    VaultFixture f({QStringLiteral("Big")});
    f.clock.time = QDateTime(QDate(2026, 12, 10), QTime(9, 0));
    VaultWindow& w = f.start(QStringLiteral("Big"));
    f.type(f.box("User ID"), QStringLiteral("bulk"));
    f.type(f.box("Password"), QStringLiteral("Big pass 1"));
    QTest::mousePress(f.button(CommandBars::Login), Qt::LeftButton);
    ASSERT_TRUE(f.session.loginOk);
    // Events are processed so the view has scrolled to its current row before the rectangles and
    // the scroll bar are read.
    QCoreApplication::processEvents();
    const QModelIndex current = f.tree()->currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_TRUE(f.tree()->viewport()->rect().intersects(f.tree()->visualRect(current)))
        << current.data().toString().toStdString();
    // A bar value above zero alone is not enough: the row at the top-left corner must also not be
    // the first one, so the view really moved.
    const QModelIndex top = f.tree()->indexAt(QPoint(2, 2));
    QScrollBar* bar = f.tree()->verticalScrollBar();
    EXPECT_GT(bar->value(), 0);
    EXPECT_NE(top, f.treeModel()->index(0, 0)) << "the list scrolled where its bar says";
    Q_UNUSED(w);
}

TEST(VaultWindow, ClosingWithUnsavedChangesIsRefused) {
    VaultFixture f({QStringLiteral("Home")});
    VaultWindow& w = f.start();
    int trayRemoved = 0;
    // The window's tray-removal hook is replaced by a counter, so the test sees whether a refused
    // close left the tray alone.
    w.removeTray = [&] { ++trayRemoved; };
    w.recordPanel().setDirty(true);
    EXPECT_TRUE(f.button(CommandBars::Save)->isVisibleTo(&w));
    EXPECT_TRUE(f.barOf(CommandBars::Delete)->isVisible());
    // close() returning false and the window staying visible show the close was refused; a
    // warning-icon message must say why.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(f.messages.texts(), QStringList{QStringLiteral("You have unsaved changes!")});
    EXPECT_EQ(f.messages.shown[0].icon, MsgIcon::Warning);
    EXPECT_EQ(trayRemoved, 0);

    // Clearing the dirty flag must swap the Save bar for the login's own bar, after which close()
    // succeeds and removes the tray exactly once.
    w.recordPanel().setDirty(false);
    EXPECT_FALSE(f.button(CommandBars::Save)->isVisibleTo(&w));
    EXPECT_TRUE(f.button(CommandBars::Login)->isVisible()) << "the login's own bar again";
    EXPECT_TRUE(w.close());
    EXPECT_EQ(trayRemoved, 1);
}

TEST(VaultWindow, HelpOpensTheManualBesideTheProgram) {
    VaultFixture f({QStringLiteral("Home")});
    f.start();
    // Without Tavrino.html in the application folder, Help must show an error message with this
    // exact prefix, CR and LF included.
    QTest::mousePress(f.button(CommandBars::Help), Qt::LeftButton);
    ASSERT_EQ(f.messages.shown.size(), 1);
    EXPECT_TRUE(f.messages.shown[0].text.startsWith(
        QStringLiteral("An error has occurred! The error is \r\n")));
    // Once the file exists, Help hands its full path to the address service instead.
    writeFile(f.appDir.filePath(QStringLiteral("Tavrino.html")), "<html></html>");
    QTest::mousePress(f.button(CommandBars::Help), Qt::LeftButton);
    EXPECT_EQ(f.addresses.opened, QStringList{f.appDir.filePath(QStringLiteral("Tavrino.html"))});
}

TEST(VaultWindow, MouseOverTheBackgroundRefreshesButtonsAndCountsAsActivity) {
    VaultFixture f({QStringLiteral("Home")});
    VaultWindow& w = f.start();
    // Hovering the Login button highlights it; moving onto the background at (20, 300) must clear
    // the highlight and stamp lastActivity with the fixed clock's time.
    QTest::mouseMove(f.button(CommandBars::Login), QPoint(5, 5));
    EXPECT_TRUE(f.button(CommandBars::Login)->isHighlighted());
    QTest::mouseMove(&w, QPoint(20, 300));
    EXPECT_FALSE(f.button(CommandBars::Login)->isHighlighted());
    EXPECT_EQ(f.session.lastActivity, f.clock.time);

    // The pointer leaving the window, or a dialog taking its place, takes
    // the highlight away too: it never stays with the pointer elsewhere.
    for (QEvent::Type gone : {QEvent::Leave, QEvent::WindowBlocked, QEvent::WindowDeactivate}) {
        // Each pass first hovers the button again, so every event type is tested from a
        // highlighted state; the event is sent straight to the window.
        QTest::mouseMove(f.button(CommandBars::Login), QPoint(5, 5));
        ASSERT_TRUE(f.button(CommandBars::Login)->isHighlighted());
        QEvent event(gone);
        QApplication::sendEvent(&w, &event);
        EXPECT_FALSE(f.button(CommandBars::Login)->isHighlighted()) << int(gone);
    }
}

// The bottom line shows a note whole where it fits; a longer one cut with
// "…", and whole as its tool tip and to a screen reader.
TEST(VaultWindow, TheBottomLineNeverHidesANote) {
    VaultFixture f({QStringLiteral("Work")});
    f.loginWork();
    // The note must be a BottomNote, and it must not overlap any visible push button of the
    // window.
    auto* note = qobject_cast<BottomNote*>(f.loggedInNote());
    ASSERT_NE(note, nullptr);
    for (const QPushButton* b : f.window->findChildren<QPushButton*>()) {
        if (!b->isVisible()) continue;
        EXPECT_FALSE(note->geometry().intersects(b->geometry())) << b->text().toStdString();
    }
    for (const QString& text : {QStringLiteral("You are logged into Work profile!"),
                                QStringLiteral("The shared folder answers again")}) {
        // Short notes fit whole: not cut, no tool tip, and the full text as the accessible
        // description.
        note->setNote(text);
        EXPECT_FALSE(note->isCut()) << text.toStdString();
        EXPECT_TRUE(note->toolTip().isEmpty());
        EXPECT_EQ(note->accessibleDescription(), text);
    }
    const QString intake = QStringLiteral(
        "Took in 3 copies left by a sync tool: 5 records added, 1 removed, no conflicts");
    // A note too long for the line is cut on screen, but text(), the tool tip and the accessible
    // description all keep it whole; grab() checks that it can still be painted.
    note->setNote(intake);
    EXPECT_TRUE(note->isCut());
    EXPECT_EQ(note->text(), intake);
    EXPECT_EQ(note->toolTip(), intake);
    EXPECT_EQ(note->accessibleDescription(), intake);
    EXPECT_FALSE(note->grab().isNull());
}

} // namespace

namespace {

// An empty profile says how records get in, in place of 27 empty groups:
// NEW, or an import that opens setup's Profile page on its file chooser.
TEST(VaultWindow, AnEmptyProfileShowsHowRecordsGetIn) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    // Records are cleared straight in memory, and the tree panel is refilled with its current view
    // state so the empty state is drawn.
    f.profile.Records.clear();
    w.treePanel().refill(w.treePanel().viewState());
    auto* hint = named<QFrame>(&w, QStringLiteral("No records yet"));
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_FALSE(f.tree()->isVisible());
    // Typing into the search box hides the hint, and clearing the box must bring it back.
    f.type(w.treePanel().searchBox(), QStringLiteral("x"));
    EXPECT_FALSE(hint->isVisible()) << "the search's results take the place";
    w.treePanel().searchBox()->clear();
    EXPECT_TRUE(hint->isVisible());

    // The hint's "New record" button opens the record view, and Escape returns to the tree.
    named<QPushButton>(hint, QStringLiteral("New record"))->click();
    EXPECT_EQ(w.view(), VaultView::Record);
    QTest::keyClick(&w, Qt::Key_Escape);
    ASSERT_EQ(w.view(), VaultView::Tree);

    // IMPORT (Ctrl+I) beside NEW leads there too, from any list.
    std::optional<bool> importing;
    w.openSetup = [&](bool starts) { importing = starts; };
    QTest::keyClick(&w, Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(importing, std::optional<bool>(true));
    importing.reset();
    QTest::mousePress(f.button(CommandBars::Import), Qt::LeftButton);
    EXPECT_EQ(importing, std::optional<bool>(true));
    w.openSetup = nullptr;

    // The file chooser is replaced to return a CSV with a header row and one entry, so
    // startImport() runs without a dialog.
    SetupWindow& setup = *w.setupWindow();
    const QString csv = f.dir.filePath(QStringLiteral("keepassxc.csv"));
    writeFile(csv, "\"Group\",\"Title\",\"Username\",\"Password\",\"URL\",\"Notes\"\n"
                   "\"Root\",\"Forum\",\"me\",\"pw1\",\"\",\"\"\n");
    setup.findChild<ProfilesPage*>()->chooseImportFile = [&] { return csv; };
    setup.show();
    setup.startImport();
    // The import is waited for for up to 3000 ms, until the profile holds exactly one record;
    // setup must stay on its Profiles page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.profile.Records.count() == 1; }, 3000));
    EXPECT_EQ(setup.currentPage(), setup.findChild<ProfilesPage*>());
    // A refill is needed before the hint gives way to the tree, since the import changed the
    // records behind the panel.
    w.treePanel().refill(w.treePanel().viewState());
    EXPECT_FALSE(hint->isVisible());
    EXPECT_TRUE(f.tree()->isVisible());
}

} // namespace

namespace {

// Logged in with the password everybody knows: one line over the tree says
// so and leads to setup's Security page; a profile of one's own has none.
TEST(VaultWindow, TheDefaultPasswordIsSaidAndLeadsToItsChange) {
    VaultFixture f({QStringLiteral("Home")});
    // Home is logged into with the password box alone.
    VaultWindow& w = f.start(QStringLiteral("Home"));
    f.type(f.box("Password"), QStringLiteral("QUILT"));
    QTest::mousePress(f.button(CommandBars::Login), Qt::LeftButton);
    ASSERT_TRUE(f.session.loginOk);
    auto* notice = named<QFrame>(&w, QStringLiteral("Default password"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    // The notice must not overlap the tree; the tree is placed below it.
    EXPECT_FALSE(notice->geometry().intersects(f.tree()->geometry())) << "the tree moves down";
    bool setupOpened = false;
    // The hook records that setup was asked for, and the notice's button must trigger it.
    w.openSetup = [&](bool) { setupOpened = true; };
    named<QPushButton>(notice, QStringLiteral("Change the default password"))->click();
    EXPECT_TRUE(setupOpened);

    // A second fixture logged into Work must have the same notice frame present but hidden.
    VaultFixture g({QStringLiteral("Work")});
    VaultWindow& own = g.loginWork();
    EXPECT_FALSE(named<QFrame>(&own, QStringLiteral("Default password"))->isVisible());
}

} // namespace
