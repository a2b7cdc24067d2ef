/*
 * Implements the file panel's filter strip: it builds the folder, hour and kind rows as child
 * buttons, sends every click to OnCommand, and keeps the toggle state in m_hourMask (bit 0 all
 * hours, bits 1 to 12 the two-hour periods) and m_alarmChecks (index 0 all, then plain, alarm).
 * Initialize must run once after construction; RefreshLayout does nothing before it. Device events
 * restart m_driveTimer, and OnTimer rebuilds only the folder row once kRebuildDelay has passed
 * since the last event. RefreshDrives restores the chosen drive after the rebuild. RefreshLayout
 * wraps the hour row to the width and asks the panel for more height through layoutRequest.
 */
#include "DlgFileType.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <chrono>

#include "ButtonSTEX.h"
#include "CxTressloButton.h"
#include "DlgAlarmType.h"
#include "Language.h"
#include "PrivateMessages.h"
#include "Setting.h"
#include "UiLog.h"

namespace {

constexpr COLORREF kOutlineColour = 0x7F7F7F;
constexpr COLORREF kCornerColour = 0xE6E6E6;
constexpr COLORREF kLabelColour = 0xFF6900;
constexpr COLORREF kQueryActiveText = 0xFA2828;
constexpr int kRowHeight = 22;
constexpr int kFirstX = 94;
constexpr int kDriveMinWidth = 40;
constexpr int kBrowseWidth = 90;
constexpr int kChooserWidth = 80;
constexpr int kHourWidth = 40;
constexpr int kHourCount = 12;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// Milliseconds of the steady clock cut to 32 bits; the value wraps, which OnTimer's unsigned
// subtraction tolerates.
uint32_t SteadyTick() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// A check box that only changes when the strip tells it to.
class KindCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    // A click never flips the box by itself: OnCommand updates m_alarmChecks and ShowKinds sets
    // the box, so the box always mirrors the array.
    void nextCheckState() override {}
};

}  // namespace

CDlgFileType::CDlgFileType(QWidget* parent)
    : QWidget(parent),
      m_font(CreateUIFont(14, 400)),
      m_tick(SteadyTick),
      m_driveSource([] {
          std::vector<LocalDrive> drives;
          GetLocalDrives(&drives);
          return drives;
      }),
      m_chooser([this](int32_t* mask) {
          CDlgAlarmType dialog(this);
          dialog.SetMask(*mask);
          if (dialog.exec() != QDialog::Accepted)
              return false;
          *mask = dialog.GetMask();
          return true;
      }) {
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    // The two page buttons exist from construction but BuildControls hides them; they are still
    // placed by RefreshLayout and still handled by OnCommand and GetControl.
    auto* listPage = new QPushButton(this);
    listPage->setObjectName(QStringLiteral("button1177"));
    auto* previewPage = new QPushButton(this);
    previewPage->setObjectName(QStringLiteral("button1176"));
    connect(listPage, &QPushButton::clicked, this, [this] { OnCommand(IDC_BTN_LIST_PAGE); });
    connect(previewPage, &QPushButton::clicked, this, [this] { OnCommand(IDC_BTN_PREVIEW_PAGE); });
    m_pageListButton = listPage;
    m_pagePreviewButton = previewPage;
    m_timeLabel = new QLabel(this);
    m_folderLabel = new QLabel(this);
    m_alarmLabel = new QLabel(this);
    QPalette labelPalette = palette;
    labelPalette.setColor(QPalette::WindowText, ColorRefToQColor(kLabelColour));
    for (QLabel* label : {m_timeLabel, m_folderLabel, m_alarmLabel}) {
        label->setFont(m_font);
        label->setPalette(labelPalette);
    }

    // The timer is only created here; OnDeviceChange starts it and OnTimer stops it once the
    // rebuild is due.
    m_driveTimer = new QTimer(this);
    m_driveTimer->setInterval(kTimerInterval);
    connect(m_driveTimer, &QTimer::timeout, this, [this] { OnTimer(kDriveTimer); });
}

CDlgFileType::~CDlgFileType() {
    m_driveTimer->stop();
}

QString CDlgFileType::ThemeFile(const QString& name) const {
    return CSetting::Instance()->GetThemePath() + name;
}

// Order matters: BuildControls creates one check box per alarm item and one folder button per
// drive, so both lists must be read first, and m_initialized must be set before RefreshLayout,
// which returns early otherwise.
void CDlgFileType::Initialize() {
    m_tip.SetDialog(this);
    ReadDrives();
    ReadAlarmItems();
    BuildControls();
    m_initialized = true;
    RefreshLayout();
}

