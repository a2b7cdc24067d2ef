#include "RunningProgram.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cstdlib>

#include "AppMessageBox.h"
#include "CxTressloButton.h"
#include "DlgFileType.h"
#include "DlgPanelFile.h"
#include "DlgTop.h"
#include "Language.h"
#include "PathManager.h"
#include "QtTestSupport.h"
#include "RunProgram.h"
#include "ScreenInput.h"
#include "Setting.h"
#include "TestSupport.h"
#include "TressloApp.h"
#include "TressloDlg.h"

namespace programtest {

constexpr int kPollMs = 50;

void UseHome(const std::string& home) {
    const QDir root(QString::fromStdString(home));
    const struct {
        const char* variable;
        const char* folder;
    } folders[] = {{"XDG_CONFIG_HOME", "config"},
                   {"XDG_DATA_HOME", "data"},
                   {"XDG_STATE_HOME", "state"},
                   {"XDG_CACHE_HOME", "cache"},
                   {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& f : folders) {
        const QString path = root.filePath(QLatin1String(f.folder));
        QDir().mkpath(path);
        setenv(f.variable, path.toLocal8Bit().constData(), 1);
    }
    // The instance lock and the hand-over socket live there: the owner alone may enter.
    QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The program's read-only files are those beside the built program, not the test's.
    CSetting::Instance()->SetExecutablePath(
        QString::fromStdString(testsupport::BinDir() + "korvane"));
    CPathManager::Instance().Load(QString::fromStdString(testsupport::BinDir()));
}

int RunMainRoutine(std::string argument, std::string program) {
    if (program.empty())
        program = testsupport::BinDir() + "korvane";
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    return CTressloApp::Main(2, argv.data());
}

void KeepMessageBoxes(std::vector<QString>* boxes) {
    SetMessageBoxHandler([boxes](const QString& text, unsigned, QWidget*) {
        if (boxes)
            boxes->push_back(text);
        return static_cast<int>(IDOK);
    });
}

void CloseProgram(CTressloDlg* dialog, int waitMs) {
    if (!dialog) {
        QCoreApplication::exit(2);
        return;
    }
    CCxTressloButton* close = dialog->GetTopBar()->Button(CDlgTop::IDC_BTN_CLOSE);
    if (close && close->isVisible())
        testsupport::ScreenClick(close);
    // Whatever happened before, the program ends.
    QTimer::singleShot(waitMs, qApp, [] { QCoreApplication::exit(3); });
}

QByteArray FileDigest(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

Digests TreeDigests(const QString& folder) {
    Digests digests;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            digests[path] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }
    return digests;
}

bool MakeTree(const std::vector<std::string>& arguments, std::string* error) {
    std::vector<std::string> command{testsupport::BinDir() + "mkrec"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    testsupport::ProgramResult made;
    const bool ran = testsupport::RunProgram(command, &made);
    if (error)
        *error = made.err;
    return ran && made.exitCode == 0;
}

std::vector<DateEntry> DayFolders(const std::string& folder) {
    std::vector<DateEntry> days;
    const QStringList names = QDir(QString::fromStdString(folder))
                                  .entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QStringList parts = name.split(QLatin1Char('-'));
        if (parts.size() == 3)
            days.push_back({parts[0].toInt(), parts[1].toInt(), parts[2].toInt()});
    }
    return days;
}

QString ToolOutput(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(kWaitMs) || tool.exitCode() != 0)
        return QString();
    return QString::fromLocal8Bit(tool.readAllStandardOutput());
}

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

CTressloDlg* MainWindow() {
    CTressloApp* app = CTressloApp::Instance();
    return app ? dynamic_cast<CTressloDlg*>(app->MainWindow()) : nullptr;
}

bool Settled(CTressloDlg* dialog) {
    // A search still running when this looks is not settled, also when it ends a moment later:
    // what it posted as it ended comes after the messages handled here.
    const bool searching = dialog->Search().IsSearching();
    // What the program posted to itself (a search's result, the day to list) is handled first:
    // it may start the next step of the search.
    QCoreApplication::sendPostedEvents();
    // The file panel's filters are off from a query or search until its list is shown.
    const QWidget* query =
        dialog->GetFilePanel()->GetFileType()->GetControl(CDlgFileType::IDC_QUERY);
    return !searching && !dialog->Search().IsSearching() && !dialog->IsLoadingVisible() &&
           (!query || query->isEnabled());
}

void SaveTestShotOfScreen(const QString& name) {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QDir().mkpath(QFileInfo(QDir(testsupport::TestShotFolder()).filePath(name)).absolutePath());
    EXPECT_FALSE(testsupport::SaveTestShot(screen->grabWindow(0).toImage(), name).isEmpty())
        << name.toStdString();
}

void SaveTestShotOfWindow(QWidget* window, const QString& name) {
    window->repaint();
    EXPECT_FALSE(testsupport::SaveTestShot(window, name).isEmpty()) << name.toStdString();
}

void Click(QWidget* control) {
    ASSERT_NE(control, nullptr);
    ASSERT_TRUE(control->isVisible());
    QPoint at = control->rect().center();
    // A check box takes clicks on its box and its text only, and a layout may make it wider
    // than both: the operator clicks the box.
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        at = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, check).center();
    }
    // A control another window covers takes no click of the operator's.
    EXPECT_TRUE(testsupport::ScreenShows(control, at))
        << control->metaObject()->className() << " " << control->objectName().toStdString()
        << " of " << control->window()->metaObject()->className() << " lies under another window";
    testsupport::ScreenClick(control, at);
}

