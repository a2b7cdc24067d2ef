/*
 * Runs the conversion dialog. StartStop checks the checked rows and the span, then either queues
 * the rows to be copied one by one (ConvertNext, then ConvertBlock) or hands all of them to one
 * re-encoding ConvertBlock. Each block opens the engine, creates its output under a partial name,
 * registers a RunTag with a fresh run number and starts. OnMessage, on the dialog's thread,
 * follows the posted notifications: it shows progress, gives a whole file its final name, or
 * records it in m_notWhole. m_failed, m_stopped and m_runEnded together give the batch its
 * LastRunWhole answer.
 */
#include "DlgConvert.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QTreeWidget>
#include <algorithm>
#include <cstring>

#include "AppMessageBox.h"
#include "GpsExportJob.h"
#include "GpsExportPlan.h"
#include "LogWriter.h"
#include "Setting.h"

namespace {

const CDlgExportBase::Texts kTexts = {11004, 11055, 11091, 11090, 11059, 11060};
// The list column where ConvertBlock writes each opened channel's picture size as "W X H".
constexpr int kResolutionColumn = 1;

// Only the first "%s" is replaced. A text without one comes back unchanged.
QString WithPath(QString text, const QString& path) {
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, path);
    return text;
}

}  // namespace

// m_messages routes each posted message to OnMessage. The naming items carry the convertplan
// naming value that ConvertBlock reads back. The all-in-one box starts unchecked, so a run copies
// channel by channel by default. Each check change rebuilds the audio choice.
CDlgConvert::CDlgConvert(QWidget* parent, IConvertEngine* engine)
    : CDlgExportBase(kTexts, {{10004, 60}, {10023, 80}, {11087, 360}}, parent),
      m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }),
      m_convertor(engine) {
    // The naming choice beside the audio choice.
    const QRect combo = Combo()->geometry();
    AddLabel(IDC_STATIC_NAMING, 10106, QRect(320, combo.y(), 96, combo.height()));
    m_naming = new QComboBox(this);
    m_naming->setObjectName(QStringLiteral("ctrl%1").arg(IDC_COMBO_NAMING));
    m_naming->setGeometry(420, combo.y(), 184, combo.height());
    m_naming->addItem(Text(10104), convertplan::kNameAfterSource);
    m_naming->addItem(Text(10105), convertplan::kNameAfterPlate);
    m_naming->setCurrentIndex(0);
    AllInOneBox()->setChecked(false);
    connect(List(), &QTreeWidget::itemChanged, this, [this] { OnChecksChanged(); });
}

CDlgConvert::~CDlgConvert() {
    // The engine's thread ends before the tags its callback reads go.
    m_convertor.StopConvert();
    m_convertor.CloseConvert();
}

QString CDlgConvert::OutputFolder(bool create) const {
    return CSetting::Instance()->GetOutputPath(create);
}

void CDlgConvert::StoreOutputFolder(const QString& folder) {
    // The setting is written only when the folder changed. A refused write warns through Report,
    // which a silent batch run suppresses.
    if (folder != OutputFolder(false) && !CSetting::Instance()->SetOutputPath(folder))
        Report(92103, QString(), MB_ICONWARNING);
}

bool CDlgConvert::CanShowFile(const QString& path) const {
    return !path.isEmpty() && QFileInfo::exists(path);
}

void CDlgConvert::Report(int number, const QString& detail, unsigned sign) {
    // m_report 0 is the unattended batch: nothing is shown.
    if (!m_report)
        return;
    QString text = Text(number);
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    AfxMessageBox(text, MB_OK | sign, this);
}

void CDlgConvert::Fail(int number, const QString& detail) {
    m_failed = true;
    // Clearing the queue keeps a one-by-one run from starting its next row after a failure.
    m_queue.clear();
    // Files of this run that were cut before are named too, not left unsaid, and first: their
    // failure came first.
    if (m_report && !m_notWhole.empty())
        AfxMessageBox(NotWholeText(), MB_OK | MB_ICONWARNING, this);
    // Number 0 (a cancelled password) ends the run without a log line or a message.
    if (number) {
        KLOG(2, "conversion: %s %s", Text(number).toUtf8().constData(),
             detail.toUtf8().constData());
        Report(number, detail, MB_ICONWARNING);
    }
}

