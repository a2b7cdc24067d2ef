/*
 * Builds the configuration dialog's controls once in the constructor; each is made by Make and
 * kept in m_controls under its numeric id. OnInitDialog then fills captions and values from
 * CSetting, and accept writes them back. Controls are found by id and cast with qobject_cast, so
 * an unknown id or a different type gives null. accept first validates the eight overlay offsets
 * and returns at the first bad one, leaving the dialog open and the settings untouched. A changed
 * language or map type then shows a restart notice, requests a restart and queues a close of the
 * main window.
 */
#include "ConfigDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <algorithm>

#include "AppMessageBox.h"
#include "CxTextButton.h"
#include "DlgFileRelation.h"
#include "DrawHelpers.h"
#include "Language.h"
#include "PlayRateText.h"
#include "Setting.h"
#include "VideoWindowCount.h"

namespace {

// Offsets of the overlay texts: input/output alarm and ACC are checked against the picture
// of a D1 recording; driver and plate are not checked.
constexpr int kMaxLeft = 720;
// These limits apply only to rows 0 and 1 of kOsdRows; accept passes -1 as the limit for the other
// two rows.
constexpr int kMaxTop = 576;
// The fast-play threshold: rate codes 0 to 6.
constexpr int kMaxMinPlayRate = 6;
// More map types than anyone configures; a damaged count must not fill the combo for ever.
constexpr int kMaxMapTypes = 256;

// Texts of this build (the language file's block for the configuration dialog).
constexpr int kTextMulti = 92502;
constexpr int kTextNotANumber = 92503;

QString Text(int number) {
    return CLanguage::Instance()->GetString(number);
}

// A language text with its "%d" replaced by the number; the rest stands as it is (a translated
// text is never used as a format).
QString TextWithNumber(int number, int value) {
    // Every "%d" is replaced. For example, a text "at most %d" with 720 becomes "at most 720".
    QString text = Text(number);
    text.replace(QStringLiteral("%d"), QString::number(value));
    return text;
}

}  // namespace

CConfigDlg::CConfigDlg(IVideoWindowCount* videoView, QWidget* mainWindow, QWidget* parent)
    : CDlgPopupBase(parent), m_videoView(videoView), m_mainWindow(mainWindow) {
    BuildControls();
}

CConfigDlg::~CConfigDlg() = default;

template <typename T>
T* CConfigDlg::Make(int id) {
    // The control is parented to the dialog, which owns it. It is named "ctl" plus its id and
    // registered under the id; making a second control with the same id replaces the map entry.
    T* control = new T(this);
    control->setObjectName(QStringLiteral("ctl%1").arg(id));
    m_controls[id] = control;
    return control;
}

// Gives null for an id that was never made. Check, Combo and Edit below also give null when the
// control has another type.
QWidget* CConfigDlg::Control(int id) const {
    const auto it = m_controls.find(id);
    return it == m_controls.end() ? nullptr : it->second;
}

QCheckBox* CConfigDlg::Check(int id) const {
    return qobject_cast<QCheckBox*>(Control(id));
}

QComboBox* CConfigDlg::Combo(int id) const {
    return qobject_cast<QComboBox*>(Control(id));
}

QLineEdit* CConfigDlg::Edit(int id) const {
    return qobject_cast<QLineEdit*>(Control(id));
}

namespace {

// Each overlay item: its check box, offset edits, position combo and their labels.
struct OsdRow {
    // Index i of this table is the settings' OSD item i, and OnInitDialog and accept both use it
    // that way with GetOsdItem(i).
    int check, left, top, position;
    int positionLabel, leftLabel, topLabel, leftUnit, topUnit;
};
constexpr OsdRow kOsdRows[4] = {
    {1025, 1041, 1042, 1108, 1107, 1045, 1044, 1046, 1047},
    {1027, 1043, 1050, 1110, 1109, 1054, 1051, 1052, 1053},
    {1028, 1055, 1056, 1111, 1112, 1060, 1057, 1058, 1059},
    {1029, 1061, 1062, 1115, 1116, 1066, 1063, 1064, 1065},
};

}  // namespace

