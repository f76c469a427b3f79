/*
 * Tests driving the vault window by keyboard and through accessibility: a whole session, the copy
 * keys, search, the records window, the Tab order and screen reader roles. The press and typeText
 * helpers send events to whichever widget has the focus. For that reason the tests activate the
 * window, wait for it, and usually assert which widget holds the focus before they type. Clipboard
 * results are read back through QGuiApplication, and state is checked through the fixture's
 * profile, session and messages.
 */
#include "vault_fixture.h"

#include "ui/common/secret_clipboard.h"
#include "ui/vault/records_window.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QTableView>
#include <QListWidget>

using namespace tavrino;
using namespace tavrino::test;

namespace {

// Keys go where the focus is, as they would from a keyboard.
void press(QKeySequence keys) {
    // press fails the test when nothing has the focus, for example while the window is inactive.
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    // Only the first key combination of the sequence is sent; standard keys such as
    // QKeySequence::Find resolve to the platform's binding first.
    const QKeyCombination k = keys[0];
    QTest::keyClick(target, k.key(), k.keyboardModifiers());
}
void typeText(const QString& text) {
    // keyClicks sends one key event per character to the focused widget.
    QTest::keyClicks(QApplication::focusWidget(), text);
}

// Every command of a session without the mouse: log in, add a record,
// save, open the popup and copy, lock, and log in by the questions.
TEST(Keyboard, AWholeSessionWithoutTheMouse) {
    VaultFixture f({QStringLiteral("Home")});
    VaultWindow& w = f.start();
    w.activateWindow();
    // A widget holds the focus only once its window is active, so every later keystroke depends on
    // this wait.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    ASSERT_EQ(QApplication::focusWidget(), f.box("Password"));
    typeText(QStringLiteral("QUILT"));
    press(Qt::Key_Return);
    ASSERT_TRUE(f.session.loginOk);

    press(Qt::ALT | Qt::Key_N);
    ASSERT_EQ(QApplication::focusWidget(), f.box("User/Account Code"));
    typeText(QStringLiteral("kb.user"));
    // The first Tab lands on the category, which is left as it is; the second moves on to the
    // description.
    press(Qt::Key_Tab); // category
    press(Qt::Key_Tab);
    typeText(QStringLiteral("Typed only"));
    press(Qt::Key_Tab);
    typeText(QStringLiteral("k3y"));
    press(Qt::Key_Tab);
    typeText(QStringLiteral("k3y"));
    // Return saves: one record is stored and the window is no longer dirty.
    press(Qt::Key_Return);
    ASSERT_EQ(f.profile.Records.count(), 1);
    EXPECT_EQ(f.record(1)[PasswordRecord::Description], QStringLiteral("Typed only"));
    EXPECT_FALSE(w.isDirty());

    press(Qt::ALT | Qt::Key_P);
    ASSERT_TRUE(w.hasPopup() && w.popup()->isVisible());
    // The popup must be active before Space and Return reach its copy images.
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.popup()));
    press(Qt::Key_Space); // the user code's copy image has the focus
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kb.user"));
    // Tab moves to the next copy image; Return presses it as Space did, copying the password.
    press(Qt::Key_Tab);
    press(Qt::Key_Return);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("k3y"));
    press(Qt::Key_Escape);
    EXPECT_FALSE(w.popup()->isVisible());

    // The popup held the focus, so the main window is activated again before Escape and Ctrl+L.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    press(Qt::Key_Escape); // BACK
    EXPECT_EQ(w.view(), VaultView::Tree);
    // The lock also empties the clipboard, which held the password.
    press(Qt::CTRL | Qt::Key_L);
    EXPECT_FALSE(f.session.loginOk);
    EXPECT_TRUE(QGuiApplication::clipboard()->text().isEmpty());

    press(Qt::ALT | Qt::Key_Q); // LOST
    // The questions login puts the focus on the first answer box.
    ASSERT_EQ(QApplication::focusWidget(), f.answer(0));
    typeText(QStringLiteral("QUILT"));
    press(Qt::Key_Return);
    EXPECT_TRUE(f.session.loginOk);
}

