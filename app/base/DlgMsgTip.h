#pragma once

// CDlgMsgTip: the program's own message box. A skinned popup with a sign ("msg_warn.png" for
// the warning and error types, which report failures, else "msg_tip.png"), the wrapped text
// and the buttons of the usual message-box style (its low four bits):
//
//   style            buttons             Enter     Escape, title close
//   0 (and others)   OK                  IDOK      IDOK
//   1                OK, Cancel          IDOK      IDCANCEL
//   3                Yes, No, Cancel     IDYES     IDCANCEL
//   4                Yes, No             IDYES     IDNO
//
// A button gives its own result (OK IDOK, Yes IDYES, No IDNO, Cancel IDCANCEL). Enter presses
// the default button (OK or Yes), Space the focused one.
//
// The window is sized from the text before it is shown: longest line (in bytes of UTF-8, 30 at
// least, 100 at most) x 6 + 120 wide, line count (3 to 50) x 13 + 135 high. When the wrapped
// text needs more room than that, the box grows up to the screen's height and the text then
// scrolls: no text is ever cut.

#include <QString>
#include <memory>

#include "DlgPopupBase.h"

class CCxTextButton;
class CImgBase;
class QTextEdit;

class CDlgMsgTip : public CDlgPopupBase {
    Q_OBJECT
public:
    // Control ids (the buttons' results in the usual message-box numbering).
    enum { IDC_OK = 1, IDC_CANCEL = 2, IDC_NO = 7 };

    // `type`: the message-box type: its low four bits choose the buttons, its sign bits the
    // sign.
    explicit CDlgMsgTip(unsigned type, QWidget* parent = nullptr);
    ~CDlgMsgTip() override;

    // The text and the title's caption; call before the box is shown.
    void SetText(const QString& text, const QString& caption);
    // The text as it was given.
    const QString& GetText() const { return m_text; }

    int GetStyle() const { return m_style; }
    int GetLongestLine() const { return m_longestLine; }
    int GetLineCount() const { return m_lineCount; }
    // The window's size by the line rule (before any growth for the wrapped text).
    QSize RuleSize() const;

    // The result Escape and the title's close give in this style.
    int CancelResult() const;

    CCxTextButton* OkButton() const { return m_btnOK; }
    CCxTextButton* CancelButton() const { return m_btnCancel; }
    CCxTextButton* NoButton() const { return m_btnNo; }
    // The text, read-only, wrapped at word boundaries (anywhere in a longer word).
    QTextEdit* TextView() const { return m_textView; }

public slots:
    void reject() override;

protected:
    bool OnInitDialog() override;
    void OnPaintHook(QPainter& painter) override;
    void OnSizeHook(int type, int cx, int cy) override;

private:
    void LayoutText();
    void LayoutButtons();

    CCxTextButton* m_btnCancel;
    CCxTextButton* m_btnOK;
    CCxTextButton* m_btnNo;
    int m_style;
    std::unique_ptr<CImgBase> m_icon;
    QString m_caption;
    QString m_text;
    int m_longestLine = 30;
    int m_lineCount = 3;
    QTextEdit* m_textView;
};