void CConfigDlg::BuildControls() {
    auto group = [this](int id) {
        QGroupBox* box = Make<QGroupBox>(id);
        return box;
    };
    auto label = [this](int id) { return Make<QLabel>(id); };
    // The pattern accepts an empty text, which toInt then rejects, so an empty offset gets the
    // not-a-number message in ReadOffset.
    auto offsetEdit = [this](int id) {
        QLineEdit* edit = Make<QLineEdit>(id);
        // Whole numbers only; a sign is taken so that a negative offset is refused by the
        // range check with its message, not silently.
        edit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("-?[0-9]{0,6}")), edit));
        edit->setFixedWidth(56);
        return edit;
    };

    auto* columns = new QHBoxLayout;
    columns->setSpacing(10);

    // Left column: the overlay texts, then playback and display.
    auto* left = new QVBoxLayout;
    QGroupBox* video = group(IDC_STATIC_VIDEO);
    auto* videoGrid = new QGridLayout(video);
    videoGrid->setHorizontalSpacing(6);
    videoGrid->addWidget(Make<QCheckBox>(IDC_CHECK_WATERMARK), 0, 0, 1, 8);
    // Each overlay item takes two grid rows: the check box and position combo on the first, the
    // two offsets with their labels and units on the second. The four items fill rows 1 to 8.
    int row = 1;
    for (const OsdRow& r : kOsdRows) {
        videoGrid->addWidget(Make<QCheckBox>(r.check), row, 0, 1, 5);
        QLabel* positionLabel = label(r.positionLabel);
        positionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        videoGrid->addWidget(positionLabel, row, 5);
        videoGrid->addWidget(Make<QComboBox>(r.position), row, 6, 1, 2);
        ++row;
        videoGrid->addWidget(label(r.leftLabel), row, 1);
        videoGrid->addWidget(offsetEdit(r.left), row, 2);
        videoGrid->addWidget(label(r.leftUnit), row, 3);
        QLabel* topLabel = label(r.topLabel);
        topLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        videoGrid->addWidget(topLabel, row, 4, 1, 2);
        videoGrid->addWidget(offsetEdit(r.top), row, 6);
        videoGrid->addWidget(label(r.topUnit), row, 7);
        ++row;
    }
    // The minimum width of column 0 indents each offset line under its check box.
    videoGrid->setColumnMinimumWidth(0, 14);
    left->addWidget(video);

    QGroupBox* playback = group(IDC_STATIC_PLAYBACK);
    auto* playbackGrid = new QGridLayout(playback);
    playbackGrid->addWidget(Make<QCheckBox>(IDC_CHECK_LOOP), 0, 0, 1, 2);
    playbackGrid->addWidget(label(IDC_STATIC_MINPLAYRATE), 1, 0);
    playbackGrid->addWidget(Make<QComboBox>(IDC_COMBO_MINPLAYRATE), 1, 1);
    playbackGrid->setColumnStretch(2, 1);
    left->addWidget(playback);

    QGroupBox* display = group(IDC_STATIC_DISPLAY);
    auto* displayBox = new QVBoxLayout(display);
    displayBox->addWidget(Make<QCheckBox>(IDC_CHECK_HIDE_MAP));
    displayBox->addWidget(Make<QCheckBox>(IDC_CHECK_HIDE_STATUS));
    displayBox->addWidget(Make<QCheckBox>(IDC_CHECK_SHOW_BAR));
    displayBox->addWidget(Make<QCheckBox>(IDC_CHECK_MULTI));
    left->addWidget(display);
    left->addStretch(1);

    // Right column: map, language, windows, passwords, association.
    auto* right = new QVBoxLayout;
    QGroupBox* map = group(IDC_STATIC_MAP);
    auto* mapBox = new QVBoxLayout(map);
    mapBox->addWidget(Make<QComboBox>(IDC_COMBO_MAPTYPE));
    mapBox->addWidget(Make<QCheckBox>(IDC_CHECK_FIXGPS));
    mapBox->addWidget(Make<QCheckBox>(IDC_CHECK_TRACKGPS));
    right->addWidget(map);
    // Wraps one control in a group box of its own and adds it to the right column.
    auto single = [&](int groupId, QWidget* content) {
        QGroupBox* box = group(groupId);
        auto* layout = new QVBoxLayout(box);
        layout->addWidget(content);
        right->addWidget(box);
    };
    single(IDC_STATIC_LANGUAGE, Make<QComboBox>(IDC_COMBO_LANGUAGE));
    single(IDC_STATIC_WINDOWS, Make<QComboBox>(IDC_COMBO_WNDNUM));
    auto textButton = [this](int id) {
        CCxTextButton* button = Make<CCxTextButton>(id);
        button->SetImages(QString(), QString());
        return button;
    };
    single(IDC_STATIC_PASSWORDS, textButton(IDC_BTN_CLEAR_PASSWORDS));
    single(IDC_STATIC_ASSOCIATION, textButton(IDC_BTN_ASSOCIATION));
    right->addStretch(1);

    columns->addLayout(left);
    columns->addLayout(right);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    CCxTextButton* ok = textButton(IDOK);
    CCxTextButton* cancel = textButton(IDCANCEL);
    ok->setDefault(true);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* outer = new QVBoxLayout(this);
    // The top margin leaves room for the title area of GetTitleHeight. SetFixedSize makes the
    // dialog take the size its layout asks for.
    outer->setContentsMargins(12, GetTitleHeight() + 8, 12, 12);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addLayout(columns);
    outer->addLayout(buttons);

    connect(ok, &QAbstractButton::clicked, this, &CConfigDlg::accept);
    connect(cancel, &QAbstractButton::clicked, this, &CConfigDlg::reject);
    // The static_cast relies on these two ids having been made by textButton.
    connect(static_cast<QAbstractButton*>(Control(IDC_BTN_CLEAR_PASSWORDS)),
            &QAbstractButton::clicked, this, &CConfigDlg::OnClearPasswords);
    connect(static_cast<QAbstractButton*>(Control(IDC_BTN_ASSOCIATION)), &QAbstractButton::clicked,
            this, &CConfigDlg::OnFileAssociation);
}

