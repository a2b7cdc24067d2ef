/*
 * Builds a notes dialog with a picture window above a plain-text editor and two buttons, and
 * prints the notes pages. Print and Save do no work here: they hand off to the owning sheet
 * through m_owner, and Print first copies the editor text into m_lines. The static print functions
 * all go through LayoutNotes, which places the title, the picture and every wrapped note line on
 * pages, in printer dots. CountNotesPages and PrintNotesPage each recompute that layout, so they
 * agree only when given the same painter, page, scales and notes. Closing is passed to the owner
 * rather than done here.
 */
#include "DlgPrintNotes.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "CxTextButton.h"
#include "DlgGetPicture.h"
#include "Language.h"
#include "WndImg.h"

namespace {

// The dialog's starting size; OnInitDialog lays the controls out for it.
constexpr int kWidth = 640;
constexpr int kHeight = 680;
// The picture's place on screen is as high as a 352 x 240 picture.
constexpr int kAspectWidth = 352;
constexpr int kAspectHeight = 240;

// A display string looked up by its number in the current language.
QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// The printed fonts: heights in printer dots.
QFont PrintFont(int pixels) {
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

QFont TitleFont() {
    return PrintFont(80);
}

QFont NotesFont() {
    return PrintFont(50);
}

// A note line broken into pieces no wider than `width`, at word boundaries where it can be;
// an empty line stays one empty piece.
QStringList WrapLine(const QString& text, const QFont& font, QPaintDevice* device, int width) {
    // An empty line yields one empty piece rather than none, so a blank line in the notes still
    // takes a line's height on the page.
    if (text.isEmpty())
        return {QString()};
    QTextLayout layout(text, font, device);
    QTextOption option;
    // A word wider than the width is broken inside the word instead of running past the right
    // margin.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList pieces;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Kept at least 1 so the layout always has a positive width to break against.
        line.setLineWidth(std::max(1, width));
        // Each piece is cut from the original text by the line's start and length, so its
        // characters are unchanged.
        pieces << text.mid(line.textStart(), line.textLength());
    }
    layout.endLayout();
    return pieces;
}

// One wrapped piece of a note and the top edge it is printed at.
struct PlacedLine {
    int y;  // top of the line
    QString text;
};

// Where everything of the notes pages goes.
struct NotesLayout {
    int left = 0;
    int titleY = 0;
    QRect picture;  // empty: no picture
    // Added to a line's top to get its baseline, since drawText at a point draws on the baseline.
    int ascent = 0;
    // One list of placed lines per printed page; page 0 is the one with the title and the picture.
    std::vector<std::vector<PlacedLine>> pages;
};

// Margins are fixed units scaled into dots: 60 at the top and bottom by scaleY, 78 at the left and
// right by scaleX. With both scales at 5, on a page 5000 dots tall and 4000 wide at the origin,
// notes run from y 300 to 4700 and from x 390 to 3610, a width of 3220.
NotesLayout LayoutNotes(QPainter& painter, const QRect& page, double scaleX, double scaleY,
                        const CDlgPrintNotes::NotesPrint& notes) {
    NotesLayout layout;
    const int top = page.top() + static_cast<int>(scaleY * 60);
    const int bottom = page.top() + page.height() - static_cast<int>(scaleY * 60);
    const int margin = static_cast<int>(scaleX * 78);
    const int gap = static_cast<int>(scaleY * 10);
    layout.left = page.left() + margin;
    const int width = std::max(1, page.width() - 2 * margin);
    layout.titleY = top;

    QPaintDevice* device = painter.device();
    const QFontMetrics titleMetrics(TitleFont(), device);
    const QFontMetrics notesMetrics(NotesFont(), device);
    // A line is never shorter than 24 scaled units, even when the font is smaller.
    const int lineHeight = std::max(static_cast<int>(scaleY * 24), notesMetrics.height());
    layout.ascent = notesMetrics.ascent();

    // The first page's body starts under the title, after two gaps.
    int y = top + titleMetrics.height() + 2 * gap;
    if (!notes.picturePath.isEmpty()) {
        // The picture's own aspect; one that cannot be read keeps a place of the screen's.
        QSize size = QImageReader(notes.picturePath).size();
        if (size.width() <= 0 || size.height() <= 0)
            size = QSize(kAspectWidth, kAspectHeight);
        int w = width;
        // Computed in 64 bits so that a wide page times a tall picture cannot overflow int. A 1000
        // x 2000 picture on a width of 3220 gets h = 6440.
        int h = static_cast<int>(static_cast<int64_t>(w) * size.height() / size.width());
        // A tall picture is made smaller so that it and a line of notes fit the page.
        const int room = bottom - y - gap - lineHeight;
        // With room 3000 and h 6440, w becomes 3220 * 3000 / 6440 = 1500 and h becomes 3000. When
        // room is not positive, the picture keeps its full-width size.
        if (h > room && room > 0) {
            w = static_cast<int>(static_cast<int64_t>(w) * room / h);
            h = room;
        }
        // Centred horizontally within the margins.
        layout.picture = QRect(layout.left + (width - w) / 2, y, w, h);
        y += h + gap;
    }

    // The first page is made before any line, so notes with no lines still give one page.
    layout.pages.emplace_back();
    for (const QString& line : notes.lines) {
        for (const QString& piece : WrapLine(line, NotesFont(), device, width)) {
            // A piece that would cross the bottom margin starts a new page at the top margin;
            // later pages have no title or picture.
            if (y + lineHeight > bottom) {
                layout.pages.emplace_back();
                y = top;
            }
            layout.pages.back().push_back({y, piece});
            // A page too small for any line still takes one, so that printing always ends.
            y += lineHeight;
        }
    }
    return layout;
}

}  // namespace

