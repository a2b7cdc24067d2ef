#pragma once

// A row's watchdog for the tables that drive a running program in the test's own event loop: a
// dialog or menu the program runs in a loop of its own holds the row (and every row after it)
// until it closes. One that stays open for kStuckMs while no operator input reaches the program
// (a row still clicking in a dialog is not stuck) fails the row that runs: the screen is kept as
// <folder>/<row>_stuck.png and the window is closed (a dialog rejected), so the row goes on to
// its end and the table to its next row, well before the table's own time limit.
//
// Installed once as a gtest listener: testing::UnitTest::GetInstance()->listeners().Append(new
// testsupport::RowWatchdog("folder")); it watches each row from its start to its end.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QTimer;
class QWidget;

namespace testsupport {

class RowWatchdog : public ::testing::EmptyTestEventListener {
public:
    static constexpr int kStuckMs = 45000;

    // `folder`: the screenshots' folder under build/test-shots/.
    explicit RowWatchdog(QString folder);
    ~RowWatchdog() override;

    void OnTestStart(const ::testing::TestInfo& row) override;
    void OnTestEnd(const ::testing::TestInfo& row) override;

private:
    class InputSeen;
    void Look();

    QString m_folder;
    QString m_row;
    std::unique_ptr<QTimer> m_poll;
    std::unique_ptr<InputSeen> m_input;
    QPointer<QWidget> m_open;
    QElapsedTimer m_since;
};

}  // namespace testsupport
