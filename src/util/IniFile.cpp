/*
 * Keeps an INI file as its list of lines and edits that list in place. A lookup finds the section
 * header, compared without regard to case, treats the lines up to the next header as the section,
 * and matches keys there the same way. A write replaces a key's line, adds the key after the
 * section's last non-blank line, or appends a new section at the end. Only the first of duplicate
 * sections or keys is read, written or removed. Nothing reaches the disk until save.
 */
#include "IniFile.h"

#include "TextFiles.h"
#include "Wexllib.h"

#include <utility>

bool IsIniSectionLine(const QString &line, QString *name)
{
    const QString t = line.trimmed();
    // "[ Email ]" gives the name "Email"; "[]" passes with an empty name; "x[a]" fails.
    if (t.size() < 2 || !t.startsWith(QLatin1Char('[')) || !t.endsWith(QLatin1Char(']')))
        return false;
    if (name)
        *name = t.mid(1, t.size() - 2).trimmed();
    return true;
}

namespace {
// Splits "key=value"; false for lines without "=" or comments.
bool SplitKeyLine(const QString &line, QString &key, QString &value)
{
    const QString t = line.trimmed();
    // Comment lines start with ';'. Section headers are excluded even when they contain '='.
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || IsIniSectionLine(t))
        return false;
    // The first '=' splits, so "a=b=c" gives the key "a" and the value "b=c".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    // A line "=x" has no key and is skipped.
    return !key.isEmpty();
}
} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
    load();
}

void IniFile::load()
{
    m_lines.clear();
    ReadCp1252Lines(m_path, m_lines);
}

bool IniFile::save(bool ownerOnly) const
{
    return WriteCp1252Lines(m_path, m_lines, ownerOnly);
}

int IniFile::sectionLine(const QString &section) const
{
    QString name;
    for (int i = 0; i < m_lines.size(); ++i)
        if (IsIniSectionLine(m_lines[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::sectionEnd(int h) const
{
    int i = h + 1;
    // Stops at the next header, or at the end of the file for the last section.
    while (i < m_lines.size() && !IsIniSectionLine(m_lines[i]))
        ++i;
    return i;
}

int IniFile::keyLine(const QString &section, const QString &key) const
{
    const int h = sectionLine(section);
    if (h < 0)
        return -1;
    const int end = sectionEnd(h);
    QString k, v;
    for (int i = h + 1; i < end; ++i)
        if (SplitKeyLine(m_lines[i], k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool IniFile::hasKey(const QString &section, const QString &key) const
{
    return keyLine(section, key) >= 0;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const int i = keyLine(section, key);
    if (i < 0)
        return defaultValue;
    QString k, v;
    // Cannot fail here, since keyLine matched this line.
    SplitKeyLine(m_lines[i], k, v);
    return v;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // "12" gives 12; an empty text, "12a" or a missing key give the default.
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    const QString line = key + QLatin1Char('=') + value;
    const int i = keyLine(section, key);
    // The whole line is replaced, so the key takes the caller's spelling.
    if (i >= 0) {
        m_lines[i] = line;
        return;
    }
    const int h = sectionLine(section);
    if (h < 0) {
        // A blank line separates the new section from the content before it, unless the file is
        // empty or already ends with a blank line.
        if (!m_lines.isEmpty() && !m_lines.last().trimmed().isEmpty())
            m_lines.append(QString());
        m_lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
        m_lines.append(line);
        return;
    }
    // After the section's last non-blank line, so a blank separator stays in front of the next section.
    int at = sectionEnd(h);
    // With the header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, sectionEnd
    // gives 4, the loop stops at 3, and the key goes in at 3.
    while (at > h + 1 && m_lines[at - 1].trimmed().isEmpty())
        --at;
    m_lines.insert(at, line);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, SafeIntToStr(value));
}

void IniFile::deleteKey(const QString &section, const QString &key)
{
    const int i = keyLine(section, key);
    if (i >= 0)
        m_lines.removeAt(i);
}

void IniFile::eraseSection(const QString &section)
{
    const int h = sectionLine(section);
    if (h < 0)
        return;
    const int end = sectionEnd(h);
    // Removes the header and every line up to the next header, comments and blank separators
    // included.
    m_lines.erase(m_lines.begin() + h, m_lines.begin() + end);
}

bool IniFile::hasSection(const QString &section) const
{
    return sectionLine(section) >= 0;
}

QStringList IniFile::sections() const
{
    QStringList result;
    QString name;
    // A duplicated section is listed once for each of its headers.
    for (const QString &line : m_lines)
        if (IsIniSectionLine(line, &name))
            result.append(name);
    return result;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList result;
    const int h = sectionLine(section);
    if (h < 0)
        return result;
    const int end = sectionEnd(h);
    QString k, v;
    for (int i = h + 1; i < end; ++i)
        if (SplitKeyLine(m_lines[i], k, v))
            result.append(k);
    return result;
}
