/*
 * Turns the text of an environment file into a hash of keys and values. load() reads the file and
 * hands its text to parse(), which goes line by line, drops what is not an assignment and leaves
 * the right-hand side to parseValue(). Malformed lines are skipped without a report, and nothing
 * is kept between calls.
 */
#include "platform/env/env_file.h"

#include "platform/log/debug_log.h"

#include <QFile>

namespace {

bool hasWhiteSpace(QStringView text)
{
    for (const QChar c : text) {
        if (c.isSpace()) {
            return true;
        }
    }
    return false;
}

// Scans left to right and consumes both characters of a known escape, so a doubled backslash
// followed by n gives a backslash and an n, not a line break.
QString unescapeDoubleQuoted(QStringView inner)
{
    QString out;
    out.reserve(inner.size());
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == QLatin1Char('\\') && i + 1 < inner.size()) {
            const QChar next = inner[i + 1];
            switch (next.unicode()) {
            case 'n':
                out += QLatin1Char('\n');
                ++i;
                continue;
            case 'r':
                out += QLatin1Char('\r');
                ++i;
                continue;
            case 't':
                out += QLatin1Char('\t');
                ++i;
                continue;
            case '"':
                out += QLatin1Char('"');
                ++i;
                continue;
            case '\\':
                out += QLatin1Char('\\');
                ++i;
                continue;
            default: break;
            }
        }
        // An unknown escape such as \q, or a backslash at the very end, is kept as written.
        out += c;
    }
    return out;
}

// Index of the quote closing the one at 0, or -1. In double quotes a backslash escapes.
qsizetype closingQuote(QStringView value)
{
    // The value must not be empty; parseValue() checks that first.
    const QChar quote = value[0];
    for (qsizetype i = 1; i < value.size(); ++i) {
        if (quote == QLatin1Char('"') && value[i] == QLatin1Char('\\')) {
            // Skips the escaped character, so in "a\"b" the quote at index 3 is passed over and
            // the one at 5 is returned.
            ++i;
            continue;
        }
        if (value[i] == quote) {
            return i;
        }
    }
    return -1;
}

QString parseValue(QStringView raw)
{
    const QStringView value = raw.trimmed();
    if (!value.isEmpty() && (value[0] == QLatin1Char('"') || value[0] == QLatin1Char('\''))) {
        const qsizetype end = closingQuote(value);
        // An empty pair of quotes has its end at 1 and gives an empty value.
        if (end > 0) {
            const QStringView inner = value.mid(1, end - 1);
            return value[0] == QLatin1Char('"') ? unescapeDoubleQuoted(inner) : inner.toString();
        }
    }
    // Also reached with an unclosed quote: "ab # c keeps its opening quote and becomes "ab.
    const qsizetype hash = value.indexOf(QLatin1Char('#'));
    return (hash >= 0 ? value.left(hash) : value).trimmed().toString();
}

} // namespace

QHash<QString, QString> EnvFile::parse(QStringView text)
{
    QHash<QString, QString> values;
    // A byte order mark left in place would become part of the first key.
    if (text.startsWith(QChar(0xFEFF))) {
        text = text.mid(1);
    }
    for (QStringView line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed(); // also drops the "\r" of CRLF files
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) {
            continue;
        }
        // The white space is required, so exportFOO=1 defines the key exportFOO.
        if (line.startsWith(QLatin1String("export")) && line.size() > 6 && line[6].isSpace()) {
            line = line.mid(7).trimmed();
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0) {
            continue;
        }
        const QStringView key = line.left(equals).trimmed();
        if (key.isEmpty() || hasWhiteSpace(key)) {
            continue;
        }
        values.insert(key.toString(), parseValue(line.mid(equals + 1)));
    }
    return values;
}

QHash<QString, QString> EnvFile::load(const QString &path)
{
    QFile file(path);
    if (!file.exists()) {
        logDebug(u"Env", QStringLiteral("No environment file at %1; no values loaded").arg(path));
        return {};
    }
    if (!file.open(QIODevice::ReadOnly)) {
        logDebug(u"Env", QStringLiteral("Environment file %1 could not be read; no values loaded").arg(path));
        return {};
    }
    const QHash<QString, QString> values = parse(QString::fromUtf8(file.readAll()));
    // A file with text but no valid assignment, such as one of comments only, is logged as empty
    // too.
    if (values.isEmpty()) {
        logDebug(u"Env", QStringLiteral("Environment file %1 is empty; no values loaded").arg(path));
    }
    return values;
}