// Creates the child widgets; their geometry is set in OnSizeHook, not here.
CDlgPrintNotes::CDlgPrintNotes(QWidget* parent) : CDlgPopupBase(parent) {
    resize(kWidth, kHeight);
    m_btnPrint = new CCxTextButton(this);
    m_btnPrint->setObjectName(QStringLiteral("button1076"));
    m_btnPrint->SetImages(QString(), QString());
    m_editNotes = new QTextEdit(this);
    m_editNotes->setObjectName(QStringLiteral("edit1075"));
    m_editNotes->setAcceptRichText(false);
    m_editNotes->setLineWrapMode(QTextEdit::WidgetWidth);
    m_picture = new CWndImg(this);
    m_picture->setObjectName(QStringLiteral("picture101"));
    m_btnSave = new CCxTextButton(this);
    m_btnSave->setObjectName(QStringLiteral("button1192"));
    m_btnSave->SetImages(QString(), QString());
    // Neither button becomes the default, so Return does not press one; keyPressEvent also
    // swallows Return and Enter.
    m_btnPrint->setAutoDefault(false);
    m_btnSave->setAutoDefault(false);
    connect(m_btnPrint, &QAbstractButton::clicked, this, [this] { OnPrint(); });
    connect(m_btnSave, &QAbstractButton::clicked, this, [this] { OnSave(); });
}

CDlgPrintNotes::~CDlgPrintNotes() = default;

bool CDlgPrintNotes::OnInitDialog() {
    SetTitleText(Text(11106));
    m_btnPrint->SetText(Text(11107));
    m_btnSave->SetText(Text(92901));
    m_picture->show();
    // Places the controls for the current size before the dialog is shown.
    OnSizeHook(0, width(), height());
    return true;
}

void CDlgPrintNotes::SetPicture(const QString& path) {
    // The path is kept even when the image window cannot load it; printing then reserves a place
    // of the 352 x 240 aspect and fills it black.
    m_picturePath = path;
    if (path.isEmpty() || !m_picture->SetImageFile(path))
        m_picture->Clear();
}

void CDlgPrintNotes::SetPositioned(bool positioned) {
    // Passing false only clears the flag; a size fixed earlier stays fixed.
    m_positioned = positioned;
    if (positioned)
        setFixedSize(size());
}

