/*
 * Builds a popup's rich text in which every picture is pointed at one transparent in-memory image
 * and every resource load is refused, counting each replaced picture and each refused load in
 * m_refused.
 */
#include "PopupDocument.h"

#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <utility>
#include <vector>

const char* const CPopupDocument::kStyleSheet = ".b { font-weight: bold }";

namespace {
const QUrl kBlankImage(QStringLiteral("cartolo:blank"));
}

CPopupDocument::CPopupDocument(const QString& html, QObject* parent) : QTextDocument(parent) {
    setDefaultStyleSheet(QLatin1String(kStyleSheet));
    setDocumentMargin(0);
    setHtml(html);
    // Qt's image drawing reads a picture's file itself when the document gives it none:
    // every picture becomes an empty one of the document's own, keeping its size.
    QImage blank(1, 1, QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::transparent);
    addResource(ImageResource, kBlankImage, blank);
    // Positions and lengths are gathered first and changed afterwards, because setting a format
    // while walking the fragments can split or merge the very fragments being walked.
    std::vector<std::pair<int, int>> pictures;
    for (QTextBlock block = begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isImageFormat())
                pictures.emplace_back(fragment.position(), fragment.length());
        }
    }
    for (const auto& [position, length] : pictures) {
        QTextCursor cursor(this);
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        QTextImageFormat format = cursor.charFormat().toImageFormat();
        if (!format.isValid())
            continue;
        format.setName(kBlankImage.toString());
        cursor.setCharFormat(format);
        // Each replaced picture counts as refused, alongside the loads turned away by
        // loadResource.
        ++m_refused;
    }
}

// The document calls this for any resource it does not hold, such as a style sheet the text names;
// the empty value gives it nothing to use.
QVariant CPopupDocument::loadResource(int, const QUrl&) {
    ++m_refused;
    return {};
}