void CDlgFileType::ReadDrives() {
    m_drives = m_driveSource ? m_driveSource() : std::vector<LocalDrive>{};
}

// Old check boxes are deleted first. With "ShowAlarmType" off the list stays empty, so
// IsAlarmKindTicked is false for every index and GetAlarmType returns -1.
void CDlgFileType::ReadAlarmItems() {
    for (AlarmKindItem& item : m_alarmItems)
        delete item.check;
    m_alarmItems.clear();
    if (!CSetting::Instance()->IsShowAlarmType())
        return;
    const QFontMetrics metrics(m_font);
    // The order is fixed: index 0 all, 1 plain, 2 alarm, which IsAlarmKindTicked(0..2) and the ids
    // 301 to 303 rely on. Each width is the caption's advance plus 22 pixels.
    const std::pair<int, int32_t> kinds[] = {{11160, -1}, {10161, 0}, {40000, 1}};
    for (const auto& [text, value] : kinds) {
        AlarmKindItem item;
        item.value = value;
        item.caption = Text(text);
        item.width = metrics.horizontalAdvance(item.caption) + 22;
        m_alarmItems.push_back(item);
    }
}

// Deletes and recreates every folder button. The browse button is always appended last, so its
// index is size() - 1 and drive i gets id IDC_FOLDER_FIRST + i; with "ShowDisk" off the row holds
// the browse button alone.
void CDlgFileType::BuildFolderRow() {
    for (CCxTressloButton* button : m_folderButtons)
        delete button;
    m_folderButtons.clear();
    const QFontMetrics metrics(m_font);
    const auto make = [&](int id, const QString& active, const QString& caption) {
        auto* button = new CCxTressloButton(this, id);
        button->SetImages(ThemeFile(QStringLiteral("panel_file/btn_normal.jpg")),
                          ThemeFile(QStringLiteral("panel_file/") + active));
        button->SetTextColors(RGB(0, 0, 0), RGB(255, 255, 255));
        button->SetText(caption);
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        button->show();
        m_folderButtons.push_back(button);
        return button;
    };
    if (CSetting::Instance()->IsShowDisk()) {
        for (size_t i = 0; i < m_drives.size(); ++i) {
            const LocalDrive& drive = m_drives[i];
            // The button grows with its caption up to a limit; a longer caption is elided.
            const int width = qBound(kDriveMinWidth, metrics.horizontalAdvance(drive.caption) + 12,
                                     kMaxDriveWidth);
            const QString caption = metrics.elidedText(drive.caption, Qt::ElideMiddle, width - 8);
            CCxTressloButton* button = make(IDC_FOLDER_FIRST + static_cast<int>(i),
                                            QStringLiteral("btn_sel.jpg"), caption);
            button->resize(width, kRowHeight);
            m_tip.AddTool(button, drive.path);
        }
    }
    CCxTressloButton* browse = make(IDC_BROWSE, QStringLiteral("btn_sel_large.jpg"), Text(10101));
    browse->resize(kBrowseWidth, kRowHeight);
}

