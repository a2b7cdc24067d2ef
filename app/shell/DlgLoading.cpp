/*
 * Builds a fixed 300 by 56 frameless tool window that is shown without activation and never takes
 * the focus; it holds a label with the animated gif and a label with the loading text. ShowLoading
 * and HideLoading start and stop the animation and place the window over its owner's top-level
 * window. SetFoundCount rebuilds the text label from the stored base text. The panel is painted
 * grey with a rounded outline, and on each resize the window's shape is cut to a matching rounded
 * region.
 */
#include "DlgLoading.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPainter>

#include "Language.h"
#include "Setting.h"
#include "ShellFunctions.h"
#include "WindowPlacement.h"

namespace {

constexpr int kWidth = 300;
constexpr int kHeight = 56;
const QColor kBackground(0xE6, 0xE6, 0xE6);
const QColor kOutline(0x7F, 0x7F, 0x7F);

}  // namespace

CDlgLoading::CDlgLoading(QWidget* owner)
    : QDialog(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_staticText(new QLabel(this)),
      m_picture(new QLabel(this)) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setModal(false);
    setFixedSize(kWidth, kHeight);
    m_staticText->setObjectName(QStringLiteral("1185"));
    m_picture->setObjectName(QStringLiteral("1184"));

    // The base text is kept apart from the label so that SetFoundCount can rebuild the label from
    // it without adding a count twice.
    m_text = CLanguage::Instance()->GetString(11119) + QStringLiteral("...");
    // The 32-pixel picture is centred vertically: (56 - 32) / 2 = 12.
    m_picture->setGeometry(14, (kHeight - 32) / 2, 32, 32);
    // The movie belongs to the dialog. When the theme's gif does not load, it is deleted and the
    // picture hidden, leaving m_movie null, and every later use checks for that.
    auto* movie = new QMovie(CSetting::Instance()->GetThemePath() + QStringLiteral("loading.gif"),
                             QByteArray(), this);
    if (movie->isValid()) {
        movie->setBackgroundColor(kBackground);
        m_movie = movie;
        m_picture->setMovie(m_movie);
    } else {
        delete movie;
        m_picture->hide();
    }
    m_staticText->setFont(CreateUIFont(14, 400));
    m_staticText->setGeometry(56, 0, kWidth - 66, kHeight);
    m_staticText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_staticText->setStyleSheet(QStringLiteral("background: transparent; color: #000000;"));
    m_staticText->setText(m_text);
}

CDlgLoading::~CDlgLoading() {
    if (m_movie)
        m_movie->stop();
}

QString CDlgLoading::ShownText() const {
    return m_staticText->text();
}

void CDlgLoading::SetFoundCount(int count) {
    QString text = m_text;
    // For example, a count of 5 gives the base text, then " (5 ", a language text and ")". A
    // negative count gives back the base text alone.
    if (count >= 0)
        text += QStringLiteral(" (%1 %2)").arg(count).arg(CLanguage::Instance()->GetString(92301));
    // The label changes only when the new text differs from the one it shows.
    if (text != m_staticText->text())
        m_staticText->setText(text);
}

void CDlgLoading::ShowLoading() {
    if (m_movie && m_movie->state() != QMovie::Running)
        m_movie->start();
    // The window is centred only when it is newly shown, so calling this again while it is visible
    // leaves it where it is.
    if (!isVisible())
        CentreOnOwner();
    show();
    raise();
}

void CDlgLoading::HideLoading() {
    if (m_movie && m_movie->state() == QMovie::Running)
        m_movie->stop();
    CentreOnOwner();
    hide();
    // Resets the label so the next ShowLoading starts without an old count.
    SetFoundCount(-1);
}

void CDlgLoading::CentreOnOwner() {
    PlaceOver(this, parentWidget() ? parentWidget()->window() : nullptr);
}

void CDlgLoading::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, kBackground);
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The outline's far corner is right() + 1 and bottom() + 1, because QRect's right() and
    // bottom() stop one pixel short of the far edge.
    DrawRoundRect(painter, r.left(), r.top(), r.right() + 1, r.bottom() + 1, 6, 6, kOutline);
}

void CDlgLoading::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The window's shape is a rounded region with the same 6-pixel corners as the painted outline,
    // reaching one pixel past each edge.
    SetWindowRoundRectRgn(this, -1, -1, width() + 1, height() + 1, 6, 6);
}

void CDlgLoading::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // repaint paints at once, not later from the event loop, so the panel is drawn before control
    // returns to the code that showed it.
    repaint();
}

void CDlgLoading::keyPressEvent(QKeyEvent* event) {
    // Enter, Escape and F1 do nothing here; other keys go to the owner.
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_F1:
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}
