/*
 * Reads the picture list line by line, skipping blank lines and lines starting with '#', and
 * switches between the theme and compiled sections at each header. ParseLine turns every other
 * line into one ThemeEntry: it splits the six '|' fields and hands the format field and each '+'
 * layer to SplitBraces and ParseLayer. Names go into `seen`, with compiled ones under an "@"
 * prefix, to catch a name listed twice in the same section. A second pass checks each active-of
 * partner once all lines are read. The first error stops reading and returns false with
 * "path:line: message".
 */
#include "ThemeManifest.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

namespace {

// "text{k=v;k=v}" into the text and its values.
bool SplitBraces(const QString& text, QString* head, QMap<QString, QString>* values,
                 QString* error) {
    const QString field = text.trimmed();
    const int open = field.indexOf(QLatin1Char('{'));
    if (open < 0) {
        *head = field.trimmed();
        return true;
    }
    // The braces must end the field, so a field with no '}' or with text after it fails here.
    if (!field.endsWith(QLatin1Char('}'))) {
        *error = QStringLiteral("unclosed '{' in \"%1\"").arg(field);
        return false;
    }
    *head = field.left(open).trimmed();
    // Drops the '{' and the final '}'. For "a{k=v}" (size 6, open 1) it takes 3 characters from
    // index 2, which gives "k=v".
    const QString inner = field.mid(open + 1, field.size() - open - 2);
    // Empty pairs, as in "k=v;;", are skipped, and a repeated key keeps its last value in the
    // caller's map.
    for (const QString& pair : inner.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = pair.indexOf(QLatin1Char('='));
        // eq is 0 for an empty key ("=5") and -1 when there is no '='; both fail.
        if (eq <= 0) {
            *error = QStringLiteral("\"%1\" is no key=value").arg(pair);
            return false;
        }
        values->insert(pair.left(eq).trimmed(), pair.mid(eq + 1).trimmed());
    }
    return true;
}

bool ParseLayer(const QString& text, ThemeLayer* layer, QString* error) {
    QString head;
    if (!SplitBraces(text, &head, &layer->vars, error))
        return false;
    // A placement follows the first '@': "ring.svg@2,2,12,12" draws the file into a 12×12 area at
    // x 2, y 2. Without one, place stays an empty rectangle, which the generator treats as the
    // whole picture.
    const int at = head.indexOf(QLatin1Char('@'));
    layer->svg = at < 0 ? head : head.left(at);
    if (!layer->svg.endsWith(QLatin1String(".svg"))) {
        *error = QStringLiteral("layer \"%1\" names no .svg file").arg(head);
        return false;
    }
    if (at >= 0) {
        const QStringList n = head.mid(at + 1).split(QLatin1Char(','));
        // Exactly four numbers are needed. The position may be zero or negative, but the width and
        // height must be positive.
        bool ok = n.size() == 4;
        double v[4] = {};
        for (int i = 0; ok && i < 4; ++i)
            v[i] = n[i].toDouble(&ok);
        if (!ok || v[2] <= 0 || v[3] <= 0) {
            *error = QStringLiteral("bad placement in \"%1\"").arg(head);
            return false;
        }
        layer->place = QRectF(v[0], v[1], v[2], v[3]);
    }
    return true;
}

bool ParseLine(const QString& line, ThemeEntry* e, QString* error) {
    // '|' separates the fields, so no field may contain one, and that includes the reason.
    const QStringList f = line.split(QLatin1Char('|'));
    if (f.size() != 6) {
        *error = QStringLiteral("%1 fields where 6 are needed").arg(f.size());
        return false;
    }
    e->name = f[0].trimmed();
    // These checks keep names below the output folder: no leading '/', no "..", and no backslash.
    if (e->name.isEmpty() || e->name.startsWith(QLatin1Char('/')) ||
        e->name.contains(QLatin1String("..")) || e->name.contains(QLatin1Char('\\'))) {
        *error = QStringLiteral("bad name \"%1\"").arg(e->name);
        return false;
    }
    if (!SplitBraces(f[1], &e->format, &e->options, error))
        return false;
    static const QStringList kFormats = {QStringLiteral("jpeg"), QStringLiteral("png"),
                                         QStringLiteral("bmp"), QStringLiteral("gif")};
    if (!kFormats.contains(e->format)) {
        *error = QStringLiteral("unknown format \"%1\"").arg(e->format);
        return false;
    }
    // The size must be digits with a lowercase 'x'. A number too large for int reads as 0 and then
    // fails the positive check.
    static const QRegularExpression kSize(QStringLiteral("^\\s*(\\d+)x(\\d+)\\s*$"));
    const QRegularExpressionMatch m = kSize.match(f[2]);
    if (!m.hasMatch() || m.captured(1).toInt() <= 0 || m.captured(2).toInt() <= 0) {
        *error = QStringLiteral("bad size \"%1\"").arg(f[2].trimmed());
        return false;
    }
    e->size = QSize(m.captured(1).toInt(), m.captured(2).toInt());
    e->activeOf = f[3].trimmed();
    if (e->activeOf == QLatin1String("-"))
        e->activeOf.clear();
    // An empty layers field splits into one empty layer, which fails the .svg check, so every
    // picture needs at least one layer. A '+' can't appear inside a layer's text.
    for (const QString& l : f[4].split(QLatin1Char('+'))) {
        ThemeLayer layer;
        if (!ParseLayer(l.trimmed(), &layer, error))
            return false;
        e->layers.append(layer);
    }
    e->reason = f[5].trimmed();
    if (e->reason.isEmpty()) {
        *error = QStringLiteral("no reason given");
        return false;
    }
    return true;
}

}  // namespace

bool ReadThemeManifest(const QString& path, QList<ThemeEntry>* entries, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    bool compiled = false;
    bool inSection = false;
    int number = 0;
    QMap<QString, int> seen;
    // number counts every line of the file, blank and comment lines included, so each message
    // points at the file's own line.
    while (!file.atEnd()) {
        ++number;
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line == QLatin1String("[theme]") || line == QLatin1String("[compiled]")) {
            compiled = line == QLatin1String("[compiled]");
            inSection = true;
            continue;
        }
        ThemeEntry e;
        QString why;
        // A section header must come first. Duplicates are looked for only after the line parses;
        // when the parse fails, why already holds ParseLine's message.
        if (!inSection)
            why = QStringLiteral("picture before [theme] or [compiled]");
        else if (ParseLine(line, &e, &why) && seen.contains((compiled ? "@" : "") + e.name))
            why = QStringLiteral("\"%1\" is listed twice").arg(e.name);
        if (!why.isEmpty()) {
            *error = QStringLiteral("%1:%2: %3").arg(path).arg(number).arg(why);
            return false;
        }
        e.compiled = compiled;
        e.line = number;
        // Compiled names get an "@" prefix, so the same name may appear once in each section.
        seen.insert((compiled ? "@" : "") + e.name, number);
        entries->append(e);
    }
    // An active picture names a normal partner of the same list.
    for (const ThemeEntry& e : *entries) {
        // This runs after all lines are read, so a partner may come later in the file, but it must
        // be in the same section.
        if (!e.activeOf.isEmpty() && !seen.contains((e.compiled ? "@" : "") + e.activeOf)) {
            *error = QStringLiteral("%1:%2: partner \"%3\" is not listed")
                         .arg(path)
                         .arg(e.line)
                         .arg(e.activeOf);
            return false;
        }
    }
    return true;
}
