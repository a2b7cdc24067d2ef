#pragma once

// CDlgFileRelation: the file-association list of the configuration dialog. One row per
// extension, ticked while the desktop opens it with this program: ".mdv", ".mdvx", ".avi",
// ".264", ".grec", then the extension of each recording the last search found (its first
// channel's file name) that is not listed yet. OK makes every ticked row associated and takes
// out the unticked ones that were associated with this program; Cancel changes nothing.
// When an association cannot be written, a message names the extension, the list shows again
// what is associated, and the dialog stays open.

#include <QString>
#include <QStringList>
#include <vector>

#include "DlgPopupBase.h"
#include "ShellFunctions.h"

class CCxTextButton;
class QTableWidget;

class CDlgFileRelation : public CDlgPopupBase {
    Q_OBJECT
public:
    enum { IDOK = 1, IDCANCEL = 2, IDC_LIST_EXTENSIONS = 1188 };

    // `foundGroups` (may be null) must outlive the dialog.
    explicit CDlgFileRelation(const std::vector<FileGroupCopy>* foundGroups,
                              QWidget* parent = nullptr);
    ~CDlgFileRelation() override;

    // The extensions the list shows for these found recordings, in list order.
    static QStringList ListedExtensions(const std::vector<FileGroupCopy>* foundGroups);

    QTableWidget* List() const { return m_list; }
    // The extensions in list order.
    const QStringList& Extensions() const { return m_extensions; }
    bool IsChecked(int row) const;
    void SetChecked(int row, bool checked);

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    void ShowAssociations();

    const std::vector<FileGroupCopy>* m_foundGroups;
    QTableWidget* m_list;
    CCxTextButton* m_btnOK;
    CCxTextButton* m_btnCancel;
    QStringList m_extensions;
};

// The message shown when the association of `extension` could not be written (a language
// text naming it).
QString AssociationFailedText(const QString& extension);
