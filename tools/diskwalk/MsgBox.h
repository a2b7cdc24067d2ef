#pragma once

#include <functional>
#include <memory>
#include <string>

class QMessageBox;
class QWidget;

// The tool's message boxes, behind a seam that tests answer. Buttons and answers take the
// usual message-box values.
class CMsgBox {
public:
    // A box type is its buttons, or-ed with its icon bits (a failure or a warning).
    static constexpr int kOk = 0;
    static constexpr int kOkCancel = 1;
    static constexpr int kYesNo = 4;
    static constexpr int kIconWarning = 0x30;
    enum Answer { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

    struct Request {
        std::string text;
        std::string caption;
        int buttons = kOk;
        int defaultAnswer = kIdOk;
        bool warning = false;  // the warning icon (a question always has it)
    };
    using Answerer = std::function<int(const Request&)>;

    // Shows the box (or asks the answerer when one is set) and returns the answer.
    static int Show(QWidget* parent, const std::string& text, const std::string& caption = "",
                    int buttons = kOk, int defaultAnswer = kIdOk);
    // Null restores the real boxes.
    static void SetAnswerer(Answerer answerer);
    // The box Show would open, not yet shown.
    static std::unique_ptr<QMessageBox> Build(QWidget* parent, const Request& request);
};