bool CConfigDlg::OnInitDialog() {
    CSetting* setting = CSetting::Instance();
    SetTitleText(Text(10602));

    // Maps each control id to the language number of its caption. The association group and its
    // button share 10632.
    static const std::pair<int, int> kCaptions[] = {
        {IDC_CHECK_FIXGPS, 10607},
        {IDC_CHECK_TRACKGPS, 10608},
        {IDC_STATIC_MAP, 10604},
        {IDC_STATIC_LANGUAGE, 10613},
        {IDC_STATIC_WINDOWS, 10612},
        {IDC_STATIC_MINPLAYRATE, 10642},
        {IDC_CHECK_HIDE_MAP, 10662},
        {IDC_CHECK_HIDE_STATUS, 10663},
        {IDC_CHECK_SHOW_BAR, 10664},
        {IDC_CHECK_LOOP, 10665},
        {IDC_STATIC_VIDEO, 10616},
        {IDC_CHECK_WATERMARK, 10617},
        {IDC_CHECK_IOALARM, 10626},
        {IDC_CHECK_ACC, 10640},
        {IDC_CHECK_DRIVER, 10641},
        {IDC_CHECK_LICENSENUM, 10649},
        {IDC_STATIC_PLAYBACK, 10666},
        {IDC_STATIC_DISPLAY, 10667},
        {IDC_STATIC_ASSOCIATION, 10632},
        {IDC_BTN_ASSOCIATION, 10632},
        {IDC_BTN_CLEAR_PASSWORDS, 10635},
        {IDC_STATIC_PASSWORDS, 10636},
        {IDC_CHECK_MULTI, kTextMulti},
        {IDOK, 10001},
        {IDCANCEL, 10003},
    };
    auto setCaption = [](QWidget* control, const QString& text) {
        // CCxTextButton is tried first because it also passes as a QAbstractButton (it is
        // connected through QAbstractButton::clicked), and it takes its text through SetText. A
        // null control matches no branch.
        if (auto* button = qobject_cast<CCxTextButton*>(control))
            button->SetText(text);
        else if (auto* box = qobject_cast<QAbstractButton*>(control))
            box->setText(text);
        else if (auto* groupBox = qobject_cast<QGroupBox*>(control))
            groupBox->setTitle(text);
        else if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
    };
    for (const auto& [id, number] : kCaptions)
        setCaption(Control(id), Text(number));
    // The skin's button picture is stretched: the two text buttons take their text's width.
    for (int id : {IDC_BTN_CLEAR_PASSWORDS, IDC_BTN_ASSOCIATION}) {
        QWidget* button = Control(id);
        // The button keeps its current width unless the text plus 24 pixels of padding needs more.
        const int textWidth =
            button->fontMetrics().horizontalAdvance(static_cast<CCxTextButton*>(button)->GetText());
        button->setFixedWidth(std::max(button->width(), textWidth + 24));
    }
    for (const OsdRow& r : kOsdRows) {
        setCaption(Control(r.positionLabel), Text(10037));
        setCaption(Control(r.leftLabel), Text(10624));
        setCaption(Control(r.topLabel), Text(10625));
        setCaption(Control(r.leftUnit), Text(10627));
        setCaption(Control(r.topUnit), Text(10627));
    }

    // Check boxes and offsets from the settings.
    Check(IDC_CHECK_FIXGPS)->setChecked(setting->IsFixGps() != 0);
    Check(IDC_CHECK_TRACKGPS)->setChecked(setting->IsTrackGps() != 0);
    Check(IDC_CHECK_WATERMARK)->setChecked(setting->IsWatermark() != 0);
    for (int i = 0; i < 4; ++i) {
        const CSetting::OsdItem& item = setting->GetOsdItem(i);
        const OsdRow& r = kOsdRows[i];
        Check(r.check)->setChecked(item.shown != 0);
        Edit(r.left)->setText(QString::number(item.left));
        Edit(r.top)->setText(QString::number(item.top));
        QComboBox* position = Combo(r.position);
        position->addItem(Text(10035));
        position->addItem(Text(10036));
        // A stored position other than 0 or 1 leaves the combo without a selection; accept then
        // keeps the stored value.
        position->setCurrentIndex(item.position >= 0 && item.position <= 1 ? item.position : -1);
    }
    // The two hide boxes show the inverse of the show settings, and accept inverts them back.
    Check(IDC_CHECK_HIDE_MAP)->setChecked(setting->IsShowMap() == 0);
    Check(IDC_CHECK_HIDE_STATUS)->setChecked(setting->IsShowCurve() == 0);
    Check(IDC_CHECK_SHOW_BAR)->setChecked(setting->IsShowBar() != 0);
    Check(IDC_CHECK_LOOP)->setChecked(setting->IsLoopPlay() != 0);
    Check(IDC_CHECK_MULTI)->setChecked(setting->IsMultiInstance() != 0);

    // Language: the position shown first is kept for the restart rule.
    QComboBox* language = Combo(IDC_COMBO_LANGUAGE);
    setting->FillLanguageCombo(language);
    // The first index is compared in accept, and it also chooses the language of the map type
    // captions.
    m_initialLanguage = language->currentIndex();

    QComboBox* windows = Combo(IDC_COMBO_WNDNUM);
    for (int number : {10609, 10610, 10611})
        windows->addItem(Text(number));
    const int wndNum = setting->GetWndNum();
    // A count of 1 to 3 selects index 0 to 2. The signal is connected only after this, so filling
    // the combo does not call OnWindowCountChanged.
    windows->setCurrentIndex(wndNum >= 1 && wndNum <= 3 ? wndNum - 1 : -1);
    connect(windows, &QComboBox::currentIndexChanged, this, &CConfigDlg::OnWindowCountChanged);

    // Map types, each with its value; the one in effect is selected.
    QComboBox* mapType = Combo(IDC_COMBO_MAPTYPE);
    // A negative count adds nothing, and any count above 256 is cut to 256.
    const int mapTypes = std::clamp(setting->GetMapTypeCount(), 0, kMaxMapTypes);
    for (int n = 0; n < mapTypes; ++n)
        ComboAddItemWithData(mapType, setting->GetMapTypeCaption(n, m_initialLanguage),
                             setting->GetMapTypeValue(n));
    // A stored type no entry offers leaves the combo without a selection.
    if (ComboSelectByItemData(mapType, setting->GetMapType(), true) < 0)
        mapType->setCurrentIndex(-1);

    Control(IDC_BTN_CLEAR_PASSWORDS)->setEnabled(setting->HasSavedPassword());

    // The fast-play threshold, labelled with the speeds the engine plays.
    QComboBox* minRate = Combo(IDC_COMBO_MINPLAYRATE);
    // The codes are added in order from 0, so the combo index equals the rate code, which accept
    // stores.
    for (int code = 0; code <= kMaxMinPlayRate; ++code)
        ComboAddItemWithData(minRate, PlayRateText(code), code);
    const int rate = setting->GetMinPlayRate();
    // A stored rate outside 0 to 6 shows code 0.
    minRate->setCurrentIndex(rate >= 0 && rate <= kMaxMinPlayRate ? rate : 0);
    return true;
}

