#include "SaveFileAsk.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QRegularExpression>
#include <algorithm>

#include "AppMessageBox.h"
#include "Language.h"

QString FilterSuffix(const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString WithConfirmedSuffix(QWidget* parent, const QString& path, const QString& suffix,
                            const QStringList& accepted, bool onlyWithoutExtension) {
    if (path.isEmpty() || suffix.isEmpty())
        return path;
    if (onlyWithoutExtension && !QFileInfo(path).suffix().isEmpty())
        return path;
    for (const QString& known : accepted + QStringList{suffix}) {
        if (!known.isEmpty() && path.endsWith(QLatin1Char('.') + known, Qt::CaseInsensitive))
            return path;
    }
    const QString full =
        (path.endsWith(QLatin1Char('.')) ? path : path + QLatin1Char('.')) + suffix;
    if (!QFileInfo::exists(full))
        return full;
    QString question = CLanguage::Instance()->GetString(93004);
    const qsizetype at = question.indexOf(QLatin1String("%s"));
    if (at >= 0)
        question.replace(at, 2, full);
    return AfxMessageBox(question, MB_OKCANCEL | MB_ICONWARNING, parent) == IDOK ? full : QString();
}

namespace {

// Qt's own save dialog, saving under the name in its name field. The dialog takes a file
// selected in its list before the typed name, and it leaves a file selected when the name was
// changed while the dialog was not the active window (after its replace question closed,
// without a window manager to give the activation back): Save would then ask about and replace
// that file. After a no, a file (not a folder, which Save opens) still selected under another
// name than the typed one is let go first, and the dialog is made active again.
class CSaveDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* list = findChild<QListView*>(QStringLiteral("listView"));
        QItemSelectionModel* selection = list ? list->selectionModel() : nullptr;
        if (m_answeredNo && name && selection && !name->text().trimmed().isEmpty()) {
            // A file selected because its name is the one typed stays: that is the name.
            const QString typed = name->text().trimmed();
            const QString withSuffix = typed + QLatin1Char('.') + defaultSuffix();
            const QModelIndexList rows = selection->selectedRows();
            const bool file = std::any_of(rows.begin(), rows.end(), [&](const QModelIndex& row) {
                const QFileInfo info(row.data(QFileSystemModel::FilePathRole).toString());
                return !info.isDir() && info.fileName() != typed && info.fileName() != withSuffix;
            });
            if (file)
                selection->clearSelection();
        }
        QFileDialog::accept();
        // Its replace question answered no, the dialog stays: it takes the keys again, into
        // its name field (without a window manager nothing else gives the activation back).
        if (isVisible() && name) {
            m_answeredNo = true;
            activateWindow();
            name->setFocus();
        }
    }

private:
    // The replace question was answered no: what the list still selects may be that file.
    bool m_answeredNo = false;
};

}  // namespace

QString AskSaveFileName(QWidget* parent, const SaveFileAsk& ask, QString* selected) {
    // Qt's own dialog: it adds the default extension before its replace question.
    CSaveDialog dialog(parent, ask.title, ask.folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!ask.filters.isEmpty())
        dialog.setNameFilters(ask.filters);
    const QString first = !ask.selectedFilter.isEmpty() ? ask.selectedFilter
                          : ask.filters.isEmpty()       ? QString()
                                                        : ask.filters.first();
    if (!first.isEmpty())
        dialog.selectNameFilter(first);
    dialog.setDefaultSuffix(FilterSuffix(first));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FilterSuffix(filter)); });
    if (!ask.proposedName.isEmpty())
        dialog.selectFile(ask.proposedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString filter = dialog.selectedNameFilter();
    if (selected)
        *selected = filter;
    QStringList accepted;
    for (const QString& each : ask.filters)
        accepted << FilterSuffix(each);
    return WithConfirmedSuffix(parent, dialog.selectedFiles().first(), FilterSuffix(filter),
                               accepted, ask.otherExtensionsStay);
}