// Finding a record by keyboard: Ctrl+F, a few letters of its web site,
// Down to the second one found, Enter opens it; back, the results are still
// there; Alt+P opens the popup of the one chosen; Escape returns to the tree.
// Copying needs no popup: Ctrl+C copies the chosen record's password and
// Ctrl+B its user code, from the tree and from the search results, through
// the clipboard that takes secrets back.
TEST(Keyboard, CopyKeysOnTheTreeAndTheResults) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QClipboard* clipboard = QGuiApplication::clipboard();
    f.tree()->setFocus();
    // The tree's current index decides which record Ctrl+C and Ctrl+B copy from.
    f.tree()->setCurrentIndex(f.treeModel()->indexOfKey(QStringLiteral("C5")));
    // The expected values come from the profile's fifth stored line.
    const PasswordRecord fifth = PasswordRecord::fromLine(f.profile.Records.item(5));
    press(Qt::CTRL | Qt::Key_C);
    EXPECT_EQ(clipboard->text(), fifth[PasswordRecord::Password]);
    EXPECT_TRUE(w.clipboard().holdsSecret());
    press(Qt::CTRL | Qt::Key_B);
    EXPECT_EQ(clipboard->text(), fifth[PasswordRecord::UserCode]);

    press(QKeySequence::Find);
    typeText(QStringLiteral("webm"));
    // Typing into the search box filters at once; "webm" leaves one result.
    ASSERT_EQ(w.treePanel().results()->count(), 1);
    // Down moves from the search box into the results, so the copy keys act on the chosen result.
    press(Qt::Key_Down);
    press(Qt::CTRL | Qt::Key_C);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Tr0ub4dor&3"));
    // Copying reads the result without opening it, so the view stays on the tree.
    EXPECT_EQ(w.view(), VaultView::Tree) << "nothing opened";
}

TEST(Keyboard, SearchFindsOpensAndPopsUp) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    press(QKeySequence::Find);
    QLineEdit* search = w.treePanel().searchBox();
    ASSERT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(search->accessibleName(), QStringLiteral("Search"));
    // Uppercase letters still find lowercase text, so the search ignores case.
    typeText(QStringLiteral("EXAMPLE.C"));
    QListWidget* results = w.treePanel().results();
    ASSERT_TRUE(results->isVisible());
    // The results list takes the tree's place while a search is active.
    EXPECT_FALSE(f.tree()->isVisible());
    QStringList shown;
    for (int i = 0; i < results->count(); ++i)
        shown << results->item(i)->text();
    // Each row is the description plus, in parentheses, the field that matched and its value; a
    // long value is cut and ends with an ellipsis.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Main checking  (Web Site: https://bank.example.com)"),
                                  QStringLiteral("Mailbox  (Email: alice@example.com)"),
                                  QStringLiteral("Webmail  (User/Account Code: alice@example.com)"),
                                  QStringLiteral("Shop  (Web Site: https://shop.example.com/login?next=/ca…)"),
                                  QStringLiteral("Old mail  (Email: old@example.com)")}));
    // Mailbox, the second row, is what opens, so Down moved past the first row.
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(w.view(), VaultView::Record);
    EXPECT_EQ(f.box("Description")->text(), QStringLiteral("Mailbox"));

    press(Qt::Key_Escape); // BACK
    EXPECT_EQ(w.view(), VaultView::Tree);
    EXPECT_TRUE(results->isVisible()) << "the results are kept";
    search->setFocus();
    search->clear();
    typeText(QStringLiteral("webm"));
    ASSERT_EQ(results->count(), 1);
    // Alt+P works from the results and opens the popup of the one result.
    press(Qt::ALT | Qt::Key_P);
    ASSERT_TRUE(w.hasPopup() && w.popup()->isVisible());
    EXPECT_EQ(named<QLineEdit>(w.popup(), QStringLiteral("User Code"))->text(),
              QStringLiteral("alice@example.com"));
    // Closing the popup leaves focus outside the main window, hence the activation and the wait.
    w.popup()->close();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    search->setFocus();
    // Escape in the search box clears it, shows the tree again and moves the focus to it.
    press(Qt::Key_Escape);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_TRUE(f.tree()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), f.tree());
    EXPECT_FALSE(w.isDirty());

    typeText(QStringLiteral("zzz")); // in the tree: type-ahead, not a search
    EXPECT_TRUE(f.tree()->isVisible());
}