void CConfigDlg::OnWindowCountChanged(int index) {
    // Without a video view, the count (index plus 1) is stored directly. With one, the view
    // applies it. Either way the change takes effect at once and is not undone by Cancel.
    if (!m_videoView) {
        if (index >= 0 && index <= 2)
            CSetting::Instance()->SetWndNum(index + 1);
        return;
    }
    switch (index) {
        case 0:
            m_videoView->SetOneWindow();
            break;
        case 1:
            m_videoView->SetFourWindows();
            break;
        case 2:
            m_videoView->SetNineWindows();
            break;
        default:
            break;
    }
}

void CConfigDlg::OnClearPasswords() {
    CSetting::Instance()->ClearSavedPasswords();
    Control(IDC_BTN_CLEAR_PASSWORDS)->setEnabled(false);
}

void CConfigDlg::OnFileAssociation() {
    // The association list is built from m_foundGroups.
    CDlgFileRelation list(m_foundGroups, this);
    list.exec();
}

bool CConfigDlg::ReadOffset(int id, int max, int messageNumber, int* value) {
    // A negative max means only that the text is a whole number is checked. For example, "800"
    // against 720 shows message 10628 with 720, "-5" fails the range, and "" fails toInt. On
    // failure the edit gets focus with its text selected, and *value is left unwritten.
    QLineEdit* edit = Edit(id);
    bool ok = false;
    const int number = edit->text().toInt(&ok);
    QString message;
    if (!ok)
        message = Text(kTextNotANumber);
    else if (max >= 0 && (number < 0 || number > max))
        message = TextWithNumber(messageNumber, max);
    if (!message.isEmpty()) {
        AfxMessageBox(message, MB_OK | MB_ICONWARNING, this);
        edit->setFocus();
        edit->selectAll();
        return false;
    }
    *value = number;
    return true;
}

