#pragma once

// CDlgLoading: the busy window the main window shows during long work: the turning
// "loading.gif" of the theme root and the text "Loading...", on a light grey rounded panel.
// A modeless, frameless window over its owner that never takes the focus, so the keys stay
// with the main window (Escape there cancels the work). Enter, Escape and F1 do nothing in it.
//
// During a search the owner may add the count of recordings found so far (SetFoundCount).

#include <QDialog>
#include <QString>

#include "SearchViews.h"

class QLabel;
class QMovie;

class CDlgLoading : public QDialog, public IBusyIndicator {
    Q_OBJECT
public:
    enum { IDC_STATIC_TEXT = 1185, IDC_PICTURE = 1184 };

    explicit CDlgLoading(QWidget* owner = nullptr);
    ~CDlgLoading() override;

    // Starts the animation when it is not running and shows the window over its owner.
    void ShowLoading() override;
    // Stops the animation, centres the window on its owner and hides it.
    void HideLoading() override;
    bool IsShown() const override { return isVisible(); }

    // The count of recordings found so far, shown after the text; a negative count shows the
    // text alone.
    void SetFoundCount(int count) override;

    const QString& GetText() const { return m_text; }
    QString ShownText() const;
    // The animation, or null when "loading.gif" did not load.
    QMovie* Movie() const { return m_movie; }

public slots:
    void accept() override {}
    void reject() override {}

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void CentreOnOwner();

    QLabel* m_staticText;
    QLabel* m_picture;
    QMovie* m_movie = nullptr;
    QString m_text;
};
