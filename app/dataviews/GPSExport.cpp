/*
 * Shows the GPS export dialog, whose work runs in CGpsExportJob. The chosen type, the checked
 * channels, the span and the output folder go into m_job.Start. Every reply of the job, whether
 * from Start, Stop or a message reaching m_messages, comes back as a Step that Apply shows. The
 * job is given the receiver's id at construction, which is why m_messages is built first.
 */
#include "GPSExport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QProgressBar>
#include <QTreeWidget>

#include "AppMessageBox.h"
#include "ExcelExport.h"
#include "Setting.h"

namespace {

const CDlgExportBase::Texts kTexts = {11005, 11008, 11006, 0, 11009, 11010};

// The export types in the combo's order; the workbook only when its layer is there.
struct TypeEntry {
    const char* text;
    CGpsExportJob::Type type;
};
constexpr TypeEntry kTypes[] = {
    {"TXT----GPS", CGpsExportJob::kTypeGpsText},
    {"TXT----SENSOR", CGpsExportJob::kTypeSensorText},
    {"KML----GPS", CGpsExportJob::kTypeKml},
    {"EXCEL----GPS,SENSOR", CGpsExportJob::kTypeWorkbook},
};

}  // namespace

CGPSExport::CGPSExport(QWidget* parent, GpsExportCalls calls)
    : CDlgExportBase(kTexts, {{10004, 60}, {11087, 450}}, parent),
      m_messages(this, [this](CMessageEvent& m) { OnMessage(m); }),
      m_job(m_messages.Id(), calls) {
    const bool workbook = IsExcelAvailable();
    for (const TypeEntry& entry : kTypes) {
        // The type is stored as item data, so the combo's index need not match the enum when the
        // workbook entry is left out.
        if (entry.type != CGpsExportJob::kTypeWorkbook || workbook)
            Combo()->addItem(QString::fromLatin1(entry.text), static_cast<int>(entry.type));
    }
    Combo()->setCurrentIndex(0);
    // The progress bar's label: this dialog has no mode label.
    if (QWidget* label = Control(IDC_STATIC_MODE)) {
        label->move(label->x(), Progress()->y() - 2);
        static_cast<QLabel*>(label)->setText(Text(11007));
    }
}

CGPSExport::~CGPSExport() = default;

QString CGPSExport::OutputFolder(bool create) const {
    return CSetting::Instance()->GetGpsDataPath(create);
}

void CGPSExport::StoreOutputFolder(const QString& folder) {
    if (!CSetting::Instance()->SetGpsDataPath(folder))
        Message(92103);
}

void CGPSExport::SetFileGroup(const FileGroupRecord& group, const char* pluginKey) {
    // A group the job refuses, as while it runs, leaves the dialog showing the previous one.
    if (!m_job.SetFileGroup(group, pluginKey))
        return;
    ShowFileGroup(group);
}

void CGPSExport::OnStartStop() {
    if (IsExporting()) {
        StopExport();
        return;
    }
    const auto type = static_cast<CGpsExportJob::Type>(Combo()->currentData().toInt());
    Apply(m_job.Start(CheckedRows(), AllInOneBox()->isChecked(), type, PickedStart(), PickedEnd(),
                      OutputFolder(true)));
}

void CGPSExport::StopExport() {
    Apply(m_job.Stop());
}

void CGPSExport::OnMessage(CMessageEvent& message) {
    Apply(m_job.OnNotify(message));
}

void CGPSExport::Apply(const CGpsExportJob::Step& step) {
    // A negative progress leaves the bar as it is.
    if (step.progress >= 0)
        Progress()->setValue(step.progress);
    // A kept output is shown with its note. A failure with no output clears the last output
    // instead.
    if (!step.outputPath.isEmpty())
        SetLastOutput(step.outputPath, step.note ? Text(step.note) : QString());
    else if (step.failure)
        SetLastOutput(QString());  // nothing of the failed export was kept
    // ShowBusy runs before any message box, so the controls already match the job's state while
    // the box is open.
    ShowBusy(IsExporting());
    if (step.text == CGpsExportJob::kTextNone)
        return;
    // Only the end of a whole export is news; everything else went wrong.
    const unsigned sign =
        step.text == CGpsExportJob::kTextFinished ? MB_ICONINFORMATION : MB_ICONWARNING;
    QString text = Text(step.text);
    if (!step.detail.isEmpty())
        text += QLatin1Char('\n') + step.detail;
    AfxMessageBox(text, MB_OK | sign, this);
    // The focus goes to the control whose input caused the warning: the channel list or the start
    // picker.
    if (step.text == CGpsExportJob::kTextNoChannel)
        List()->setFocus();
    else if (step.text == CGpsExportJob::kTextBadSpan)
        StartPicker()->setFocus();
}