// Hour buttons: index 0 is "all" (id 499), index k + 1 is the period 2k to 2k + 2 (id 401 + k), so
// the vector index equals the period's bit in m_hourMask.
void CDlgFileType::BuildControls() {
    BuildFolderRow();

    if (CSetting::Instance()->IsShowAlarmType()) {
        for (size_t i = 0; i < m_alarmItems.size(); ++i) {
            const int id = IDC_KIND_ALL + static_cast<int>(i);
            auto* check = new KindCheckBox(m_alarmItems[i].caption, this);
            check->setObjectName(QStringLiteral("check%1").arg(id));
            check->setFont(m_font);
            connect(check, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
            check->show();
            m_alarmItems[i].check = check;
        }
        delete m_chooserButton;
        m_chooserButton = new CCxTressloButton(this, IDC_CHOOSER);
        m_chooserButton->SetImages(ThemeFile(QStringLiteral("panel_file/btn_normal.jpg")),
                                   ThemeFile(QStringLiteral("panel_file/btn_sel_large.jpg")));
        m_chooserButton->SetTextColors(RGB(0, 0, 0), RGB(255, 255, 255));
        m_chooserButton->SetText(Text(10018));
        connect(m_chooserButton, &QAbstractButton::clicked, this,
                [this] { OnCommand(IDC_CHOOSER); });
        m_chooserButton->show();
        // m_alarmChecks starts zeroed, so this first toggle ticks every kind.
        ToggleAllKinds();
    } else {
        m_alarmLabel->hide();
    }

    for (CButtonSTEX* button : m_hourButtons)
        delete button;
    m_hourButtons.clear();
    for (int k = -1; k < kHourCount; ++k) {
        const int id = k < 0 ? IDC_ALL_HOURS : IDC_HOUR_FIRST + k;
        auto* button = new CButtonSTEX(this);
        button->setObjectName(QStringLiteral("button%1").arg(id));
        button->SetBitmapFiles(ThemeFile(QStringLiteral("panel_file/btn_hover.bmp")),
                               ThemeFile(QStringLiteral("panel_file/btn_normal.bmp")),
                               ThemeFile(QStringLiteral("panel_file/btn_sel.bmp")),
                               ThemeFile(QStringLiteral("panel_file/btn_normal.bmp")));
        button->DrawTransparent(true);
        const QString caption =
            k < 0 ? Text(11160) : QStringLiteral("%1-%2").arg(2 * k).arg(2 * k + 2);
        button->SetTextEx(caption, true, true, 0, 0, 0, 0, RGB(0, 0, 0), RGB(0, 0, 0));
        if (k >= 0)
            m_tip.AddTool(button, QString::asprintf("%02d:00:00-%02d:59:59", 2 * k, 2 * k + 1));
        connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        button->show();
        m_hourButtons.push_back(button);
    }
    // Clearing the mask first makes ToggleAllHours select all hours at start-up.
    m_hourMask = 0;
    ToggleAllHours();

    m_timeLabel->setText(Text(11184));
    m_folderLabel->setText(Text(11182));
    // The kind row is labelled as the preview cells label a recording's kind.
    m_alarmLabel->setText(Text(10154));

    delete m_queryButton;
    m_queryButton = new CCxTressloButton(this, IDC_QUERY);
    m_queryButton->SetImages(ThemeFile(QStringLiteral("btn_query.jpg")),
                             ThemeFile(QStringLiteral("btn_query_sel.jpg")));
    m_queryButton->SetTextColors(RGB(0, 0, 0), kQueryActiveText);
    m_queryButton->SetText(Text(11120));
    connect(m_queryButton, &QAbstractButton::clicked, this, [this] { OnCommand(IDC_QUERY); });
    m_queryButton->show();

    m_pageListButton->hide();
    m_pagePreviewButton->hide();
}

// Bounded by the item count, so with the kind row hidden every index reads as unticked.
bool CDlgFileType::IsAlarmKindTicked(int index) const {
    return index >= 0 && index < static_cast<int>(m_alarmItems.size()) && m_alarmChecks[index];
}

// Precedence all, plain, alarm. Ticking both plain and alarm also ticks "all" in ToggleKind,
// giving -1; nothing ticked also gives -1.
int32_t CDlgFileType::GetAlarmType() const {
    if (IsAlarmKindTicked(0))
        return -1;
    if (IsAlarmKindTicked(1))
        return 0;
    if (IsAlarmKindTicked(2))
        return m_alarmTypeMask;
    return -1;
}

bool CDlgFileType::IsAlarmFilter() const {
    // True only when the alarm kind alone is ticked.
    return IsAlarmKindTicked(2) && !IsAlarmKindTicked(0) && !IsAlarmKindTicked(1);
}

// Widens the twelve period bits to one bit per hour: bit k sets hours 2(k - 1) and 2(k - 1) + 1.
// Example: periods 0-2 and 4-6 (bits 1 and 3) give 0x3 | 0x30 = 0x33. All hours or none give -1.
int32_t CDlgFileType::GetHourMask() const {
    if (m_hourMask & 1)
        return -1;
    uint32_t hours = 0;
    for (int k = 1; k <= kHourCount; ++k) {
        if (m_hourMask & (1 << k))
            hours |= 3u << (2 * (k - 1));
    }
    return hours == 0 ? -1 : static_cast<int32_t>(hours);
}

// Labels and the hidden page buttons are left as they are; the query disables the rest until the
// caller enables them again.
void CDlgFileType::EnableControls(bool enable) {
    for (CCxTressloButton* button : m_folderButtons)
        button->setEnabled(enable);
    for (const AlarmKindItem& item : m_alarmItems) {
        if (item.check)
            item.check->setEnabled(enable);
    }
    for (CButtonSTEX* button : m_hourButtons)
        button->setEnabled(enable);
    if (m_chooserButton)
        m_chooserButton->setEnabled(enable);
    if (m_queryButton)
        m_queryButton->setEnabled(enable);
}

// Ignores the current index and any index out of range, -1 included, which RefreshDrives uses to
// leave no drive chosen. The browse button is checked like the others but leaves m_currentFolder
// unchanged.
void CDlgFileType::SelectFolder(int index) {
    if (index == m_selectedFolder || index < 0 || index >= static_cast<int>(m_folderButtons.size()))
        return;
    if (m_selectedFolder >= 0 && m_selectedFolder < static_cast<int>(m_folderButtons.size()))
        m_folderButtons[static_cast<size_t>(m_selectedFolder)]->SetCheck(0);
    m_selectedFolder = index;
    m_folderButtons[static_cast<size_t>(index)]->SetCheck(1);
    // Every button but the last (browse) stands for a drive.
    if (index < static_cast<int>(m_folderButtons.size()) - 1 &&
        index < static_cast<int>(m_drives.size()))
        m_currentFolder = m_drives[static_cast<size_t>(index)].path;
}

// Every kind takes the opposite of the "all" box: with all ticked, a click clears every kind.
void CDlgFileType::ToggleAllKinds() {
    if (m_alarmItems.empty())
        return;
    const uint8_t state = m_alarmChecks[0] ? 0 : 1;
    for (size_t i = 0; i < m_alarmItems.size(); ++i)
        m_alarmChecks[i] = state;
    ShowKinds();
}

// Index 0 is handled by ToggleAllKinds. Ticking the last unticked kind also ticks "all"; unticking
// any kind clears it.
void CDlgFileType::ToggleKind(int index) {
    if (index <= 0 || index >= static_cast<int>(m_alarmItems.size()))
        return;
    m_alarmChecks[index] = m_alarmChecks[index] ? 0 : 1;
    if (m_alarmChecks[index]) {
        bool all = true;
        for (size_t i = 1; i < m_alarmItems.size(); ++i)
            all = all && m_alarmChecks[i];
        m_alarmChecks[0] = all ? 1 : 0;
    } else {
        m_alarmChecks[0] = 0;
    }
    ShowKinds();
}

void CDlgFileType::ShowKinds() {
    for (size_t i = 0; i < m_alarmItems.size(); ++i) {
        if (m_alarmItems[i].check)
            m_alarmItems[i].check->setChecked(m_alarmChecks[i] != 0);
    }
    if (m_chooserButton)
        m_chooserButton->setVisible(IsAlarmKindTicked(2));
}

void CDlgFileType::ToggleAllHours() {
    // -1 sets every bit, bit 0 included; so from any state without bit 0 all hours get chosen, and
    // from the all state none.
    m_hourMask = (m_hourMask & 1) ? 0 : -1;
    ShowHours();
}

// k runs 1 to 12. Leaving the all state (-1) clears period k and bit 0 but keeps bits above 12
// set; only bits 0 to 12 are ever read. When all twelve periods are set again the mask becomes -1
// so the "all" button lights.
void CDlgFileType::ToggleHour(int k) {
    m_hourMask ^= 1 << k;
    if (m_hourMask != -1) {
        bool all = true;
        for (int i = 1; i <= kHourCount; ++i)
            all = all && (m_hourMask & (1 << i));
        if (all)
            m_hourMask = -1;
        else
            m_hourMask &= ~1;
    }
    ShowHours();
}

void CDlgFileType::ShowHours() {
    for (size_t i = 0; i < m_hourButtons.size(); ++i) {
        // The "all" button lights only when the mask is exactly -1.
        const bool selected = i == 0 ? m_hourMask == -1 : (m_hourMask & (1 << i)) != 0;
        m_hourButtons[i]->SetSelected(selected);
    }
}

void CDlgFileType::ChooseAlarmTypes() {
    int32_t mask = m_alarmTypeMask;
    // Without a chooser, or on cancel, the previous mask (-1 at start) stays.
    if (m_chooser && m_chooser(&mask))
        m_alarmTypeMask = mask;
}

void CDlgFileType::OnCommand(int id) {
    const int folderCount = static_cast<int>(m_folderButtons.size());
    if (id == IDC_BROWSE) {
        // The browse button is selected before the main dialog's open-folder command is posted.
        SelectFolder(folderCount - 1);
        PostMessageTo(kReceiverMainDialog, WM_COMMAND, ID_OPEN_FOLDER, 0);
    } else if (id >= IDC_FOLDER_FIRST && id < IDC_FOLDER_FIRST + folderCount - 1) {
        const int before = m_selectedFolder;
        SelectFolder(id - IDC_FOLDER_FIRST);
        if (m_selectedFolder != before && !m_currentFolder.isEmpty())
            emit fileTypeNotify(kFolderChosen, 0);
    } else if (id == IDC_KIND_ALL) {
        ToggleAllKinds();
    } else if (id == IDC_KIND_PLAIN || id == IDC_KIND_ALARM) {
        // Plain (302) and alarm (303) map to indices 1 and 2.
        ToggleKind(id - IDC_KIND_ALL);
    } else if (id == IDC_ALL_HOURS) {
        ToggleAllHours();
    } else if (id >= IDC_HOUR_FIRST && id <= IDC_HOUR_LAST) {
        // id 401 maps to bit 1, the first period.
        ToggleHour(id - IDC_HOUR_FIRST + 1);
    } else if (id == IDC_CHOOSER) {
        ChooseAlarmTypes();
    } else if (id == IDC_QUERY) {
        // The controls are disabled before the query is posted, so filters cannot change while the
        // main dialog reads them.
        EnableControls(false);
        PostMessageTo(kReceiverMainDialog, WM_FILE_PANEL_COMMAND, kQuery, 0);
    } else if (id == IDC_BTN_PREVIEW_PAGE || id == IDC_BTN_LIST_PAGE) {
        emit fileTypeNotify(kPageSwitch, id);
    }
}

// Any event with data returns 1. Each arrival or removal stores a new tick and restarts the timer,
// so a burst of events delays the rebuild until after the last one.
int CDlgFileType::OnDeviceChange(uint32_t event, const void* data) {
    if (!data)
        return 0;
    if (event == kDeviceArrival || event == kDeviceRemoveComplete) {
        LogText(3, event == kDeviceArrival ? QStringLiteral(" system detected a new device")
                                           : QStringLiteral(" device is gone"));
        m_deviceTick = m_tick();
        m_driveTimer->start();
    }
    return 1;
}

bool CDlgFileType::IsDriveTimerActive() const {
    return m_driveTimer->isActive();
}

void CDlgFileType::OnTimer(int id) {
    if (id != kDriveTimer || !m_driveTimer->isActive())
        return;
    // Unsigned difference: a wrap of the 32-bit tick count does not matter.
    if (m_tick() - m_deviceTick < kRebuildDelay)
        return;
    m_driveTimer->stop();
    RefreshDrives();
}

// The selection is captured before ReadDrives and BuildFolderRow replace m_drives and delete the
// buttons the old index refers to.
void CDlgFileType::RefreshDrives() {
    const bool browseChosen =
        m_selectedFolder >= 0 && m_selectedFolder == static_cast<int>(m_folderButtons.size()) - 1;
    const QString chosenPath = (!browseChosen && m_selectedFolder >= 0 &&
                                m_selectedFolder < static_cast<int>(m_drives.size()))
                                   ? m_drives[static_cast<size_t>(m_selectedFolder)].path
                                   : QString();
    ReadDrives();
    BuildFolderRow();
    // Reset so SelectFolder neither unchecks a deleted button nor returns early for an index that
    // equals the old one.
    m_selectedFolder = -1;
    int keep = -1;
    if (browseChosen) {
        keep = static_cast<int>(m_folderButtons.size()) - 1;
    } else if (!chosenPath.isEmpty()) {
        // i + 1 < size keeps the search off the browse button. Example: drives C, D, E with D
        // chosen; E leaves and D keeps index 1; D leaves and keep stays -1, so the next drive
        // click notifies.
        for (size_t i = 0; i < m_drives.size() && i + 1 < m_folderButtons.size(); ++i) {
            if (m_drives[i].path == chosenPath)
                keep = static_cast<int>(i);
        }
    }
    // The chosen drive (still mounted) stays chosen; the current folder is kept either way.
    const QString folder = m_currentFolder;
    SelectFolder(keep);
    m_currentFolder = folder;
    RefreshLayout();
}

// Uses the same id ranges as OnCommand; hour id 401 + k maps to button k + 1.
QWidget* CDlgFileType::GetControl(int id) const {
    const int folderCount = static_cast<int>(m_folderButtons.size());
    if (id == IDC_BROWSE)
        return folderCount ? m_folderButtons.back() : nullptr;
    if (id >= IDC_FOLDER_FIRST && id < IDC_FOLDER_FIRST + folderCount - 1)
        return m_folderButtons[static_cast<size_t>(id - IDC_FOLDER_FIRST)];
    if (id >= IDC_KIND_ALL && id < IDC_KIND_ALL + static_cast<int>(m_alarmItems.size()))
        return m_alarmItems[static_cast<size_t>(id - IDC_KIND_ALL)].check;
    if (id == IDC_ALL_HOURS && !m_hourButtons.empty())
        return m_hourButtons[0];
    if (id >= IDC_HOUR_FIRST && id <= IDC_HOUR_LAST &&
        static_cast<int>(m_hourButtons.size()) > id - IDC_HOUR_FIRST + 1)
        return m_hourButtons[static_cast<size_t>(id - IDC_HOUR_FIRST + 1)];
    switch (id) {
        case IDC_QUERY:
            return m_queryButton;
        case IDC_CHOOSER:
            return m_chooserButton;
        case IDC_BTN_LIST_PAGE:
            return m_pageListButton;
        case IDC_BTN_PREVIEW_PAGE:
            return m_pagePreviewButton;
        case IDC_STATIC_FOLDER:
            return m_folderLabel;
        case IDC_STATIC_ALARM:
            return m_alarmLabel;
        case IDC_STATIC_TIME:
            return m_timeLabel;
        default:
            return nullptr;
    }
}

// Nothing is placed before Initialize or while the strip has no size. The folder row never wraps;
// the hour row wraps to the width.
void CDlgFileType::RefreshLayout(const std::vector<QString>&) {
    const int right = width();
    const int bottom = height();
    if (!m_initialized || right <= 0 || bottom <= 0)
        return;
    m_folderLabel->setGeometry(10, 10, 80, kRowHeight);
    int x = kFirstX;
    for (CCxTressloButton* button : m_folderButtons) {
        button->move(x, 10);
        x += button->width() + 4;
    }

    m_timeLabel->setGeometry(10, 36, 80, kRowHeight);
    int rowTop = 36;
    x = kFirstX;
    for (CButtonSTEX* button : m_hourButtons) {
        // Example: width 400 fits seven hour buttons per row (x from 94 in steps of 44 up to 358),
        // so the thirteen buttons take two rows and lastBottom becomes 84.
        if (x + kHourWidth >= right && x > kFirstX) {
            rowTop += kRowHeight + 4;
            x = kFirstX;
        }
        button->setGeometry(x, rowTop, kHourWidth, kRowHeight);
        x += kHourWidth + 4;
    }
    int lastBottom = rowTop + kRowHeight;

    rowTop = lastBottom + 4;
    m_alarmLabel->setGeometry(10, rowTop, 80, kRowHeight);
    if (!m_alarmItems.empty()) {
        x = kFirstX;
        for (AlarmKindItem& item : m_alarmItems) {
            if (x + item.width + 120 >= right && x > kFirstX && rowTop < 58) {
                rowTop += kRowHeight + 4;
                x = kFirstX;
            }
            if (item.check)
                item.check->setGeometry(x, rowTop, item.width, kRowHeight);
            x += item.width + 4;
        }
        // The chooser sits right after the last check box on the kind row.
        if (m_chooserButton)
            m_chooserButton->setGeometry(x, rowTop, kChooserWidth, kRowHeight);
        lastBottom = rowTop + kRowHeight;
    }

    m_pageListButton->setGeometry(right - 90, bottom - 64, 70, kRowHeight);
    m_pagePreviewButton->setGeometry(right - 164, bottom - 64, 70, kRowHeight);
    if (m_queryButton)
        m_queryButton->setGeometry(right - 100, 20, 80, 38);

    // The rows need the strip's fixed height, more when narrow rows wrapped. The panel lays
    // the strip out again whenever that changes, also when it shrinks: a strip first laid out
    // narrow (before the window had its size) would keep the height of its wrapped rows.
    const int required = std::max(62, lastBottom + 4);
    const bool changed = required != m_requiredHeight;
    m_requiredHeight = required;
    if (bottom < m_requiredHeight - 1 || changed)
        emit layoutRequest();
    else
        update();
}

void CDlgFileType::resizeEvent(QResizeEvent*) {
    RefreshLayout();
}

// A rounded outline with radius 8 plus corner marks on all four corners.
void CDlgFileType::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    DrawRoundRect(painter, 0, 0, width(), height(), 8, 8, ColorRefToQColor(kOutlineColour));
    DrawCornerMarks(painter, 0, 0, width(), height(), ColorRefToQColor(kCornerColour), true, true,
                    true, true);
}
