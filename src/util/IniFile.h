#pragma once

#include <QString>
#include <QStringList>

// An INI file with the semantics of the Windows profile routines: sections and keys compared
// without regard to case, "key=value" with no escaping or list splitting, Windows-1252 text
// with CRLF. Lines it does not touch (comments, other sections) are kept as they are.
class IniFile
{
public:
    explicit IniFile(QString path);

    const QString &path() const { return m_path; }

    // Reads the file; a missing file is an empty one.
    void load();
    // Writes it back (atomically). ownerOnly keeps it to the file's owner.
    bool save(bool ownerOnly = false) const;

    bool hasKey(const QString &section, const QString &key) const;
    QString readString(const QString &section, const QString &key, const QString &defaultValue = QString()) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void deleteKey(const QString &section, const QString &key);
    void eraseSection(const QString &section);
    bool hasSection(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    const QStringList &lines() const { return m_lines; }

private:
    // Line index of the section header, -1 when missing.
    int sectionLine(const QString &section) const;
    // One past the last line of the section starting at header line h.
    int sectionEnd(int h) const;
    int keyLine(const QString &section, const QString &key) const;

    QString m_path;
    QStringList m_lines;
};

// True for a line "[name]" (blanks around allowed); name receives the inner text.
bool IsIniSectionLine(const QString &line, QString *name = nullptr);
