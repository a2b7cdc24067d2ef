#pragma once

#include <QRect>
#include <QString>
#include <string>

#include "ColorRef.h"
#include "StaticObject.h"

class QPainter;

// The skin's folders and colours, read once: "UIStyle.ini" beside the executable names the
// style ([CONFIG] UI_STYLE, default 0) and its folder below Theme/ ([STYLE<n>] FOLDER, default
// "Default"); that folder's "color_config.ini" ([COLOR], one "red,green,blue" value per key)
// gives the colours, with the defaults of the style where a file or key is missing. The data
// root is the executable's folder, or ../share/korvane/ of it in an installation.
//
// Windows append their picture names to GetThemePath() (the style folder). Pictures some windows
// take from the theme root whatever the style, and pictures whose root is not fixed, are found
// with FindPicture.
class CPathManager : public CStaticObject<CPathManager> {
public:
    // Reads from the program's data root.
    CPathManager();
    explicit CPathManager(const QString& dataRoot);

    // Reads everything again from another data root (tests, a style switch).
    void Load(const QString& dataRoot);
    // The folder that holds UIStyle.ini and Theme/, with a trailing '/'.
    static QString DefaultDataRoot();

    // <root>/Theme/<FOLDER>/
    QString GetThemePath() const { return m_strThemePath; }
    // <root>/Theme/Common/ and <root>/Theme/Logo/
    QString GetCommonPath() const { return m_strCommonPath; }
    QString GetLogoPath() const { return m_strLogoPath; }
    // <root>/Theme/: the root some windows use whatever the style.
    QString GetThemeRoot() const { return m_strThemeRoot; }
    int GetStyle() const { return m_nStyle; }

    // The path of a theme picture named relative to a theme folder ('\' or '/' between its
    // folders): the style folder's when it exists there, else the theme root's, else the first
    // whose name matches ignoring case (style folder first). When none exists, the style
    // folder's path, so a load fails and is logged.
    QString FindPicture(const QString& name) const;

    int IsFlatDesign() const { return m_nFlatDesign; }
    COLORREF GetTitleTextColor() const { return m_dwRGBWndPopoTitle[2]; }
    // The title strip's gradient (the bottom strip's with `bottom`).
    void PaintTitleGradient(QPainter* painter, const QRect& rect, bool bottom) const;
    // The dialog colour over the rectangle, then the dialog background inset by one pixel: a
    // one-pixel frame round the background.
    void PaintDialogBackground(QPainter* painter, const QRect& rect) const;

    // The colours as read (COLORREF). The list colours are read for styles other than 2 and
    // stay 0 for style 2; nothing draws with them.
    COLORREF m_dwRGBWndPopoTitle[3] = {};    // gradient top, gradient bottom, caption
    COLORREF m_dwRGBWndPopoBottom[2] = {};   // bottom strip gradient top and bottom
    COLORREF m_dwRGBDlgPopupBase = 0;        // popup frame
    COLORREF m_dwRGBDlgPopupBaseBK = 0;      // popup background
    COLORREF m_dwRGBDlgPopupBaseCtrlBK = 0;  // behind labels, check boxes and the like
    int m_nFlatDesign = 1;                   // non-zero: no rounded window corners
    COLORREF m_dwRGBListItemBK[2] = {};
    COLORREF m_dwRGBListHeadCtrlBK[2] = {};
    COLORREF m_dwRGBListItemBKFocus[2] = {};

private:
    QString m_strThemePath;
    QString m_strCommonPath;
    QString m_strLogoPath;
    QString m_strThemeRoot;
    int m_nStyle = 0;
};

// A colour value of color_config.ini: up to three decimal numbers separated by commas (red,
// green, blue). Each is read as far as it is a number and cut to an integer and then to its
// low byte; a missing part, or one that is no finite number within the integer range, counts
// 0; parts after the third are ignored.
COLORREF ParseColorValue(const std::string& text);
