#pragma once

#include <QDialog>
#include <QIcon>

// The about box: the program's icon, "Diskwalk, Version 1.0" and OK.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // The program's icon: a disk platter, drawn.
    static QIcon ProgramIcon();
};