void ChooseInComboBox(QComboBox* box, int index) {
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(index >= 0 && index < box->count());
    if (box->currentIndex() == index)
        return;
    QAbstractItemView* list = box->view();
    const auto open = [list] {
        QWindow* window = list->window()->windowHandle();
        return list->isVisible() && window && window->isExposed();
    };
    if (!open())
        testsupport::ScreenClick(box);
    ASSERT_TRUE(QTest::qWaitFor(open, kWaitMs)) << "the drop-down list did not open";
    const QModelIndex item = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    const QRect place = list->visualRect(item);
    ASSERT_TRUE(list->viewport()->rect().contains(place.center()))
        << "item " << index << " is not in the open list";
    // The list lets a release just after it opened pass: the click comes again until the list
    // took it.
    for (int tries = 0; tries < 5 && open(); ++tries)
        testsupport::ScreenClick(list->viewport(), place.center());
    EXPECT_EQ(box->currentIndex(), index);
}

FileDialogAnswer::FileDialogAnswer(QString path, QString shot)
    : m_path(std::move(path)), m_shot(std::move(shot)) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        if (m_working)
            return;
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (m_answered) {
            // Only the dialog answered is answered again, when it is still open two seconds
            // later (a click that came while it was still reading its folder, or that closed
            // the name field's list); once it is gone, this answer is done.
            if (!m_dialog) {
                m_timer.stop();
                m_questionTimer.stop();
                return;
            }
            if (m_refused) {
                // The operator said no to replacing the file: the dialog is cancelled.
                if (files == m_dialog && m_dialog->isVisible()) {
                    QPointer<QFileDialog> dialog(m_dialog);
                    PressButton(m_dialog, QDialogButtonBox::RejectRole,
                                [&] { return !dialog || !dialog->isVisible(); });
                }
                return;
            }
            if (files != m_dialog || !m_dialog->isVisible() || m_sinceAnswer.elapsed() < 2000)
                return;
        }
        auto* name = files ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!name || !name->isVisible() || !files->windowHandle() ||
            !files->windowHandle()->isExposed())
            return;
        m_working = true;
        Answer(files, name);
        m_working = false;
    });
    m_timer.start(kPollMs);
    QObject::connect(&m_questionTimer, &QTimer::timeout, [this] { AnswerQuestion(); });
    m_questionTimer.start(kPollMs);
}

FileDialogAnswer::~FileDialogAnswer() = default;

namespace {

// The place in the name field where the operator clicks to type: after its text.
QPoint TypingPlace(QLineEdit* name) {
    return QPoint(name->width() - 4, name->height() / 2);
}

}  // namespace

bool FileDialogAnswer::PressButton(QFileDialog* files, int role,
                                   const std::function<bool()>& taken) {
    auto* buttons = files->findChild<QDialogButtonBox*>();
    QPushButton* button = nullptr;
    if (buttons) {
        for (QAbstractButton* b : buttons->buttons())
            if (buttons->buttonRole(b) == QDialogButtonBox::ButtonRole(role))
                button = qobject_cast<QPushButton*>(b);
    }
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QPointer<QFileDialog> dialog(files);
    // The list of names the field offers while it is typed in can open at any time (once the
    // dialog has read the folder), and takes the next click beside it, or Enter, to close: it is
    // closed with a click in the field, and the button pressed again until the dialog took it.
    // Each click is handled by the time it returns, so the dialog shows at once whether it did.
    for (int tries = 0; tries < 10 && dialog && !taken(); ++tries) {
        if (name && QApplication::activePopupWidget())
            testsupport::ScreenClick(name, TypingPlace(name));
        if (button && button->isEnabled())
            testsupport::ScreenClick(button);
        else if (role == QDialogButtonBox::AcceptRole)
            testsupport::ScreenKey(Qt::Key_Return);
        else
            testsupport::ScreenKey(Qt::Key_Escape);
    }
    return !dialog || taken();
}

