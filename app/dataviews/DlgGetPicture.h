#pragma once

// CDlgGetPicture: the picture sheet. The video view captures pictures of a moment (each a
// base path naming base + ".bmp" and base + ".jpg"), hands them over with AddPictures and runs
// the sheet modally. It shows up to nine pictures in a grid, the driver and speed texts, and a
// map of where the vehicle was; the notes dialog stands beside it with the picture chosen in
// the grid. From the pair the operator saves a picture as JPEG or BMP, or prints the sheet
// page followed by the notes pages. Closing the sheet deletes every picture file handed over
// and the map snapshot.
//
// Printing runs on the printing window's worker from a copy of what the pages show; the map
// is taken as a picture (a BMP in the program's private temporary folder) when the print
// starts and deleted when it ends.

#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "AVFileRecords.h"
#include "DlgPopupBase.h"
#include "DlgPrintNotes.h"
#include "GMap.h"
#include "PrivateMessages.h"

class CCxTextButton;
class CPrintWnd;
class CWndImg;
class QLabel;

class CDlgGetPicture : public CDlgPopupBase {
    Q_OBJECT
public:
    // Control ids.
    enum {
        IDC_STATIC_MAP = 1020,
        IDC_STATIC_SPEED = 1077,
        IDC_STATIC_DRIVER = 1078,
        IDC_STATIC_NOTE = 1080,
        IDC_BTN_CENTER = 1081,
        IDC_FIRST_PICTURE = 100,
        IDC_PRINT_WND = 200,
    };
    static constexpr int kPictureWindows = 9;
    static constexpr int kMapZoom = 16;
    static constexpr int kMapTimerMs = 500;

    // What the printed pages show, taken on the UI thread and read by the print worker.
    struct SheetPrint {
        QString title;
        QString driverText;
        QString speedText;
        int driverTextHeight = 0;       // on screen
        std::vector<QString> pictures;  // the grid's BMP files, at most nine
        QString snapshotPath;           // the map; empty or unreadable: no map
        int mapHostHeight = 0;          // on screen
        CDlgPrintNotes::NotesPrint notes;
    };

    // Shows the save dialog: the path chosen, empty when cancelled. `selectedFilter` holds
    // the filter offered first and gets the one chosen. Tests answer it; an empty handler
    // restores the real dialog.
    using SaveDialogHandler =
        std::function<QString(QWidget* parent, const QString& proposedName, const QString& filters,
                              QString* selectedFilter)>;
    static void SetSaveDialogHandler(SaveDialogHandler handler);
    static const QString& JpgFilter();
    static const QString& BmpFilter();

    explicit CDlgGetPicture(QWidget* parent = nullptr,
                            const MapFunctions& map = LinkedMapFunctions());
    ~CDlgGetPicture() override;

    // Before the sheet is shown: appends the pictures' base paths and keeps what the sheet
    // tells of the moment. Empty longitude or latitude texts: no position is known.
    void AddPictures(const std::vector<QString>& bases, const TerminalInfo& terminal,
                     const QString& longitude, const QString& latitude, const QString& speed,
                     int direction);
    // The notes dialog's save: the chosen picture copied where the operator says.
    void SaveChosenPicture();
    // The notes dialog's print: the sheet page and the notes pages.
    void PrintSheet();
    // Centres the map on the sheet's position (or the configured centre).
    void CenterMap();

    // The printed pages: 1 the sheet, then the notes pages.
    static int CountPages(QPainter& painter, const QRect& page, double scaleX, double scaleY,
                          const SheetPrint& sheet);
    static void OnPrintPage(int page, QPainter& painter, const QRect& pageRect, double scaleX,
                            double scaleY, const SheetPrint& sheet);
    static void PrintSheetPage(QPainter& painter, const QRect& page, double scaleX, double scaleY,
                               const SheetPrint& sheet);

    int GetPictureCount() const { return static_cast<int>(m_bases.size()); }
    int GetChosen() const { return m_chosen; }
    bool HasPosition() const { return m_hasPosition; }
    const QString& GetLongitude() const { return m_longitude; }
    const QString& GetLatitude() const { return m_latitude; }
    const QString& GetSnapshotPath() const { return m_snapshotPath; }
    uintptr_t ReceiverId() const { return m_messages.Id(); }
    CDlgPrintNotes* Notes() const { return m_notes; }
    CWndImg* PictureWindow(int index) const;
    QWidget* MapHost() const { return m_mapHost; }
    const CGMap& Map() const { return m_map; }
    CPrintWnd* PrintWindow() const { return m_print; }
    CCxTextButton* CenterButton() const { return m_btnCenter; }
    QLabel* DriverLabel() const { return m_staticDriver; }
    QLabel* SpeedLabel() const { return m_staticSpeed; }

public slots:
    void done(int result) override;
    // Shows the notes window once the sheet is shown: a window manager sees the notes belong to
    // a sheet it already keeps and stacks them above it.
    void setVisible(bool visible) override;

protected:
    bool OnInitDialog() override;
    void OnSizeHook(int type, int cx, int cy) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void OnMessage(CMessageEvent& message);
    void OnMapTimer();
    void OnPrintFinished(bool ok, const QString& why);
    void Place();
    int VisiblePictures() const;
    void DeleteSnapshot();
    void CloseSheet();

    CCxTextButton* m_btnCenter;
    QLabel* m_staticNote;
    QLabel* m_staticSpeed;
    QLabel* m_staticDriver;
    QWidget* m_mapHost;
    std::vector<QString> m_bases;
    QString m_snapshotPath;
    CGMap m_map;
    TerminalInfo m_terminal{};
    QString m_longitude;
    QString m_latitude;
    QString m_speed;
    int m_direction = 0;
    CDlgPrintNotes* m_notes = nullptr;
    CWndImg* m_pictures[kPictureWindows] = {};
    bool m_positioned = false;
    CPrintWnd* m_print;
    int m_chosen = 0;
    bool m_hasPosition = false;
    bool m_closed = false;
    QTimer m_mapTimer;
    CMessageReceiver m_messages{this, [this](CMessageEvent& m) { OnMessage(m); }};
};
