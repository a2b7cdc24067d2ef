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
    enum Buttons { kOk = 0, kOkCancel = 1, kYesNo = 4 };
    // The icon bits of a box type: a failure or a warning.
    enum Icon { kIconWarning = 0x30 };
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