void CConfigDlg::accept() {
    CSetting* setting = CSetting::Instance();

    // The offsets: alarm and ACC are checked in this order, driver and plate only read.
    int left[4] = {};
    int top[4] = {};
    for (int i = 0; i < 4; ++i) {
        const bool checked = i < 2;
        if (!ReadOffset(kOsdRows[i].left, checked ? kMaxLeft : -1, 10628, &left[i]) ||
            !ReadOffset(kOsdRows[i].top, checked ? kMaxTop : -1, 10629, &top[i]))
            return;
    }

    // The type is read before SetMapParam so that accept can tell whether it changed.
    const int typeBefore = setting->GetMapType();
    setting->SetWatermark(Check(IDC_CHECK_WATERMARK)->isChecked() ? 1 : 0);
    // The rows in the order of the settings' OSD items: alarm, ACC, driver, plate. The
    // setters are called by name (no table of member pointers, which the undefined-behaviour
    // checker of g++ 12 misreads as an index out of bounds).
    const auto store = [&](int i, bool (CSetting::*shown)(int),
                           bool (CSetting::*pos)(int, int, int)) {
        (setting->*shown)(Check(kOsdRows[i].check)->isChecked() ? 1 : 0);
        // A stored position no entry offers stays as it is.
        const int shownPosition = Combo(kOsdRows[i].position)->currentIndex();
        const int position = shownPosition >= 0 ? shownPosition : setting->GetOsdItem(i).position;
        (setting->*pos)(left[i], top[i], position);
    };
    store(CSetting::kOsdIoAlarm, &CSetting::SetIoAlarmOsd, &CSetting::SetIoAlarmOsdPos);
    store(CSetting::kOsdAcc, &CSetting::SetAccOsd, &CSetting::SetAccOsdPos);
    store(CSetting::kOsdDriver, &CSetting::SetDriverOsd, &CSetting::SetDriverOsdPos);
    store(CSetting::kOsdLicenseNum, &CSetting::SetLicenseNumOsd, &CSetting::SetLicenseNumOsdPos);
    setting->SetShowMap(Check(IDC_CHECK_HIDE_MAP)->isChecked() ? 0 : 1);
    setting->SetShowCurve(Check(IDC_CHECK_HIDE_STATUS)->isChecked() ? 0 : 1);
    setting->SetShowBar(Check(IDC_CHECK_SHOW_BAR)->isChecked() ? 1 : 0);
    setting->SetLoopPlay(Check(IDC_CHECK_LOOP)->isChecked() ? 1 : 0);
    // No selection (-1) is stored as code 0.
    setting->SetMinPlayRate(std::max(Combo(IDC_COMBO_MINPLAYRATE)->currentIndex(), 0));
    setting->SetMultiInstance(Check(IDC_CHECK_MULTI)->isChecked() ? 1 : 0);

    // A map type that no entry offers (a stored value MapType.ini lacks) stays as stored.
    QComboBox* mapType = Combo(IDC_COMBO_MAPTYPE);
    // The item data is the value given by GetMapTypeValue, not the index in the combo.
    const int type = mapType->currentIndex() >= 0 ? mapType->currentData().toInt() : typeBefore;
    setting->SetMapParam(type, Check(IDC_CHECK_TRACKGPS)->isChecked() ? 1 : 0,
                         Check(IDC_CHECK_FIXGPS)->isChecked() ? 1 : 0);

    const int language = Combo(IDC_COMBO_LANGUAGE)->currentIndex();
    // An index of -1 never counts as a change. The setting is stored one-based, so index 0 is
    // saved as 1.
    const bool languageChanged = language != m_initialLanguage && language >= 0;
    if (languageChanged || type != typeBefore) {
        if (languageChanged)
            setting->SetLanguageIndex(language + 1);
        AfxMessageBox(10606, MB_OK | MB_ICONINFORMATION, this);
        setting->SetRestartRequested(true);
        if (m_mainWindow)
            QMetaObject::invokeMethod(m_mainWindow.data(), &QWidget::close, Qt::QueuedConnection);
    }
    // done(IDOK) gives the dialog result 1, the same value as QDialog::Accepted.
    done(IDOK);
}
