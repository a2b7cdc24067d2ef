#pragma once

// CDlgPrintNotes: the notes dialog beside the picture sheet. It shows the picture chosen in
// the sheet, takes the operator's notes as plain text, and asks the sheet to print or to save
// the picture. It also prints the notes pages: the title, the picture in its own aspect and
// the note lines, wrapped within the margins and carried on to further pages when they do not
// fit. The sheet creates it, owns it and destroys it; closing it closes the sheet.

#include <QFont>
#include <QString>
#include <QStringList>

#include "DlgPopupBase.h"

class CCxTextButton;
class CDlgGetPicture;
class CWndImg;
class QPainter;
class QTextEdit;

class CDlgPrintNotes : public CDlgPopupBase {
    Q_OBJECT
public:
    // Control ids.
    enum { IDC_EDIT_NOTES = 1075, IDC_BTN_PRINT = 1076, IDC_BTN_SAVE = 1192, IDC_PICTURE = 101 };

    // What the notes pages print, taken on the UI thread and read by the print worker.
    struct NotesPrint {
        QString title;
        QString picturePath;  // empty: no picture
        QStringList lines;
    };

    explicit CDlgPrintNotes(QWidget* parent = nullptr);
    ~CDlgPrintNotes() override;

    void SetOwner(CDlgGetPicture* owner) { m_owner = owner; }
    // The picture shown and printed; an empty path clears it.
    void SetPicture(const QString& path);
    const QString& GetPicture() const { return m_picturePath; }
    // The note lines as the last print took them.
    const QStringList& GetNoteLines() const { return m_lines; }
    // Once placed beside the sheet, the dialog keeps its size.
    void SetPositioned(bool positioned);
    bool IsPositioned() const { return m_positioned; }

    QTextEdit* NotesEdit() const { return m_editNotes; }
    CWndImg* PictureWindow() const { return m_picture; }
    CCxTextButton* PrintButton() const { return m_btnPrint; }
    CCxTextButton* SaveButton() const { return m_btnSave; }

    // Printing, on the print worker, in the printer's dots. The title in "Arial" 80 dots high,
    // centred between the page's left and right at *y; *y grows by its height.
    static void PrintTitle(QPainter& painter, const QRect& page, double scaleX, int* y,
                           const QString& text);
    // The number of notes pages (at least 1).
    static int CountNotesPages(QPainter& painter, const QRect& page, double scaleX, double scaleY,
                               const NotesPrint& notes);
    // Notes page `index` (0 the first): the first holds the title, the picture and the lines
    // that fit below it; the others carry on with the lines.
    static void PrintNotesPage(QPainter& painter, const QRect& page, double scaleX, double scaleY,
                               const NotesPrint& notes, int index);

protected:
    bool OnInitDialog() override;
    void OnSizeHook(int type, int cx, int cy) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void OnPrint();
    void OnSave();

    CCxTextButton* m_btnPrint;
    QTextEdit* m_editNotes;
    QStringList m_lines;
    CWndImg* m_picture;
    QString m_picturePath;
    CCxTextButton* m_btnSave;
    CDlgGetPicture* m_owner = nullptr;
    bool m_positioned = false;
};
