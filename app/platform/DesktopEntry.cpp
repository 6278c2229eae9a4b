/*
 * Reads and rewrites the Exec line of a desktop entry's [Desktop Entry] group as plain text, line
 * by line. execValue builds an Exec value by quoting the program path first and then applying the
 * string escapes; program undoes the two steps in reverse order. withProgram puts that value into
 * an entry's text. write runs a template file through withProgram and saves the result with
 * QSaveFile, so the target ends up holding either its old text or the whole new one.
 */
#include "app/platform/DesktopEntry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

#include <algorithm>

namespace vantrel::app::DesktopEntry {

QString execValue(const QString& program)
{
    // Reserved characters of an Exec argument; an argument holding one is quoted.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // A path such as /opt/My App/run holds a space and is quoted; /usr/bin/run is written
    // unchanged.
    const bool needsQuotes = std::any_of(program.begin(), program.end(),
                                         [](QChar c) { return reserved.contains(c); });
    QString argument;
    if (needsQuotes) {
        argument += QLatin1Char('"');
        // Example: the path /a"b becomes "/a\"b" here, and the loop below then doubles that
        // backslash, giving "/a\\"b".
        for (const QChar c : program) {
            // Inside quotes ", `, $ and \ take a backslash.
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                argument += QLatin1Char('\\');
            argument += c;
        }
        argument += QLatin1Char('"');
    } else {
        argument = program;
    }
    // Then the escapes of every string value: a backslash is doubled, a line break written \n;
    // a percent sign would start a field code and is doubled.
    QString value;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\\'))
            value += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            value += QLatin1String("\\n");
        else if (c == QLatin1Char('%'))
            value += QLatin1String("%%");
        else
            value += c;
    }
    return value;
}

QString withProgram(const QString& entry, const QString& program)
{
    const QString exec = QLatin1String("Exec=") + execValue(program);
    QStringList result;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    bool wroteExec = false;
    // A main group without an Exec line gets one at its end, before the blank lines that part it
    // from what follows.
    const auto closeMainGroup = [&] {
        // Returns at once outside the main group or once an Exec has been written, so it can run
        // at every group header and once more at the end.
        if (!inMainGroup || wroteExec)
            return;
        qsizetype at = result.size();
        // Example: with Name=X, an empty line and then [Actions], `at` stops before the empty
        // line, so the Exec line goes right after Name=X.
        while (at > 0 && result.at(at - 1).trimmed().isEmpty())
            --at;
        result.insert(at, exec);
        wroteExec = true;
    };
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            closeMainGroup();
            // A second [Desktop Entry] header opens the group again, but wroteExec stays set, so
            // that group's Exec lines are dropped and no second Exec is added.
            inMainGroup = trimmed == QLatin1String("[Desktop Entry]");
            sawMainGroup = sawMainGroup || inMainGroup;
        } else if (inMainGroup) {
            const QString key = trimmed.section(QLatin1Char('='), 0, 0).trimmed();
            // The first Exec line is replaced where it stands; TryExec and every later Exec line
            // in the group are left out.
            if (key == QLatin1String("TryExec") || (key == QLatin1String("Exec") && wroteExec))
                continue;
            if (key == QLatin1String("Exec")) {
                result << exec;
                wroteExec = true;
                continue;
            }
        }
        result << line;
    }
    closeMainGroup();
    return sawMainGroup ? result.join(QLatin1Char('\n')) : QString();
}

QString program(const QString& entry)
{
    bool inMainGroup = false;
    for (const QString& line : entry.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('['))) {
            inMainGroup = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inMainGroup || trimmed.section(QLatin1Char('='), 0, 0).trimmed() != QLatin1String("Exec"))
            continue;
        // First the string escapes of the value, then the quoting of the first argument: the
        // reverse of execValue.
        const QString value = trimmed.section(QLatin1Char('='), 1).trimmed();
        QString unescaped;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value.at(i) == QLatin1Char('\\') && i + 1 < value.size()) {
                const QChar next = value.at(++i);
                unescaped += next == QLatin1Char('n') ? QChar(QLatin1Char('\n'))
                           : next == QLatin1Char('s') ? QChar(QLatin1Char(' '))
                           : next == QLatin1Char('t') ? QChar(QLatin1Char('\t'))
                                                      : next;
            } else {
                unescaped += value.at(i);
            }
        }
        QString argument;
        if (unescaped.startsWith(QLatin1Char('"'))) {
            // Inside the quotes a backslash takes the next character literally; a missing closing
            // quote reads to the end.
            for (qsizetype i = 1; i < unescaped.size() && unescaped.at(i) != QLatin1Char('"'); ++i) {
                if (unescaped.at(i) == QLatin1Char('\\') && i + 1 < unescaped.size())
                    ++i;
                argument += unescaped.at(i);
            }
        } else {
            // Unquoted, the first argument ends at the first space: run %U gives run.
            argument = unescaped.section(QLatin1Char(' '), 0, 0);
        }
        return argument.replace(QLatin1String("%%"), QLatin1String("%"));
    }
    return {};
}

bool write(const QString& templateFile, const QString& program, const QString& target)
{
    QFile source(templateFile);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    const QString text = withProgram(QString::fromUtf8(source.readAll()), program);
    if (text.isEmpty())
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return false;
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

} // namespace vantrel::app::DesktopEntry
