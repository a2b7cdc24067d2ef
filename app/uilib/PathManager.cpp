/*
 * Reads the skin's layout from a data root. UIStyle.ini picks a style number and its theme folder,
 * color_config.ini in that folder supplies colours as "r,g,b" text, and picture names resolve
 * against the theme folder and then the Theme root. Either constructor reads everything through
 * Load; the other methods only read the stored paths and colours. Missing colour keys take
 * per-style defaults, and style 2 has its own defaults for two colours and skips the list colours.
 */
#include "PathManager.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QStringList>
#include <charconv>
#include <climits>
#include <cmath>

#include "DrawHelpers.h"
#include "FileUtil.h"
#include "IniFile.h"
#include "PathUtil.h"

namespace {

QString ToQ(const std::string& s) {
    return QString::fromStdString(s);
}

// One part of a colour value, read as far as it is a decimal number.
int ParseColorPart(const std::string& part) {
    // Leading spaces, tabs and one '+' are skipped by hand because from_chars accepts none of
    // them; text after the number is ignored, so "12.7" gives 12 and "-3.9" gives -3.
    size_t i = 0;
    while (i < part.size() && (part[i] == ' ' || part[i] == '\t'))
        ++i;
    if (i < part.size() && part[i] == '+')
        ++i;
    double value = 0;
    const auto result = std::from_chars(part.data() + i, part.data() + part.size(), value);
    // Unreadable parts and values that would not fit an int after truncation give 0.
    if (result.ec != std::errc() || !std::isfinite(value) || value <= double(INT_MIN) - 1 ||
        value >= double(INT_MAX) + 1)
        return 0;
    return static_cast<int>(value);  // towards zero
}

COLORREF ReadColor(const IniFile& ini, const char* key, COLORREF fallback) {
    // Only an absent key falls back; a present key with unreadable parts yields 0 for those
    // channels.
    if (!ini.HasKey("COLOR", key))
        return fallback;
    return ParseColorValue(ini.GetString("COLOR", key, ""));
}

// The case-insensitive match of a relative path below `folder`, component by component.
QString MatchIgnoringCase(const QString& folder, const QStringList& parts) {
    QString current = folder;
    for (const QString& part : parts) {
        QDir dir(current);
        // The exact name is tried first; the folder is listed only when it misses.
        if (dir.exists(part)) {
            current = dir.filePath(part);
            continue;
        }
        QString found;
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        // The listing is sorted by name, so among several case variants of a name the first in
        // that order wins.
        for (const QString& name : names) {
            if (name.compare(part, Qt::CaseInsensitive) == 0) {
                found = name;
                break;
            }
        }
        if (found.isEmpty())
            return {};
        current = dir.filePath(found);
    }
    // A match that ends on a folder rather than a file counts as not found.
    return QFileInfo(current).isFile() ? current : QString();
}

}  // namespace

COLORREF ParseColorValue(const std::string& text) {
    int channel[3] = {0, 0, 0};
    size_t start = 0;
    // Splits at commas into at most three parts; missing parts stay 0 and any after the third are
    // ignored, so "255,128" gives RGB(255, 128, 0).
    for (int i = 0; i < 3 && start <= text.size(); ++i) {
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            comma = text.size();
        channel[i] = ParseColorPart(text.substr(start, comma - start));
        start = comma + 1;
    }
    return RGB(channel[0], channel[1], channel[2]);
}

CPathManager::CPathManager() {
    Load(DefaultDataRoot());
}

CPathManager::CPathManager(const QString& dataRoot) {
    Load(dataRoot);
}

QString CPathManager::DefaultDataRoot() {
    const std::string beside = GetExeFolder();
    // The folder beside the executable wins when it holds UIStyle.ini or a Theme folder; otherwise
    // a shared data folder under the executable's parent is used, and when that is missing too,
    // the executable's folder is used anyway.
    if (FileExists(beside + "UIStyle.ini") || FolderExists(beside + "Theme"))
        return ToQ(beside);
    const std::string shared = GetExeParentFolder() + "share/korvane/";
    if (FolderExists(shared))
        return ToQ(shared);
    return ToQ(beside);
}