// The picture spans the width less 10 on each side, at the 352 x 240 aspect. For 640 x 680: w is
// 620 and pictureHeight is 422, and the editor starts at y 482. The buttons sit 30 above the
// bottom, with Print at the right and Save 30 to its left.
void CDlgPrintNotes::OnSizeHook(int, int cx, int cy) {
    const int w = cx - 20;
    const int pictureHeight = w * kAspectHeight / kAspectWidth;
    m_picture->setGeometry(10, 30, w, pictureHeight);
    // Both buttons get the width of the wider one, never under 90.
    const int buttonWidth = std::max({m_btnPrint->width(), m_btnSave->width(), 90});
    const int buttonHeight = m_btnPrint->height();
    const int editTop = 30 + pictureHeight + 30;
    const int editBottom = cy - 60 - buttonHeight;
    m_editNotes->setGeometry(10, editTop, w, std::max(0, editBottom - editTop));
    const int buttonTop = cy - 30 - buttonHeight;
    m_btnPrint->setGeometry(cx - 10 - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    m_btnSave->setGeometry(cx - 10 - 2 * buttonWidth - 30, buttonTop, buttonWidth, buttonHeight);
}

void CDlgPrintNotes::OnPrint() {
    const QString text = m_editNotes->toPlainText();
    // Splitting an empty string would give one empty line; an empty editor gives no lines instead.
    m_lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    // m_lines is set before PrintSheet is called, so GetNoteLines returns this text during and
    // after that call.
    if (m_owner)
        m_owner->PrintSheet();
}

void CDlgPrintNotes::OnSave() {
    if (m_owner)
        m_owner->SaveChosenPicture();
}

void CDlgPrintNotes::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Return and Enter are accepted and dropped rather than passed to the base class.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        case Qt::Key_Escape:
            event->accept();
            // close() sends a close event, so Escape also goes through closeEvent and the owner.
            close();
            return;
        default:
            CDlgPopupBase::keyPressEvent(event);
    }
}

void CDlgPrintNotes::closeEvent(QCloseEvent* event) {
    // The sheet closes both; it destroys this dialog, so it is told once this event is over.
    if (m_owner) {
        // The dialog stays open for now; the owner's reject ends it.
        event->ignore();
        // The zero-delay call runs after this event returns. With m_owner as its context, Qt drops
        // the call if the owner is destroyed first.
        QTimer::singleShot(0, m_owner, [owner = m_owner] { owner->reject(); });
        return;
    }
    CDlgPopupBase::closeEvent(event);
}

// Printing ---------------------------------------------------------------------------------

void CDlgPrintNotes::PrintTitle(QPainter& painter, const QRect& page, double, int* y,
                                const QString& text) {
    painter.save();
    painter.setFont(TitleFont());
    painter.setPen(Qt::black);
    const QFontMetrics metrics(painter.font(), painter.device());
    // The box spans the whole page width, not the margins, and is one title line high.
    painter.drawText(QRect(page.left(), *y, page.width(), metrics.height()),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
    *y += metrics.height();
    painter.restore();
}

int CDlgPrintNotes::CountNotesPages(QPainter& painter, const QRect& page, double scaleX,
                                    double scaleY, const NotesPrint& notes) {
    // Runs the full layout, including reading the picture's size from its file.
    return static_cast<int>(LayoutNotes(painter, page, scaleX, scaleY, notes).pages.size());
}

void CDlgPrintNotes::PrintNotesPage(QPainter& painter, const QRect& page, double scaleX,
                                    double scaleY, const NotesPrint& notes, int index) {
    // The same layout as CountNotesPages, so page breaks match the count; an index outside it
    // prints nothing.
    const NotesLayout layout = LayoutNotes(painter, page, scaleX, scaleY, notes);
    if (index < 0 || index >= static_cast<int>(layout.pages.size()))
        return;
    painter.save();
    if (index == 0) {
        int y = layout.titleY;
        PrintTitle(painter, page, scaleX, &y, notes.title);
        if (!layout.picture.isEmpty()) {
            // The picture is read again from its path at print time; a path that no longer loads
            // leaves a black rectangle where the layout reserved space.
            const QImage picture(notes.picturePath);
            if (picture.isNull()) {
                painter.fillRect(layout.picture, Qt::black);
            } else {
                // Smooth scaling, since the picture is drawn into a rectangle of a different size
                // in dots.
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                painter.drawImage(layout.picture, picture);
            }
        }
    }
    painter.setFont(NotesFont());
    painter.setPen(Qt::black);
    for (const PlacedLine& line : layout.pages[static_cast<size_t>(index)])
        painter.drawText(layout.left, line.y + layout.ascent, line.text);
    painter.restore();
}
