/*
 * Builds the skinned message box. The constructor picks the style and sign from the type and wires
 * each button to a result. SetText measures the text into a line count and a longest line, and
 * OnInitDialog turns those into the window size, growing it for wrapped text, before placing the
 * window. SetText must run before the box is shown, because OnInitDialog reads what it stored; the
 * size hook then lays out the text view and the buttons for the style.
 */
#include "DlgMsgTip.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DrawHelpers.h"
#include "GlobalFont.h"
#include "ImgBase.h"
#include "Language.h"
#include "PathManager.h"
#include "WindowPlacement.h"

namespace {

// Lines are measured in UTF-8 bytes: a line longer than 100 bytes counts as several, and the line
// count is kept between 3 and 50.
constexpr int kMaxLineBytes = 100;
constexpr int kMinLines = 3;
constexpr int kMaxLines = 50;
// The text's rectangle inside the window: from (100, 75) to (right - 20, bottom - 60).
constexpr int kTextLeft = 100;
constexpr int kTextTop = 75;
constexpr int kTextRightMargin = 20;
constexpr int kTextBottomMargin = 60;
constexpr int kButtonBottomMargin = 12;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

}  // namespace

CDlgMsgTip::CDlgMsgTip(unsigned type, QWidget* parent)
    : CDlgPopupBase(parent),
      m_btnCancel(new CCxTextButton(this)),
      m_btnOK(new CCxTextButton(this)),
      m_btnNo(new CCxTextButton(this)),
      m_style(static_cast<int>(type & 0xF)),
      m_icon(CreateImage(1)),
      m_textView(new QTextEdit(this)) {
    m_btnCancel->setObjectName(QStringLiteral("2"));
    m_btnOK->setObjectName(QStringLiteral("1"));
    m_btnNo->setObjectName(QStringLiteral("7"));
    // Styles other than 1, 3 and 4 (for example 2) fall back to a single OK button.
    if (m_style != 1 && m_style != 3 && m_style != 4)
        m_style = 0;
    // A failure or a warning (the error and warning types) gets its own sign.
    const unsigned sign = type & 0xF0;
    const bool warning = sign == MB_ICONWARNING || sign == MB_ICONERROR;
    m_icon->LoadFile(CPathManager::Instance().GetThemePath() +
                     (warning ? QStringLiteral("msg_warn.png") : QStringLiteral("msg_tip.png")));

    m_textView->setReadOnly(true);
    m_textView->setFocusPolicy(Qt::NoFocus);
    m_textView->setFrameShape(QFrame::NoFrame);
    m_textView->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textView->setFont(CGlobalFont::Instance().GetNormalFont());
    m_textView->viewport()->setAutoFillBackground(false);
    m_textView->setStyleSheet(
        QStringLiteral("QTextEdit { background: transparent; color: #3c3c3c; }"));
    m_textView->document()->setDocumentMargin(0);

    for (CCxTextButton* button : {m_btnCancel, m_btnOK, m_btnNo}) {
        button->SetImages(QString(), QString());
        button->setAutoDefault(false);
        button->hide();
    }
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QAbstractButton::clicked, this,
            [this] { done(m_style == 3 || m_style == 4 ? IDYES : IDOK); });
    connect(m_btnNo, &QAbstractButton::clicked, this, [this] { done(IDNO); });
    connect(m_btnCancel, &QAbstractButton::clicked, this, [this] { done(IDCANCEL); });
}

CDlgMsgTip::~CDlgMsgTip() = default;

void CDlgMsgTip::SetText(const QString& text, const QString& caption) {
    int longest = 30;
    int lines = 0;
    // Each line split at '\n' is measured in UTF-8 bytes, without a trailing '\r'. Example: one
    // 250-byte line counts as (250 + 99) / 100 = 3 lines and sets the longest to 100. An empty
    // text is one empty line, clamped up to 3 lines with the longest at 30.
    for (const QByteArray& line : text.toUtf8().split('\n')) {
        int length = static_cast<int>(line.size());
        if (line.endsWith('\r'))
            --length;
        if (length <= kMaxLineBytes) {
            longest = std::max(longest, length);
            ++lines;
        } else {
            lines += (length + kMaxLineBytes - 1) / kMaxLineBytes;
            longest = kMaxLineBytes;
        }
    }
    m_longestLine = longest;
    m_lineCount = std::clamp(lines, kMinLines, kMaxLines);
    m_text = text;
    m_caption = caption;
}

