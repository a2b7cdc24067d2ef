#pragma once

#include <QTextDocument>

// The rich text of a vehicle's popup. It loads no resource of any kind: pictures, style
// sheets and the like named by the text are neither read from files nor fetched.
class CPopupDocument : public QTextDocument {
public:
    // ".b { font-weight: bold }" for the popup's captions.
    static const char* const kStyleSheet;

    explicit CPopupDocument(const QString& html, QObject* parent = nullptr);
    // Resources the text named and did not get (pictures, style sheets).
    int RefusedCount() const { return m_refused; }

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    int m_refused = 0;
};