QString CDlgConvert::WhyText(int reason, int systemError) const {
    // errno's reason comes from strerror and is read in the local 8-bit encoding.
    return systemError ? QString::fromLocal8Bit(std::strerror(systemError)) : Text(reason);
}

void CDlgConvert::FileNotWhole(int reason, int systemError, const QString& detail) {
    m_failed = true;
    // LastOutput still holds the partial name here, so the list records the file under the name it
    // keeps on disk.
    m_notWhole.emplace_back(LastOutput(), WhyText(reason, systemError));
    SetLastOutput(LastOutput(), WithPath(Text(kTextIncompleteHolds), HeldText()));
    KLOG(2, "conversion: %s is not whole (%s%s%s); what was written is kept under that name",
         LastOutput().toUtf8().constData(), m_notWhole.back().second.toUtf8().constData(),
         detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
}

// How much of the span has been written. For a start at 60 s, an end at 120 s and m_doneMs 90500:
// from is 60000, span is 60000 and held is 30500, shown as "00:00:30 / 00:01:00" with the file's
// size. m_doneMs -1 (no progress yet) shows 0. The max keeps span at 0 or more, so the clamp's
// bounds stay in order.
QString CDlgConvert::HeldText() const {
    const int64_t from = static_cast<int64_t>(m_startSeconds) * 1000;
    const int64_t span = std::max<int64_t>(0, (int64_t(m_endSeconds) - m_startSeconds) * 1000);
    const int64_t held = m_doneMs < 0 ? 0 : std::clamp<int64_t>(m_doneMs - from, 0, span);
    const auto clock = [](int64_t ms) {
        const int64_t seconds = ms / 1000;
        return QString::asprintf("%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                                 static_cast<long long>(seconds / 60 % 60),
                                 static_cast<long long>(seconds % 60));
    };
    return QStringLiteral("%1 / %2, %3")
        .arg(clock(held), clock(span),
             QLocale::c().formattedDataSize(QFileInfo(LastOutput()).size()));
}

QString CDlgConvert::NotWholeText() const {
    if (m_notWhole.empty())
        return QString();
    QString text = Text(kTextFilesNotWhole);
    for (const auto& [path, why] : m_notWhole)
        text += QStringLiteral("\n%1: %2").arg(path, why);
    return text;
}

// The recording -----------------------------------------------------------------------------

void CDlgConvert::SetFileGroup(const FileGroupRecord& group, const TerminalInfo& terminal,
                               const char* pluginKey) {
    // The group is not replaced while a block converts, since the running block uses it. The key
    // is zeroed and copied to at most one byte less than its size, so it stays terminated; a null
    // key leaves it empty. m_updating keeps OnChecksChanged from rebuilding the audio choice while
    // ShowFileGroup fills the list.
    if (IsConverting())
        return;
    m_updating = true;
    m_terminal = terminal;
    std::memset(m_key, 0, sizeof m_key);
    if (pluginKey)
        std::strncpy(m_key, pluginKey, sizeof m_key - 1);
    ShowFileGroup(group);
    // Every list row, 0 to n-1.
    std::vector<int> rows(static_cast<size_t>(List()->topLevelItemCount()));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<int>(i);
    // A recording (again) starts with its first channel's sound.
    FillAudioCombo(rows, false);
    m_updating = false;
}

// The start must lie before the end of the recording, while the end may equal it. For a 3600 s
// recording, start 4000 becomes FileStart and end -1 becomes FileEnd.
void CDlgConvert::SetTimeSpan(int startSecond, int endSecond) {
    const int duration = FileStart().secsTo(FileEnd());
    const bool startInside = startSecond >= 0 && startSecond < duration;
    const bool endInside = endSecond >= 0 && endSecond <= duration;
    SetPickers(startInside ? FileStart().addSecs(startSecond) : FileStart(),
               endInside ? FileStart().addSecs(endSecond) : FileEnd());
}

// Each item shows the channel 1-based, while its data holds the 0-based channel. With keepChoice,
// that channel is searched among the new items, and index 0 is chosen when it is absent.
void CDlgConvert::FillAudioCombo(const std::vector<int>& rows, bool keepChoice) {
    const QVariant previous = keepChoice ? Combo()->currentData() : QVariant();
    Combo()->clear();
    for (int row : rows) {
        const int channel = m_group.channels[row];
        Combo()->addItem(QStringLiteral("%1 %2").arg(Text(10004)).arg(channel + 1), channel);
    }
    const int again = previous.isValid() ? Combo()->findData(previous) : -1;
    Combo()->setCurrentIndex(again >= 0 ? again : 0);
}

void CDlgConvert::OnChecksChanged() {
    if (!m_updating)
        FillAudioCombo(CheckedRows(), true);
}

// Converting -------------------------------------------------------------------------------

bool CDlgConvert::StartFromBatch(int report) {
    // A batch never interrupts a running conversion; StartStop would stop it instead.
    if (IsConverting())
        return false;
    StartStop(report);
    return true;
}

void CDlgConvert::OnStartStop() {
    // The operator's button: its run reports, whatever a batch run before it asked.
    StartStop(1);
}

void CDlgConvert::StopByOperator() {
    // The queue is cleared first, so no further block starts. m_stopped makes LastRunWhole false
    // even when the file was finished.
    m_queue.clear();
    m_stopped = true;
    const bool finished = StopConversion();
    // The file holds the span up to the stop: it keeps its partial name.
    SetLastOutput(LastOutput(), WithPath(Text(kTextStoppedHolds), HeldText()));
    KLOG(2, "conversion stopped: what was written is kept in %s (%s)",
         LastOutput().toUtf8().constData(), HeldText().toUtf8().constData());
    // The engine could not finish the stopped file, so it joins the not-whole list with the
    // system's reason when one was kept.
    if (!finished) {
        m_failed = true;
        m_notWhole.emplace_back(LastOutput(), WhyText(kTextNotFinished, m_outputError));
    }
    if (m_report && !m_notWhole.empty())
        AfxMessageBox(NotWholeText(), MB_OK | MB_ICONWARNING, this);
}

// The same button starts and stops. Every start attempt gets a new serial, even a refused one, so
// the batch can tell its entry's run from any earlier one.
void CDlgConvert::StartStop(int report) {
    if (IsConverting()) {
        StopByOperator();
        return;
    }
    m_report = report;
    ++m_runSerial;
    m_failed = false;
    m_stopped = false;
    m_runEnded = false;
    m_notWhole.clear();
    // A new run: the bar of the run before goes, also when this one is refused.
    Progress()->setValue(0);
    const std::vector<int> rows = CheckedRows();
    // CheckExport's result doubles as the text number handed to Fail. A missing channel puts the
    // focus on the list; any other refusal puts it on the start picker.
    const gpsexport::Check check = gpsexport::CheckExport(
        static_cast<int>(rows.size()), PickedStart(), PickedEnd(), FileStart(), FileEnd());
    if (check != gpsexport::kCheckOk) {
        Fail(check);
        if (check == gpsexport::kCheckNoChannel)
            List()->setFocus();
        else
            StartPicker()->setFocus();
        return;
    }
    m_allInOne = AllInOneBox()->isChecked();
    // One tiled file takes at most AVPLAY_MAX_CHANNELS channels.
    if (m_allInOne && rows.size() > static_cast<size_t>(AVPLAY_MAX_CHANNELS)) {
        Fail(kTextTooManyChannels);
        List()->setFocus();
        return;
    }
    if (!m_allInOne) {
        m_queue = rows;
        ConvertNext();
        return;
    }
    m_queue.clear();
    // audioIndex is the position of the chosen sound channel among the rows, 0 when it is absent.
    // For rows whose channels are 0, 2 and 3 with channel 2 chosen, it is 1.
    const int audioChannel = Combo()->currentData().isValid() ? Combo()->currentData().toInt() : -1;
    int audioIndex = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (m_group.channels[rows[i]] == audioChannel)
            audioIndex = static_cast<int>(i);
    }
    ConvertBlock(rows, true, audioIndex);
}