QSize CDlgMsgTip::RuleSize() const {
    // Example: the defaults 30 and 3 give 300 x 174.
    return {m_longestLine * 6 + 120, m_lineCount * 13 + 135};
}

int CDlgMsgTip::CancelResult() const {
    switch (m_style) {
        case 1:
        case 3:
            return IDCANCEL;
        case 4:
            return IDNO;
        default:
            return IDOK;
    }
}

void CDlgMsgTip::reject() {
    done(CancelResult());
}

bool CDlgMsgTip::OnInitDialog() {
    SetTitleText(m_caption);
    m_textView->setPlainText(m_text);
    // The Yes and No texts replace OK where style 3 or 4 asks a question; No and Cancel are shown
    // only in the styles that have them.
    m_btnOK->SetText(Text(m_style == 3 || m_style == 4 ? 11117 : 10001));
    m_btnNo->SetText(Text(11118));
    m_btnCancel->SetText(Text(10003));
    m_btnOK->show();
    m_btnNo->setVisible(m_style == 3 || m_style == 4);
    m_btnCancel->setVisible(m_style == 1 || m_style == 3);

    // The size of the line rule, made taller when the wrapped text needs it, up to the
    // screen's height; beyond that the text scrolls.
    QSize size = RuleSize();
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : this->screen();
    const QRect available =
        screen ? screen->availableGeometry() : QRect(0, 0, size.width(), size.height());
    // Measured on a copy: the view lays its own document out at its current width.
    std::unique_ptr<QTextDocument> document(m_textView->document()->clone());
    document->setDefaultFont(m_textView->font());
    document->setDocumentMargin(0);
    document->setTextWidth(size.width() - kTextLeft - kTextRightMargin);
    const int needed = static_cast<int>(std::ceil(document->size().height()));
    const int room = size.height() - kTextTop - kTextBottomMargin;
    if (needed > room)
        size.setHeight(std::min(needed + kTextTop + kTextBottomMargin, available.height()));
    // The height never exceeds the screen's available height, except that the rule height alone is
    // kept even when it is taller than the screen.
    size.setHeight(std::min(size.height(), std::max(available.height(), RuleSize().height())));
    setFixedSize(size);

    // Centred on the owner, or on the screen without one, and wholly on the screen.
    PlaceOver(this, parentWidget() ? parentWidget()->window() : nullptr);
    m_btnOK->setFocus();
    return true;
}

void CDlgMsgTip::OnSizeHook(int, int, int) {
    LayoutText();
    LayoutButtons();
}

// The text view fills the rectangle set by the margins, so resizing the window resizes it.
void CDlgMsgTip::LayoutText() {
    m_textView->setGeometry(RectFromLTRB(kTextLeft, kTextTop, width() - kTextRightMargin,
                                         height() - kTextBottomMargin));
}

void CDlgMsgTip::LayoutButtons() {
    switch (m_style) {
        case 1:
            CenterButtonsAtBottom(this, {m_btnOK, m_btnCancel});
            break;
        case 3:
            CenterButtonsAtBottom(this, {m_btnOK, m_btnNo, m_btnCancel});
            break;
        case 4:
            CenterButtonsAtBottom(this, {m_btnOK, m_btnNo});
            break;
        default:
            // Style 0 centres its single button horizontally, 12 pixels above the bottom.
            m_btnOK->move((width() - m_btnOK->width()) / 2,
                          height() - kButtonBottomMargin - m_btnOK->height());
            break;
    }
}

void CDlgMsgTip::OnPaintHook(QPainter& painter) {
    // The sign is drawn at (50, 70), left of the text; a sign that failed to load is skipped.
    if (m_icon && m_icon->IsValid())
        m_icon->Draw(&painter, 50, 70, -1, -1);
}
