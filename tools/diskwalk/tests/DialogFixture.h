/*
 * A gtest fixture that writes a generated disk image into a temporary folder, makes that folder
 * the working directory, routes message boxes to a test answerer and builds the dialog on the
 * image. Queued answers in m_answers are used in order, and every box request is recorded in
 * m_boxes. HoldExport parks the export thread at its tenth frame until ReleaseExport, and WaitHeld
 * polls until it is parked. TearDown releases any hold before destroying the dialog, then clears
 * the hooks and returns to the starting folder.
 */
#pragma once

#include <limits.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "DiskWriter.h"
#include "DiskwalkDlg.h"
#include "MsgBox.h"
#include "OutputFiles.h"
#include "TestSupport.h"

// A dialog on a generated disk image, in a working folder of its own, its message boxes
// answered by the test.
class DialogTest : public ::testing::Test {
protected:
    static const mkdisk::DiskPlan& Normal() {
        std::string error;
        const mkdisk::DiskPlan& plan = mkdisk::SharedNormalPlan(&error);
        EXPECT_EQ("", error);
        return plan;
    }
    static const std::vector<uint8_t>& NormalBytes() {
        // A function-local static, so the image bytes are built once per process and shared by
        // every test.
        static std::vector<uint8_t> bytes = mkdisk::WriteDisk(Normal()).bytes;
        return bytes;
    }

    void SetUp() override {
        char cwd[PATH_MAX];
        ASSERT_TRUE(getcwd(cwd, sizeof cwd));
        m_cwd = cwd;
        ASSERT_EQ(0, chdir(m_dir.path().c_str()));
        m_image = m_dir.file("disk.img");
        ASSERT_TRUE(testsupport::WriteFileBytes(m_image, NormalBytes()));
        CMsgBox::SetAnswerer([this](const CMsgBox::Request& r) {
            m_boxes.push_back(r);
            if (!m_answers.empty()) {
                int a = m_answers.front();
                m_answers.pop_front();
                return a;
            }
            // With no queued answer, a Yes/No box gets No and any other box gets OK.
            return r.buttons == CMsgBox::kYesNo ? int(CMsgBox::kIdNo) : int(CMsgBox::kIdOk);
        });
        CDiskLog::Instance().Restart();  // each test's log in its own folder
        m_dlg = std::make_unique<CDiskwalkDlg>(m_image);
    }

    void TearDown() override {
        // Runs before the dialog is destroyed, so a parked export thread is woken rather than left
        // waiting out its 60-second limit.
        ReleaseExport();
        m_dlg.reset();
        CDiskwalkDlg::SetFrameHookForTests(nullptr);
        CMsgBox::SetAnswerer(nullptr);
        CDiskLog::Instance().Restart();
        ASSERT_EQ(0, chdir(m_cwd.c_str()));
    }

    std::string Lines() const { return m_dlg->Information()->toPlainText().toStdString(); }
    bool HasLine(const std::string& text) const { return Lines().find(text) != std::string::npos; }
    QTreeWidgetItem* Root() const { return m_dlg->Tree()->topLevelItem(0); }
    QTreeWidgetItem* Child(const std::string& prefix) const {
        // rfind(prefix, 0) == 0 is a starts-with test; the first matching child of the root wins,
        // and the result is null when there is no root or no match.
        for (int i = 0; Root() && i < Root()->childCount(); ++i)
            if (Root()->child(i)->text(0).toStdString().rfind(prefix, 0) == 0)
                return Root()->child(i);
        return nullptr;
    }
    std::vector<std::string> Texts(QTreeWidgetItem* parent) const {
        std::vector<std::string> out;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            out.push_back(parent->child(i)->text(0).toStdString());
        return out;
    }
    bool WaitExport(int ms = 120000) {
        return QTest::qWaitFor([this] { return !m_dlg->IsExporting(); }, ms);
    }

    // Holds the export thread inside its first file until ReleaseExport.
    void HoldExport() {
        m_held = false;
        m_release = false;
        CDiskwalkDlg::SetFrameHookForTests([this](int written) {
            // Only the call reporting 10 written frames holds; every other count passes straight
            // through.
            if (written != 10)
                return;
            std::unique_lock<std::mutex> lock(m_holdLock);
            m_held = true;
            // The predicate covers a release that came before the wait, and the wait still gives
            // up after 60 seconds.
            m_holdCv.wait_for(lock, std::chrono::seconds(60), [this] { return m_release.load(); });
        });
    }
    bool WaitHeld() {
        return QTest::qWaitFor([this] { return m_held.load(); }, 60000);
    }
    void ReleaseExport() {
        {
            // m_release is set under the lock, so the waiter cannot check the flag and then miss
            // this notify.
            std::lock_guard<std::mutex> lock(m_holdLock);
            m_release = true;
        }
        m_holdCv.notify_all();
    }

    testsupport::TempDir m_dir;
    std::string m_cwd;
    std::string m_image;
    std::unique_ptr<CDiskwalkDlg> m_dlg;
    std::vector<CMsgBox::Request> m_boxes;
    std::deque<int> m_answers;
    std::mutex m_holdLock;
    std::condition_variable m_holdCv;
    std::atomic<bool> m_held{false};
    std::atomic<bool> m_release{false};
};