void CPathManager::Load(const QString& dataRoot) {
    QString root = dataRoot;
    // Backslashes become slashes and a trailing slash is added so the file names below can be
    // appended directly.
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!root.isEmpty() && !root.endsWith(QLatin1Char('/')))
        root += QLatin1Char('/');

    const IniFile style((root + QStringLiteral("UIStyle.ini")).toStdString());
    // A missing file or key gives style 0, read from section "STYLE0"; UI_STYLE 2 reads "STYLE2".
    m_nStyle = style.GetInt("CONFIG", "UI_STYLE", 0);
    const std::string section = "STYLE" + std::to_string(m_nStyle);
    // The folder name is cut to 259 characters.
    const QString folder = ToQ(style.GetString(section, "FOLDER", "Default")).left(259);

    m_strThemeRoot = root + QStringLiteral("Theme/");
    m_strThemePath = m_strThemeRoot + folder + QLatin1Char('/');
    m_strCommonPath = m_strThemeRoot + QStringLiteral("Common/");
    m_strLogoPath = m_strThemeRoot + QStringLiteral("Logo/");

    // Each colour falls back to its style's default; the keys are read in this order.
    const bool style2 = m_nStyle == 2;
    const IniFile colors((m_strThemePath + QStringLiteral("color_config.ini")).toStdString());
    m_dwRGBWndPopoTitle[0] =
        ReadColor(colors, "m_dwRGBWndPopoTitle[0]", style2 ? 0xE3B585 : 0xB4B4B4);
    m_dwRGBWndPopoTitle[1] = ReadColor(colors, "m_dwRGBWndPopoTitle[1]", 0xFFFFFF);
    m_dwRGBWndPopoTitle[2] = ReadColor(colors, "m_dwRGBWndPopoTitle[2]", 0x3C3C3C);
    m_dwRGBWndPopoBottom[0] = ReadColor(colors, "m_dwRGBWndPopoBottom[0]", 0xFFFFFF);
    m_dwRGBWndPopoBottom[1] = ReadColor(colors, "m_dwRGBWndPopoBottom[1]", 0xB4B4B4);
    // The flat-design switch is read as a colour: "1,0,0" is 1.
    m_nFlatDesign = static_cast<int>(ReadColor(colors, "m_nFlatDesign", 1));
    m_dwRGBDlgPopupBase = ReadColor(colors, "m_dwRGBDlgPopupBase", style2 ? 0x8B4C0F : 0x7F7F7F);
    m_dwRGBDlgPopupBaseBK = ReadColor(colors, "m_dwRGBDlgPopupBaseBK", 0xFFFFFF);
    m_dwRGBDlgPopupBaseCtrlBK = ReadColor(colors, "m_dwRGBDlgPopupBaseCtrlBK", 0xFFFFFF);
    // Under style 2 the list colours are set to 0 without reading the file.
    if (style2) {
        for (int i = 0; i < 2; ++i)
            m_dwRGBListItemBK[i] = m_dwRGBListHeadCtrlBK[i] = m_dwRGBListItemBKFocus[i] = 0;
    } else {
        m_dwRGBListItemBK[0] = ReadColor(colors, "m_dwRGBListItemBK[0]", 0xFFFFFF);
        m_dwRGBListItemBK[1] = ReadColor(colors, "m_dwRGBListItemBK[1]", 0xFFFFFF);
        m_dwRGBListHeadCtrlBK[0] = ReadColor(colors, "m_dwRGBListHeadCtrlBK[0]", 0xFFFFFF);
        m_dwRGBListHeadCtrlBK[1] = ReadColor(colors, "m_dwRGBListHeadCtrlBK[1]", 0xFFFFFF);
        m_dwRGBListItemBKFocus[0] = ReadColor(colors, "m_dwRGBListItemBKFocus[0]", 0xFFFFFF);
        m_dwRGBListItemBKFocus[1] = ReadColor(colors, "m_dwRGBListItemBKFocus[1]", 0xFFFFFF);
    }
}

QString CPathManager::FindPicture(const QString& name) const {
    QString relative = name;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An exact match in the theme folder wins over one in the Theme root.
    for (const QString& folder : {m_strThemePath, m_strThemeRoot}) {
        if (QFileInfo(folder + relative).isFile())
            return folder + relative;
    }
    // The case-insensitive search runs only after both exact tries fail; empty components from
    // doubled slashes are dropped.
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& folder : {m_strThemePath, m_strThemeRoot}) {
        const QString found = MatchIgnoringCase(folder, parts);
        if (!found.isEmpty())
            return found;
    }
    // When nothing matches, the path the picture would have in the theme folder is returned, which
    // names no existing file.
    return m_strThemePath + relative;
}

// The bottom flag selects the foot strip's pair of colours instead of the title's.
void CPathManager::PaintTitleGradient(QPainter* painter, const QRect& rect, bool bottom) const {
    if (bottom)
        DrawGradientRect(painter, rect, m_dwRGBWndPopoBottom[0], m_dwRGBWndPopoBottom[1]);
    else
        DrawGradientRect(painter, rect, m_dwRGBWndPopoTitle[0], m_dwRGBWndPopoTitle[1]);
}

void CPathManager::PaintDialogBackground(QPainter* painter, const QRect& rect) const {
    DrawFillRect(painter, rect, m_dwRGBDlgPopupBase);
    // Only a one-pixel ring of the base colour stays visible; for a 100 x 50 rectangle, the inner
    // 98 x 48 at (1, 1) is filled with the background colour.
    DrawFillRect(painter, rect.adjusted(1, 1, -1, -1), m_dwRGBDlgPopupBaseBK);
}