// Takes the front row off the queue; an empty queue ends the run. A block that fails to start has
// already cleared the queue through Fail.
void CDlgConvert::ConvertNext() {
    if (m_queue.empty()) {
        EndRun();
        return;
    }
    const int row = m_queue.front();
    m_queue.erase(m_queue.begin());
    ConvertBlock({row}, false, 0);
}

bool CDlgConvert::ConvertBlock(const std::vector<int>& rows, bool reencode, int audioIndex) {
    const int count = static_cast<int>(rows.size());
    // Each path is copied at its fixed size and forced to end with a zero.
    char paths[AV_MAX_GROUP_FILES][AVPLAY_PATH_SIZE] = {};
    int32_t channels[AV_MAX_GROUP_FILES] = {};
    for (int i = 0; i < count; ++i) {
        std::memcpy(paths[i], m_group.paths[rows[i]], AVPLAY_PATH_SIZE);
        paths[i][AVPLAY_PATH_SIZE - 1] = 0;
        channels[i] = m_group.channels[rows[i]];
    }
    int32_t widths[AV_MAX_GROUP_FILES] = {};
    int32_t heights[AV_MAX_GROUP_FILES] = {};
    // OpenConvert fills the picture sizes. A refusal asking for a password is the cancelled
    // password, and it ends the run silently.
    const int opened = m_convertor.OpenConvert(m_key, paths, channels, count, reencode ? 1 : 0,
                                               audioIndex, widths, heights);
    if (!m_convertor.IsOpen()) {
        Fail(opened == AVPLAY_NEED_PASSWORD ? 0 : 11081);
        return false;
    }
    // A size is written only where the engine reported both a width and a height.
    for (int i = 0; i < count; ++i) {
        if (widths[i] && heights[i])
            List()->topLevelItem(rows[i])->setText(
                kResolutionColumn, QStringLiteral("%1 X %2").arg(widths[i]).arg(heights[i]));
    }

    // Both bounds are counted in seconds from the recording's start. HeldText and the progress
    // percent read them too.
    m_startSeconds = gpsexport::RoundedSeconds(FileStart(), PickedStart());
    m_endSeconds = gpsexport::RoundedSeconds(FileStart(), PickedEnd());
    const QString source =
        convertplan::SourceName(List()->topLevelItem(rows[0])->text(PathColumn()), FileStart(),
                                PickedStart(), m_startSeconds);

    // Each block gets its own tag, kept in m_tags for the dialog's life, so the pointer the engine
    // holds stays valid. Raising m_run makes OnMessage drop any notification of an earlier block.
    m_tags.push_back(std::make_unique<RunTag>(RunTag{m_messages.Id(), ++m_run}));
    m_convertor.SetConvertCallBack(m_tags.back().get(), &CDlgConvert::OnConvertCallBack);

    const auto naming = static_cast<convertplan::Naming>(m_naming->currentData().toInt());
    // A file of one channel names it: the channels of one source file would share its name.
    const QString name = convertplan::OutputName(
        naming, source,
        convertplan::PlateText(m_terminal, CSetting::Instance()->GetRecorderCharset().constData()),
        QDateTime::currentDateTime(), channels[0], !reencode);
    // The folder is created when missing, and a slash is added so the name can be appended to it.
    QString folder = OutputFolder(true);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    // The re-encoded file is an AVI file too, named so.
    QString path;
    const convertplan::CreateResult made =
        convertplan::CreateOutputFile(folder, name, QStringLiteral(".avi"), &path);
    if (made != convertplan::kCreated) {
        // errno is read right after the failed create, before any other call can change it.
        const QString why =
            QStringLiteral("%1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        // Closes the engine opened above, since no block runs.
        StopConversion();
        if (made == convertplan::kPathTooLong)
            Fail(kTextPathTooLong);
        else
            Fail(kTextCannotCreate, why);
        return false;
    }
    // Written under its partial name, and given its own once whole.
    const QString writing = convertplan::PartialPath(path);
    // A negative setting is taken as 0. The span is passed in milliseconds.
    const int twoFrames = std::max(0, CSetting::Instance()->GetTwoFrameDiffTime());
    if (!m_convertor.StartConvert(m_startSeconds * 1000, m_endSeconds * 1000, writing, twoFrames)) {
        // Why, as the engine found it writing the file's start (a full disk, no right).
        const int error = m_convertor.OutputError();
        // Nothing is left to show, and the empty file just made is removed.
        SetLastOutput(QString());
        StopConversion();
        QFile::remove(writing);  // the empty file made for it
        Fail(11094, error ? QStringLiteral("%1: %2").arg(path, WhyText(0, error)) : path);
        return false;
    }
    // m_final is the name PutInPlace gives the file once whole, while the list shows the partial
    // name being written. m_doneMs -1 makes HeldText read 0 until the first progress arrives.
    m_final = path;
    SetLastOutput(writing);
    m_doneMs = -1;
    ShowBusy(true, {m_naming});
    Progress()->setValue(0);
    return true;
}

// The output error is read after the stop and before CloseConvert releases the engine. The naming
// choice goes to ShowBusy with the busy state, as ConvertBlock passed it.
bool CDlgConvert::StopConversion() {
    const bool finished = m_convertor.StopConvert();
    m_outputError = m_convertor.OutputError();
    ShowBusy(false, {m_naming});
    m_convertor.CloseConvert();
    return finished;
}

void CDlgConvert::StopJob() {
    // The base's close path ends a run just as the stop button does.
    StopByOperator();
}

void CDlgConvert::EndRun() {
    m_runEnded = true;
    // "Finished." goes through Report, so a silent batch run shows nothing. The not-whole list is
    // shown only when the run reports.
    if (m_notWhole.empty())
        Report(11082);
    else if (m_report)
        AfxMessageBox(NotWholeText(), MB_OK | MB_ICONWARNING, this);
}

// Runs on the engine's thread, so it touches no widget. It only posts the state, the block's run
// number and the value to the dialog's receiver.
void CDlgConvert::OnConvertCallBack(int32_t state, int32_t value, void* user) {
    const auto* tag = static_cast<const RunTag*>(user);
    PostMessageTo(tag->receiver, WM_CONVERT_NOTIFY, static_cast<uint32_t>(state),
                  CGpsExportJob::NotifyParam(tag->run, static_cast<uint32_t>(value)));
}

void CDlgConvert::OnMessage(CMessageEvent& message) {
    // Drops other messages, anything arriving after the engine closed, and notifications of
    // earlier blocks.
    if (message.Message() != WM_CONVERT_NOTIFY || !IsConverting() ||
        CGpsExportJob::NotifyRun(message.LParam()) != m_run)
        return;  // not this block's
    const auto value = static_cast<int32_t>(CGpsExportJob::NotifyValue(message.LParam()));
    switch (message.WParam()) {
        case 0:
            // The value is the engine's position in milliseconds from the recording's start.
            m_doneMs = value;
            Progress()->setValue(convertplan::ProgressPercent(value, m_startSeconds, m_endSeconds));
            return;
        case 1: {
            // The position is raised to at least the span's end, so a file that then fails still
            // reports the full span as held.
            m_doneMs = std::max<int64_t>(m_doneMs, static_cast<int64_t>(m_endSeconds) * 1000);
            QString why;
            if (!StopConversion()) {
                FileNotWhole(kTextNotFinished, m_outputError);
            } else if (!convertplan::PutInPlace(LastOutput(), m_final, &why)) {
                FileNotWhole(kTextNotFinished, 0, why);
            } else {
                Progress()->setValue(100);
                SetLastOutput(m_final);
            }
            break;
        }
        case 2:
            // The output refused a write, or the recording ended early: what was written
            // stays and plays, and the end of the run names the file and why.
            StopConversion();
            // The engine's value tells a recording that ended early from a refused write. Only the
            // refused write carries the system's reason.
            if (value == AVPLAY_CONVERT_SOURCE_ENDED)
                FileNotWhole(kTextSourceEnded);
            else
                FileNotWhole(kTextWriteRefused, m_outputError);
            break;
        default:
            // An unknown state changes nothing and does not advance the run.
            return;
    }
    // A failed file does not end a one-by-one run; the next row still converts. An all-in-one run
    // has one block only.
    if (!m_allInOne)
        ConvertNext();
    else
        EndRun();
}