// Many records at once: the records window (Ctrl+Shift+F) lists them all in
// a table as large as one likes, searches like the vault, opens the chosen
// record in the vault with Enter, and empties and closes with a lock.
TEST(Keyboard, TheRecordsWindowListsSearchesAndOpens) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Ctrl+Shift+F opens the records window with all of the profile's 12 records.
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    RecordsWindow* list = w.recordsWindow();
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    EXPECT_EQ(QApplication::focusWidget(), list->searchBox()) << "the search box has the focus";
    QAbstractItemModel* rows = list->table()->model();
    EXPECT_EQ(rows->rowCount(), 12);
    EXPECT_EQ(rows->columnCount(), 6) << "never the password";
    EXPECT_EQ(named<QLabel>(list, QStringLiteral("Records shown"))->text(), QStringLiteral("12 records"));
    list->resize(1000, 900);
    // The table grows with the window rather than keeping a fixed size.
    EXPECT_GE(list->table()->height(), 700) << "as large as the user makes it";

    // The search box holds the focus, so typing filters the table.
    typeText(QStringLiteral("example.c"));
    // The count matches the vault's search for the same text, and the label reports both totals.
    EXPECT_EQ(rows->rowCount(), 5);
    EXPECT_EQ(named<QLabel>(list, QStringLiteral("Records shown"))->text(),
              QStringLiteral("5 of 12 records found"));
    press(Qt::Key_Down); // the second found, by description
    // Rows are sorted by description ignoring case: "Mailbox" comes before "Main checking" because
    // 'l' < 'n', so one Down reaches the second row.
    EXPECT_EQ(rows->index(list->table()->currentIndex().row(), 0).data().toString(),
              QStringLiteral("Main checking"));
    press(Qt::Key_Return);
    EXPECT_EQ(w.view(), VaultView::Record);
    EXPECT_EQ(f.box("Description")->text(), QStringLiteral("Main checking"));

    // The lock hides the window, empties its model and clears its search box.
    QTest::mouseClick(f.image("Lock Tavrino"), Qt::LeftButton);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_TRUE(list->searchBox()->text().isEmpty());
}

// The records window lists by description, letter case aside, as the tree
// does; a click on a header sorts by that column, kept across a refresh;
// Ctrl+C and Ctrl+B copy the chosen record's password and user code.
TEST(Keyboard, TheRecordsWindowSortsAndCopies) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_F);
    RecordsWindow* list = w.recordsWindow();
    ASSERT_TRUE(list->isVisible());
    QAbstractItemModel* rows = list->table()->model();
    auto column = [&](int c) {
        QStringList texts;
        for (int r = 0; r < rows->rowCount(); ++r)
            texts << rows->index(r, c).data().toString();
        return texts;
    };
    // A stable case-insensitive sort serves as the reference order the table must already have.
    auto sorted = [](QStringList texts) {
        std::stable_sort(texts.begin(), texts.end(),
                         [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return texts;
    };
    EXPECT_EQ(column(0), sorted(column(0)));
    EXPECT_EQ(column(0).size(), 12);

    QHeaderView* header = list->table()->horizontalHeader();
    // Clicking 5 px into section 3, half-way down the header, sorts the table by that column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(3) + 5, header->height() / 2));
    EXPECT_EQ(column(3), sorted(column(3))) << "by web site";
    // The refresh reloads the rows but keeps the chosen sort column.
    list->refresh();
    EXPECT_EQ(column(3), sorted(column(3))) << "kept across a refresh";

    list->table()->setFocus();
    list->table()->selectRow(0);
    const QString description = rows->index(0, 0).data().toString();
    QString password;
    QString userCode;
    // Expected values are found by matching the description of the first row; if two records share
    // it, the last one wins.
    for (const QString& line : f.profile.Records.lines()) {
        const PasswordRecord r = PasswordRecord::fromLine(line);
        if (r[PasswordRecord::Description] == description) {
            password = r[PasswordRecord::Password];
            userCode = r[PasswordRecord::UserCode];
        }
    }
    // The keys go straight to the table instead of through press.
    QTest::keyClick(list->table(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), password);
    QTest::keyClick(list->table(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), userCode);
}

TEST(Keyboard, TabReachesEveryShownCommandAndSpacePressesIt) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(1);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QSet<QWidget*> reached;
    // The set gathers every widget that got the focus over 40 Tab presses.
    for (int i = 0; i < 40; ++i) {
        reached.insert(QApplication::focusWidget());
        press(Qt::Key_Tab);
    }
    // Each visible command button must have been among them, hidden ones are not checked.
    for (FlatButton* b : w.commandBars().buttons()) {
        if (b->isVisible()) {
            EXPECT_TRUE(reached.contains(b)) << b->caption().toStdString();
        }
    }
    for (const char* image : {"Lock Tavrino", "Hide Tavrino", "Close Tavrino"})
        EXPECT_TRUE(reached.contains(f.image(image))) << image;
    EXPECT_FALSE(reached.contains(f.tree())) << "hidden panels are out of the Tab order";

    // The edit makes the window dirty, so Space on Undo shows that Space presses a focused button.
    f.type(f.box("Description"), QStringLiteral("Changed"));
    FlatButton* undo = f.button(CommandBars::Undo);
    undo->setFocus();
    press(Qt::Key_Space);
    EXPECT_FALSE(w.isDirty());
}