void FileDialogAnswer::Answer(QFileDialog* files, QLineEdit* name) {
    // The operator types into the name field once it has the keys: a click in it gives the
    // dialog the keyboard too. Typed elsewhere, the dialog takes each folder of the path the
    // name passes through as chosen, and its Save then opens the first of them instead of
    // saving.
    if (!name->hasFocus()) {
        testsupport::ScreenClick(name, TypingPlace(name));
        return;
    }
    if (!m_shot.isEmpty() && !m_answered)
        testsupport::SaveTestShot(files, m_shot);
    m_dialog = files;
    if (files->windowHandle())
        m_owner = files->windowHandle()->transientParent();
    m_sinceAnswer.start();
    if (!m_filter.isEmpty())
        PickFilter(files);
    // A save dialog is moved to the file's folder first and given the name alone, as the
    // operator does: a whole path typed over a folder that holds a file of the same name can be
    // taken for that file while the dialog still reads its folder. The folder is typed and
    // taken with the dialog's button, which opens it.
    const QFileInfo typed(m_path);
    const QString folder = QDir(typed.absolutePath()).canonicalPath();
    if (files->acceptMode() == QFileDialog::AcceptSave && typed.isAbsolute() &&
        QDir(files->directory()).canonicalPath() != folder) {
        testsupport::ScreenTypeInto(name, folder + QLatin1Char('/'));
        EXPECT_TRUE(PressButton(files, QDialogButtonBox::AcceptRole,
                                [&] { return QDir(files->directory()).canonicalPath() == folder; }))
            << "the dialog did not open " << folder.toStdString();
        testsupport::ScreenTypeInto(name, typed.fileName());
    } else {
        testsupport::ScreenTypeInto(name, m_path);
    }
    m_answered = true;
    m_sinceAnswer.start();
    // The dialog's own Save (or Choose) button takes the typed name: the dialog closes, or asks
    // whether to replace the file (the question is answered while the click is handled).
    const int asked = m_questions;
    QPointer<QFileDialog> dialog(files);
    PressButton(files, QDialogButtonBox::AcceptRole,
                [&] { return !dialog || !dialog->isVisible() || m_questions != asked; });
}

void FileDialogAnswer::PickFilter(QFileDialog* files) {
    auto* types = files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
    const int wanted = types ? types->findText(m_filter) : -1;
    EXPECT_GE(wanted, 0) << "the dialog offers no type " << m_filter.toStdString();
    if (wanted < 0)
        return;
    // From the type list, with the mouse, as the operator does.
    ChooseInComboBox(types, wanted);
}

void FileDialogAnswer::AnswerQuestion() {
    if (!m_answered || !m_dialog)
        return;
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->isVisible() || !box->windowHandle() || !box->windowHandle()->isExposed())
        return;
    QAbstractButton* button = box->button(m_replace ? QMessageBox::Yes : QMessageBox::No);
    if (!button)
        return;
    ++m_questions;
    m_refused = !m_replace;
    m_sinceAnswer.start();
    m_questionTimer.stop();
    testsupport::ScreenClick(button);
    m_questionTimer.start(kPollMs);
}

bool FileDialogAnswer::Wait(int ms) {
    return QTest::qWaitFor([this] { return m_answered; }, ms);
}

MenuChoice::MenuChoice(QString text, int command) : m_text(std::move(text)), m_command(command) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start(kPollMs);
}

MenuChoice::~MenuChoice() = default;

// True when `action` is the item wanted, or opens a submenu that holds it.
bool MenuChoice::Leads(QAction* action, bool* direct) const {
    if (action->isSeparator())
        return false;
    const bool match = m_command >= 0 ? action->data().toInt() == m_command
                                      : !m_text.isEmpty() && action->text().contains(m_text);
    if (match && !action->menu()) {
        *direct = true;
        return true;
    }
    if (QMenu* sub = action->menu()) {
        bool inner = false;
        for (QAction* item : sub->actions()) {
            if (Leads(item, &inner))
                return true;
        }
    }
    return false;
}

void MenuChoice::Poll() {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // The menu is chosen from once the X server shows it.
    if (!menu || !menu->isVisible() || !menu->windowHandle() || !menu->windowHandle()->isExposed())
        return;
    if (menu == m_lastMenu) {
        // Its item was clicked (a submenu opens), unless the operator holds it open.
        if (!m_ready || !m_wanted)
            return;
    } else {
        m_lastMenu = menu;
        m_opened = true;
        m_wanted = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            m_items << action->text();
            bool direct = false;
            if (!m_wanted && Leads(action, &direct))
                m_wanted = action;
        }
        if (!m_wanted || !m_wanted->isEnabled()) {
            m_timer.stop();
            // Escape closes the open menus one by one, as the operator closes them.
            for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i)
                testsupport::ScreenKey(Qt::Key_Escape);
            return;
        }
    }
    if (m_ready) {
        if (!m_ready(menu))
            return;
        m_ready = nullptr;
    }
    if (!m_wanted->menu()) {
        m_timer.stop();
        m_chosen = true;
    }
    // A submenu opens on its item; the next poll finds it as the active popup.
    testsupport::ScreenClick(menu, menu->actionGeometry(m_wanted).center());
}

bool MenuChoice::Wait(int ms) {
    return QTest::qWaitFor([this] { return m_opened && !QApplication::activePopupWidget(); }, ms);
}

}  // namespace programtest
