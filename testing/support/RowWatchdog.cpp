/*
 * Fails a test row when a popup or modal widget stays open without input. A 500 ms timer calls
 * Look, and InputSeen restarts the shared clock m_since on each button, wheel or key event.
 * OnTestStart sets both up for a row, and OnTestEnd removes them.
 */
#include "RowWatchdog.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "QtTestSupport.h"

namespace testsupport {

// Restarts the watchdog's clock whenever a button, wheel or key reaches the program.
class RowWatchdog::InputSeen : public QObject {
public:
    explicit InputSeen(QElapsedTimer* since) : m_since(since) {}

protected:
    // The filter only watches: it passes the base result on, so every event still reaches its
    // target.
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
                m_since->start();
                break;
            default:
                break;
        }
        return QObject::eventFilter(target, event);
    }

private:
    QElapsedTimer* m_since;
};

RowWatchdog::RowWatchdog(QString folder) : m_folder(std::move(folder)) {}

RowWatchdog::~RowWatchdog() = default;

void RowWatchdog::OnTestStart(const ::testing::TestInfo& row) {
    const QString name = QString::fromUtf8(row.name());
    // For "Prefix/Name" only "Name" is kept. A name without '/' stays whole, since lastIndexOf
    // gives -1 and mid(0) is the full name.
    m_row = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    m_open = nullptr;
    if (!qApp)
        return;
    m_input = std::make_unique<InputSeen>(&m_since);
    qApp->installEventFilter(m_input.get());
    m_poll = std::make_unique<QTimer>();
    QObject::connect(m_poll.get(), &QTimer::timeout, [this] { Look(); });
    m_poll->start(500);
}

void RowWatchdog::OnTestEnd(const ::testing::TestInfo&) {
    // Destroying the timer first means Look cannot run after the row has ended.
    m_poll.reset();
    m_input.reset();
    m_open = nullptr;
}

void RowWatchdog::Look() {
    QWidget* open = QApplication::activePopupWidget();
    if (!open)
        open = QApplication::activeModalWidget();
    // A different widget, or none, restarts the clock. Each widget therefore gets kStuckMs counted
    // from when it was first seen or last got input.
    if (open != m_open) {
        m_open = open;
        m_since.start();
        return;
    }
    // With nothing open the clock is never checked.
    if (!open || m_since.elapsed() < kStuckMs)
        return;
    ADD_FAILURE() << "a " << open->metaObject()->className() << " stayed open for "
                  << kStuckMs / 1000 << " s with no input: it is closed";
    QDir().mkpath(QDir(TestShotFolder()).filePath(m_folder));
    if (QScreen* screen = QGuiApplication::primaryScreen())
        SaveTestShot(screen->grabWindow(0).toImage(),
                     QStringLiteral("%1/%2_stuck").arg(m_folder, m_row));
    // Cleared so that whatever is open at the next poll counts as new and gets a fresh clock.
    m_open = nullptr;
    if (auto* dialog = qobject_cast<QDialog*>(open))
        dialog->reject();
    else
        open->close();
}

}  // namespace testsupport