TEST(Keyboard, ScreenReadersSeeDrawnCommandsAsButtonsWithAPressAction) {
    VaultFixture f({QStringLiteral("Work")});
    VaultWindow& w = f.loginWork();
    f.openRecord(1);
    // The drawn images and every command button are checked the same way.
    QList<QWidget*> commands{f.image("Lock Tavrino"), f.image("Hide Tavrino")};
    for (FlatButton* b : w.commandBars().buttons())
        commands << b;
    for (QWidget* command : commands) {
        // Each must report the Button role, a non-empty name and a press action.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(command);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::Button) << command->accessibleName().toStdString();
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        ASSERT_NE(a->actionInterface(), nullptr);
        EXPECT_TRUE(a->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
    }
    QAccessibleInterface* save = QAccessible::queryAccessibleInterface(f.button(CommandBars::Save));
    // The press action also reports the key that triggers it.
    EXPECT_EQ(save->actionInterface()->keyBindingsForAction(QAccessibleActionInterface::pressAction()),
              QStringList{QStringLiteral("Ctrl+S")});

    // The press action does what a click does.
    f.type(f.box("Description"), QStringLiteral("Pressed by a screen reader"));
    // The press action saves as a click would, so the window is clean afterwards and the edited
    // description is stored.
    save->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_FALSE(w.isDirty());
    EXPECT_EQ(f.record(12)[PasswordRecord::Description], QStringLiteral("Pressed by a screen reader"));

    // The combo's line edit carries the name so a screen reader can announce the field.
    EXPECT_EQ(f.combo("Category")->lineEdit()->accessibleName(), QStringLiteral("Category"));
    // Hidden panels are out of the screen reader's reach.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QStringList reachable;
    // Only the window's direct children are read, by name.
    for (int i = 0; i < window->childCount(); ++i)
        reachable << window->child(i)->text(QAccessible::Name);
    EXPECT_TRUE(reachable.contains(QStringLiteral("Record")));
    // The hidden login panel must not appear among them, while the shown Record panel must.
    EXPECT_FALSE(reachable.contains(QStringLiteral("Login")));
    QTest::mousePress(f.button(CommandBars::Popup), Qt::LeftButton);
    // The popup's web link is found by its object name.
    QWidget* web = w.popup()->findChild<QWidget*>(QStringLiteral("webLink"));
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(web);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_TRUE(link->text(QAccessible::Name).startsWith(QStringLiteral("Web Site ")));
    // The link is read as a Link whose name is "Web Site " followed by the record's site.
    EXPECT_TRUE(link->text(QAccessible::Name).endsWith(f.record(12)[PasswordRecord::WebSite]));
}

} // namespace
